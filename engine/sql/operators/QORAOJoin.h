#pragma once
// The join of two inputs. The right input is read once into a row store, ordered on its keys when
// there are key column pairs. Every left row then meets its candidates: with keys the run of right
// rows whose keys equal its own (a NULL key meets none), without keys every right row. ON
// conditions of an outer join decide which pairs match; LEFT, RIGHT and FULL joins add the
// unmatched rows of the preserved side(s) with NULLs for the other side's columns. Conditions
// added with AddCondition (WHERE) filter the joined rows afterwards.
//
// While the right rows fit in memory, left rows come straight from the left input and find their
// run by binary search. Once the right rows have spilled, the left input is ordered on its keys
// as well and both are walked together (a merge join); the current run of right rows is kept in a
// store of its own and read again for every left row with the same keys.
#include <memory>
#include <vector>

#include "engine/sql/operators/QORAO.h"
#include "engine/sql/operators/QORRowOrder.h"
#include "engine/sql/operators/QORRowStore.h"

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
    // Compares a right row's keys with a left row's, column by column.
    int CompareKeys(const TQORRow& right, const TQORRow& left) const;
    // The next left row into leftRow_; false at the end.
    bool NextLeft();
    // Sets up the candidates of the current left row.
    void FindCandidates();
    // The run of right rows whose keys equal the left row's, read in the walk of the ordered right
    // rows (after the left rows were ordered too).
    void FindRun();
    // The next candidate and its position in the order of the right rows; false at the end.
    bool NextCandidate(const TQORRow*& row, std::size_t& position);
    bool PairMatches();
    void Compose(const TQORRow* left, const TQORRow* right);

    TQORAOJoinKind kind_;
    std::unique_ptr<TQORAO> left_, right_;
    std::vector<int> leftKeys_, rightKeys_;
    std::vector<TQORExprNode*> onConditions_;

    std::unique_ptr<TQORRowStore> rightRows_; // ordered on the right keys when there are keys
    std::unique_ptr<TQORRowStore> leftRows_;  // the left input ordered on its keys, for a merge
    std::unique_ptr<TQORRowStore> run_;       // the current run of right rows, for a merge
    const TQORRow* leftRow_ = nullptr;
    TQORRow leftCopy_, candidateRow_;
    TQORRow nextRight_; // the next right row of the walk, at nextRightPosition_
    bool haveNextRight_ = false;
    std::size_t nextRightPosition_ = 0;
    TQORRow runFirst_; // the first row of the current run, at runPosition_
    bool haveRun_ = false;
    std::size_t runPosition_ = 0;
    // Candidates: positions [candidate_, candidateEnd_) of the right rows in memory, or the first
    // candidateEnd_ rows of candidates_ read in turn, at positions from candidateBase_ on.
    TQORRowStore* candidates_ = nullptr;
    std::size_t candidate_ = 0, candidateEnd_ = 0, candidateBase_ = 0;
    std::vector<bool> rightMatched_;
    bool haveLeft_ = false;
    bool leftMatched_ = false;
    bool leftDone_ = false;
    bool rightRestStarted_ = false;
    std::size_t rightRest_ = 0;
};
