/*
 * Splits a script into commands and parses each one with a fresh parse context. The first keyword
 * picks the command class; for CREATE, ALTER and DROP the second keyword is checked too. The
 * command parses itself, and any token left over is an error. ParseScript parses every command
 * into locals and only then stores them with their lexer, which must live as long as the commands.
 */
#include "engine/sql/parser/QORSQLProcessor.h"

#include "engine/core/QORException.h"
#include "engine/sql/parser/QORDDLCommands.h"
#include "engine/sql/parser/QORSQLDataCommands.h"
#include "engine/sql/parser/QORSQLSelect.h"

namespace {

// The command object for the first tokens of a command.
std::unique_ptr<TQORSQLCommand> CommandFor(const TQORStatementParser& parser) {
    // After CREATE, ALTER or DROP: a word that names no object type, or the end of the command.
    const auto objectType = [&](int wordCode, int endCode) {
        // Never returns normally. It reports the token after CREATE, ALTER or DROP: endCode when
        // the command stops there (a token of kind tkNone), wordCode otherwise.
        const TQORToken& next = parser.Tok(1);
        if (next.Kind == tkNone)
            throw EQORException(endCode, QORErrorTexts::kUnexpectedEndOfSqlCommandFound, next.Line, next.Column);
        throw EQORException(wordCode, QORErrorTexts::kObjectTypeKeywordExpectedButS, next.Text, next.Line,
                            next.Column);
    };
    // A command starting with ( is taken as a parenthesised query.
    if (parser.IsKeyword(QORKeyword("SELECT")) || parser.Is(tkOpenParenthesis)) return std::make_unique<TQORSQLUnion>();
    if (parser.IsKeyword(QORKeyword("INSERT"))) return std::make_unique<TQORSQLInsert>();
    if (parser.IsKeyword(QORKeyword("UPDATE"))) return std::make_unique<TQORSQLUpdate>();
    if (parser.IsKeyword(QORKeyword("DELETE"))) return std::make_unique<TQORSQLDelete>();
    if (parser.IsKeyword(QORKeyword("CREATE"))) {
        if (parser.IsKeyword(QORKeyword("TABLE"), 1)) return std::make_unique<TQORDDLCreateTable>();
        // CREATE UNIQUE goes to the index command as well.
        if (parser.IsKeyword(QORKeyword("INDEX"), 1) || parser.IsKeyword(QORKeyword("UNIQUE"), 1))
            return std::make_unique<TQORDDLCreateIndex>();
        // objectType throws, so control never falls through to the ALTER check.
        objectType(30147, 30148);
    }
    if (parser.IsKeyword(QORKeyword("ALTER"))) {
        if (parser.IsKeyword(QORKeyword("TABLE"), 1)) return std::make_unique<TQORDDLAlterTable>();
        objectType(30149, 30150);
    }
    if (parser.IsKeyword(QORKeyword("DROP"))) {
        if (parser.IsKeyword(QORKeyword("TABLE"), 1)) return std::make_unique<TQORDDLDropTable>();
        if (parser.IsKeyword(QORKeyword("INDEX"), 1)) return std::make_unique<TQORDDLDropIndex>();
        objectType(30151, 30152);
    }
    if (parser.IsKeyword(QORKeyword("RENAME"))) return std::make_unique<TQORDDLRenameTable>();
    if (parser.IsKeyword(QORKeyword("TRUNCATE"))) return std::make_unique<TQORDDLTruncateTable>();
    if (parser.IsKeyword(QORKeyword("START"))) return std::make_unique<TQORSQLStartTransaction>();
    if (parser.IsKeyword(QORKeyword("COMMIT"))) return std::make_unique<TQORSQLCommit>();
    if (parser.IsKeyword(QORKeyword("ROLLBACK"))) return std::make_unique<TQORSQLRollback>();
    // An unknown keyword gives 30153, any other token 30154, e.g. a command that starts with a
    // name.
    const int code = parser.Is(tkKeyword) ? 30153 : 30154;
    throw EQORException(code, QORErrorTexts::kSqlTokenExpectedButSFound, parser.Tok().Text, parser.Tok().Line,
                        parser.Tok().Column);
}

} // namespace

std::unique_ptr<TQORSQLCommand> TQORSQLProcessor::ParseNextCommand(TQORLexer& lexer) {
    // When the lexer has no command left, this returns nullptr, which ends the loop in
    // ParseScript.
    if (!lexer.NextCommand()) return nullptr;
    lexer.SetPosition(0);
    // A new context per command: the nesting count starts at zero, and no parameter of an earlier
    // command is recorded as a name.
    TQORParseContext context;
    TQORStatementParser parser(lexer, context);
    // A command with no tokens raises 30146.
    if (parser.AtEnd()) throw EQORException(30146);
    std::unique_ptr<TQORSQLCommand> command = CommandFor(parser);
    command->Parse(parser);
    // Catches tokens that the command's Parse left unread.
    parser.RequireEnd();
    return command;
}

std::string TQORSQLProcessor::PrintedCommands() const {
    std::string out;
    for (const auto& command : commands_) {
        // The separator goes only between commands, never before the first or after the last.
        if (!out.empty()) out += "; ";
        command->Print(out);
    }
    return out;
}

void TQORSQLProcessor::ParseScript(std::string_view text, const TQORSQLParams* params, TQORTextPosition start) {
    // Members are cleared first, so after any throw below the processor holds no commands and no
    // lexer.
    commands_.clear();
    lexer_.reset();
    auto lexer = std::make_unique<TQORLexer>(text, params, start);
    // A script with no command at all raises 30145 before any parsing.
    if (lexer->CommandCount() == 0) throw EQORException(30145);
    std::vector<std::unique_ptr<TQORSQLCommand>> commands;
    while (auto command = ParseNextCommand(*lexer))
        commands.push_back(std::move(command));
    // Stored only after every command has parsed, keeping the commands together with the lexer
    // they refer to.
    lexer_ = std::move(lexer);
    commands_ = std::move(commands);
}
