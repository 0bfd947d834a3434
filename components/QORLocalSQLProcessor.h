#pragma once
// Runs the SQL script of a query on the query's local session: it owns the parsed script, runs
// its commands in order and keeps the result of the last SELECT. It is also where query
// execution gets its tables: base tables are local cursors on the query's database (or on MEMORY,
// or on another database this process has open under the name a query gives), work tables live in
// the temporary database TEMP and spill to temporary files when large, and SELECT ... INTO tables
// are made where the statement says.
//
// Every cursor it hands to query execution is a TQORLocalCursor, so the result cursor is one too:
// a live result is the base table's own cursor (editable through a dataset), any other result a
// work table or the INTO table.
//
// The parsed commands must outlive the result: a live result filters with the WHERE expression of
// its command. A new run therefore drops the result before it parses again.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/QORLocalCursor.h"
#include "components/QORLocalSession.h"
#include "engine/sql/commands/QORCommandTables.h"
#include "engine/sql/lexer/QORSQLParams.h"
#include "engine/sql/operators/QORQueryExecutor.h"
#include "engine/sql/operators/QORQueryTableLocks.h"
#include "engine/sql/parser/QORSQLProcessor.h"

class TQORLocalSQLProcessor : public TQORCommandTables {
public:
    // session: the connection of the query's database (MEMORY for an in-memory query).
    TQORLocalSQLProcessor(TQORLocalSession& session, bool requestLive);
    ~TQORLocalSQLProcessor() override;
    TQORLocalSQLProcessor(const TQORLocalSQLProcessor&) = delete;
    TQORLocalSQLProcessor& operator=(const TQORLocalSQLProcessor&) = delete;

    // Tokenises the script with the parameters and parses every command; a command that does not
    // parse raises its error before any runs. Drops the previous result first. Positions in
    // messages count from start.
    void Parse(std::string_view text, const TQORSQLParams& params, TQORTextPosition start = {});
    // Runs the parsed commands in order and adds up the rows they affect. The result of the last
    // SELECT is kept, positioned on its first record; earlier results are dropped. A command that
    // fails stops the script (those before it stay done).
    void Execute();
    // Parse, then Execute.
    void ExecuteScript(std::string_view text, const TQORSQLParams& params, TQORTextPosition start = {});

    // The result cursor of the last run, or nullptr when its last command gave none.
    TQORLocalCursor* ResultCursor() const { return resultCursor_; }
    // The result may not be changed: it is not the base table itself.
    bool ReadOnlyResult() const { return result_.ReadOnly; }
    // The display name of each result column (its alias, else its name).
    const std::vector<std::string>& DisplayNames() const { return result_.DisplayNames; }
    // How the last SELECT was executed.
    const std::string& Explain() const { return result_.Explain; }
    std::int64_t RowsAffected() const { return rowsAffected_; }
    // Drops the result (its cursor closes; a work table goes with it).
    void CloseResult();
    // How long to wait for the base tables' read locks, and who hears of a long wait.
    void SetLockRetry(const TQORLockRetry& retry) { lockRetry_ = retry; }
    // How often and how long UPDATE, DELETE and INSERT try for their table's write lock (by
    // default 1125 tries 80 milliseconds apart).
    void SetWriteLockWait(const TQORLockAttempts& wait) { writeLockWait_ = wait; }
    // A SELECT only explains how it would run (Explain) and gives no result: nothing is read or
    // made. Other statements run as ever.
    void SetExplainOnly(bool explainOnly) { explainOnly_ = explainOnly; }

    // TQORQueryTables
    std::unique_ptr<TQORCursor> OpenTable(const std::string& databaseName, const std::string& tableName,
                                          bool inMemory) override;
    std::unique_ptr<TQORCursor> CreateWorkTable(const TQORFieldDefs& fieldDefs,
                                                const TQORIndexDefs& indexDefs) override;
    std::unique_ptr<TQORCursor> CreateIntoTable(const std::string& databaseName, const std::string& tableName,
                                                bool inMemory, const TQORFieldDefs& fieldDefs) override;
    // TQORCommandTables: the cursor's last error as an engine error.
    [[noreturn]] void RaiseRecordError(TQORCursor& cursor, int code) override;
    TQORLockAttempts WriteLockWait() const override { return writeLockWait_; }

private:
    // The one place where a parsed command is carried out.
    void RunCommand(TQORSQLCommand& command);
    // START TRANSACTION, COMMIT and ROLLBACK on the query's connection; false for other commands.
    bool RunTransactionCommand(const TQORSQLCommand& command);
    // The table and index definitions; false for other commands.
    bool RunDefinitionCommand(const TQORSQLCommand& command);
    // The session of the query's database (empty name), of MEMORY, or of the database this process
    // has open under databaseName (20151 when none is).
    TQORLocalSession& SessionFor(const std::string& databaseName, bool inMemory);

    TQORLocalSession& session_;
    bool requestLive_;
    TQORLockRetry lockRetry_;
    TQORLockAttempts writeLockWait_ = QORLockAttempts::kSQLWrite;
    bool explainOnly_ = false;
    // Sessions of other databases by upper-cased name, MEMORY and TEMP among them.
    std::map<std::string, std::unique_ptr<TQORLocalSession>> otherSessions_;
    int workTables_ = 0;
    TQORSQLProcessor script_;
    std::int64_t rowsAffected_ = 0;
    TQORQueryResult result_;
    TQORLocalCursor* resultCursor_ = nullptr;
};
