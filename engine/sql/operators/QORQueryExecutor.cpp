/*
 * Runs parsed queries in one of three ways: as a live result on a single table's own cursor
 * (filter, index order, projection), as a work table filled while a SELECT's rows stream in, or as
 * a finished row set copied into a work table or an INTO table. Perform chooses the way, and Run
 * and RunNode execute set-operation trees recursively. The executor also runs subqueries, each
 * under its own copy of the execution context. Explain takes the same path under a plan-only flag,
 * so each step that would read rows or create a table first checks PlanOnly.
 */
#include "engine/sql/operators/QORQueryExecutor.h"

#include <algorithm>

#include "engine/core/QORException.h"
#include "engine/core/QORMemoryManager.h"
#include "engine/sql/expr/QORExprNodeSubquery.h"
#include "engine/sql/operators/QORLiveOrderIndex.h"
#include "engine/sql/operators/QORRowValues.h"
#include "engine/sql/operators/QORSelectRun.h"
#include "engine/sql/operators/QORSetOperation.h"
#include "engine/sql/operators/QORSubqueryRows.h"
#include "engine/sql/parser/QORParsedSubquery.h"
#include "engine/sql/parser/QORSQLSelect.h"
#include "platform/os/QORCaseMapping.h"

TQORQueryExecutor::TQORQueryExecutor(TQORQueryTables& tables) : tables_(tables) {
    context_.Runner = this;
    context_.Tables = &tables;
    // The limit is a tenth of the memory available at construction. It is clamped to INT64_MAX
    // before the signed cast, so a very large unsigned value cannot turn negative. For example,
    // 8,000,000,000 available gives a limit of 800,000,000.
    context_.MemoryByteLimit = static_cast<std::int64_t>(
        std::min<std::uint64_t>(TQORMemoryManager::Instance().AvailableMemory() / 10, INT64_MAX));
}

TQORRowSet TQORQueryExecutor::Run(const TQORSQLUnion& query, TQORExecContext& context, std::string& explain) {
    // Only the root gets the query's sort keys; RunNode passes none to the operands of a set
    // operation.
    return RunNode(*query.Root, &query.SortKeys, context, explain);
}

std::unique_ptr<TQORSubqueryResult> TQORQueryExecutor::Run(const TQORSubquery& subquery,
                                                           const TQORExprRowSource& outer) {
    // The rows' stores refer to their context: it goes with them.
    auto context = std::make_unique<TQORExecContext>(context_);
    // Outer is set on the copy only, so the executor's own context_ never sees this subquery's
    // outer row.
    context->Outer = &outer;
    std::string explain; // a subquery's plan is not part of the query's explain text
    // A reference dynamic_cast throws std::bad_cast when the subquery is not a TQORParsedSubquery.
    TQORRowSet rows = Run(dynamic_cast<const TQORParsedSubquery&>(subquery).Select(), *context, explain);
    // The copy started from context_'s count, so assigning it back carries the subquery's reads
    // forward without counting earlier rows twice.
    context_.RowsRead = context->RowsRead;
    return std::make_unique<TQORSubqueryRows>(std::move(context), std::move(rows));
}

bool TQORQueryExecutor::CanEvaluateAt(const TQORSubquery& subquery, const TQORExprRowSource& source) {
    const auto& parsed = dynamic_cast<const TQORParsedSubquery&>(subquery);
    // Every outer qualifier the subquery refers to must be visible at source. A subquery with
    // none, such as an uncorrelated one, can be evaluated at any source.
    for (const std::string& qualifier : parsed.Select().OuterQualifiers())
        if (!source.HasQualifier(qualifier)) return false;
    return true;
}

TQORRowSet TQORQueryExecutor::RunNode(const TQORQueryExprNode& node, const std::vector<TQORSortKey>* order,
                                      TQORExecContext& context, std::string& explain) {
    // This is a leaf, a single SELECT. Its derived tables run through the callback with the same
    // context and explain text.
    if (node.Kind == TQORSetOperation::None) {
        TQORSelectRun run(
            *node.Select, context, tables_,
            [this, &context, &explain](const TQORSQLUnion& query) { return Run(query, context, explain); },
            explain);
        return run.Run(order);
    }
    // Both operands run unordered. The combined set is ordered once, and an empty key list is
    // passed on as no order at all.
    TQORRowSet left = RunNode(*node.Left, nullptr, context, explain);
    TQORRowSet right = RunNode(*node.Right, nullptr, context, explain);
    return QORCombineRowSets(context, node, std::move(left), std::move(right),
                             order && !order->empty() ? order : nullptr, explain);
}

