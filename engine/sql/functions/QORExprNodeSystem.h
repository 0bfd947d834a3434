#pragma once
// The system functions.
//   ekRowNum       ROWNUM: a counter in the node, 1 on the first evaluation, 2 on the second and
//                  so on; it never resets. INTEGER.
//   ekLastAutoinc  LASTAUTOINC(table [MEMORY], field): the table's last auto-increment value of the
//                  field, typed as the field. The table is opened read-only when the node is built
//                  and stays open until the node is destroyed; an unknown field raises 30337
//                  "Field '%s' not found" there.
// A kind that the node does not compute raises 30338 "Unknown operator: '%s'".
//
// The SQL layer cannot open tables itself: the component layer installs an opener (SetTableOpener)
// that opens a read-only cursor on a table of a database. Building a LASTAUTOINC node while none is
// installed raises 30040.
#include <functional>
#include <memory>
#include <string>

#include "engine/sql/expr/QORExprNode.h"

// Opens tableName of the database databaseName read-only (in memory when inMemory) and returns the
// open cursor, its FieldDefs filled; raises the engine's error when that fails.
using TQORReadOnlyTableOpener = std::function<std::unique_ptr<TQORCursor>(
    const std::string& databaseName, const std::string& tableName, bool inMemory)>;

class TQORExprNodeSystem : public TQORExprNode {
public:
    // ROWNUM (or any kind without arguments).
    explicit TQORExprNodeSystem(TQORExprKind kind);
    // LASTAUTOINC on the expression's database.
    TQORExprNodeSystem(const std::string& databaseName, std::string tableName, bool inMemory,
                       std::string fieldName);
    ~TQORExprNodeSystem() override;

    static void SetTableOpener(TQORReadOnlyTableOpener opener);

    const TQORVariant& GetValue() override;
    // ROWNUM: INTEGER; LASTAUTOINC: the field's data type.
    TQORFieldDataType GetDataType() const override;
    std::int32_t GetDataSize() const override { return 0; }

    const std::string& TableName() const { return tableName_; }
    const std::string& FieldName() const { return fieldName_; }
    bool InMemory() const { return inMemory_; }

private:
    std::string tableName_;
    std::string fieldName_;
    bool inMemory_ = false;
    std::unique_ptr<TQORCursor> table_;
    std::int32_t fieldNo_ = -1;
    TQORFieldDataType fieldType_ = fdtNone;
    std::int64_t rowCount_ = 0;
};
