/*
 * Converts field and index definitions between three forms: the framework's TFieldDefs and
 * TIndexDefs, the TQORAdv definitions, and the engine's TQORFieldDefs and TQORIndexDefs together
 * with their constraints. Field types pass through TQORTypeCatalogue by way of the component type
 * enumeration. The engine definitions do not hold required flags or value ranges: going to the
 * engine these become NOT NULL and CHECK constraints, and coming back they are read out of the
 * constraint list again. The functions that read from the engine take a cursor field list and a
 * table field list, which may be the same object; when they differ, the cursor list is a
 * projection whose fields point at table fields through TableFieldNo. Index field lists are
 * semicolon-separated texts outside the engine and column vectors inside it.
 */
#include "components/QORDefinitionConversions.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"
#include "platform/dataset/QORDataSetTexts.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/os/QORCaseMapping.h"

namespace {
// The cast takes the framework type's value as a TQORComponentFieldType, so the two enumerations
// must agree value for value.
TQORFieldDataType FieldTypeOf(TFieldType type) {
    return TQORTypeCatalogue::FieldTypeOfComponent(static_cast<TQORComponentFieldType>(type));
}

TFieldType FrameworkTypeOf(TQORFieldDataType fieldType) {
    return static_cast<TFieldType>(TQORTypeCatalogue::ComponentTypeOf(fieldType));
}

// Keeps only the low 16 bits: a size of 70000 becomes 4464, and -1 becomes 65535.
std::int32_t LowWord(int size) {
    return static_cast<std::uint16_t>(size);
}

// Case-insensitive: "Name" matches "NAME".
bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::ranges::any_of(
        names, [&](const std::string& item) { return TQORCaseMapping::SameText(item, name); });
}

// {"A", "B", "C"} gives "A;B;C"; an empty list gives an empty text.
std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? ";" : "") + items[i];
    return text;
}

// A decimal MaxIndexedSize; the framework's conversion error for a text that is no 32-bit number.
std::int32_t ParseIndexedSize(const std::string& text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    // The text must be decimal digits, optionally led by '-', and nothing else: "12x" fails on
    // stop != end, while "" and "+5" fail on error. A value beyond 32 bits fails with an
    // out-of-range error.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end)
        throw EDatabaseError(QORFormatText(QORDataSetTexts::kInvalidInteger, {text}));
    return value;
}

// The position in the cursor's field list of the table field at tablePosition; -1 when the
// cursor does not show it.
std::int32_t CursorPositionOf(const TQORFieldDefs& cursorFieldDefs, const TQORFieldDefs& tableFieldDefs,
                              std::int32_t tablePosition) {
    // One object means the cursor shows every table field in table order, so positions coincide.
    if (&cursorFieldDefs == &tableFieldDefs) return tablePosition;
    // Linear search; the first cursor field pointing at the table field wins.
    for (std::int32_t i = 0; i < cursorFieldDefs.Count(); ++i)
        if (cursorFieldDefs.Field(i).TableFieldNo == tablePosition) return i;
    return -1;
}

const TQORFieldDef& TableFieldOf(const TQORFieldDefs& cursorFieldDefs, const TQORFieldDefs& tableFieldDefs,
                                 std::int32_t cursorPosition) {
    const TQORFieldDef& field = cursorFieldDefs.Field(cursorPosition);
    return &cursorFieldDefs == &tableFieldDefs ? field : tableFieldDefs.Field(field.TableFieldNo);
}
} // namespace

void FieldDefsToAdv(const TFieldDefs& source, TQORAdvFieldDefs& target) {
    // Each target is cleared first, so every conversion replaces its target rather than merging
    // into it.
    target.Clear();
    for (int i = 0; i < source.Count(); ++i) {
        const TFieldDef& def = source[i];
        TQORAdvFieldDef& adv = target.Add();
        adv.Name = def.Name();
        adv.FieldType = FieldTypeOf(def.DataType());
        adv.Size = LowWord(def.Size());
        adv.Required = def.Required();
    }
}

