/*
 * Carries out a parsed SQL script for a local session. Execute walks the commands in order and
 * sends each one to a handler: SELECT unions go to the query executor, INSERT, UPDATE and DELETE
 * go to the data modifier, transaction commands go to the session, and table and index definitions
 * go to a table definer. Any other command raises 30039. The processor is also the executor's
 * table source: OpenTable, CreateWorkTable and CreateIntoTable build local cursors on sessions
 * chosen by SessionFor, which caches one session per upper-cased database name. CloseResult runs
 * before each parse and each SELECT, so a result never outlives the commands it was built from.
 */
#include "components/QORLocalSQLProcessor.h"

#include <sstream>

#include "components/QOREngineError.h"
#include "components/QORLocalTableDefiner.h"
#include "components/QORMainTexts.h"
#include "engine/core/QORDatabaseData.h"
#include "engine/core/QORException.h"
#include "engine/sql/commands/QORDataModifier.h"
#include "engine/sql/parser/QORDDLCommands.h"
#include "engine/sql/parser/QORSQLDataCommands.h"
#include "engine/sql/parser/QORSQLSelect.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/os/QORCaseMapping.h"

namespace {

// The statement's leading keywords as its printed form starts: "INSERT", "CREATE TABLE",
// "CREATE UNIQUE INDEX", "START TRANSACTION".
std::string StatementName(const TQORSQLCommand& command) {
    // Only the first word is kept unless it opens a multi-word statement. "CREATE UNIQUE INDEX x"
    // appends UNIQUE, carries on and stops after INDEX, giving "CREATE UNIQUE INDEX". "DROP TABLE
    // t" stops after TABLE.
    std::istringstream words(command.Printed());
    std::string name, word;
    words >> name;
    if (name == "CREATE" || name == "ALTER" || name == "DROP" || name == "START")
        while (words >> word) {
            name += " " + word;
            if (word != "UNIQUE") break;
        }
    return name;
}

} // namespace

TQORLocalSQLProcessor::TQORLocalSQLProcessor(TQORLocalSession& session, bool requestLive)
    : session_(session), requestLive_(requestLive) {}

TQORLocalSQLProcessor::~TQORLocalSQLProcessor() {
    CloseResult();
}

void TQORLocalSQLProcessor::CloseResult() {
    // resultCursor_ points into result_.Cursor, so it is cleared together with the result it
    // borrows from.
    resultCursor_ = nullptr;
    result_ = TQORQueryResult();
}

void TQORLocalSQLProcessor::Parse(std::string_view text, const TQORSQLParams& params,
                                  TQORTextPosition start) {
    CloseResult();
    script_.ParseScript(text, &params, start);
}

void TQORLocalSQLProcessor::Execute() {
    CloseResult();
    // When a command throws, rowsAffected_ keeps the sum of the commands that ran before it.
    rowsAffected_ = 0;
    for (const auto& command : script_.Commands()) {
        RunCommand(*command);
        rowsAffected_ += command->AffectedRows;
    }
}

void TQORLocalSQLProcessor::ExecuteScript(std::string_view text, const TQORSQLParams& params,
                                          TQORTextPosition start) {
    Parse(text, params, start);
    Execute();
}

void TQORLocalSQLProcessor::RunCommand(TQORSQLCommand& command) {
    if (const auto* query = dynamic_cast<const TQORSQLUnion*>(&command)) {
        // Each SELECT drops the previous result first, so only the last SELECT's cursor is left
        // when the script ends.
        CloseResult();
        TQORQueryExecutor executor(*this);
        executor.SetLockRetry(lockRetry_);
        executor.SetLiveOnlyInWorkTableOrder(liveOnlyInWorkTableOrder_);
        // In explain-only mode result_ holds only the Explain text, so ResultCursor stays nullptr
        // for this command.
        if (explainOnly_) {
            result_.Explain = executor.Explain(*query, requestLive_);
            return;
        }
        result_ = executor.Execute(*query, requestLive_);
        // Every cursor this class hands to the executor is a local cursor (OpenTable,
        // CreateWorkTable, CreateIntoTable), and the result is one of them.
        resultCursor_ = static_cast<TQORLocalCursor*>(result_.Cursor.get());
        return;
    }
    // The modifier is built for every command that is not a SELECT, including transaction and
    // definition commands. It is given this processor as its TQORCommandTables.
    TQORDataModifier modifier(*this);
    if (const auto* insert = dynamic_cast<const TQORSQLInsert*>(&command)) {
        command.AffectedRows = modifier.Insert(*insert);
        return;
    }
    if (const auto* update = dynamic_cast<const TQORSQLUpdate*>(&command)) {
        command.AffectedRows = modifier.Update(*update);
        return;
    }
    if (const auto* deletion = dynamic_cast<const TQORSQLDelete*>(&command)) {
        command.AffectedRows = modifier.Delete(*deletion);
        return;
    }
    // Transaction commands are tried before definitions. A command that neither handler recognises
    // falls through to the not-implemented error, which names its statement.
    if (RunTransactionCommand(command) || RunDefinitionCommand(command)) return;
    throw EQORException(30039, QORErrorTexts::kNotImplementedYetS, StatementName(command));
}

