/*
 * Carries out INSERT, UPDATE and DELETE on one target cursor. Each statement first gathers what it
 * will write or which records it will touch, then works record by record inside a
 * TQORStatementBatch and commits the batch at the end. Each record operation's result code goes
 * through Check. UPDATE and DELETE collect their records as record IDs through MatchingRecords and
 * move the editor to each in turn, skipping any ID it can no longer reach.
 */
#include "engine/sql/commands/QORDataModifier.h"

#include <memory>
#include <string>

#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"
#include "engine/sql/commands/QORCursorRowSource.h"
#include "engine/sql/commands/QORStatementBatch.h"
#include "engine/sql/expr/QORExprNodeSubquery.h"
#include "engine/sql/operators/QORQueryExecutor.h"
#include "engine/sql/operators/QORRowValues.h"

namespace {

std::int32_t FieldNumber(const TQORCursor& cursor, const std::string& name) {
    const std::int32_t fieldNo = cursor.FieldDefs.IndexOfName(name);
    // An unknown column name raises 30259 with the name.
    if (fieldNo < 0) throw EQORException(30259, name);
    return fieldNo;
}

} // namespace

void TQORDataModifier::InsertRecord(TQORCursor& target, TQORStatementBatch& batch,
                                    const std::function<void()>& fill) {
    // The buffer is initialised before BeginInsert, so fields that fill leaves alone keep their
    // initial values.
    target.InitRecordBuffer(target.RecordBuffer.get(), true);
    target.BeginInsert();
    try {
        fill();
    } catch (...) {
        target.Cancel(true);
        throw;
    }
    // Only a record whose Post passed Check is reported to the batch.
    Check(target, target.Post(true));
    batch.Inserted();
}

// ---------------------------------------------------------------- INSERT

std::int64_t TQORDataModifier::Insert(const TQORSQLInsert& insert) {
    const TQORTableClause& into = insert.Target;
    // The target cursor is owned here and released when Insert returns, after the batch inside the
    // insert routine has committed.
    std::unique_ptr<TQORCursor> target = tables_.OpenTable(into.DatabaseName, into.TableName, into.InMemory);
    return insert.Source ? InsertQueryRows(insert, *target) : InsertValues(insert, *target);
}

std::vector<std::int32_t> TQORDataModifier::InsertFields(const TQORSQLInsert& insert,
                                                         const TQORCursor& target, std::size_t valueCount) {
    std::vector<std::int32_t> fields;
    for (const std::string& name : insert.Columns)
        fields.push_back(FieldNumber(target, name));
    // Without a column list the fields are taken in table order, as many as there are values:
    // three values on a five-field table fill fields 0, 1 and 2.
    if (insert.Columns.empty())
        for (std::int32_t i = 0; i < target.FieldDefs.Count() && fields.size() < valueCount; ++i)
            fields.push_back(i);
    // More values than the table has fields (or than columns were named).
    if (valueCount > fields.size()) throw EQORException(30259, "#" + std::to_string(fields.size() + 1));
    return fields;
}

std::int64_t TQORDataModifier::InsertValues(const TQORSQLInsert& insert, TQORCursor& target) {
    // The widest row sets the field list; a shorter row fills only its first fields and leaves the
    // rest as initialised.
    std::size_t widest = 0;
    for (const auto& row : insert.Rows)
        widest = std::max(widest, row.size());
    const std::vector<std::int32_t> fields = InsertFields(insert, target, widest);
    TQORStatementBatch batch(target, tables_.WriteLockWait(), 20224);
    std::int64_t count = 0;
    for (const auto& row : insert.Rows) {
        InsertRecord(target, batch, [&] {
            for (std::size_t i = 0; i < row.size(); ++i) {
                // GetValue(true) keeps a NULL; only an expression without a root gives nullptr,
                // which raises 30356 with the field's name and type name.
                const TQORVariant* value = row[i].Tree->GetValue(true);
                const TQORFieldDef& field = target.FieldDefs.Field(fields[i]);
                if (!value)
                    throw EQORException(30356, field.Name,
                                        std::string(TQORTypeCatalogue::FieldTypeName(field.FieldType)));
                QORWriteRowValue(target, fields[i], *value);
            }
        });
        ++count;
    }
    batch.Commit();
    return count;
}