void AdvToFieldDefs(const TQORAdvFieldDefs& source, TFieldDefs& target) {
    target.Clear();
    for (int i = 0; i < source.Count(); ++i) {
        const TQORAdvFieldDef& adv = source.Items(i);
        target.Add(adv.Name, FrameworkTypeOf(adv.FieldType), adv.Size, adv.Required);
    }
}

void FieldDefsToEngine(const TFieldDefs& source, TQORFieldDefs& target) {
    target.Clear();
    for (int i = 0; i < source.Count(); ++i) {
        const TFieldDef& def = source[i];
        // Only name, type and size are carried; this form has no constraint list, so Required is
        // dropped.
        target.AddField(QORFitName(def.Name()), FieldTypeOf(def.DataType()), LowWord(def.Size()));
    }
}

void AdvToEngine(const TQORAdvFieldDefs& source, bool temporaryTable, const TQORIndexDefs& indexDefs,
                 TQORFieldDefs& fieldDefs, TQORConstraintDefs& constraintDefs) {
    fieldDefs.Clear();
    constraintDefs.Clear();
    for (int i = 0; i < source.Count(); ++i) {
        const TQORAdvFieldDef& adv = source.Items(i);
        TQORFieldDef& field = fieldDefs.AddField(QORFitName(adv.Name), adv.FieldType, adv.Size);
        field.BlobCompressionAlgorithm = adv.BlobCompressionAlgorithm;
        field.BlobCompressionMode = adv.BlobCompressionMode;
        // A block size of zero or less falls back to the default.
        field.BlobBlockSize = adv.BlobBlockSize > 0 ? adv.BlobBlockSize : QOR_DEFAULT_BLOB_BLOCK_SIZE;
        field.AutoincIncrement = adv.AutoincIncrement;
        field.AutoincInitialValue = adv.AutoincInitialValue;
        field.AutoincMinValue = adv.AutoincMinValue;
        field.AutoincMaxValue = adv.AutoincMaxValue;
        field.AutoincCycled = adv.AutoincCycled;
        field.SetDefaultValue(adv.DefaultValue);
        // A temporary table keeps its field settings but gets no NOT NULL or CHECK constraints;
        // its index constraints are still added below.
        if (temporaryTable) continue;
        if (adv.Required) constraintDefs.AddNotNull({}, field.Name, field.ObjectID);
        // One bound is enough for a CHECK; the other one stays null.
        if (!adv.MinValue.IsNull() || !adv.MaxValue.IsNull())
            constraintDefs.AddCheck({}, field.Name, field.ObjectID, adv.MinValue, adv.MaxValue);
    }
    for (std::int32_t i = 0; i < indexDefs.Count(); ++i)
        IndexConstraint(indexDefs.Index(i), constraintDefs);
}

