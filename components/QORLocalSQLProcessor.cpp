#include "components/QORLocalSQLProcessor.h"

#include <sstream>

#include "engine/core/QORDatabaseData.h"
#include "engine/core/QORException.h"
#include "engine/sql/parser/QORSQLSelect.h"
#include "platform/os/QORCaseMapping.h"

namespace {

// The statement's leading keywords as its printed form starts: "INSERT", "CREATE TABLE",
// "CREATE UNIQUE INDEX", "START TRANSACTION".
std::string StatementName(const TQORSQLCommand& command) {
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

void TQORLocalSQLProcessor::RunCommand(const TQORSQLCommand& command) {
    if (const auto* query = dynamic_cast<const TQORSQLUnion*>(&command)) {
        CloseResult();
        TQORQueryExecutor executor(*this);
        executor.SetLockRetry(lockRetry_);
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
    // Data modification, data definition and transactions are not carried out yet.
    throw EQORException(30039, QORErrorTexts::kNotImplementedYetS, StatementName(command));
}

TQORLocalSession& TQORLocalSQLProcessor::SessionFor(const std::string& databaseName, bool inMemory) {
    if (!inMemory && databaseName.empty()) return session_;
    const std::string name = inMemory ? "MEMORY" : databaseName;
    const std::string key = TQORCaseMapping::Upper(name);
    auto found = otherSessions_.find(key);
    if (found == otherSessions_.end()) {
        auto session = std::make_unique<TQORLocalSession>();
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
    do
        name = "TEMPORARY_TABLE_" + std::to_string(++workTables_);
    while (temp.Database().TableExists(name));
    // Made when it opens, dropped when it closes.
    auto cursor = std::make_unique<TQORLocalCursor>(temp, name);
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
    cursor->OpenTable(nullptr, nullptr, nullptr);
    return cursor;
}
