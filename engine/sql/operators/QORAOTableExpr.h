#pragma once
// Computes the select list over its input: each output column is either an input column passed
// through or an expression evaluated on the input's current row.
#include <memory>
#include <vector>

#include "engine/sql/operators/QORAO.h"

struct TQOROutputItem {
    std::string TableName; // the qualifier of a passed-through column, empty for expressions
    TQORFieldDef Def;      // name, type and size of the output column
    int InputColumn = -1;  // the input column passed through, or -1
    TQORExprNode* Expression = nullptr; // owned by the parsed statement; bound to the source
};

class TQORAOTableExpr : public TQORAO {
public:
    TQORAOTableExpr(TQORExecContext& context, std::unique_ptr<TQORAO> input, std::vector<TQOROutputItem> items);

    void Open() override;
    void Explain(std::string& out, int depth) const override;

protected:
    bool Fetch() override;

private:
    std::unique_ptr<TQORAO> input_;
    std::vector<TQOROutputItem> items_;
};

// Fills row with the items' values read from source's current row.
void QORComputeItems(const std::vector<TQOROutputItem>& items, const TQORExprRowSource& source, TQORRow& row);
