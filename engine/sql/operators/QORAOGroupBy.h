#pragma once
// Groups its input on the group columns and produces one row per group: the select items
// evaluated after the group's aggregates have accumulated over its rows, with the group's
// columns read from its last row. Groups come out in ascending order of their group values.
// Without group columns the whole input is one group and there is always one row.
//
// The items and HAVING conditions are bound to InputView(), which shows the input's columns
// and is the only row source where aggregates may be evaluated.
#include <memory>
#include <vector>

#include "engine/sql/operators/QORAOTableExpr.h"
#include "engine/sql/operators/QORRowStore.h"

class TQORAOGroupBy : public TQORAO {
public:
    TQORAOGroupBy(TQORExecContext& context, std::unique_ptr<TQORAO> input, std::vector<int> groupColumns);

    const TQORExprRowSource& InputView() const { return view_; }
    // The output columns; the expressions must already be bound to InputView().
    void SetItems(std::vector<TQOROutputItem> items);
    // A HAVING conjunct, bound to InputView() here, evaluated once per group.
    void AddHaving(TQORExprNode& conjunct);

    void Open() override;
    void Explain(std::string& out, int depth) const override;

protected:
    bool Fetch() override;

private:
    class TInputView : public TQORExprRowSource {
    public:
        explicit TInputView(const TQORAOGroupBy& owner) : owner_(owner) {}
        int FindColumn(std::string_view tableName, std::string_view fieldName, bool& ambiguous) const override {
            return owner_.input_->FindColumn(tableName, fieldName, ambiguous);
        }
        const TQORFieldDef& ColumnDef(int column) const override { return owner_.input_->ColumnDef(column); }
        void GetColumnValue(int column, TQORVariant& value) const override;
        bool IsGrouping() const override { return true; }
        TQORSubqueryRunner* SubqueryRunner() const override { return owner_.input_->SubqueryRunner(); }
        bool HasQualifier(std::string_view tableName) const override {
            return owner_.input_->HasQualifier(tableName);
        }

    private:
        const TQORAOGroupBy& owner_;
    };

    // Resets the aggregates and accumulates the next group; false when there is none.
    bool AccumulateGroup();
    void ForEachNode(void (TQORExprNode::*operation)());

    std::unique_ptr<TQORAO> input_;
    std::vector<int> groupColumns_;
    std::vector<TQOROutputItem> items_;
    std::vector<TQORExprNode*> having_;
    TInputView view_{*this};

    std::unique_ptr<TQORRowStore> sorted_; // the input, ordered on the group columns
    TQORRow pending_;                      // the first row of the next group
    bool havePending_ = false;
    TQORRow currentRow_;
    const TQORRow* current_ = nullptr; // the row the input view shows
    bool anyRow_ = false;
    bool emptyGroupDone_ = false;
};
