/*
 * Holds a field definition's types, sizes, BLOB and autoincrement settings and default value,
 * copies them, and writes and reads them in a fixed order after the base definition's data. A
 * process-wide parser, once set, turns a non-null string default into a parsed expression. Each
 * change of the default reparses it, so the value and its expression stay paired. Setting or
 * loading a type recomputes the memory and stored sizes, which are never written to the stream.
 */
#include "engine/core/QORFieldDef.h"

#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"

namespace {
// Stays null until QORSetDefaultExpressionParser is called, and while it is null no default counts
// as an expression.
TQORDefaultExpressionParser gDefaultParser = nullptr;

// The parsed expression of an expression default, or nothing for a plain value.
std::unique_ptr<TQORDefaultExpression> ParseDefaultExpression(const TQORVariant& value) {
    // Only a non-null string can hold an expression. The parser returning null marks the string as
    // a plain value.
    if (!gDefaultParser || !value.IsStringType() || value.IsNull()) return nullptr;
    return gDefaultParser(value);
}
} // namespace

void QORSetDefaultExpressionParser(TQORDefaultExpressionParser parser) {
    gDefaultParser = parser;
}

bool QORIsExpressionDefault(const TQORVariant& defaultValue) {
    return ParseDefaultExpression(defaultValue) != nullptr;
}

void TQORFieldDef::Assign(const TQORMetaObjectDef& source) {
    TQORMetaObjectDef::Assign(source);
    const auto* other = dynamic_cast<const TQORFieldDef*>(&source);
    // A source of another kind copies only the base part, and copying from itself stops after the
    // base step.
    if (!other || other == this) return;
    BaseType = other->BaseType;
    FieldType = other->FieldType;
    Size = other->Size;
    StoredDataSize = other->StoredDataSize;
    MemoryDataSize = other->MemoryDataSize;
    StoredOffset = other->StoredOffset;
    MemoryOffset = other->MemoryOffset;
    TableFieldNo = other->TableFieldNo;
    BlobCompressionAlgorithm = other->BlobCompressionAlgorithm;
    BlobCompressionMode = other->BlobCompressionMode;
    BlobBlockSize = other->BlobBlockSize;
    AutoincIncrement = other->AutoincIncrement;
    AutoincInitialValue = other->AutoincInitialValue;
    AutoincMinValue = other->AutoincMinValue;
    AutoincMaxValue = other->AutoincMaxValue;
    AutoincCycled = other->AutoincCycled;
    defaultValue_ = other->defaultValue_;
    defaultExpression_ = other->defaultExpression_; // parsed expressions are immutable and shared
}

void TQORFieldDef::CalcDataSizes() {
    MemoryDataSize = BaseTypeSize(BaseType, Size);
    // A BLOB takes a fixed QOR_BLOB_STORED_SIZE bytes in the stored record, whatever its memory
    // size.
    StoredDataSize = QORIsBlobType(BaseType) ? QOR_BLOB_STORED_SIZE : MemoryDataSize;
}

void TQORFieldDef::SetFieldType(TQORFieldDataType fieldType, std::int32_t size) {
    const auto base = TQORTypeCatalogue::BaseTypeOf(fieldType);
    // Both checks run before any member changes, so a rejected type or size leaves the definition
    // as it was.
    if (base == bdtNone) throw EQORException(30007, TQORTypeCatalogue::FieldTypeName(fieldType));
    if (size < 0 || size > QOR_MAX_FIELD_SIZE) throw EQORException(30007, "Size");
    FieldType = fieldType;
    BaseType = base;
    // A GUID always takes QOR_GUID_SIZE, whatever size is passed.
    Size = fieldType == fdtGuid ? QOR_GUID_SIZE : size;
    CalcDataSizes();
}

void TQORFieldDef::SetDefaultValue(const TQORVariant& value) {
    defaultValue_ = value;
    ParseDefault();
}

void TQORFieldDef::ParseDefault() {
    defaultExpression_ = ParseDefaultExpression(defaultValue_);
}

void TQORFieldDef::SaveToStream(TQORStream& stream) const {
    TQORMetaObjectDef::SaveToStream(stream);
    // This order must match LoadFromStream exactly: base type, field type, size, then the BLOB
    // trio only for BLOB types, the four autoinc values, the cycled flag and the default.
    QORWriteInt<std::uint8_t>(stream, BaseType, 10170);
    QORWriteInt<std::uint8_t>(stream, FieldType, 10171);
    QORWriteInt<std::int32_t>(stream, Size, 10172);
    if (QORIsBlobType(BaseType)) {
        QORWriteInt<std::uint8_t>(stream, BlobCompressionAlgorithm, 10173);
        QORWriteInt<std::uint8_t>(stream, BlobCompressionMode, 10174);
        QORWriteInt<std::int32_t>(stream, BlobBlockSize, 10175);
    }
    // The four autoinc values go out in this order and are read back one by one in the same order.
    for (const auto v : {AutoincIncrement, AutoincInitialValue, AutoincMinValue, AutoincMaxValue})
        QORWriteInt<std::int64_t>(stream, v, 10176);
    QORWriteInt<std::uint8_t>(stream, AutoincCycled ? 1 : 0, 10177);
    defaultValue_.SaveToStream(stream);
}

void TQORFieldDef::LoadFromStream(TQORStream& stream) {
    TQORMetaObjectDef::LoadFromStream(stream);
    // These are read into locals first, so the types and size change only after both checks pass
    // and a corrupt stream cannot leave mismatched offsets.
    const auto baseType = QORReadInt<std::uint8_t>(stream, 10187);
    const auto fieldType = QORReadInt<std::uint8_t>(stream, 10188);
    const auto size = QORReadInt<std::int32_t>(stream, 10189);
    // The types and the size drive every offset of the record: they must agree with the catalogue.
    if (TQORTypeCatalogue::BaseTypeOf(fieldType) != baseType || baseType == bdtNone)
        throw EQORException(30007, std::to_string(fieldType));
    if (size < 0 || size > QOR_MAX_FIELD_SIZE) throw EQORException(10189, size);
    BaseType = baseType;
    FieldType = fieldType;
    Size = size;
    if (QORIsBlobType(BaseType)) {
        BlobCompressionAlgorithm = QORReadInt<std::uint8_t>(stream, 10190);
        BlobCompressionMode = QORReadInt<std::uint8_t>(stream, 10191);
        BlobBlockSize = QORReadInt<std::int32_t>(stream, 10192);
    }
    AutoincIncrement = QORReadInt<std::int64_t>(stream, 10193);
    AutoincInitialValue = QORReadInt<std::int64_t>(stream, 10193);
    AutoincMinValue = QORReadInt<std::int64_t>(stream, 10193);
    AutoincMaxValue = QORReadInt<std::int64_t>(stream, 10193);
    AutoincCycled = QORReadInt<std::uint8_t>(stream, 10194) != 0;
    defaultValue_.Clear(bdtNone); // the loaded form carries its own type
    defaultValue_.LoadFromStream(stream);
    // Reparsing makes the expression match the loaded default. Sizes come last because they are
    // derived from the loaded type and size, not stored.
    ParseDefault();
    CalcDataSizes();
}
