/*
 * Runs SQL against one database file. The constructor opens a session, picks the output format,
 * turns --param values into parameters and builds the statement processor. Run takes the script
 * from -c, all of standard input, or an interactive libedit prompt, and each path hands text to
 * RunStatements, which splits it with the lexer's outline and runs statements until one fails. At
 * the prompt, lines gather in a pending buffer until a statement ends with ";", and lines starting
 * with "." are dot commands.
 */
#include "tools/qor/QORSqlShell.h"

#include <histedit.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <sstream>

#include "engine/core/QORConstraintDef.h"
#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"
#include "platform/os/QORCaseMapping.h"
#include "platform/os/QORClock.h"
#include "tools/qor/QORToolFailure.h"
#include "tools/qor/QORToolPassword.h"

namespace {

// A --param value: a whole number as LARGEINT, a decimal number as FLOAT, anything else as text.
void SetParamValue(TQORSQLParam& param, const std::string& text) {
    // Tried as a whole number first, so "42" becomes LARGEINT; "4.2" stops early there and is read
    // as a fixed-notation double, while "1e3", "+5" and "" stay text.
    const char* end = text.data() + text.size();
    std::int64_t whole = 0;
    if (auto [stop, ec] = std::from_chars(text.data(), end, whole);
        ec == std::errc() && stop == end && !text.empty()) {
        param.SetAsLargeInt(whole);
        return;
    }
    double number = 0;
    if (auto [stop, ec] = std::from_chars(text.data(), end, number, std::chars_format::fixed);
        ec == std::errc() && stop == end && !text.empty()) {
        param.SetAsFloat(number);
        return;
    }
    param.SetAsString(text);
}

constexpr const char* kHelp =
    ".help            show this text\n"
    ".tables          list the tables\n"
    ".schema [TABLE]  the columns (type, size, NOT NULL) and indexes of a table, or of all\n"
    ".quit            leave (so does end of input)\n"
    "Statements end with \";\" and may span lines.\n";

} // namespace

TQORSqlShell::TQORSqlShell(const TQORToolCommandLine& line, std::ostream& out, std::ostream& err)
    : line_(line), out_(out), err_(err) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(line.fileName, error))
        throw TQORToolFailure(2, line.fileName + ": no such database file");
    // An explicit format wins; with none, a terminal on standard output gets the aligned table and
    // anything else gets CSV. An unrecognised format name also falls to CSV.
    format_ = line.format == "csv"   ? TQORResultFormat::Csv
              : line.format == "tsv" ? TQORResultFormat::Tsv
              : line.format == "table" || (line.format.empty() && isatty(STDOUT_FILENO))
                  ? TQORResultFormat::Table
                  : TQORResultFormat::Csv;
    session_.DatabaseName = "qor";
    session_.DatabaseFileName = line.fileName;
    session_.MultiUser = line.multiUser;
    session_.Password = QORToolPasswordForFile(line).password;
    // A connection failure becomes status 2 with the file name, as a missing file does.
    try {
        session_.SetConnected(true);
    } catch (const EQORException& e) {
        throw TQORToolFailure(2, line.fileName + ": " + e.Message());
    }
    for (const auto& [name, value] : line.params) {
        TQORSQLParam& param = params_.AddParam();
        param.Name = name;
        SetParamValue(param, value);
    }
    // A SELECT of one table reads the table through a filtered, ordered cursor (a live result,
    // which this shell only reads) instead of copying its rows into a work table first. With other
    // processes writing to the file, a work table filled under the tables' read locks keeps every
    // row of a result from one moment.
    processor_ = std::make_unique<TQORLocalSQLProcessor>(session_, !line.multiUser);
    processor_->SetLiveOnlyInWorkTableOrder(true);
    processor_->SetExplainOnly(line.explain);
    // The lock-wait message is set only when standard error is a terminal, so piped runs stay
    // quiet.
    if (isatty(STDERR_FILENO)) {
        TQORLockRetry retry;
        retry.OnLongWait = [this](const std::string& table) {
            err_ << "waiting for a lock on " << table << "..." << std::endl;
        };
        processor_->SetLockRetry(retry);
    }
}