namespace {

// Fills the result's work table with the rows of run as they come; with an order, the table
// gets an index over the order columns and the cursor reads through it. Only the plan when the
// context says so.
void StreamToWorkTable(TQORSelectRun& run, TQORQueryTables& tables, TQORExecContext& context,
                       TQORQueryResult& result, std::string& explain) {
    // Order keys pick fields by position, so the fields must keep the run's column order.
    // QORResultFieldDef may adjust each column's definition on the way.
    TQORFieldDefs fields;
    for (const TQORFieldDef& column : run.ResultColumns()) {
        const TQORFieldDef def = QORResultFieldDef(column.Name, column.FieldType, column.Size);
        fields.AddField(def.Name, def.FieldType, def.Size);
    }
    result.DisplayNames = run.DisplayNames();
    TQORIndexDefs indexes;
    const std::string indexName = "TEMPORARY_INDEX_1";
    if (!run.Order().empty()) {
        auto index = std::make_unique<TQORIndexDef>();
        index->Name = indexName;
        for (const TQORSortColumn& key : run.Order()) {
            const TQORFieldDef& field = fields.Field(key.Column);
            TQORIndexColumn column{field.Name, key.Descending, false};
            // String columns are indexed up to their declared size; other types keep the column's
            // default.
            if (QORIsStringFieldType(field.FieldType)) column.MaxIndexedSize = field.Size;
            index->Columns.push_back(column);
        }
        indexes.Add(std::move(index));
        explain += ", ordered through index " + indexName;
    }
    // The header is inserted in front of any index suffix, giving for example "work table filled
    // as rows come, ordered through index TEMPORARY_INDEX_1".
    explain.insert(0, "work table filled as rows come");
    // When planning, the text is complete, but no work table is created and the run is never
    // streamed.
    if (context.PlanOnly) return;
    result.Cursor = tables.CreateWorkTable(fields, indexes);
    TQORCursor& cursor = *result.Cursor;
    run.Stream([&](const TQORRow& row) {
        context.CountRow();
        QORAppendRow(cursor, row);
    });
    // The index is selected only after every row is appended. The cursor is then placed at its
    // start so reading begins with the first row in order.
    if (!run.Order().empty()) cursor.SetIndexName(indexName);
    cursor.First();
}

bool CanBeLive(const TQORSQLSelect& select, const TQORSQLUnion& query) {
    // A live result needs exactly one table reference and no TOP; a negative Top means none. It
    // also rules out GROUP BY, HAVING, an INTO target, a joined, derived or nested reference, a
    // subquery in WHERE, and any expression in the select list.
    if (select.TableReferences.size() != 1 || select.Top >= 0 || !select.GroupBy.empty() || select.Having ||
        !query.Into.TableName.empty())
        return false;
    const TQORTableReference& reference = select.TableReferences[0];
    if (reference.Joined || reference.Derived || reference.Nested) return false;
    if (select.Where && select.Where.Tree->Root() && QORHasSubquery(*select.Where.Tree->Root())) return false;
    return std::all_of(select.SelectList.begin(), select.SelectList.end(),
                       [](const TQORSelectListItem& item) { return !item.IsExpression; });
}

// While it lives, the execution only plans.
class TPlanOnly {
public:
    explicit TPlanOnly(TQORExecContext& context) : context_(context) { context_.PlanOnly = true; }
    // The destructor also runs when Perform throws, so a failed Explain still clears PlanOnly and
    // later executions read rows.
    ~TPlanOnly() { context_.PlanOnly = false; }
    TPlanOnly(const TPlanOnly&) = delete;
    TPlanOnly& operator=(const TPlanOnly&) = delete;

private:
    TQORExecContext& context_;
};

} // namespace

