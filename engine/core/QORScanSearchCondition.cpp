/*
 * Builds, copies and stores scan search conditions. A key condition either owns a copy of its key
 * (owned_) or borrows the caller's pointer (borrowed_), and Key() prefers the owned buffer. Copy
 * construction and copy assignment always give the copy its own key, so it does not depend on the
 * original's buffer. Expression and conjunct pointers are copied as plain pointers and are never
 * freed by a condition.
 */
#include "engine/core/QORScanSearchCondition.h"

#include <cstring>

#include "engine/core/QORException.h"

// Example: kopLessEqual holds for comparison -1 and 0 but not 1. A value outside the enum yields
// false.
bool QORKeyOperationHolds(TQORKeyOperation operation, int comparison) {
    switch (operation) {
    case kopEqual:
        return comparison == 0;
    case kopLess:
        return comparison < 0;
    case kopGreater:
        return comparison > 0;
    case kopLessEqual:
        return comparison <= 0;
    case kopGreaterEqual:
        return comparison >= 0;
    }
    return false;
}

TQORScanSearchCondition TQORScanSearchCondition::MakeKey(TQORKeyOperation operation, const std::uint8_t* key,
                                                         std::int32_t keySize, std::int32_t fieldCount,
                                                         std::int32_t indexID, bool copyKey) {
    TQORScanSearchCondition condition;
    condition.kind_ = Kind::Key;
    condition.operation_ = operation;
    condition.keySize_ = keySize;
    condition.fieldCount_ = fieldCount;
    condition.indexID_ = indexID;
    // A key is copied only when copyKey is set, the key is not null and keySize is positive. In
    // every other case the pointer is borrowed, even with copyKey set.
    if (copyKey && key && keySize > 0) {
        condition.owned_ = QORAllocateBuffer(static_cast<std::size_t>(keySize));
        std::memcpy(condition.owned_.get(), key, static_cast<std::size_t>(keySize));
    } else {
        condition.borrowed_ = key;
    }
    return condition;
}

TQORScanSearchCondition TQORScanSearchCondition::MakeExpression(TQORSearchExpression* expression) {
    TQORScanSearchCondition condition;
    condition.kind_ = Kind::Expression;
    condition.expression_ = expression;
    return condition;
}

// Delegates to assignment; the members start at their defaults, so there is no previous key to
// release.
TQORScanSearchCondition::TQORScanSearchCondition(const TQORScanSearchCondition& other) {
    *this = other;
}

TQORScanSearchCondition& TQORScanSearchCondition::operator=(const TQORScanSearchCondition& other) {
    if (this == &other) return *this;
    kind_ = other.kind_;
    operation_ = other.operation_;
    keySize_ = other.keySize_;
    fieldCount_ = other.fieldCount_;
    indexID_ = other.indexID_;
    expression_ = other.expression_;
    conjunctExpressions_ = other.conjunctExpressions_;
    conjunctNodes_ = other.conjunctNodes_;
    loose_ = other.loose_;
    // Any key owned before the assignment is released before the new copy is made.
    owned_.reset();
    borrowed_ = nullptr;
    // A copy owns its key: the original's buffer may not outlive it.
    if (other.Key() && keySize_ > 0) {
        owned_ = QORAllocateBuffer(static_cast<std::size_t>(keySize_));
        std::memcpy(owned_.get(), other.Key(), static_cast<std::size_t>(keySize_));
    }
    return *this;
}

// Expression and node are appended to two parallel vectors, so index i of one matches index i of
// the other.
void TQORScanSearchCondition::AddConjunct(TQORSearchExpression* expression, TQORExpressionNode* node) {
    conjunctExpressions_.push_back(expression);
    conjunctNodes_.push_back(node);
}

void TQORScanSearchConditionArray::Delete(std::int32_t n) {
    if (n < 0 || n >= Count())
        throw EQORException(10413, n, Count());
    items_.erase(items_.begin() + n);
}

void TQORScanSearchConditionArray::AddExpression(TQORSearchExpression* expression) {
    items_.push_back(TQORScanSearchCondition::MakeExpression(expression));
}

void TQORScanSearchConditionArray::AddCopy(const TQORScanSearchCondition& condition) {
    // Only AddCopy rejects a key condition whose index is -1; Add and AddExpression do not check.
    if (condition.IsKey() && condition.IndexID() == -1)
        throw EQORException(10388, condition.IndexID(),
                            condition.FieldCount());
    items_.push_back(condition);
}

void TQORScanSearchConditionArray::Add(TQORScanSearchCondition condition) {
    // Moves the condition in, so a borrowed key stays borrowed.
    items_.push_back(std::move(condition));
}
