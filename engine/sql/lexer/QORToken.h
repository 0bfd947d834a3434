#pragma once
// One token of an SQL text or a filter. Operator symbols ("=", "<>", "||", "*", ...) are words.
#include <cstdint>
#include <string>

#include "engine/core/QORVariant.h"
#include "engine/sql/lexer/QORKeywords.h"

enum TQORTokenKind : std::uint8_t {
    tkNone = 0, // past the end of the command
    tkWord = 1,
    tkString = 2,      // in single or double quotes
    tkBracketName = 3, // in brackets
    tkInteger = 4,
    tkFloat = 5,
    tkKeyword = 6,
    tkParameter = 7,
    tkOpenParenthesis = 8,
    tkCloseParenthesis = 9,
    tkComma = 10,
    tkDot = 11,
};

struct TQORToken {
    TQORTokenKind Kind = tkNone;
    TQORKeywordNumber KeywordNumber = kQORNoKeyword;
    // The characters; strings and quoted names without their quotes, parameters their name.
    std::string Text;
    // A parameter's value (a copy owned by the token); null for every other token.
    TQORVariant Value;
    // 1-based position of the first character. A token past the end of a command is placed where
    // the command ends.
    std::int32_t Line = 0;
    std::int32_t Column = 0;
};