std::int64_t TQORDataModifier::InsertQueryRows(const TQORSQLInsert& insert, TQORCursor& target) {
    // The rows are gathered in full before the first is inserted, so a query over the target
    // itself sees the table as it was.
    TQORQueryExecutor executor(tables_);
    TQORQueryResult rows = executor.Execute(*insert.Source, false);
    TQORCursor& source = *rows.Cursor;
    const std::vector<std::int32_t> fields =
        InsertFields(insert, target, static_cast<std::size_t>(source.FieldDefs.Count()));
    TQORStatementBatch batch(target, tables_.WriteLockWait(), 20224);
    std::int64_t count = 0;
    source.First();
    // Reads from the start, one row per grmNext, until the read no longer answers grrFound.
    while (source.GetRecord(grmNext) == grrFound) {
        InsertRecord(target, batch, [&] {
            for (std::size_t i = 0; i < fields.size(); ++i)
                QORWriteRowValue(target, fields[i], QORReadRowValue(source, static_cast<std::int32_t>(i)));
        });
        ++count;
    }
    batch.Commit();
    return count;
}

// ---------------------------------------------------------------- UPDATE and DELETE

std::vector<TQORRecordID> TQORDataModifier::MatchingRecords(const TQORSQLSelect& select,
                                                            TQORQueryExecutor& executor) {
    std::vector<TQORRecordID> records;
    TQORExprNode* condition = select.Where ? select.Where.Tree->Root() : nullptr;
    // Only a single-table WHERE that holds a subquery takes this path; any other statement runs as
    // an ordinary table select.
    if (condition && QORHasSubquery(*condition) && select.TableReferences.size() == 1) {
        // Subqueries run under query execution: the condition is evaluated on each record in
        // turn, the record being the outer row of a correlated subquery.
        const TQORTableReference& table = select.TableReferences[0];
        std::unique_ptr<TQORCursor> cursor =
            tables_.OpenTable(table.DatabaseName, table.TableName, table.InMemory);
        // The qualifier lets references such as alias.field in a correlated subquery resolve to
        // this cursor's current record.
        const TQORCursorRowSource row(*cursor, table.Qualifier(), executor);
        // Bound and prepared once; each QORIsTrue then evaluates the condition against the record
        // the cursor stands on.
        select.Where.Tree->BindToOperator(row);
        cursor->First();
        while (cursor->GetRecord(grmNext) == grrFound)
            if (QORIsTrue(*condition)) records.push_back(cursor->RecordID);
        return records;
    }
    // Only record IDs are kept, so the select's cursor is released before any record of the target
    // changes.
    TQORQueryResult live = executor.ExecuteTableSelect(select);
    TQORCursor& cursor = *live.Cursor;
    cursor.First();
    while (cursor.GetRecord(grmNext) == grrFound)
        records.push_back(cursor.RecordID);
    return records;
}

std::vector<TQORVariant> TQORDataModifier::NewValues(const TQORSQLUpdate& update, std::size_t count) {
    std::vector<TQORVariant> values(count);
    // Plain SET values, one per column in order; a NULL is kept, and only an expression without a
    // root raises 30359.
    if (!update.RowSubquery) {
        for (std::size_t i = 0; i < count; ++i) {
            const TQORVariant* value = update.Values[i].Tree->GetValue(true);
            if (!value) throw EQORException(30359, QORErrorTexts::kValueIsNull);
            values[i] = *value;
        }
        return values;
    }
    // The columns take the first row of the subquery in order; without a row they become NULL.
    TQORExpression& row = *update.RowSubquery.Tree;
    auto* subquery = dynamic_cast<TQORExprNodeSubquery*>(row.Root());
    // A subquery without rows leaves every column as the default-constructed variant in values.
    if (subquery && !subquery->HasRows()) return values;
    for (std::size_t i = 0; i < count; ++i) {
        // A subquery node gives column i its i-th value; any other root supplies only the first
        // column, so a second column raises 30359.
        const TQORVariant* value = subquery ? row.GetRowValue(static_cast<int>(i))
                                   : i == 0 ? row.GetValue(true)
                                            : nullptr;
        if (!value) throw EQORException(30359, QORErrorTexts::kValueIsNull);
        values[i] = *value;
    }
    return values;
}

