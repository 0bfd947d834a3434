#pragma once
// A column definition: its types and sizes, its place in the record buffer, its default value
// and its auto-increment sequence.
//
// Stream form after the definition header: BaseType (u8), FieldType (u8), Size (i32); for BLOB
// base types BlobCompressionAlgorithm (u8), BlobCompressionMode (u8), BlobBlockSize (i32); the
// four auto-increment i64 values and AutoincCycled (u8); DefaultValue in the value stream form.
#include <cstdint>
#include <memory>

#include "engine/core/QORDataTypes.h"
#include "engine/core/QORMetaObjectDef.h"
#include "engine/core/QORVariant.h"

// A default value that is an expression (NOW, 1+1, 'abc'), evaluated for every inserted record.
class TQORDefaultExpression {
public:
    virtual ~TQORDefaultExpression() = default;
    virtual TQORVariant Evaluate() const = 0;
};

// The seam through which the expression parser decides whether a default text is an expression:
// it returns the parsed expression, or nothing for a plain text (a bare word, a field reference,
// a number whose value reads back as the same text). Until a parser is installed every default is
// a plain constant.
using TQORDefaultExpressionParser =
    std::unique_ptr<TQORDefaultExpression> (*)(const TQORVariant& defaultValue);
void QORSetDefaultExpressionParser(TQORDefaultExpressionParser parser);
// Whether a default value is an expression default: a non-null text that the installed parser
// takes for an expression.
bool QORIsExpressionDefault(const TQORVariant& defaultValue);

// Declared lengths beyond this are refused, so that record offsets always fit in 32 bits.
inline constexpr std::int32_t QOR_MAX_FIELD_SIZE = 1 << 20;
inline constexpr std::int32_t QOR_DEFAULT_BLOB_BLOCK_SIZE = 102400;

class TQORFieldDef : public TQORMetaObjectDef {
public:
    TQORFieldDef() = default;
    TQORFieldDef(const TQORFieldDef& other) : TQORMetaObjectDef(other) { Assign(other); }
    TQORFieldDef& operator=(const TQORFieldDef& other) {
        Assign(other);
        return *this;
    }

    void Assign(const TQORMetaObjectDef& source) override;
    void LoadFromStream(TQORStream& stream) override;
    void SaveToStream(TQORStream& stream) const override;
    std::unique_ptr<TQORMetaObjectDef> Clone() const override {
        return std::make_unique<TQORFieldDef>(*this);
    }

    // Stores the field type, derives the base type (30007 "Unsupported data type '%s'" when the
    // catalogue has none) and recomputes both data sizes. GUID columns always have Size 38.
    void SetFieldType(TQORFieldDataType fieldType, std::int32_t size);
    // Sets the default and decides again whether it is an expression.
    void SetDefaultValue(const TQORVariant& value);
    const TQORVariant& DefaultValue() const { return defaultValue_; }
    const TQORDefaultExpression* DefaultExpression() const { return defaultExpression_.get(); }

    TQORBaseDataType BaseType = bdtNone;
    TQORFieldDataType FieldType = fdtNone;
    std::int32_t Size = 0;
    std::int32_t StoredDataSize = 0;
    std::int32_t MemoryDataSize = 0;
    std::int32_t StoredOffset = 0;
    std::int32_t MemoryOffset = 0;
    std::int32_t TableFieldNo = 0;
    std::uint8_t BlobCompressionAlgorithm = 0;
    std::uint8_t BlobCompressionMode = 0;
    std::int32_t BlobBlockSize = QOR_DEFAULT_BLOB_BLOCK_SIZE;
    std::int64_t AutoincIncrement = 1;
    std::int64_t AutoincInitialValue = 0;
    std::int64_t AutoincMinValue = 0;
    std::int64_t AutoincMaxValue = INT64_MAX; // 0 means no limit
    bool AutoincCycled = false;

private:
    void CalcDataSizes();
    void ParseDefault();

    TQORVariant defaultValue_;
    std::shared_ptr<const TQORDefaultExpression> defaultExpression_;
};
