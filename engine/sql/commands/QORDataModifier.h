#pragma once
// Carries out INSERT, UPDATE and DELETE on the tables its caller opens (TQORCommandTables) and
// answers how many rows each changed.
//
// Every statement is all or nothing: outside an explicit transaction its changes form one update
// batch (TQORStatementBatch) that is discarded when the statement fails part-way, so the table is
// left as it was (on a MEMORY table the batch's undo journal takes the changes back); inside one, a
// failure leaves the changes made so far to the transaction's COMMIT or ROLLBACK. This holds for
// INSERT ... VALUES with several rows too.
//
// UPDATE and DELETE first collect the record IDs of every matching record and only then change
// them through a cursor of their own. A change can therefore neither drop a record from the walk
// (a record leaving the filter) nor bring one back into it (a key raised along the index being
// walked): each matching record is changed exactly once. A WHERE without subqueries finds the
// records through a live cursor (its indexes); one with subqueries is evaluated on every record,
// its subqueries run by query execution with the record as the outer row. When a SET value holds a
// subquery, every record's new values are computed before the first record changes.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/sql/commands/QORCommandTables.h"
#include "engine/sql/commands/QORStatementBatch.h"
#include "engine/sql/operators/QORQueryExecutor.h"
#include "engine/sql/parser/QORSQLDataCommands.h"

class TQORDataModifier {
public:
    explicit TQORDataModifier(TQORCommandTables& tables) : tables_(tables) {}

    std::int64_t Insert(const TQORSQLInsert& insert);
    std::int64_t Update(const TQORSQLUpdate& update);
    std::int64_t Delete(const TQORSQLDelete& command);

private:
    // The target fields of an insert's values in order: the named columns, else the table's own.
    static std::vector<std::int32_t> InsertFields(const TQORSQLInsert& insert, const TQORCursor& target,
                                                  std::size_t valueCount);
    std::int64_t InsertValues(const TQORSQLInsert& insert, TQORCursor& target);
    std::int64_t InsertQueryRows(const TQORSQLInsert& insert, TQORCursor& target);
    // Inserts one record whose fields fill writes (after the defaults) and tells batch of it; a
    // failure cancels it.
    void InsertRecord(TQORCursor& target, TQORStatementBatch& batch, const std::function<void()>& fill);
    // The record IDs of the records the internal SELECT of UPDATE or DELETE finds; executor runs
    // the subqueries of its WHERE.
    std::vector<TQORRecordID> MatchingRecords(const TQORSQLSelect& select, TQORQueryExecutor& executor);
    // The new values of an UPDATE's columns for the record its expressions are bound to.
    static std::vector<TQORVariant> NewValues(const TQORSQLUpdate& update, std::size_t count);
    void Check(TQORCursor& cursor, int code) {
        if (code != 0) tables_.RaiseRecordError(cursor, code);
    }

    TQORCommandTables& tables_;
};
