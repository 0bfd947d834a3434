/*
 * Turns tokens and values back into SQL text that lexes to the same tokens. A name is left bare
 * only when it is a plain word that spells no keyword. Brackets inside names and quotes inside
 * strings are doubled. A parameter becomes the literal of its bound value. QORTokensText joins the
 * texts of a token range with single blanks.
 */
#include "engine/sql/parser/QORSQLCommand.h"

#include <cstdio>

#include "engine/sql/lexer/QORKeywords.h"
#include "engine/sql/lexer/QORLexer.h"
#include "engine/sql/parser/QORParseContext.h"

namespace {

// Letters, digits, '_', '#', '$' and any byte of 0x80 or above, so every byte of a multibyte UTF-8
// character counts as a word character.
bool IsWordCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '#' ||
           c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

bool IsPlainWord(std::string_view text) {
    // A name starting with a digit, such as 1st, is not plain and is bracketed; an empty name is
    // not plain either and prints as [].
    if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
    for (char c : text)
        if (!IsWordCharacter(c)) return false;
    return true;
}

// Turns a-z into capitals and scans every entry of kQORKeywords, so select and Select both match
// SELECT.
bool IsKeywordText(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (std::string_view keyword : kQORKeywords)
        if (keyword == upper) return true;
    return false;
}

// Each ']' inside the name is doubled: a]b becomes [a]]b].
std::string Bracketed(std::string_view name) {
    std::string out = "[";
    for (char c : name) {
        out += c;
        if (c == ']') out += ']';
    }
    return out + "]";
}

// A parameter's value as a literal that parses back into the same constant; the parameter's own
// name when its type has no literal.
std::string ParameterText(const TQORToken& token) {
    const TQORVariant& value = token.Value;
    if (value.IsNull()) return "NULL";
    if (value.IsStringType()) return QORStringText(value.AsString());
    if (value.DataType() == bdtLogical) return value.AsBoolean() ? "TRUE" : "FALSE";
    if (QORIsIntegerType(value.DataType()) || value.DataType() == bdtFloat) {
        // A negative number lexes as "-" and the number: written so, it prints the same again.
        const std::string text = QORNumberText(value);
        // For example -2.5 is written as - 2.5.
        return text.front() == '-' ? "- " + text.substr(1) : text;
    }
    // Any other value type is written as the parameter reference itself: a colon and the token's
    // text in brackets.
    return ":" + Bracketed(token.Text);
}

} // namespace

std::string QORTokenText(const TQORToken& token, const TQORParseContext* context) {
    // A parameter recorded as a name prints its string value in brackets, and a NULL value as [],
    // bypassing the literal rules below.
    if (token.Kind == tkParameter && context && context->NameParameters.count(&token))
        return Bracketed(token.Value.IsNull() ? std::string() : token.Value.AsString());
    switch (token.Kind) {
    case tkString: return QORStringText(token.Text);
    case tkBracketName: return Bracketed(token.Text);
    // Keywords print from the keyword table by number, so their spelling does not depend on how
    // they were typed.
    case tkKeyword: return std::string(kQORKeywords[token.KeywordNumber]);
    case tkParameter: return ParameterText(token);
    case tkOpenParenthesis: return "(";
    case tkCloseParenthesis: return ")";
    case tkComma: return ",";
    case tkDot: return ".";
    case tkWord:
        // Operator symbols stand as they are; a backquoted name that would not lex back as the
        // same word (blanks, delimiters, a keyword's spelling) needs brackets.
        if (!token.Text.empty() && token.Text.find_first_not_of("=<>+-*/|") == std::string::npos) return token.Text;
        return QORNameText(token.Text);
    default: return token.Text;
    }
}

// Covers tokens from index from up to, but not including, to; an empty range gives an empty
// string.
std::string QORTokensText(const TQORLexer& lexer, int from, int to, const TQORParseContext* context) {
    std::string text;
    for (int i = from; i < to; ++i) {
        if (!text.empty()) text += ' ';
        text += QORTokenText(lexer.TokenAt(i), context);
    }
    return text;
}

std::string QORNameText(std::string_view name) {
    // For example order is bracketed because it spells a keyword, my col is bracketed for its
    // blank, and Price stays bare.
    return IsPlainWord(name) && !IsKeywordText(name) ? std::string(name) : Bracketed(name);
}

// Quotes inside are doubled: it's becomes 'it''s'.
std::string QORStringText(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string QORNumberText(const TQORVariant& value) {
    if (value.DataType() == bdtFloat) {
        char buffer[40];
        // %.17g keeps enough significant digits for the double to read back unchanged.
        std::snprintf(buffer, sizeof buffer, "%.17g", value.AsFloat());
        std::string text = buffer;
        // A whole float such as 3.0 prints as 3 under %.17g, and the added .0 keeps it a float
        // when parsed again. Text with an exponent, a point or an n (inf, nan) is left as it is.
        if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
        return text;
    }
    // Every integer type prints in full through AsLargeInt.
    return std::to_string(value.AsLargeInt());
}
