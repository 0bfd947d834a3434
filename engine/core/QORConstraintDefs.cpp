/*
 * Keeps a table's constraints as one list. In the stream, a count comes first, and each item is
 * its kind byte followed by the item's own form; loading rebuilds each item with the class of that
 * kind. The Add helpers append a new definition, set its name and target, and return it, leaving
 * the scope and table names empty with ID 0. AddForIndex derives a PRIMARY or UNIQUE constraint
 * from an index.
 */
#include "engine/core/QORConstraintDefs.h"

#include "engine/core/QORException.h"

void TQORConstraintDefs::SaveToStream(TQORStream& stream) const {
    QORWriteInt<std::int32_t>(stream, Count(), 10158);
    for (std::int32_t i = 0; i < Count(); ++i) {
        QORWriteInt<std::uint8_t>(stream, Constraint(i).ConstraintKind, 10219);
        Constraint(i).SaveToStream(stream);
    }
}

void TQORConstraintDefs::LoadFromStream(TQORStream& stream) {
    // The list is emptied first; if an item fails to load, the items loaded before it stay in the
    // list.
    Clear();
    const auto count = ReadCount(stream);
    for (std::int32_t i = 0; i < count; ++i) {
        const auto kind = QORReadInt<std::uint8_t>(stream, 10220);
        // Kinds are checked here so that an unknown byte reports 30316 rather than the 30035 that
        // Create would throw.
        if (kind != QOR_CONSTRAINT_PRIMARY && kind != QOR_CONSTRAINT_UNIQUE &&
            kind != QOR_CONSTRAINT_NOT_NULL && kind != QOR_CONSTRAINT_CHECK)
            throw EQORException(30316, kind);
        Add(TQORConstraintDef::Create(kind)).LoadFromStream(stream);
    }
}

std::unique_ptr<TQORMetaObjectDef> TQORConstraintDefs::CopyOf(const TQORMetaObjectDef& def) const {
    // def is taken to be a constraint. Create gives the class of its kind, and the virtual Assign
    // then copies that class's bounds or columns as well.
    const auto& source = static_cast<const TQORConstraintDef&>(def);
    auto copy = TQORConstraintDef::Create(source.ConstraintKind);
    copy->Assign(source);
    return copy;
}

namespace {
template <typename T>
T& Setup(T& def, const std::string& name, const std::string& target, std::int32_t targetID) {
    def.Name = name;
    def.TargetName = target;
    def.TargetID = targetID;
    return def;
}
} // namespace

TQORConstraintDefNotNull& TQORConstraintDefs::AddNotNull(const std::string& name,
                                                         const std::string& fieldName, std::int32_t fieldID) {
    // The cast relies on Add returning the item it was given, which here is a new NOT NULL
    // definition.
    auto& def = static_cast<TQORConstraintDefNotNull&>(Add(std::make_unique<TQORConstraintDefNotNull>()));
    return Setup(def, name, fieldName, fieldID);
}

TQORConstraintDefCheck& TQORConstraintDefs::AddCheck(const std::string& name, const std::string& fieldName,
                                                     std::int32_t fieldID, const TQORVariant& minValue,
                                                     const TQORVariant& maxValue) {
    auto& def = static_cast<TQORConstraintDefCheck&>(Add(std::make_unique<TQORConstraintDefCheck>()));
    def.MinValue = minValue;
    def.MaxValue = maxValue;
    return Setup(def, name, fieldName, fieldID);
}

TQORConstraintDefPrimary& TQORConstraintDefs::AddPrimary(const std::string& name,
                                                         const std::string& indexName, std::int32_t indexID,
                                                         const std::vector<TQORConstraintColumn>& columns) {
    auto& def = static_cast<TQORConstraintDefPrimary&>(Add(std::make_unique<TQORConstraintDefPrimary>()));
    def.Columns = columns;
    return Setup(def, name, indexName, indexID);
}

TQORConstraintDefUnique& TQORConstraintDefs::AddUnique(const std::string& name, const std::string& indexName,
                                                       std::int32_t indexID,
                                                       const std::vector<TQORConstraintColumn>& columns) {
    auto& def = static_cast<TQORConstraintDefUnique&>(Add(std::make_unique<TQORConstraintDefUnique>()));
    def.Columns = columns;
    return Setup(def, name, indexName, indexID);
}

TQORConstraintDefUnique* TQORConstraintDefs::AddForIndex(const TQORIndexDef& indexDef) {
    // The primary flag wins when both flags are set; an index with neither flag adds nothing and
    // gives nullptr.
    if (!indexDef.Primary && !indexDef.Unique) return nullptr;
    std::string name = indexDef.Primary ? "C_PK" : "C_Unique";
    std::vector<TQORConstraintColumn> columns;
    for (const TQORIndexColumn& column : indexDef.Columns) {
        name += "$" + column.FieldName;
        // Column names go into the constraint name in full; only each column entry and the
        // finished name are passed through QORFitName.
        columns.push_back({QORFitName(column.FieldName), 0});
    }
    name = QORFitName(name);
    if (indexDef.Primary) return &AddPrimary(name, indexDef.Name, indexDef.ObjectID, columns);
    return &AddUnique(name, indexDef.Name, indexDef.ObjectID, columns);
}
