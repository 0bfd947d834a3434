#pragma once
// Conditions that a search answers: a key condition (an operation against a key on the leading
// fields of one index) or an expression condition (a filter expression evaluated on each record).
// A key condition that an expression produced for some of its conjuncts "stands for" them: when
// the planner drives the scan with it, those conjuncts are taken out of their expressions for the
// scan and put back afterwards. A loose key condition only narrows the scan: its range holds every
// record that the conjunct it was made from accepts, and more, so the conjunct stays in its
// expression and is tested on each record; the planner drops a loose condition that does not drive.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/QORMemoryManager.h"

class TQORSearchExpression;
class TQORExpressionNode;

// Key operations in index order: on a descending column "<" means after the key in value order.
enum TQORKeyOperation : std::uint8_t {
    kopEqual = 1,
    kopLess = 2,
    kopGreater = 3,
    kopLessEqual = 4,
    kopGreaterEqual = 5
};

// Whether an entry that compares to the key as comparison says (negative before it, 0 equal,
// positive after it, in index order) satisfies the operation.
bool QORKeyOperationHolds(TQORKeyOperation operation, int comparison);

class TQORScanSearchCondition {
public:
    enum class Kind { Key, Expression };

    // A key condition; copyKey makes the condition own a copy of the key buffer, otherwise it
    // borrows it (the buffer must outlive the condition).
    static TQORScanSearchCondition MakeKey(TQORKeyOperation operation, const std::uint8_t* key,
                                           std::int32_t keySize, std::int32_t fieldCount,
                                           std::int32_t indexID, bool copyKey);
    static TQORScanSearchCondition MakeExpression(TQORSearchExpression* expression);

    TQORScanSearchCondition(const TQORScanSearchCondition& other);
    TQORScanSearchCondition& operator=(const TQORScanSearchCondition& other);
    TQORScanSearchCondition(TQORScanSearchCondition&&) noexcept = default;
    TQORScanSearchCondition& operator=(TQORScanSearchCondition&&) noexcept = default;

    bool IsKey() const { return kind_ == Kind::Key; }
    bool IsExpression() const { return kind_ == Kind::Expression; }
    TQORKeyOperation Operation() const { return operation_; }
    void SetOperation(TQORKeyOperation operation) { operation_ = operation; }
    const std::uint8_t* Key() const { return owned_ ? owned_.get() : borrowed_; }
    std::int32_t KeySize() const { return keySize_; }
    std::int32_t FieldCount() const { return fieldCount_; }
    void SetFieldCount(std::int32_t count) { fieldCount_ = count; }
    std::int32_t IndexID() const { return indexID_; }
    TQORSearchExpression* Expression() const { return expression_; }

    // The conjuncts (expression and node, in parallel) a key condition stands for.
    bool StandsForConjuncts() const { return !conjunctNodes_.empty(); }
    void AddConjunct(TQORSearchExpression* expression, TQORExpressionNode* node);
    const std::vector<TQORSearchExpression*>& ConjunctExpressions() const { return conjunctExpressions_; }
    const std::vector<TQORExpressionNode*>& ConjunctNodes() const { return conjunctNodes_; }

    bool Loose() const { return loose_; }
    void SetLoose() { loose_ = true; }

private:
    TQORScanSearchCondition() = default;

    Kind kind_ = Kind::Key;
    TQORKeyOperation operation_ = kopEqual;
    TQORBuffer owned_;
    const std::uint8_t* borrowed_ = nullptr;
    std::int32_t keySize_ = 0;
    std::int32_t fieldCount_ = 0;
    std::int32_t indexID_ = -1;
    TQORSearchExpression* expression_ = nullptr;
    std::vector<TQORSearchExpression*> conjunctExpressions_;
    std::vector<TQORExpressionNode*> conjunctNodes_;
    bool loose_ = false;
};

class TQORScanSearchConditionArray {
public:
    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    TQORScanSearchCondition& operator[](std::int32_t n) { return items_[n]; }
    const TQORScanSearchCondition& operator[](std::int32_t n) const { return items_[n]; }

    // 10413 for n out of range.
    void Delete(std::int32_t n);
    void AddExpression(TQORSearchExpression* expression);
    // A key condition without an index fails with 10388; the copy owns its key.
    void AddCopy(const TQORScanSearchCondition& condition);
    void Add(TQORScanSearchCondition condition);
    void Clear() { items_.clear(); }

private:
    std::vector<TQORScanSearchCondition> items_;
};