int TQORSqlShell::Run() {
    // -c takes precedence over standard input; with a script or piped input the whole text runs at
    // once, and a trailing statement without ";" still runs.
    if (line_.script) {
        std::string text = *line_.script;
        return RunStatements(text, false) ? 0 : 1;
    }
    // Interactive runs always return 0: failures are reported but do not end the session.
    if (isatty(STDIN_FILENO)) {
        RunInteractive();
        return 0;
    }
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    return RunStatements(text, false) ? 0 : 1;
}

bool TQORSqlShell::RunStatements(std::string& text, bool keepRest) {
    const TQORScriptOutline outline = TQORLexer::Outline(text);
    std::size_t done = 0;
    for (const TQORScriptStatement& statement : outline.Statements) {
        if (keepRest && !statement.EndedBySemicolon) break;
        // done is the offset just past the last statement handled, including its ";", so the text
        // up to it can be erased; empty statements still advance it.
        done = statement.End + (statement.EndedBySemicolon ? 1 : 0);
        if (statement.Empty) continue;
        std::string failure;
        try {
            RunStatement(std::string_view(text).substr(statement.Begin, statement.End - statement.Begin),
                         statement.Start);
        } catch (const EQORException& e) {
            failure = e.Message();
        } catch (const std::exception& e) {
            // A record operation that storage refused, or a transaction statement out of turn.
            failure = e.what();
        }
        if (!failure.empty()) {
            err_ << "qor: " << line_.fileName << ": " << failure << "\n";
            // On failure at the prompt, the whole buffer is emptied so the rest of a failed paste
            // is not run; otherwise the text is trimmed through the failed statement.
            text.erase(0, keepRest ? text.size() : done);
            return false;
        }
    }
    // Only the handled prefix is removed, leaving any unterminated statement at the start of text
    // for the next call.
    text.erase(0, done);
    return true;
}

void TQORSqlShell::RunStatement(std::string_view text, TQORTextPosition start) {
    const std::uint64_t started = QORTickCount();
    processor_->ExecuteScript(text, params_, start);
    TQORLocalCursor* cursor = processor_->ResultCursor();
    // With --explain, a nonempty plan is printed instead of rows; otherwise a result cursor is
    // printed with the time since the statement started, and with --changes a statement without
    // one reports its row count.
    if (line_.explain && !processor_->Explain().empty())
        out_ << processor_->Explain();
    else if (cursor)
        TQORResultPrinter(out_, format_).Print(*cursor, processor_->DisplayNames(), QORTickCount() - started);
    else if (line_.changes)
        out_ << processor_->RowsAffected() << " rows affected\n";
    processor_->CloseResult();
    out_.flush();
}

namespace {
// The prompt libedit shows: the text its client data points at.
const char* Prompt(EditLine* editor) {
    void* text = nullptr;
    el_get(editor, EL_CLIENTDATA, &text);
    // The client data is the prompt string owned by RunInteractive, which changes it before each
    // read so the same callback shows "qor> " or "...> ".
    return static_cast<const std::string*>(text)->c_str();
}
} // namespace

void TQORSqlShell::RunInteractive() {
    EditLine* editor = el_init("qor", stdin, stdout, stderr);
    History* entries = history_init();
    HistEvent event;
    history(entries, &event, H_SETSIZE, 1000);
    el_set(editor, EL_HIST, history, entries);
    el_set(editor, EL_EDITOR, "emacs");
    std::string prompt;
    el_set(editor, EL_CLIENTDATA, &prompt);
    el_set(editor, EL_PROMPT, &Prompt);
    out_ << "qor sql on " << line_.fileName << ": statements end with \";\", .help for help\n";
    std::string pending;
    for (;;) {
        prompt = pending.empty() ? "qor> " : "...> ";
        int count = 0;
        const char* read = el_gets(editor, &count);
        // el_gets returns null at end of input or on error, which ends the loop.
        if (!read) break;
        std::string lineText(read, static_cast<std::size_t>(count));
        if (!lineText.empty() && lineText.back() == '\n') lineText.pop_back();
        // Blank lines are skipped only between statements; inside one they are kept.
        if (lineText.find_first_not_of(" \t") == std::string::npos && pending.empty()) continue;
        history(entries, &event, H_ENTER, lineText.c_str());
        // lineText is not empty here, because an empty line with nothing pending was skipped
        // above; a dot command is recognised only at the start of a statement.
        if (pending.empty() && lineText.front() == '.') {
            if (!RunDotCommand(lineText)) break;
            continue;
        }
        pending += lineText + "\n";
        RunStatements(pending, true);
        // A pending buffer holding only whitespace is cleared so the next prompt is "qor> ".
        if (pending.find_first_not_of(" \t\r\n") == std::string::npos) pending.clear();
    }
    out_ << "\n";
    history_end(entries);
    el_end(editor);
}