void EngineToAdv(const TQORFieldDefs& cursorFieldDefs, const TQORFieldDefs& tableFieldDefs,
                 const TQORConstraintDefs& constraints, TQORAdvFieldDefs& target) {
    target.Clear();
    for (std::int32_t i = 0; i < cursorFieldDefs.Count(); ++i) {
        const TQORFieldDef& field = cursorFieldDefs.Field(i);
        TQORAdvFieldDef& adv = target.Add();
        adv.Name = field.Name;
        adv.ObjectID = field.ObjectID;
        adv.FieldType = field.FieldType;
        // A GUID column always has 38 characters; its definition does not say so.
        adv.Size = field.FieldType == fdtGuid ? 0 : field.Size;
        adv.AutoincIncrement = field.AutoincIncrement;
        adv.AutoincInitialValue = field.AutoincInitialValue;
        adv.AutoincMinValue = field.AutoincMinValue;
        adv.AutoincMaxValue = field.AutoincMaxValue;
        adv.AutoincCycled = field.AutoincCycled;
        const std::uint8_t algorithm = field.BlobCompressionAlgorithm;
        // Only algorithms 1 to 3 are kept; any other value, such as 7, is read back as 0.
        adv.BlobCompressionAlgorithm = algorithm >= 1 && algorithm <= 3 ? algorithm : 0;
        adv.BlobCompressionMode = field.BlobCompressionMode;
        adv.BlobBlockSize = field.BlobBlockSize;
        adv.DefaultValue = field.DefaultValue();
    }
    for (std::int32_t c = 0; c < constraints.Count(); ++c) {
        const TQORConstraintDef& constraint = constraints.Constraint(c);
        const std::uint8_t kind = constraint.ConstraintKind;
        // PRIMARY and UNIQUE constraints belong to indexes and are skipped; any kind other than
        // NOT NULL or CHECK raises 30039.
        if (kind == QOR_CONSTRAINT_PRIMARY || kind == QOR_CONSTRAINT_UNIQUE) continue;
        if (kind != QOR_CONSTRAINT_NOT_NULL && kind != QOR_CONSTRAINT_CHECK) throw EQORException(30039);
        // The target is looked up by object ID in the table list, not the cursor list. A missing
        // one raises 30032 for NOT NULL and 30031 for CHECK.
        const std::int32_t tablePosition = tableFieldDefs.IndexOfID(constraint.TargetID);
        if (tablePosition < 0)
            throw EQORException(kind == QOR_CONSTRAINT_NOT_NULL ? 30032 : 30031,
                                QORErrorTexts::kFieldDNotFound, constraint.TargetID);
        const std::int32_t position = CursorPositionOf(cursorFieldDefs, tableFieldDefs, tablePosition);
        if (position < 0) continue; // not in the projection
        TQORAdvFieldDef& adv = target.Items(position);
        if (kind == QOR_CONSTRAINT_NOT_NULL) {
            adv.Required = true;
        } else {
            // A CHECK kind is taken to be a TQORConstraintDefCheck; the static_cast makes no check
            // of its own.
            const auto& check = static_cast<const TQORConstraintDefCheck&>(constraint);
            adv.MinValue = check.MinValue;
            adv.MaxValue = check.MaxValue;
        }
    }
}

void EngineToFieldDefs(const TQORFieldDefs& cursorFieldDefs, const TQORFieldDefs& tableFieldDefs,
                       const TQORConstraintDefs& constraints, TFieldDefs& target) {
    target.Clear();
    for (std::int32_t i = 0; i < cursorFieldDefs.Count(); ++i) {
        const TQORFieldDef& def = cursorFieldDefs.Field(i);
        // Only string and byte types keep their size; every other type is added with size 0.
        const bool sized =
            QORIsStringType(def.BaseType) || def.BaseType == bdtBytes || def.BaseType == bdtVarBytes;
        const TQORFieldDef& column = TableFieldOf(cursorFieldDefs, tableFieldDefs, i);
        bool required = false;
        // Autoinc fields are never marked required. Otherwise the search stops at the first NOT
        // NULL matching the column's object ID or, case-insensitively, its name. Unlike
        // EngineToAdv, other constraint kinds never raise, and CHECK ranges are not carried.
        if (!QORIsAutoincFieldType(def.FieldType))
            for (std::int32_t c = 0; c < constraints.Count() && !required; ++c) {
                const TQORConstraintDef& constraint = constraints.Constraint(c);
                required = constraint.ConstraintKind == QOR_CONSTRAINT_NOT_NULL &&
                           (constraint.TargetID == column.ObjectID ||
                            TQORCaseMapping::SameText(constraint.TargetName, column.Name));
            }
        target.Add(def.Name, FrameworkTypeOf(def.FieldType), sized ? def.Size : 0, required);
    }
}

void IndexDefsToAdv(const TIndexDefs& source, TQORAdvIndexDefs& target) {
    target.Clear();
    for (int i = 0; i < source.Count(); ++i) {
        const TIndexDef& def = source[i];
        TQORAdvIndexDef& adv = target.Add();
        adv.Name = def.Name();
        adv.Fields = def.Fields();
        adv.DescFields = def.DescFields();
        adv.CaseInsFields = def.CaseInsFields();
        adv.Options = def.Options();
    }
}

