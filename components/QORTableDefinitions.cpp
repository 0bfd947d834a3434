/*
 * Turns a table's component-level field and index definitions into the engine definitions it is
 * created from. PrepareTableDefinitions fills whichever of the component or framework lists is
 * empty from the other, then fixes indexed sizes and builds the engine indexes before the engine
 * fields, because AdvToEngine is handed that finished index list. The helpers edit the passed
 * lists in place, so callers keep the normalised values.
 */
#include "components/QORTableDefinitions.h"

#include <exception>

#include "components/QORDefinitionConversions.h"
#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"

namespace {
constexpr std::int32_t kDefaultIndexedSize = 20;

// String and byte-array columns; a GUID column has a fixed length.
bool HasLength(TQORFieldDataType fieldType) {
    return (QORIsStringFieldType(fieldType) && fieldType != fdtGuid) || QORIsByteArrayFieldType(fieldType);
}

bool HasSize(TQORBaseDataType baseType) {
    return QORIsStringType(baseType) || baseType == bdtBytes || baseType == bdtVarBytes;
}

// A value that is not null but whose text is empty.
bool IsEmptyText(const TQORVariant& value) {
    return !value.IsNull() && value.AsString().empty();
}

// An expression default stays text; a default whose test fails is taken for a plain value.
bool IsExpressionDefault(const TQORVariant& value) {
    try {
        return QORIsExpressionDefault(value);
    } catch (const std::exception&) {
        return false;
    }
}

// An expression default is left as text only when keepExpression is set, so MinValue and MaxValue
// are always converted to the base type.
void NormaliseValue(TQORVariant& value, TQORBaseDataType baseType, bool keepExpression) {
    if (IsEmptyText(value))
        value.Clear();
    else if (!keepExpression || !IsExpressionDefault(value))
        value.ConvertTo(baseType);
}

void NormaliseFieldDefs(TQORAdvFieldDefs& advFieldDefs) {
    for (int i = 0; i < advFieldDefs.Count(); ++i) {
        TQORAdvFieldDef& field = advFieldDefs.Items(i);
        const TQORBaseDataType baseType = TQORTypeCatalogue::BaseTypeOf(field.FieldType);
        NormaliseValue(field.DefaultValue, baseType, true);
        NormaliseValue(field.MinValue, baseType, false);
        NormaliseValue(field.MaxValue, baseType, false);
        // The GUID size is set after the HasSize test, so a GUID column ends with its fixed size
        // whatever that test zeroed.
        if (!HasSize(baseType)) field.Size = 0;
        if (field.FieldType == fdtGuid) field.Size = QOR_GUID_SIZE;
    }
}

void CheckFieldDefs(const TQORAdvFieldDefs& advFieldDefs, const std::string& tableName) {
    for (int i = 0; i < advFieldDefs.Count(); ++i) {
        const TQORAdvFieldDef& field = advFieldDefs.Items(i);
        // The position i is reported as the field number, so a nameless first field is reported as
        // 0.
        if (field.Name.empty()) throw EQORException(30499, i, tableName);
        if ((QORIsStringFieldType(field.FieldType) || QORIsByteArrayFieldType(field.FieldType)) &&
            field.Size <= 0)
            throw EQORException(
                30453, tableName, field.Name,
                TQORTypeCatalogue::BaseTypeName(TQORTypeCatalogue::BaseTypeOf(field.FieldType)), field.Size);
        // The level is checked only when an algorithm is set; with algorithm 0, a mode of 12
        // passes.
        if (QORIsBlobFieldType(field.FieldType) && field.BlobCompressionAlgorithm != 0 &&
            (field.BlobCompressionMode == 0 || field.BlobCompressionMode > 9))
            throw EQORException(20257, field.Name, tableName);
    }
}

void NormaliseIndexedSizes(TQORAdvIndexDefs& advIndexDefs, const TQORAdvFieldDefs& advFieldDefs,
                           const TFieldDefs& fieldDefs) {
    for (int i = 0; i < advIndexDefs.Count(); ++i) {
        TQORAdvIndexDef& entry = advIndexDefs.Items(i);
        // The entry is edited as an engine index and written back only when a column changed, so
        // untouched entries keep their original form.
        const auto index = AdvIndexToEngine(entry, fieldDefs);
        bool changed = false;
        for (TQORIndexColumn& column : index->Columns) {
            const TQORAdvFieldDef* field = advFieldDefs.Find(column.FieldName);
            // A string column with MaxIndexedSize 50 keeps 50. An integer column with 50, or any
            // column with 0, is set to 20.
            if (column.MaxIndexedSize > 0 && (!field || HasLength(field->FieldType))) continue;
            if (column.MaxIndexedSize == kDefaultIndexedSize) continue;
            column.MaxIndexedSize = kDefaultIndexedSize;
            changed = true;
        }
        if (changed) EngineIndexToAdv(*index, entry);
    }
}
} // namespace

TQORPreparedTable PrepareTableDefinitions(const std::string& tableName, bool temporary, TFieldDefs& fieldDefs,
                                          TIndexDefs& indexDefs, TQORAdvFieldDefs& advFieldDefs,
                                          TQORAdvIndexDefs& advIndexDefs) {
    // Only definitions given in advFieldDefs are normalised, while the checks run in both
    // branches.
    if (advFieldDefs.Count() == 0) {
        FieldDefsToAdv(fieldDefs, advFieldDefs);
        CheckFieldDefs(advFieldDefs, tableName);
    } else {
        NormaliseFieldDefs(advFieldDefs);
        CheckFieldDefs(advFieldDefs, tableName);
        AdvToFieldDefs(advFieldDefs, fieldDefs);
    }
    if (advIndexDefs.Count() == 0)
        IndexDefsToAdv(indexDefs, advIndexDefs);
    else
        AdvToIndexDefs(advIndexDefs, indexDefs);
    // Runs after both index lists agree; fieldDefs must already match advFieldDefs for the engine
    // conversion.
    NormaliseIndexedSizes(advIndexDefs, advFieldDefs, fieldDefs);

    TQORPreparedTable prepared;
    for (int i = 0; i < advIndexDefs.Count(); ++i)
        prepared.IndexDefs.Add(AdvIndexToEngine(advIndexDefs.Items(i), fieldDefs));
    AdvToEngine(advFieldDefs, temporary, prepared.IndexDefs, prepared.FieldDefs, prepared.ConstraintDefs);
    return prepared;
}
