/*
 * Turns a comparison of an index column against a value into a key condition for a scan. Each key
 * is a buffer the cursor allocates, is cleared, and then gets the value written at the field's
 * column. Add and AddLoose start a condition on the index's first column. Extend copies an
 * existing condition's key and writes one more column into it. Operation picks the key comparison
 * for the index's direction, and NamesIndexColumn checks whether a field may stand at a given
 * index position.
 */
#include "engine/sql/expr/QORSearchConditionBuilder.h"

#include <cstring>

#include "engine/core/QORCursor.h"
#include "engine/core/QORIndexDef.h"
#include "engine/sql/expr/QORExprNodeField.h"
#include "platform/os/QORCaseMapping.h"

namespace {

// The width of a key. It is the cursor's key buffer size when that is positive, otherwise the
// record buffer size, since a key has the shape of a record.
std::int32_t KeySize(const TQORCursor& cursor) {
    return cursor.KeyBufferSize > 0 ? cursor.KeyBufferSize : cursor.RecordBufferSize;
}

} // namespace

// A descending index reverses key order, so "before" and "after" swap: ekLess on a descending
// column gives kopGreater. IS NOT NULL is taken as "after the key". Every other kind, equality and
// IS NULL included, becomes an equality key.
TQORKeyOperation TQORSearchConditionBuilder::Operation(TQORExprKind kind, bool descending) {
    switch (kind) {
    case ekLess:
        return descending ? kopGreater : kopLess;
    case ekGreater:
    case ekIsNotNull:
        return descending ? kopLess : kopGreater;
    case ekLessOrEqual:
        return descending ? kopGreaterEqual : kopLessEqual;
    case ekGreaterOrEqual:
        return descending ? kopLessEqual : kopGreaterEqual;
    default:
        return kopEqual;
    }
}

namespace {

TQORScanSearchCondition FirstColumnCondition(TQORCursor& cursor, const TQORIndexDef& index,
                                             TQORKeyOperation operation, const TQORExprNodeField& field,
                                             const TQORVariant& value) {
    auto key = cursor.AllocKeyBuffer();
    // Clearing first leaves the written column as the only one carrying a value. MakeKey then
    // records 1 covered column and the index's ObjectID.
    cursor.ClearKeyBuffer(key.get());
    cursor.SetFieldValue(value, field.FieldNo(), key.get(), true);
    return TQORScanSearchCondition::MakeKey(operation, key.get(), KeySize(cursor), 1, index.ObjectID, true);
}

} // namespace

void TQORSearchConditionBuilder::Add(TQORScanSearchConditionArray& conditions, TQORCursor& cursor,
                                     const TQORIndexDef& index, TQORKeyOperation operation,
                                     const TQORExprNodeField& field, const TQORVariant& value,
                                     TQORSearchExpression* owner, TQORExprNode* node) {
    auto condition = FirstColumnCondition(cursor, index, operation, field, value);
    // The conjunct ties the condition to the expression node it stands for.
    condition.AddConjunct(owner, node);
    conditions.Add(std::move(condition));
}

void TQORSearchConditionBuilder::AddLoose(TQORScanSearchConditionArray& conditions, TQORCursor& cursor,
                                          const TQORIndexDef& index, TQORKeyOperation operation,
                                          const TQORExprNodeField& field, const TQORVariant& value) {
    auto condition = FirstColumnCondition(cursor, index, operation, field, value);
    condition.SetLoose();
    conditions.Add(std::move(condition));
}

void TQORSearchConditionBuilder::Extend(TQORScanSearchCondition& condition, TQORCursor& cursor,
                                        const TQORExprNodeField& field, const TQORVariant& value,
                                        TQORSearchExpression* owner, TQORExprNode* node) {
    // Built aside and swapped in, so that a failure leaves the condition as it was.
    auto key = cursor.AllocKeyBuffer();
    // Only the bytes that both sizes hold are copied, so a key of another size is neither read
    // past its end nor written past the new buffer. Columns written earlier keep their values.
    std::memcpy(key.get(), condition.Key(),
                static_cast<std::size_t>(std::min(condition.KeySize(), KeySize(cursor))));
    cursor.SetFieldValue(value, field.FieldNo(), key.get(), true);
    // The operation and index stay the same and one more column is covered, so a condition on two
    // columns becomes one on three.
    auto extended = TQORScanSearchCondition::MakeKey(condition.Operation(), key.get(), KeySize(cursor),
                                                     condition.FieldCount() + 1, condition.IndexID(), true);
    // Conjuncts are carried over in order, so the extended condition stands for every node the old
    // one did, with the new node added last.
    for (std::size_t i = 0; i < condition.ConjunctNodes().size(); ++i)
        extended.AddConjunct(condition.ConjunctExpressions()[i], condition.ConjunctNodes()[i]);
    extended.AddConjunct(owner, node);
    condition = std::move(extended);
}

bool TQORSearchConditionBuilder::NamesIndexColumn(const TQORExprNodeField& field, int position,
                                                  const TQORCursor& cursor, const TQORIndexDef& index) {
    // The field must read from this cursor, and position must lie in [0, number of index columns).
    if (field.Cursor() != &cursor || position < 0 || position >= static_cast<int>(index.Columns.size()))
        return false;
    // The owning-session check for a temporary index is made only at position 0.
    if (position == 0 && index.Temporary && index.OwnerSessionID != cursor.SessionID()) return false;
    // Names are compared with TQORCaseMapping::SameText rather than byte for byte.
    return TQORCaseMapping::SameText(field.FieldName(),
                                     index.Columns[static_cast<std::size_t>(position)].FieldName);
}
