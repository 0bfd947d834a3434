/*
 * Defines how constraint definitions are created, copied and streamed. Create picks the class for
 * a kind byte. Assign copies the shared references and then each subclass's own items. Every
 * subclass streams the base header, three IDs and three names through SaveReferences or
 * LoadReferences before its own items, each kind passing its own first error code. The save and
 * the load of a kind must keep the same order of items.
 */
#include "engine/core/QORConstraintDef.h"

#include "engine/core/QORException.h"

namespace {

// A name preceded by n + 1 (as a byte or an i32) and then by its own length byte.
void WriteName(TQORStream& stream, const std::string& name, bool wideLength, int code) {
    // A name over the limit fails before anything is written, so the stream gets no partial item
    // for it.
    if (name.size() > QOR_MAX_NAME_LENGTH)
        throw EQORException(code, QORErrorTexts::kNameSIsLongerThanD, name, QOR_MAX_NAME_LENGTH);
    const auto total = static_cast<std::int32_t>(name.size() + 1);
    if (wideLength)
        QORWriteInt<std::int32_t>(stream, total, code);
    else
        QORWriteInt<std::uint8_t>(stream, static_cast<std::uint8_t>(total), code);
    QORWriteShortString(stream, name, code, code);
}

// Reads the n + 1 prefix and then the name; a prefix that disagrees with the name read (a prefix
// of 3 needs a two-character name such as "ID") throws with both values.
std::string ReadName(TQORStream& stream, bool wideLength, int code) {
    const std::int32_t total =
        wideLength ? QORReadInt<std::int32_t>(stream, code) : QORReadInt<std::uint8_t>(stream, code);
    auto name = QORReadShortString(stream, code, code);
    if (total != static_cast<std::int32_t>(name.size() + 1))
        throw EQORException(code, QORErrorTexts::kInvalidNameLengthDForS, total, name);
    return name;
}

} // namespace

void TQORConstraintDef::Assign(const TQORMetaObjectDef& source) {
    TQORMetaObjectDef::Assign(source);
    const auto* other = dynamic_cast<const TQORConstraintDef*>(&source);
    // Returns after the base copy when the source is not a constraint or is this object; the kind
    // is copied too, so it follows the source.
    if (!other || other == this) return;
    ConstraintKind = other->ConstraintKind;
    ScopeName = other->ScopeName;
    TableName = other->TableName;
    TargetName = other->TargetName;
    ScopeID = other->ScopeID;
    TableID = other->TableID;
    TargetID = other->TargetID;
}

// Any byte other than 0, 2, 3 and 4 falls to the default and throws 30035.
std::unique_ptr<TQORConstraintDef> TQORConstraintDef::Create(std::uint8_t kind) {
    switch (kind) {
    case QOR_CONSTRAINT_PRIMARY:
        return std::make_unique<TQORConstraintDefPrimary>();
    case QOR_CONSTRAINT_UNIQUE:
        return std::make_unique<TQORConstraintDefUnique>();
    case QOR_CONSTRAINT_NOT_NULL:
        return std::make_unique<TQORConstraintDefNotNull>();
    case QOR_CONSTRAINT_CHECK:
        return std::make_unique<TQORConstraintDefCheck>();
    default:
        throw EQORException(30035);
    }
}

// Writes six items with codes firstCode to firstCode + 5, the three IDs and then the three names,
// after the base header. LoadReferences reads them in the same order, so the two must change
// together; NOT NULL's 10240 gives 10240-10245.
void TQORConstraintDef::SaveReferences(TQORStream& stream, int code, bool wideLengths) const {
    TQORMetaObjectDef::SaveToStream(stream);
    QORWriteInt<std::int32_t>(stream, ScopeID, code);
    QORWriteInt<std::int32_t>(stream, TableID, code + 1);
    QORWriteInt<std::int32_t>(stream, TargetID, code + 2);
    WriteName(stream, ScopeName, wideLengths, code + 3);
    WriteName(stream, TableName, wideLengths, code + 4);
    WriteName(stream, TargetName, wideLengths, code + 5);
}

