#pragma once
// The join of two inputs. With key column pairs it is a merge join: the right input is read once
// and ordered on its keys, and every left row meets the run of right rows with equal keys (a NULL
// key meets none). Without keys every left row meets every right row. ON conditions of an outer
// join decide which pairs match; LEFT, RIGHT and FULL joins add the unmatched rows of the
// preserved side(s) with NULLs for the other side's columns. Conditions added with AddCondition
// (WHERE) filter the joined rows afterwards.
#include <memory>
#include <vector>

#include "engine/sql/operators/QORAO.h"
#include "engine/sql/operators/QORRowOrder.h"

enum class TQORAOJoinKind : std::uint8_t { Cross = 0, Inner = 1, Left = 2, Right = 3, Full = 4 };

class TQORAOJoin : public TQORAO {
public:
    TQORAOJoin(TQORExecContext& context, TQORAOJoinKind kind, std::unique_ptr<TQORAO> left,
               std::unique_ptr<TQORAO> right);

    // A key pair: a column of the left input equal to a column of the right input. It makes a
    // cross join an inner join.
    void AddKeyPair(int leftColumn, int rightColumn);
    // A condition on the joined row that decides whether a pair matches.
    void AddOnCondition(TQORExprNode& conjunct);

    TQORAOJoinKind Kind() const { return kind_; }
    TQORAO& Left() const { return *left_; }
    TQORAO& Right() const { return *right_; }
    bool HasKeys() const { return !leftKeys_.empty(); }

    void Open() override;
    void Explain(std::string& out, int depth) const override;

protected:
    bool Fetch() override;

private:
    bool KeyHasNull(const TQORRow& row, const std::vector<int>& keys) const;
    // The range of sorted right rows whose keys equal the current left row's.
    void FindCandidates();
    bool PairMatches();
    void Compose(const TQORRow* left, const TQORRow* right);

    TQORAOJoinKind kind_;
    std::unique_ptr<TQORAO> left_, right_;
    std::vector<int> leftKeys_, rightKeys_;
    std::vector<TQORExprNode*> onConditions_;

    std::vector<TQORRow> rightRows_; // sorted on the right keys when there are keys
    std::vector<bool> rightMatched_;
    bool haveLeft_ = false;
    bool leftMatched_ = false;
    std::size_t candidate_ = 0, candidateEnd_ = 0;
    bool leftDone_ = false;
    std::size_t rightRest_ = 0;
};
