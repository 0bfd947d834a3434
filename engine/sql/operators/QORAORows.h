#pragma once
// Rows already computed (a derived table's result), delivered in their order under the columns
// given, all qualified by the derived table's alias.
#include <vector>

#include "engine/sql/operators/QORAO.h"

class TQORAORows : public TQORAO {
public:
    TQORAORows(TQORExecContext& context, const std::vector<TQORFieldDef>& columns, std::string qualifier,
               std::vector<TQORRow> rows);

    void Open() override { next_ = 0; }
    void Explain(std::string& out, int depth) const override;

protected:
    bool Fetch() override;

private:
    std::string qualifier_;
    std::vector<TQORRow> rows_;
    std::size_t next_ = 0;
};