bool TQORLocalSQLProcessor::RunTransactionCommand(const TQORSQLCommand& command) {
    if (dynamic_cast<const TQORSQLStartTransaction*>(&command)) {
        // A START TRANSACTION on a session that is already in a transaction raises an error
        // instead of starting another.
        if (session_.InTransaction) throw QORComponentError(QORMainTexts::kAlreadyInTransaction, nullptr);
        session_.StartTransaction();
    } else if (const auto* commit = dynamic_cast<const TQORSQLCommit*>(&command)) {
        session_.Commit(commit->Flush);
    } else if (dynamic_cast<const TQORSQLRollback*>(&command)) {
        session_.Rollback();
    } else {
        return false;
    }
    return true;
}

bool TQORLocalSQLProcessor::RunDefinitionCommand(const TQORSQLCommand& command) {
    // Each definition command gets a definer on the session its target names, so DDL aimed at
    // MEMORY or another open database runs on that database's session rather than on the query's.
    const auto definer = [this](const TQORTableClause& target) {
        return TQORLocalTableDefiner(SessionFor(target.DatabaseName, target.InMemory));
    };
    if (const auto* create = dynamic_cast<const TQORDDLCreateTable*>(&command))
        definer(create->Target).CreateTable(*create);
    else if (const auto* drop = dynamic_cast<const TQORDDLDropTable*>(&command))
        definer(drop->Target).DropTable(*drop);
    else if (const auto* truncate = dynamic_cast<const TQORDDLTruncateTable*>(&command))
        definer(truncate->Target).TruncateTable(*truncate);
    else if (const auto* rename = dynamic_cast<const TQORDDLRenameTable*>(&command))
        definer(rename->Target).RenameTable(*rename);
    else if (const auto* alter = dynamic_cast<const TQORDDLAlterTable*>(&command))
        definer(alter->Target).AlterTable(*alter);
    else if (const auto* index = dynamic_cast<const TQORDDLCreateIndex*>(&command))
        definer(index->Target).CreateIndex(*index);
    else if (const auto* dropIndex = dynamic_cast<const TQORDDLDropIndex*>(&command))
        definer(dropIndex->Target).DropIndex(*dropIndex);
    else
        return false;
    return true;
}

// The code becomes the engine error's code, and the cursor's kept exception text becomes its
// message; that text is set for -8 and may be empty otherwise.
void TQORLocalSQLProcessor::RaiseRecordError(TQORCursor& cursor, int code) {
    // Every cursor this class hands out is a local cursor.
    throw EQOREngineError(code, static_cast<TQORLocalCursor&>(cursor).LastErrorText());
}

TQORLocalSession& TQORLocalSQLProcessor::SessionFor(const std::string& databaseName, bool inMemory) {
    // The query's own session is returned directly and never cached. Every in-memory request maps
    // to the key "MEMORY" whatever the name; "sales" and "Sales" both become "SALES" and share one
    // session for the processor's lifetime.
    if (!inMemory && databaseName.empty()) return session_;
    const std::string name = inMemory ? "MEMORY" : databaseName;
    const std::string key = TQORCaseMapping::Upper(name);
    auto found = otherSessions_.find(key);
    if (found == otherSessions_.end()) {
        auto session = std::make_unique<TQORLocalSession>();
        // If connecting throws, nothing is stored under the key, so a later call tries to connect
        // again.
        session->ConnectToOpenDatabase(name);
        found = otherSessions_.emplace(key, std::move(session)).first;
    }
    return *found->second;
}

std::unique_ptr<TQORCursor> TQORLocalSQLProcessor::OpenTable(const std::string& databaseName,
                                                             const std::string& tableName, bool inMemory) {
    auto cursor = std::make_unique<TQORLocalCursor>(SessionFor(databaseName, inMemory), tableName);
    cursor->InMemory = inMemory;
    cursor->OpenTable(nullptr, nullptr, nullptr);
    return cursor;
}

std::unique_ptr<TQORCursor> TQORLocalSQLProcessor::CreateWorkTable(const TQORFieldDefs& fieldDefs,
                                                                   const TQORIndexDefs& indexDefs) {
    TQORLocalSession& temp = SessionFor("TEMP", false);
    std::string name;
    // workTables_ only grows, so names are never reused within this processor. Names already taken
    // in TEMP are skipped: if TEMPORARY_TABLE_1 exists there, the first call goes on to
    // TEMPORARY_TABLE_2.
    do
        name = "TEMPORARY_TABLE_" + std::to_string(++workTables_);
    while (temp.Database().TableExists(name));
    // Made when it opens, dropped when it closes.
    auto cursor = std::make_unique<TQORLocalCursor>(temp, name);
    // Allowing creation lets OpenTable make the table from fieldDefs and indexDefs, since the loop
    // above has just found the name free.
    cursor->MayCreateTables = true;
    cursor->OpenTable(&fieldDefs, &indexDefs, nullptr);
    return cursor;
}

std::unique_ptr<TQORCursor> TQORLocalSQLProcessor::CreateIntoTable(const std::string& databaseName,
                                                                   const std::string& tableName,
                                                                   bool inMemory,
                                                                   const TQORFieldDefs& fieldDefs) {
    TQORLocalSession& session = SessionFor(databaseName, inMemory);
    auto cursor = std::make_unique<TQORLocalCursor>(session, tableName);
    cursor->InMemory = inMemory;
    // An existing table keeps its rows and gets the result's rows added.
    if (!session.TableExists(tableName)) cursor->CreateTable(fieldDefs, TQORIndexDefs(), {});
    // Both a newly made and an existing INTO table open with no definitions passed in, so the
    // cursor uses the table's stored ones.
    cursor->OpenTable(nullptr, nullptr, nullptr);
    return cursor;
}
