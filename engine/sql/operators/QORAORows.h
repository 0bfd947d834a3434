#pragma once
// Rows already computed (a derived table's result), delivered in their order under the columns
// given, all qualified by the derived table's alias.
#include <memory>
#include <vector>

#include "engine/sql/operators/QORAO.h"
#include "engine/sql/operators/QORRowStore.h"

class TQORAORows : public TQORAO {
public:
    TQORAORows(TQORExecContext& context, const std::vector<TQORFieldDef>& columns, std::string qualifier,
               std::unique_ptr<TQORRowStore> rows);

    void Open() override { rows_->Rewind(); }
    void Explain(std::string& out, int depth) const override;

protected:
    bool Fetch() override { return rows_->Next(row_); }

private:
    std::string qualifier_;
    std::unique_ptr<TQORRowStore> rows_;
};
