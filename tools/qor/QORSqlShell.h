#pragma once
// qor sql: runs SQL statements on a database file, from -c, from standard input, or typed at a
// prompt with line editing and history. Statements end with ";" (not one inside a string, a
// quoted name or a comment). Each SELECT's rows are printed; a statement that fails stops the
// run with its message.
#include <ostream>
#include <string>
#include <string_view>

#include "components/QORLocalSQLProcessor.h"
#include "components/QORLocalSession.h"
#include "engine/sql/lexer/QORLexer.h"
#include "tools/qor/QORResultPrinter.h"
#include "tools/qor/QORToolCommandLine.h"

class TQORSqlShell {
public:
    // Opens the line's database file: TQORToolFailure with status 2 when it cannot be opened.
    TQORSqlShell(const TQORToolCommandLine& line, std::ostream& out, std::ostream& err);
    // The exit status: 0 when every statement ran, 1 at the first that failed.
    int Run();

private:
    // Runs every complete statement of text; false at the first failure (reported on err). With
    // keepRest, a last statement without its ";" is left in text for more lines.
    bool RunStatements(std::string& text, bool keepRest);
    void RunStatement(std::string_view text, TQORTextPosition start);
    void RunInteractive();
    // A line starting with "."; false for .quit.
    bool RunDotCommand(const std::string& line);
    void PrintSchema(const std::string& tableName);

    const TQORToolCommandLine& line_;
    std::ostream& out_;
    std::ostream& err_;
    TQORResultFormat format_;
    TQORLocalSession session_;
    TQORSQLParams params_;
    std::unique_ptr<TQORLocalSQLProcessor> processor_;
};