std::int64_t TQORDataModifier::Update(const TQORSQLUpdate& update) {
    TQORQueryExecutor executor(tables_);
    // The matching records are collected as IDs before the editor opens.
    const std::vector<TQORRecordID> records = MatchingRecords(*update.Select, executor);
    const TQORTableClause& table = update.Target;
    std::unique_ptr<TQORCursor> editor =
        tables_.OpenTable(table.DatabaseName, table.TableName, table.InMemory);
    std::vector<std::int32_t> fields;
    for (const std::string& name : update.SetColumns)
        fields.push_back(FieldNumber(*editor, name));
    // The SET expressions see the editor's record under the qualifier of the statement's first
    // table reference.
    const TQORCursorRowSource row(*editor, update.Select->TableReferences[0].Qualifier(), executor);
    bool subqueries = false;
    for (const TQORParsedExpression& value : update.Values) {
        value.Tree->BindToOperator(row);
        subqueries = subqueries || QORHasSubquery(*value.Tree->Root());
    }
    if (update.RowSubquery) {
        update.RowSubquery.Tree->BindToOperator(row);
        subqueries = true;
    }

    TQORStatementBatch batch(*editor, tables_.WriteLockWait(), 20223);
    // Every new value is computed from the record as it was before any is assigned. A subquery
    // may read the table itself: then every record's new values are computed before the first
    // record changes, so that no subquery sees a change of its own statement.
    std::vector<std::vector<TQORVariant>> computed(subqueries ? records.size() : 0);
    for (std::size_t i = 0; i < computed.size(); ++i)
        if (TQORStatementBatch::MoveTo(*editor, records[i])) computed[i] = NewValues(update, fields.size());
    std::int64_t count = 0;
    for (std::size_t r = 0; r < records.size(); ++r) {
        if (!TQORStatementBatch::MoveTo(*editor, records[r])) continue;
        // Tells the batch a record is about to change: false here for an edit, true for a delete.
        batch.Changing(false);
        Check(*editor, editor->BeginEdit());
        try {
            // All values are built before any field is written, and a failure anywhere in between
            // cancels the edit before the exception goes on.
            const std::vector<TQORVariant> values =
                subqueries ? computed[r] : NewValues(update, fields.size());
            for (std::size_t i = 0; i < fields.size(); ++i)
                QORWriteRowValue(*editor, fields[i], values[i]);
        } catch (...) {
            editor->Cancel(false);
            throw;
        }
        Check(*editor, editor->Post(false));
        // The count includes only records whose Post has passed Check.
        ++count;
    }
    batch.Commit();
    return count;
}

std::int64_t TQORDataModifier::Delete(const TQORSQLDelete& command) {
    TQORQueryExecutor executor(tables_);
    const std::vector<TQORRecordID> records = MatchingRecords(*command.Select, executor);
    // The record to delete is read from the first table reference of the statement's select.
    const TQORTableReference& table = command.Select->TableReferences[0];
    std::unique_ptr<TQORCursor> editor =
        tables_.OpenTable(table.DatabaseName, table.TableName, table.InMemory);
    TQORStatementBatch batch(*editor, tables_.WriteLockWait(), 20223);
    std::int64_t count = 0;
    for (const TQORRecordID& recordID : records) {
        // A record that can no longer be reached is skipped and not counted.
        if (!TQORStatementBatch::MoveTo(*editor, recordID)) continue;
        batch.Changing(true);
        Check(*editor, editor->Delete());
        ++count;
    }
    batch.Commit();
    return count;
}
