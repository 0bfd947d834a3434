#pragma once
// A column reference. Bound to a record buffer it reads the field's slot through the record
// layout (null bitmap, offset, size); bound to a relational operator it asks the operator for the
// column of the current row. A MEMO or WIDEMEMO field is read whole through the BLOB reader (for a
// cursor, through its table data); other BLOB fields yield their reference bytes, which no
// operation reads further.
#include <memory>
#include <string>

#include "engine/sql/expr/QORCursorBlobReader.h"
#include "engine/sql/expr/QORExprNode.h"

class TQORExprNodeField : public TQORExprNode {
public:
    // tableName may be empty; displayName defaults to the field name.
    TQORExprNodeField(std::string tableName, std::string fieldName, std::string displayName = {});

    const TQORVariant& GetValue() override;
    void BindToOperator(const TQORExprRowSource& source) override;
    void BindToCursor(TQORCursor& cursor, const std::uint8_t* const* record) override;
    void BindToRecord(const std::uint8_t* const* record, const TQORFieldDefs& fieldDefs,
                      TQORRecordBlobReader* blobs) override;
    TQORFieldDataType GetDataType() const override;
    std::int32_t GetDataSize() const override;
    bool CanEvaluateAt(const TQORExprRowSource& source) const override;
    void ResolveAliases(const std::vector<TQORExprAlias>& aliases) override;
    bool UsesOnlyFields(std::string_view fieldList) const override;

    const std::string& TableName() const { return tableName_; }
    const std::string& FieldName() const { return fieldName_; }
    const std::string& DisplayName() const { return displayName_; }
    // The bound column's position (record field number or operator column), -1 while unbound.
    std::int32_t FieldNo() const { return fieldNo_; }
    TQORBaseDataType BaseType() const { return baseType_; }
    bool IsBound() const { return record_ != nullptr || source_ != nullptr; }
    // The cursor the node is bound to, nullptr otherwise.
    TQORCursor* Cursor() const { return cursor_; }
    const TQORFieldDef* Definition() const { return def_; }

private:
    void TakeDefinition(const TQORFieldDef& def);
    void BindRecord(const std::uint8_t* const* record, const TQORFieldDefs& fieldDefs, int notFoundCode);
    void ReadRecord();

    std::string tableName_;
    std::string fieldName_;
    std::string displayName_;
    std::int32_t fieldNo_ = -1;
    TQORBaseDataType baseType_ = bdtNone;
    TQORFieldDataType fieldType_ = fdtNone;
    std::int32_t size_ = 0;
    std::int32_t offset_ = 0;
    std::int32_t memorySize_ = 0;
    const TQORFieldDef* def_ = nullptr;
    const std::uint8_t* const* record_ = nullptr;
    TQORCursor* cursor_ = nullptr;
    TQORRecordBlobReader* blobs_ = nullptr;
    std::unique_ptr<TQORCursorBlobReader> cursorBlobs_; // the reader of a cursor binding
    const TQORExprRowSource* source_ = nullptr;
};