bool TQORSqlShell::RunDotCommand(const std::string& command) {
    std::istringstream words(command);
    std::string name, argument;
    words >> name >> argument;
    try {
        if (name == ".quit" || name == ".exit") return false;
        if (name == ".help") {
            out_ << kHelp;
        } else if (name == ".tables") {
            std::vector<std::string> tables;
            session_.GetTableNames(tables);
            for (const std::string& table : tables)
                out_ << table << "\n";
        } else if (name == ".schema") {
            std::vector<std::string> tables;
            if (argument.empty())
                session_.GetTableNames(tables);
            else
                tables.push_back(argument);
            for (const std::string& table : tables)
                PrintSchema(table);
        } else {
            err_ << "unknown command " << name << " (.help lists them)\n";
        }
    } catch (const EQORException& e) {
        // Errors from reading table names or definitions are reported and the prompt goes on.
        err_ << "qor: " << line_.fileName << ": " << e.Message() << "\n";
    }
    return true;
}

void TQORSqlShell::PrintSchema(const std::string& tableName) {
    // Opens the table only to read its definitions; an unknown name throws, which the dot command
    // reports.
    TQORLocalCursor cursor(session_, tableName);
    cursor.OpenTable(nullptr, nullptr, nullptr);
    out_ << "TABLE " << cursor.TableName << "\n";
    for (std::int32_t i = 0; i < cursor.FieldDefs.Count(); ++i) {
        const TQORFieldDef& field = cursor.FieldDefs.Field(i);
        out_ << "  " << field.Name << " " << TQORTypeCatalogue::FieldTypeName(field.FieldType);
        if (QORIsStringType(field.BaseType) || field.BaseType == bdtBytes || field.BaseType == bdtVarBytes)
            out_ << "(" << field.Size << ")";
        for (std::int32_t c = 0; c < cursor.ConstraintDefs.Count(); ++c) {
            const auto& constraint = static_cast<const TQORConstraintDef&>(cursor.ConstraintDefs.Items(c));
            // A NOT NULL constraint matches a field by object ID or, failing that, by name
            // regardless of case.
            if (constraint.ConstraintKind == QOR_CONSTRAINT_NOT_NULL &&
                (constraint.TargetID == field.ObjectID ||
                 TQORCaseMapping::SameText(constraint.TargetName, field.Name))) {
                out_ << " NOT NULL";
                break;
            }
        }
        out_ << "\n";
    }
    for (std::int32_t i = 0; i < cursor.IndexDefs.Count(); ++i) {
        const auto* index = dynamic_cast<const TQORIndexDef*>(&cursor.IndexDefs.Items(i));
        if (!index) continue;
        out_ << "  "
             << (index->Primary  ? "PRIMARY KEY "
                 : index->Unique ? "UNIQUE INDEX "
                                 : "INDEX ")
             << index->Name << " (";
        for (std::size_t c = 0; c < index->Columns.size(); ++c) {
            const TQORIndexColumn& column = index->Columns[c];
            out_ << (c ? ", " : "") << column.FieldName << (column.Descending ? " DESC" : "")
                 << (column.CaseInsensitive ? " NOCASE" : "");
        }
        out_ << ")\n";
    }
}
