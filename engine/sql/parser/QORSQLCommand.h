#pragma once
// The base of the parsed SQL commands. A command is parsed once from the lexer's current command
// and keeps everything its execution needs; Print writes it back as SQL text in one canonical
// form (keywords in capitals, every optional word that changes nothing left out or always
// written, names bracketed where they need it), so that parsing the printed text gives the same
// command again.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/sql/expr/QORExpression.h"

class TQORStatementParser;
class TQORLexer;
struct TQORToken;
struct TQORParseContext;

// An expression of a statement with the text it was parsed from, each token written in its
// canonical form (a parameter as the literal of its value where it has one).
struct TQORParsedExpression {
    std::unique_ptr<TQORExpression> Tree;
    std::string Text;

    explicit operator bool() const { return Tree != nullptr; }
};

class TQORSQLCommand {
public:
    virtual ~TQORSQLCommand() = default;
    // Parses the command at the parser's position (its first token); leaves the parser on the
    // first token after it.
    virtual void Parse(TQORStatementParser& parser) = 0;
    virtual void Print(std::string& out) const = 0;

    std::string Printed() const {
        std::string out;
        Print(out);
        return out;
    }

    std::int64_t AffectedRows = 0;
};

// The canonical text of tokens, separated by blanks. A parameter is written as the literal of
// its value, or as a name when the context records that its value was used as one.
std::string QORTokenText(const TQORToken& token, const TQORParseContext* context = nullptr);
std::string QORTokensText(const TQORLexer& lexer, int from, int to, const TQORParseContext* context = nullptr);
// A name as a bare word when it lexes back as the same word and is no keyword, else in brackets.
std::string QORNameText(std::string_view name);
// A string literal in single quotes.
std::string QORStringText(std::string_view text);
// A number as it is written in SQL: an integer, or a float that keeps its point.
std::string QORNumberText(const TQORVariant& value);
