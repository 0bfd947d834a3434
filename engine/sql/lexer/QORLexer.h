#pragma once
// Turns the text of an SQL script or a filter into tokens in one pass when it is created, and
// serves them to the parsers with a movable position. The commands of a script are separated by
// ";", each with its own token list; empty commands are never kept. Parameters are bound while
// tokenising: a parameter token carries a copy of its value, so parsers treat it as a constant.
//
// Every command's position starts at 0 and the current command at none (-1): parsers call
// NextCommand once before reading the first command.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/lexer/QORSQLParams.h"
#include "engine/sql/lexer/QORToken.h"

// Where a text position lies: 1-based line and column, counted as the lexer counts them.
struct TQORTextPosition {
    std::int32_t Line = 1;
    std::int32_t Column = 1;
};

// One statement of a script: the bytes [Begin, End) up to its ";" (or the end of the text), and
// where Begin lies.
struct TQORScriptStatement {
    std::size_t Begin = 0;
    std::size_t End = 0;
    TQORTextPosition Start;
    bool EndedBySemicolon = false;
    // Nothing but blanks and comments.
    bool Empty = true;
};

// What a script holds, read without binding parameters and without raising: its statements, the
// names of its named parameters (":name", ":'name'", ":[name]") in order of first appearance, a
// repeated name (compared without regard to case) listed once, and whether the text ends inside a
// string, a quoted name or a block comment. Colons inside strings, quoted names and comments name
// no parameter.
struct TQORScriptOutline {
    std::vector<TQORScriptStatement> Statements;
    std::vector<std::string> ParameterNames;
    bool OpenAtEnd = false;
};

class TQORLexer {
public:
    // Tokenises the whole text; params may be nullptr (a filter). Raises 30059 "Missing symbol
    // ')'", 30060 "Unexpected symbol ')' found", 30061 "Unterminated string", 30062 "Invalid
    // numeric symbol" and 30358 "Value for parameter '%s' not found" with line and column.
    // Lines and columns count from start: a text cut out of a larger one reports positions in
    // the larger one.
    TQORLexer(std::string_view text, const TQORSQLParams* params, TQORTextPosition start = {});

    static TQORScriptOutline Outline(std::string_view text);

    int CommandCount() const { return static_cast<int>(commands_.size()); }
    // The index of the current command, -1 before the first NextCommand.
    int CommandIndex() const { return current_; }
    // Makes the next command current; false when there is none.
    bool NextCommand();

    // The token at the current position; false (and a token of kind none) past the end.
    bool GetToken(TQORToken& token) const;
    // The token after the current position, advancing to it; false past the end.
    bool NextToken(TQORToken& token);
    // The token after the current position, without advancing.
    bool PeekToken(TQORToken& token) const;
    int GetPosition() const;
    // Moves to index (clamped to the command's tokens and the place past its end).
    void SetPosition(int index);
    bool SetPosition(int index, TQORToken& token);
    // The number of tokens of the current command (0 without one).
    int TokenCount() const;
    // The token at index of the current command, or the command's end token (kind none) past it.
    const TQORToken& TokenAt(int index) const;

    // Appends an empty command and makes it current; appends a token to the current command.
    void AddCommand();
    void AddToken(const TQORToken& token);

    static bool IsKeyword(const TQORToken& token, TQORKeywordNumber number) {
        return token.Kind == tkKeyword && token.KeywordNumber == number;
    }

private:
    struct Command {
        std::vector<TQORToken> tokens;
        int position = 0;
        TQORToken end; // kind none, placed where the command ends
    };
    friend class TQORScanner;

    Command* Current();
    const Command* Current() const;

    std::vector<Command> commands_;
    int current_ = -1;
};
