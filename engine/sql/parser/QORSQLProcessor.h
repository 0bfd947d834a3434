#pragma once
// The parsing side of running an SQL script: the script is tokenised once with the parameters
// bound, and every command is parsed before any runs, so that a command that does not parse
// stops the script before anything of it is applied.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/lexer/QORLexer.h"
#include "engine/sql/lexer/QORSQLParams.h"
#include "engine/sql/parser/QORSQLCommand.h"

class TQORSQLProcessor {
public:
    // Tokenises text and parses all its commands (30145 "Blank SQL command" when it has none).
    // On an error the previous commands are gone and nothing is kept. Positions in messages count
    // from start (a statement cut out of a longer script reports where it lies in the script).
    void ParseScript(std::string_view text, const TQORSQLParams* params, TQORTextPosition start = {});

    const std::vector<std::unique_ptr<TQORSQLCommand>>& Commands() const { return commands_; }
    const TQORLexer* Lexer() const { return lexer_.get(); }
    // The printed form of every command, separated by "; ": it parses back to the same print.
    std::string PrintedCommands() const;

    // Parses the lexer's next command; nullptr when there is none. Raises the command's parse
    // errors; the lexer must outlive the command (subqueries keep positions in it).
    static std::unique_ptr<TQORSQLCommand> ParseNextCommand(TQORLexer& lexer);

private:
    std::unique_ptr<TQORLexer> lexer_;
    std::vector<std::unique_ptr<TQORSQLCommand>> commands_;
};