TQORQueryResult TQORQueryExecutor::ExecuteLive(const TQORSQLSelect& select,
                                               const std::vector<TQORSortKey>& keys) {
    // Only the first table reference is read. Callers ensure there is exactly one plain reference,
    // through CanBeLive or ExecuteTableSelect.
    const TQORTableReference& reference = select.TableReferences[0];
    TQORQueryResult result;
    result.Cursor = tables_.OpenTable(reference.DatabaseName, reference.TableName, reference.InMemory);
    TQORCursor& cursor = *result.Cursor;
    const TQORFieldDefs& fields = cursor.FieldDefs;
    result.Explain = "live result on table " + reference.TableName;

    // The select list: the projected fields and their display names.
    std::vector<std::string> names, aliases;
    for (const TQORSelectListItem& item : select.SelectList) {
        // A qualified item must name this reference's qualifier, compared with SameText; otherwise
        // it raises 30327.
        if (!item.TableName.empty() && !TQORCaseMapping::SameText(item.TableName, reference.Qualifier()))
            throw EQORException(30327, item.TableName, reference.Alias, reference.TableName);
        // An all-columns item expands to every table field, with each field's name used as both
        // name and alias.
        if (item.AllColumns) {
            for (std::int32_t i = 0; i < fields.Count(); ++i) {
                names.push_back(fields.Field(i).Name);
                aliases.push_back(fields.Field(i).Name);
            }
            continue;
        }
        // An unknown field raises 10305 before any filter, index or projection is set on the
        // cursor.
        if (!fields.FindByName(item.FieldName)) throw EQORException(10305, item.FieldName);
        names.push_back(item.FieldName);
        aliases.push_back(item.Alias.empty() ? item.FieldName : item.Alias);
    }
    // With SELECT *, the display names are all the table's fields. Otherwise they are the aliases
    // collected above, one per projected field.
    if (select.SelectAll)
        for (std::int32_t i = 0; i < fields.Count(); ++i)
            result.DisplayNames.push_back(fields.Field(i).Name);
    else
        result.DisplayNames = aliases;

    if (select.Where && !select.Where.Tree->IsEmpty()) {
        // The tree is bound to this cursor and installed as its filter, so the cursor evaluates
        // WHERE itself on each record.
        select.Where.Tree->BindToCursor(cursor);
        cursor.SetSQLFilter(select.Where.Tree.get());
        result.Explain += ", WHERE as the cursor's filter";
    }

    // ORDER BY over table fields, always case-sensitive; DISTINCT adds the other listed fields.
    std::vector<std::string> orderFields, directions, caseModes;
    for (const TQORSortKey& key : keys) {
        std::string name = key.ColumnName;
        // A positive ColumnNumber counts from 1 among the visible names. For example, ORDER BY 2
        // over "SELECT b AS x, a" picks names[1] = "a", and ORDER BY 3 raises 20243.
        if (key.ColumnNumber > 0) {
            const auto& visible = select.SelectAll ? result.DisplayNames : names;
            if (key.ColumnNumber > static_cast<int>(visible.size()))
                throw EQORException(20243, key.ColumnNumber);
            name = visible[std::size_t(key.ColumnNumber - 1)];
        } else {
            // A name matching an alias is mapped back to the field behind it, so ORDER BY x with
            // "b AS x" sorts on b. Any other name is used as written.
            const auto alias = std::find_if(aliases.begin(), aliases.end(), [&](const std::string& a) {
                return TQORCaseMapping::SameText(a, name);
            });
            if (alias != aliases.end()) name = names[std::size_t(alias - aliases.begin())];
        }
        // The resolved name must be a table field; the error reports the key as it was written.
        if (!fields.FindByName(name)) throw EQORException(30195, key.ColumnName);
        orderFields.push_back(name);
        directions.push_back(key.Descending ? "DESC" : "ASC");
        caseModes.push_back("CASE");
    }
    // Each listed field not already in the order is appended in ascending order, so
    // DistinctFieldCount spans every listed field. For example, "SELECT DISTINCT a, b ORDER BY b"
    // gives the order fields b, a.
    if (select.Distinct) {
        const auto& listed = select.SelectAll ? result.DisplayNames : names;
        for (const std::string& name : listed)
            if (std::none_of(orderFields.begin(), orderFields.end(),
                             [&](const std::string& f) { return TQORCaseMapping::SameText(f, name); })) {
                orderFields.push_back(name);
                directions.push_back("ASC");
                caseModes.push_back("CASE");
            }
    }
    // An index whose leading columns the WHERE equalities fix and whose next columns are the
    // order: the filter's rows are one range of it, in order (DISTINCT groups on the leading
    // columns of the cursor's index, so it takes the order from the first column).
    const TQORIndexDef* ranged =
        select.Distinct || !select.Where || select.Where.Tree->IsEmpty()
            ? nullptr
            : QORFindLiveOrderIndex(cursor, *select.Where.Tree, orderFields, directions, caseModes,
                                    liveOnlyInWorkTableOrder_);
    // A ranged index is looked for only without DISTINCT and with a non-empty WHERE. When
    // planning, its name is reported but not selected on the cursor.
    if (ranged) {
        if (!context_.PlanOnly) cursor.SetIndexName(ranged->Name);
        result.Explain += ", order through index " + ranged->Name + " within the WHERE equalities";
    }
    // Without a ranged index, an existing index for the order is looked up only to report it when
    // planning, or to vet it under liveOnlyInWorkTableOrder_.
    if (!ranged && !orderFields.empty() && (context_.PlanOnly || liveOnlyInWorkTableOrder_)) {
        const std::int32_t found = cursor.FindIndexForFields(orderFields, directions, caseModes);
        const auto* index =
            found == -1 ? nullptr : static_cast<const TQORIndexDef*>(cursor.IndexDefs.FindByID(found));
        // A work table orders ties by the rows' natural order, an index with further columns by them.
        if (index && liveOnlyInWorkTableOrder_ && !select.Distinct &&
            index->Columns.size() > orderFields.size())
            return {};
        // The empty result returned above has neither a cursor nor Explain text. Perform takes
        // that as the signal to build a work table instead, for example for ORDER BY a answered by
        // an index on (a, b) without DISTINCT.
        if (context_.PlanOnly)
            result.Explain += index ? ", order through index " + index->Name
                                    : std::string(", order through a new temporary index");
    }
    if (!ranged && !orderFields.empty() && !context_.PlanOnly) {
        std::string indexName;
        // created tells whether a new temporary index was made or an existing one was named.
        // Either way, indexName receives the index to select.
        const bool created = cursor.CreateTemporaryIndex(orderFields, directions, caseModes, indexName);
        cursor.SetIndexName(indexName);
        result.Explain +=
            (created ? ", order through temporary index " : ", order through index ") + indexName;
    }
    if (select.Distinct) {
        // The count covers every order field, which after the DISTINCT step means all listed
        // fields plus any extra ORDER BY fields.
        cursor.DistinctFieldCount = static_cast<std::int32_t>(orderFields.size());
        result.Explain += ", distinct on " + std::to_string(orderFields.size()) + " field(s)";
    }
    // With SELECT *, the whole record stays visible. Otherwise the cursor shows only the listed
    // fields, under their aliases.
    if (!select.SelectAll) cursor.SetProjection(names, aliases);
    result.Explain += "\n";
    result.ReadOnly = false;
    cursor.First();
    return result;
}

