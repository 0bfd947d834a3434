#include "engine/sql/lexer/QORLexer.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "engine/core/QORException.h"
#include "platform/os/QORCaseMapping.h"

namespace {

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Characters that end a word (or a number, but for the point and the sign after an exponent,
// which the number reader takes first); ";" ends the command.
bool IsDelimiter(char c) {
    return std::string_view("><=(),/*:?|.+-;").find(c) != std::string_view::npos || IsSeparator(c);
}

bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

// One pass over the text: reads tokens into the lexer's commands, counting lines and columns.
// Columns count characters: the bytes that continue a UTF-8 character do not move the column, a
// carriage return does not either, a line feed starts the next line at column 1.
//
// With an outline to fill, the scanner binds no parameter and raises nothing: it notes the
// statements and the parameter names instead.
class TQORScanner {
public:
    TQORScanner(std::string_view text, const TQORSQLParams* params, std::vector<TQORLexer::Command>& commands,
                TQORTextPosition start, TQORScriptOutline* outline = nullptr)
        : text_(text), params_(params), commands_(commands), line_(start.Line), column_(start.Column),
          outline_(outline) {}

    void Run() {
        BeginStatement();
        while (i_ < text_.size()) {
            const char c = text_[i_];
            if (IsSeparator(c)) {
                Advance();
            } else if (c == '-' && Next() == '-') {
                while (i_ < text_.size() && text_[i_] != '\n')
                    Advance();
            } else if (c == '/' && Next() == '*') {
                Advance(2);
                while (i_ < text_.size() && !(text_[i_] == '*' && Next() == '/'))
                    Advance();
                if (i_ >= text_.size()) openComment_ = true;
                Advance(2);
            } else if (c == ';') {
                EndStatement(true);
                EndCommand();
                Advance();
                BeginStatement();
            } else {
                ReadToken();
            }
        }
        EndStatement(false);
        if (outline_) outline_->OpenAtEnd = openString_.has_value() || openComment_;
        EndCommand();
    }

private:
    char Next() const { return i_ + 1 < text_.size() ? text_[i_ + 1] : '\0'; }
    TQORTextPosition Here() const { return {line_, column_}; }

    void BeginStatement() {
        if (outline_) outline_->Statements.push_back({i_, i_, Here(), false, true});
    }
    void EndStatement(bool bySemicolon) {
        if (!outline_) return;
        TQORScriptStatement& statement = outline_->Statements.back();
        statement.End = i_;
        statement.EndedBySemicolon = bySemicolon;
        statement.Empty = !commandTokens_;
    }

    void Advance(std::size_t count = 1) {
        for (; count > 0 && i_ < text_.size(); --count) {
            const char c = text_[i_++];
            if (c == '\n') {
                ++line_;
                column_ = 1;
            } else if (c != '\r' && !IsUtf8Continuation(c)) {
                ++column_;
            }
        }
    }

    // Appends the characters of the next count bytes to text and moves over them.
    void Take(std::string& text, std::size_t count = 1) {
        text.append(text_.substr(i_, count));
        Advance(count);
    }

    void ReadToken() {
        TQORToken token;
        token.Line = line_;
        token.Column = column_;
        token.Kind = tkWord;
        const char c = text_[i_];
        switch (c) {
        case '\'':
        case '"':
            token.Kind = tkString;
            ReadQuoted(c, token.Text);
            break;
        case '[':
            token.Kind = tkBracketName;
            ReadQuoted(']', token.Text);
            break;
        case '`':
            ReadBackquoted(token.Text);
            break;
        case '(':
            token.Kind = tkOpenParenthesis;
            openParentheses_.push_back(Here());
            Take(token.Text);
            break;
        case ')':
            token.Kind = tkCloseParenthesis;
            if (openParentheses_.empty()) {
                if (!unmatchedClose_) unmatchedClose_ = Here();
            } else {
                openParentheses_.pop_back();
            }
            Take(token.Text);
            break;
        case ',':
            token.Kind = tkComma;
            Take(token.Text);
            break;
        case '.':
            if (IsDigit(Next())) {
                ReadNumber(token);
            } else {
                token.Kind = tkDot;
                Take(token.Text);
            }
            break;
        case '-':
        case '+':
        case '*':
        case '/':
        case '=':
            Take(token.Text);
            break;
        case '|':
            Take(token.Text, Next() == '|' ? 2 : 1);
            break;
        case '<':
            Take(token.Text, Next() == '=' || Next() == '>' ? 2 : 1);
            break;
        case '>':
            Take(token.Text, Next() == '=' ? 2 : 1);
            break;
        case ':':
            if (Next() == '\'' || Next() == '"' || Next() == '[') {
                Advance();
                ReadQuoted(text_[i_] == '[' ? ']' : text_[i_], token.Text);
                BindNamed(token, token.Text);
                break;
            }
            ReadWord(token);
            break;
        default:
            if (IsDigit(c))
                ReadNumber(token);
            else
                ReadWord(token);
        }
        if (!commandTokens_) {
            commands_.emplace_back();
            commandTokens_ = true;
        }
        commands_.back().tokens.push_back(std::move(token));
    }

    // A string or a quoted name from its opening character up to the closing one; a doubled
    // closing character stands for one. An open one is reported when its command ends.
    void ReadQuoted(char closing, std::string& text) {
        const TQORTextPosition start = Here();
        Advance();
        while (i_ < text_.size()) {
            if (text_[i_] == closing) {
                if (Next() != closing) {
                    Advance();
                    return;
                }
                Advance();
            }
            Take(text);
        }
        if (!openString_) openString_ = start;
    }

    // A name in back quotes: a backslash is dropped and the character after it taken as it is,
    // but a back quote always ends the name.
    void ReadBackquoted(std::string& text) {
        const TQORTextPosition start = Here();
        Advance();
        while (i_ < text_.size()) {
            if (text_[i_] == '\\') {
                Advance();
                if (i_ >= text_.size()) break;
            }
            if (text_[i_] == '`') {
                Advance();
                return;
            }
            Take(text);
        }
        if (!openString_) openString_ = start;
    }

    // Digits, points and exponent letters, and a sign right after the exponent letter; a float
    // when it holds a point or an exponent.
    void ReadNumber(TQORToken& token) {
        token.Kind = tkInteger;
        while (i_ < text_.size()) {
            const char c = text_[i_];
            const bool afterExponent =
                !token.Text.empty() && (token.Text.back() == 'E' || token.Text.back() == 'e');
            if (IsDigit(c) || c == '.' || c == 'E' || c == 'e' || ((c == '+' || c == '-') && afterExponent)) {
                if (!IsDigit(c) && c != '+' && c != '-') token.Kind = tkFloat;
                Take(token.Text);
            } else if (IsDelimiter(c) || outline_) {
                return;
            } else {
                std::size_t length = 1;
                while (i_ + length < text_.size() && IsUtf8Continuation(text_[i_ + length]))
                    ++length;
                throw EQORException(30062, std::string(text_.substr(i_, length)), line_, column_);
            }
        }
    }

    // A word runs up to the next delimiter or separator. One starting with ":" is a named
    // parameter, one starting with "?" a positional one; others may be keywords.
    void ReadWord(TQORToken& token) {
        Take(token.Text);
        while (i_ < text_.size() && !IsDelimiter(text_[i_]))
            Take(token.Text);
        if (token.Text[0] == ':') {
            BindNamed(token, token.Text.substr(1));
        } else if (token.Text[0] == '?') {
            if (outline_) return;
            const std::string name = "Param" + std::to_string(++positional_);
            if (!params_ || positional_ > params_->Count()) throw EQORException(30358, name);
            Bind(token, name, params_->Items(positional_ - 1));
        } else {
            token.KeywordNumber = QORFindKeyword(token.Text);
            if (token.KeywordNumber != kQORNoKeyword) token.Kind = tkKeyword;
        }
    }

    void BindNamed(TQORToken& token, const std::string& name) {
        if (outline_) {
            std::vector<std::string>& names = outline_->ParameterNames;
            if (std::none_of(names.begin(), names.end(), [&](const std::string& known) {
                    return TQORCaseMapping::SameText(known, name);
                }))
                names.push_back(name);
            token.Kind = tkParameter;
            return;
        }
        const TQORSQLParam* param = params_ ? params_->FindParam(name) : nullptr;
        if (!param) throw EQORException(30358, name);
        Bind(token, name, *param);
    }

    static void Bind(TQORToken& token, const std::string& name, const TQORVariant& value) {
        token.Kind = tkParameter;
        token.Text = name;
        token.Value = value;
    }

    // At ";" and at the end of the text: checks the command's parentheses and quotes, keeps it
    // when it has tokens and starts the next one.
    void EndCommand() {
        if (outline_) {
            openParentheses_.clear();
            unmatchedClose_.reset();
        }
        if (!openParentheses_.empty()) {
            const auto [line, column] = openParentheses_.back();
            throw EQORException(30059, line, column);
        }
        if (unmatchedClose_) throw EQORException(30060, unmatchedClose_->Line, unmatchedClose_->Column);
        if (openString_ && !outline_) throw EQORException(30061, openString_->Line, openString_->Column);
        if (commandTokens_) {
            commands_.back().end.Line = line_;
            commands_.back().end.Column = column_;
        }
        commandTokens_ = false;
    }

    std::string_view text_;
    const TQORSQLParams* params_;
    std::vector<TQORLexer::Command>& commands_;
    std::size_t i_ = 0;
    std::int32_t line_;
    std::int32_t column_;
    TQORScriptOutline* outline_;
    bool openComment_ = false;
    bool commandTokens_ = false; // the last command holds tokens of the command being read
    int positional_ = 0;         // "?" parameters taken so far
    // The parentheses of the command being read that are still open, innermost last; the first
    // ")" without an open one; the start of a string or quoted name still open.
    std::vector<TQORTextPosition> openParentheses_;
    std::optional<TQORTextPosition> unmatchedClose_;
    std::optional<TQORTextPosition> openString_;
};

TQORLexer::TQORLexer(std::string_view text, const TQORSQLParams* params, TQORTextPosition start) {
    TQORScanner(text, params, commands_, start).Run();
}

TQORScriptOutline TQORLexer::Outline(std::string_view text) {
    TQORScriptOutline outline;
    std::vector<Command> commands;
    TQORScanner(text, nullptr, commands, {}, &outline).Run();
    return outline;
}

TQORLexer::Command* TQORLexer::Current() {
    return current_ >= 0 && current_ < CommandCount() ? &commands_[static_cast<std::size_t>(current_)]
                                                      : nullptr;
}

const TQORLexer::Command* TQORLexer::Current() const {
    return current_ >= 0 && current_ < CommandCount() ? &commands_[static_cast<std::size_t>(current_)]
                                                      : nullptr;
}

bool TQORLexer::NextCommand() {
    if (current_ + 1 >= CommandCount()) return false;
    ++current_;
    return true;
}

int TQORLexer::TokenCount() const {
    const Command* command = Current();
    return command ? static_cast<int>(command->tokens.size()) : 0;
}

const TQORToken& TQORLexer::TokenAt(int index) const {
    static const TQORToken none;
    const Command* command = Current();
    if (!command) return none;
    if (index < 0 || index >= static_cast<int>(command->tokens.size())) return command->end;
    return command->tokens[static_cast<std::size_t>(index)];
}

int TQORLexer::GetPosition() const {
    const Command* command = Current();
    return command ? command->position : 0;
}

void TQORLexer::SetPosition(int index) {
    if (Command* command = Current()) command->position = std::clamp(index, 0, TokenCount());
}

bool TQORLexer::SetPosition(int index, TQORToken& token) {
    SetPosition(index);
    return GetToken(token);
}

bool TQORLexer::GetToken(TQORToken& token) const {
    token = TokenAt(GetPosition());
    return token.Kind != tkNone;
}

bool TQORLexer::NextToken(TQORToken& token) {
    SetPosition(GetPosition() + 1);
    return GetToken(token);
}

bool TQORLexer::PeekToken(TQORToken& token) const {
    token = TokenAt(GetPosition() + 1);
    return token.Kind != tkNone;
}

void TQORLexer::AddCommand() {
    commands_.emplace_back();
    current_ = CommandCount() - 1;
}

void TQORLexer::AddToken(const TQORToken& token) {
    if (!Current()) AddCommand();
    Current()->tokens.push_back(token);
    // The command now ends after this token (its text's length past its start).
    Current()->end.Line = token.Line;
    Current()->end.Column = token.Column + static_cast<std::int32_t>(token.Text.size());
}
