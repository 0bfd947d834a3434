#pragma once
// The query component: SQL text with named parameters, run on the query's database, whose result
// the dataset shows.
//
// A query is unprepared, prepared (a TQORLocalSQLProcessor exists and the database is held) or
// open (the dataset uses the processor's result cursor, which the processor owns). Changing the
// text always returns it to unprepared.
//
// Parameters: with ParamCheck, every change of the text rebuilds Params from the ":name"
// parameters the text names (not inside strings, quoted names or comments, so the text ":" is no
// parameter), keeping the values of the names that stay. When the query runs, a parameter that
// was given no value takes the value of the field of the same name of the DataSource's dataset;
// one that stays NULL is an integer NULL. A query with a DataSource runs again whenever that
// dataset moves to another record or opens.
//
// Results: with RequestLive, a query of one base table (no joins, grouping, computed columns,
// TOP or INTO) gives the table's own cursor, filtered by WHERE and ordered by ORDER BY; edits,
// inserts and deletes through the dataset change the table. Every other result is a read-only
// work table, as is any result of a read-only database.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/QORDataSet.h"
#include "components/QORLocalSQLProcessor.h"
#include "platform/dataset/QORDataSource.h"
#include "platform/dataset/QORParams.h"

class TQORQuery : public TQORDataSet {
public:
    explicit TQORQuery(TComponent* owner = nullptr);
    ~TQORQuery() override;

    const std::vector<std::string>& SQL() const { return sql_; }
    // A text that differs from the current one closes and unprepares the query and takes the new
    // lines; the same text changes nothing (an open query stays open). While the component is
    // being loaded only Params is rebuilt.
    void SetSQL(const std::vector<std::string>& lines);
    // The lines, each ended by a line break but the last.
    std::string SQLText() const;
    bool ParamCheck() const { return paramCheck_; }
    void SetParamCheck(bool paramCheck) { paramCheck_ = paramCheck; }
    TParams& Params() { return params_; }
    bool RequestLive() const { return requestLive_; }
    // A change unprepares the query (closing it).
    void SetRequestLive(bool requestLive);
    TDataSource* DataSource() const { return masterLink_.DataSource(); }
    // "Circular datalinks are not allowed" for a source whose dataset is this query or takes its
    // parameters, through its own source, from this query.
    void SetDataSource(TDataSource* source);

    // Creates the processor and parses the text with the current parameter values, holding the
    // database. 30141 while open, 30142 for a text shorter than 2 characters; nothing more when
    // prepared already. A failed Prepare leaves the query unprepared.
    void Prepare();
    // Frees the processor, keeping the rows affected by its last run; closes an open query.
    void Unprepare();
    bool Prepared() const { return processor_ != nullptr; }
    // Runs every statement without keeping a result (20034 for an empty text).
    void ExecSQL();
    // The rows the last run affected, also after Unprepare: -1 before any run.
    std::int64_t RowsAffected() const { return rowsAffected_; }
    // A read-only result runs the query again (closing and opening); a live one reads the table
    // again through its cursor.
    void Refresh() override;

    // TQORDatabaseUser
    void DisconnectDataSet() override;
    bool IsQuery() const override { return true; }

protected:
    // Runs the statements (20034 for an empty text) and lends the dataset the result cursor of
    // the last one; nullptr when it gave none.
    std::unique_ptr<TQORLocalCursor> CreateCursor() override;
    // Fields show the result's display names (aliases).
    void CursorOpened() override;
    void CloseCursor() override;

private:
    // Reruns an open query when the DataSource's dataset moves or opens.
    class TMasterLink : public TDataLink {
    public:
        explicit TMasterLink(TQORQuery& query) : query_(query) {}

    protected:
        void ActiveChanged() override;
        void DataSetChanged() override;
        void DataSetScrolled(int) override { DataSetChanged(); }

    private:
        TQORQuery& query_;
    };

    // The text's parameters as Params after a change of the lines.
    void ParseParams();
    // The parameters for the SQL engine: Params, with unbound ones taken from the DataSource.
    TQORSQLParams EngineParams() const;
    // Prepares when needed and runs the statements.
    void Run();
    void MasterChanged();

    std::vector<std::string> sql_;
    bool paramCheck_ = true;
    bool requestLive_ = false;
    TParams params_;
    std::unique_ptr<TQORLocalSQLProcessor> processor_;
    std::int64_t rowsAffected_ = -1;
    TMasterLink masterLink_{*this};
};