// Index 0 is read before the size check, so select must have at least one table reference.
TQORQueryResult TQORQueryExecutor::ExecuteTableSelect(const TQORSQLSelect& select) {
    const TQORTableReference& table = select.TableReferences[0];
    const bool single =
        select.TableReferences.size() == 1 && !table.Joined && !table.Derived && !table.Nested;
    if (!single || (select.Where && select.Where.Tree->Root() && QORHasSubquery(*select.Where.Tree->Root())))
        throw EQORException(30039, QORErrorTexts::kNotImplementedYetS,
                            std::string("a subquery in this WHERE"));
    // No sort keys are passed, so this path selects no index for order.
    return ExecuteLive(select, {});
}

TQORQueryResult TQORQueryExecutor::Execute(const TQORSQLUnion& query, bool requestLive) {
    return Perform(query, requestLive);
}

std::string TQORQueryExecutor::Explain(const TQORSQLUnion& query, bool requestLive) {
    const TPlanOnly planOnly(context_);
    return Perform(query, requestLive).Explain;
}

TQORQueryResult TQORQueryExecutor::Perform(const TQORSQLUnion& query, bool requestLive) {
    if (requestLive && query.Root->Kind == TQORSetOperation::None && CanBeLive(*query.Root->Select, query)) {
        TQORQueryResult live = ExecuteLive(*query.Root->Select, query.SortKeys);
        // Only the work-table turn-down from ExecuteLive has both no cursor and no explain text.
        // That case falls through to the work-table path below.
        if (live.Cursor || !live.Explain.empty()) return live;
    }
    // The work-table path appends its plan to explain_, so the previous query's text is cleared
    // first.
    explain_.clear();
    TQORQueryResult result;
    // INTO MEMORY IMMEDIATE fills the target itself, in the result's order.
    const TQORIntoTarget& into = query.Into;
    // IMMEDIATE fills the INTO table directly from the finished rows. A plain INTO first builds
    // the work table, then CopyInto copies it.
    const bool immediate = into.Immediate && !into.TableName.empty();
    const bool copyInto = !into.TableName.empty() && !immediate;
    const std::string intoLine = copyInto ? "then copied into table " + into.TableName + "\n" : "";
    TQORRowSet rows;
    if (query.Root->Kind == TQORSetOperation::None) {
        TQORSelectRun run(
            *query.Root->Select, context_, tables_,
            [this](const TQORSQLUnion& derived) { return Run(derived, context_, explain_); }, explain_);
        run.Build(&query.SortKeys);
        // Streaming is used only when the run can stream and the target is not IMMEDIATE. Its
        // header comes before the operators' plan.
        if (!immediate && run.CanStream()) {
            std::string header;
            StreamToWorkTable(run, tables_, context_, result, header);
            result.Explain = header + "\n" + explain_ + intoLine;
            if (copyInto) {
                // The result is marked writable when copying into a table, even when only
                // planning.
                if (!context_.PlanOnly) CopyInto(result, into);
                result.ReadOnly = false;
            }
            return result;
        }
        // Collect gathers the finished rows of a run that cannot stream. Set operations go through
        // Run, which shares context_ and explain_.
        rows = run.Collect();
    } else {
        rows = Run(query);
    }
    // For example, the text reads "work table filled from the finished rows", then the operators'
    // plan, then any copy line.
    explain_.insert(0, (immediate ? "table " + into.TableName : std::string("work table")) +
                           " filled from the finished rows\n");
    result.Explain = explain_ + intoLine;
    result.DisplayNames = std::move(rows.DisplayNames);
    // The result is read-only exactly when there is no INTO target.
    result.ReadOnly = into.TableName.empty();
    if (context_.PlanOnly) return result;
    std::vector<std::string> names;
    for (const TQORFieldDef& column : rows.Columns)
        names.push_back(column.Name);
    // Fields are taken by the row set's column names in column order, so field i of the new table
    // receives row value i.
    const TQORFieldDefs fields = rows.Rows->Fields().Fields(names);
    // IMMEDIATE creates the INTO table itself. Otherwise an unindexed work table is created, so
    // rows are read back in the order they are appended.
    result.Cursor = immediate
                        ? tables_.CreateIntoTable(into.DatabaseName, into.TableName, into.InMemory, fields)
                        : tables_.CreateWorkTable(fields, TQORIndexDefs());
    // The store is rewound so every row is appended, starting from the first.
    rows.Rows->Rewind();
    for (TQORRow row; rows.Rows->Next(row);) {
        context_.CountRow();
        QORAppendRow(*result.Cursor, row);
    }
    result.Cursor->First();
    // CopyInto places the result cursor back at its first record, so the caller reads from the
    // start.
    if (copyInto) CopyInto(result, into);
    return result;
}

void TQORQueryExecutor::CopyInto(TQORQueryResult& result, const TQORIntoTarget& into) {
    TQORCursor& source = *result.Cursor;
    std::unique_ptr<TQORCursor> target =
        tables_.CreateIntoTable(into.DatabaseName, into.TableName, into.InMemory, source.FieldDefs);
    try {
        source.First();
        while (source.GetRecord(grmNext) == grrFound) {
            context_.CountRow();
            // The target buffer is reset for each record before the source's values are written
            // into it, field by field at the same index.
            target->InitRecordBuffer(target->RecordBuffer.get(), false);
            for (std::int32_t i = 0; i < source.FieldDefs.Count(); ++i)
                QORWriteRowValue(*target, i, QORReadRowValue(source, i));
            if (target->Post(true) != 0) throw EQORException(10403, std::string("the record was not stored"));
        }
    } catch (const EQORException& error) {
        // 10403 and cancellation (20357) pass through unchanged. Any other engine error is raised
        // again as 10403 carrying its message. Exceptions of other types are not caught here.
        if (error.Code() == 10403 || error.Code() == 20357) throw;
        throw EQORException(10403, std::string(error.what()));
    }
    source.First();
}