void TQORConstraintDef::LoadReferences(TQORStream& stream, int code, bool wideLengths) {
    TQORMetaObjectDef::LoadFromStream(stream);
    ScopeID = QORReadInt<std::int32_t>(stream, code);
    TableID = QORReadInt<std::int32_t>(stream, code + 1);
    TargetID = QORReadInt<std::int32_t>(stream, code + 2);
    ScopeName = ReadName(stream, wideLengths, code + 3);
    TableName = ReadName(stream, wideLengths, code + 4);
    TargetName = ReadName(stream, wideLengths, code + 5);
}

// NOT NULL: writes 10240-10245, reads 10246-10251.
void TQORConstraintDefNotNull::SaveToStream(TQORStream& stream) const {
    SaveReferences(stream, 10240, false);
}
void TQORConstraintDefNotNull::LoadFromStream(TQORStream& stream) {
    LoadReferences(stream, 10246, false);
}

// CHECK: writes 10221-10226, reads 10227-10232; the bounds in the value stream form.
void TQORConstraintDefCheck::Assign(const TQORMetaObjectDef& source) {
    TQORConstraintDef::Assign(source);
    if (const auto* other = dynamic_cast<const TQORConstraintDefCheck*>(&source); other && other != this) {
        MinValue = other->MinValue;
        MaxValue = other->MaxValue;
    }
}

void TQORConstraintDefCheck::SaveToStream(TQORStream& stream) const {
    SaveReferences(stream, 10221, false);
    MinValue.SaveToStream(stream);
    MaxValue.SaveToStream(stream);
}

void TQORConstraintDefCheck::LoadFromStream(TQORStream& stream) {
    LoadReferences(stream, 10227, false);
    MinValue.Clear(bdtNone);
    MinValue.LoadFromStream(stream);
    MaxValue.Clear(bdtNone);
    MaxValue.LoadFromStream(stream);
}

// UNIQUE and PRIMARY: writes 30303-30311, reads 30312-30320, column count check 30321.
void TQORConstraintDefUnique::Assign(const TQORMetaObjectDef& source) {
    TQORConstraintDef::Assign(source);
    if (const auto* other = dynamic_cast<const TQORConstraintDefUnique*>(&source); other && other != this)
        Columns = other->Columns;
}

void TQORConstraintDefUnique::SaveToStream(TQORStream& stream) const {
    // References take 30303-30308, so the column count uses 30309 and each column uses 30310 and
    // 30311; PRIMARY inherits this method and so writes the same codes.
    SaveReferences(stream, 30303, true);
    QORWriteInt<std::int32_t>(stream, static_cast<std::int32_t>(Columns.size()), 30309);
    for (const auto& c : Columns) {
        QORWriteInt<std::int32_t>(stream, c.FieldID, 30310);
        WriteName(stream, c.FieldName, true, 30311);
    }
}

void TQORConstraintDefUnique::LoadFromStream(TQORStream& stream) {
    LoadReferences(stream, 30312, true);
    const auto count = QORReadInt<std::int32_t>(stream, 30318);
    // Each column needs at least 9 bytes, so a count above Remaining() / 9 cannot be read: with 20
    // bytes left at most 2 columns fit, and a count of 3 throws 30321 before any column is read. A
    // negative count throws too.
    constexpr std::int64_t kMinColumnBytes = 4 + 4 + 1; // ID, n + 1, length byte
    if (count < 0 || count > stream.Remaining() / kMinColumnBytes)
        throw EQORException(30321, count);
    // Columns are cleared only after the count passes, so a rejected count leaves the old columns,
    // while a failure inside the loop leaves the columns read so far.
    Columns.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        TQORConstraintColumn c;
        c.FieldID = QORReadInt<std::int32_t>(stream, 30319);
        c.FieldName = ReadName(stream, true, 30320);
        Columns.push_back(std::move(c));
    }
}