void AdvToIndexDefs(const TQORAdvIndexDefs& source, TIndexDefs& target) {
    target.Clear();
    for (int i = 0; i < source.Count(); ++i) {
        const TQORAdvIndexDef& adv = source.Items(i);
        // Options, including any per-index descending or case flag, travel with Add; the per-field
        // lists follow.
        TIndexDef& def = target.Add(adv.Name, adv.Fields, adv.Options);
        def.SetDescFields(adv.DescFields);
        def.SetCaseInsFields(adv.CaseInsFields);
    }
}

std::unique_ptr<TQORIndexDef> AdvIndexToEngine(const TQORAdvIndexDef& source, const TFieldDefs& fieldDefs) {
    // An empty name raises 20048, and an empty field list raises 20049, before anything is built.
    if (source.Name.empty()) throw EQORException(20048, source.Name);
    if (source.Fields.empty()) throw EQORException(20049, source.Fields);
    auto index = std::make_unique<TQORIndexDef>();
    index->Name = QORFitName(source.Name);
    index->IndexKind = 0;
    index->Unique = (source.Options & ixUnique) != 0;
    index->Primary = (source.Options & ixPrimary) != 0;
    index->Temporary = source.Temporary;
    const std::vector<std::string> descending = QORSplitAdvIndexList(source.DescFields);
    const std::vector<std::string> caseInsensitive = QORSplitAdvIndexList(source.CaseInsFields);
    // Sizes are matched to fields by position; a column whose entry is empty or missing keeps its
    // default MaxIndexedSize.
    const std::vector<std::string> sizes = QORSplitAdvIndexList(source.MaxIndexedSizes);
    const std::vector<std::string> fields = QORSplitAdvIndexList(source.Fields);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& name = fields[i];
        // Every field must exist in fieldDefs (20050). The column keeps the name exactly as
        // written.
        if (fieldDefs.IndexOf(name) < 0) throw EQORException(20050, name);
        TQORIndexColumn& column = index->Columns.emplace_back();
        column.FieldName = name;
        // ixDescending or ixCaseInsensitive in Options applies to every column; otherwise only the
        // fields named in the lists get the flag.
        column.Descending = (source.Options & ixDescending) != 0 || Contains(descending, name);
        column.CaseInsensitive = (source.Options & ixCaseInsensitive) != 0 || Contains(caseInsensitive, name);
        if (i < sizes.size() && !sizes[i].empty()) column.MaxIndexedSize = ParseIndexedSize(sizes[i]);
    }
    return index;
}

void EngineIndexToAdv(const TQORIndexDef& source, TQORAdvIndexDef& target) {
    std::vector<std::string> fields, descending, caseInsensitive, sizes;
    for (const TQORIndexColumn& column : source.Columns) {
        fields.push_back(column.FieldName);
        if (column.Descending) descending.push_back(column.FieldName);
        if (column.CaseInsensitive) caseInsensitive.push_back(column.FieldName);
        // Every column writes its size, so MaxIndexedSizes always has as many entries as Fields:
        // columns A (descending, size 0) and B (size 20) give Fields "A;B", DescFields "A" and
        // MaxIndexedSizes "0;20".
        sizes.push_back(std::to_string(column.MaxIndexedSize));
    }
    target.Name = source.Name;
    target.Fields = Join(fields);
    target.DescFields = Join(descending);
    target.CaseInsFields = Join(caseInsensitive);
    target.MaxIndexedSizes = Join(sizes);
    // Only the unique and primary flags come back in Options; descending and case-insensitive
    // columns come back through the lists.
    target.Options = (source.Unique ? ixUnique : 0u) | (source.Primary ? ixPrimary : 0u);
    target.Temporary = source.Temporary;
}

// AdvToEngine calls this for each index and does not use the returned constraint.
TQORConstraintDefUnique* IndexConstraint(const TQORIndexDef& indexDef, TQORConstraintDefs& constraints) {
    return constraints.AddForIndex(indexDef);
}
