/*
 * Parses the table, index and transaction statements from the token stream into the structures of
 * the header, and prints them back as SQL text. Each Parse starts on the statement's first keyword
 * and moves the parser past the statement, calling Fail, Expected, Require or UnexpectedEnd with a
 * numeric code on bad input. Table definitions go through ParseElements, which sends PRIMARY KEY,
 * INDEX and UNIQUE INDEX elements to IndexColumns and everything else to ColumnDefinition. Column
 * attributes are stored as optionals, so the Print functions write only what the statement gave.
 */
#include "engine/sql/parser/QORDDLCommands.h"

#include <cstdio>

#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"

namespace {

// One set of clause codes, passed to TableClause by every command in this file that names a table.
constexpr TQORTableClauseCodes kTableCodes{30230, 30231, 30238, false};

// Only ASCII letters are changed. Other bytes, such as parts of UTF-8 text, pass through
// unchanged.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Relies on the enum order: every type from fdtChar through fdtWideString takes a size, as do the
// two byte types. For these types, ColumnDefinition requires a "(n)" after the type name.
bool HasSize(TQORFieldDataType type) {
    return (type >= fdtChar && type <= fdtWideString) || type == fdtBytes || type == fdtVarBytes;
}

// An integer or float, with an optional "-": the bound of MINVALUE and MAXVALUE.
TQORVariant Number(TQORStatementParser& parser, int code) {
    // A leading "-" arrives as a separate word token, so the number is read one token ahead. Both
    // tokens are consumed only after the float text has been read.
    const bool negative = parser.Is(tkWord) && parser.IsSymbol("-");
    const TQORToken& token = parser.Tok(negative ? 1 : 0);
    TQORVariant value;
    if (token.Kind == tkFloat) {
        double number = 0;
        // The float token's text is read with sscanf, and text it cannot read is reported with the
        // integer-expected message.
        if (std::sscanf(token.Text.c_str(), "%lf", &number) != 1)
            parser.Fail(code, QORErrorTexts::kIntegerExpectedButSFound);
        parser.Advance();
        if (negative) parser.Advance();
        value.SetAsFloat(negative ? -number : number);
        return value;
    }
    // Any other token is read by parser.Integer with the same code and kept as a large integer.
    value.SetAsLargeInt(parser.Integer(code));
    return value;
}

std::int32_t Size(TQORStatementParser& parser, int code) {
    const std::int64_t value = parser.Integer(code);
    // A value that parses as an integer can still be rejected here. For example, 3000000000 is
    // above INT32_MAX and is reported with its text at the current token's position.
    if (value < 0 || value > INT32_MAX) throw EQORException(code, QORErrorTexts::kIntegerExpectedButSFound,
                                                            std::to_string(value), parser.Tok().Line, parser.Tok().Column);
    return static_cast<std::int32_t>(value);
}

// name {ASC | DESC | CASE | NOCASE} {"," ...} ")" after the "(".
std::vector<TQORDDLIndexColumn> IndexColumns(TQORStatementParser& parser) {
    std::vector<TQORDDLIndexColumn> columns;
    for (;;) {
        // ASC or DESC in place of a name is rejected, so "(DESC)" fails rather than naming a
        // column DESC, and an empty "()" fails too.
        if (!parser.IsName() || parser.IsKeyword(QORKeyword("ASC")) || parser.IsKeyword(QORKeyword("DESC")))
            parser.Fail(30274, QORErrorTexts::kFieldNameExpectedButSFound);
        TQORDDLIndexColumn column;
        column.Name = parser.TakeName();
        // Modifiers may repeat in any order. ASC and CASE are taken and set nothing because
        // ascending and case-sensitive are the defaults, so DESC anywhere makes the column
        // descending, even in "DESC ASC".
        for (;;) {
            if (parser.TakeKeyword(QORKeyword("ASC")) || parser.TakeKeyword(QORKeyword("CASE"))) continue;
            if (parser.TakeKeyword(QORKeyword("DESC"))) {
                column.Descending = true;
                continue;
            }
            if (parser.TakeKeyword(QORKeyword("NOCASE"))) {
                column.CaseInsensitive = true;
                continue;
            }
            break;
        }
        columns.push_back(std::move(column));
        // The closing ")" is consumed here, so callers continue after the whole list.
        if (parser.Take(tkCloseParenthesis)) return columns;
        if (!parser.Take(tkComma)) parser.Fail(30276, QORErrorTexts::kCloseOrCommaSymbolExpected);
    }
}

// Only DESC and NOCASE are written, since ASC and CASE never change the parsed column.
void PrintIndexColumns(std::string& out, const std::vector<TQORDDLIndexColumn>& columns) {
    out += "(";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) out += ", ";
        out += QORNameText(columns[i].Name);
        if (columns[i].Descending) out += " DESC";
        if (columns[i].CaseInsensitive) out += " NOCASE";
    }
    out += ")";
}

void PrintTable(std::string& out, const TQORTableClause& target) {
    if (target.InMemory) out += "MEMORY ";
    if (!target.DatabaseName.empty()) out += QORNameText(target.DatabaseName) + ".";
    out += QORNameText(target.TableName);
    // The password is written as a quoted string after the table name, which is where TableClause
    // is given it back when the text is parsed again.
    if (!target.Password.empty()) out += " PASSWORD " + QORStringText(target.Password);
}

// Writes a leading space and then the bound. For example, {false, 5} gives " MINVALUE 5" and an
// Unlimited bound gives " NOMINVALUE". An absent bound writes nothing.
void PrintLimit(std::string& out, const char* word, const char* none, const std::optional<TQORSQLLimit>& limit) {
    if (!limit) return;
    out += " ";
    out += limit->Unlimited ? none : word + (" " + QORNumberText(limit->Value));
}

// The options of an auto-increment type in parentheses, after the "(".
void AutoincOptions(TQORStatementParser& parser, TSQLFieldDef& field) {
    // The integer type names accepted inside AUTOINC(...), each paired with the auto-increment
    // type the column then takes.
    static constexpr std::pair<std::string_view, TQORFieldDataType> kinds[] = {
        {"SHORTINT", fdtAutoincShortInt}, {"SMALLINT", fdtAutoincSmallInt}, {"INTEGER", fdtAutoinc},
        {"LARGEINT", fdtAutoincLargeInt}, {"BYTE", fdtAutoincByte},         {"WORD", fdtAutoincWord},
        {"CARDINAL", fdtAutoincCardinal}};
    // Options are read until ")" and a comma is skipped wherever it appears, so "INCREMENT 2
    // CYCLED" and "INCREMENT 2, CYCLED" both parse. A later option of the same kind overwrites an
    // earlier one.
    while (!parser.Take(tkCloseParenthesis)) {
        if (parser.Take(tkComma)) continue;
        if (parser.TakeKeyword(QORKeyword("INCREMENT"))) {
            field.Increment = parser.Integer(30292);
        } else if (parser.TakeKeyword(QORKeyword("INITIALVALUE")) || parser.TakeKeyword(QORKeyword("STARTVALUE"))) {
            field.InitialValue = parser.Integer(30292);
        } else if (parser.TakeKeyword(QORKeyword("MINVALUE"))) {
            field.AutoincMin = TQORSQLLimit{false, Number(parser, 30292)};
        } else if (parser.TakeKeyword(QORKeyword("MAXVALUE"))) {
            field.AutoincMax = TQORSQLLimit{false, Number(parser, 30292)};
        } else if (parser.TakeKeyword(QORKeyword("NOMINVALUE"))) {
            field.AutoincMin = TQORSQLLimit{true, TQORVariant()};
        } else if (parser.TakeKeyword(QORKeyword("NOMAXVALUE"))) {
            field.AutoincMax = TQORSQLLimit{true, TQORVariant()};
        } else if (parser.TakeKeyword(QORKeyword("CYCLED"))) {
            field.Cycled = true;
        } else if (parser.TakeKeyword(QORKeyword("NOCYCLED"))) {
            field.Cycled = false;
        } else {
            if (parser.AtEnd()) parser.UnexpectedEnd(30294);
            const auto type = field.TypeName == "AUTOINC" ? TQORTypeCatalogue::FieldTypeOfName(parser.Tok().Text)
                                                          : std::nullopt;
            if (!type) parser.Fail(30294, QORErrorTexts::kUnexpectedTokenSFound);
            bool found = false;
            // The names are matched by the field type the catalogue resolves them to, so any name
            // that resolves to one of these types selects that auto-increment kind.
            for (const auto& [name, kind] : kinds)
                if (TQORTypeCatalogue::FieldTypeOfName(name) == *type) {
                    field.DataType = kind;
                    found = true;
                }
            if (!found) parser.Fail(30295, QORErrorTexts::kUnsupportedAutoincDatatypeS);
            // The kind is kept inside TypeName, for example "AUTOINC(LARGEINT)" with the written
            // name upper-cased. PrintAutoinc splits it out again.
            field.TypeName = "AUTOINC(" + Upper(parser.Tok().Text) + ")";
            parser.Advance();
        }
    }
}

void PrintAutoinc(std::string& out, const TSQLFieldDef& field) {
    std::vector<std::string> options;
    if (field.Increment) options.push_back("INCREMENT " + std::to_string(*field.Increment));
    if (field.InitialValue) options.push_back("INITIALVALUE " + std::to_string(*field.InitialValue));
    std::string limits;
    PrintLimit(limits, "MINVALUE", "NOMINVALUE", field.AutoincMin);
    PrintLimit(limits, "MAXVALUE", "NOMAXVALUE", field.AutoincMax);
    // PrintLimit starts each bound with a space, so substr(1) drops only the first one. Both
    // bounds then form one option, such as "MINVALUE 1 MAXVALUE 9", with no comma between them.
    if (!limits.empty()) options.push_back(limits.substr(1));
    if (field.Cycled) options.push_back(*field.Cycled ? "CYCLED" : "NOCYCLED");
    const std::size_t open = field.TypeName.find('(');
    std::string kind;
    if (open != std::string::npos) {
        // For "AUTOINC(LARGEINT)", open is 7 and the length is 17, so substr(8, 8) gives
        // "LARGEINT". This kind goes first, giving, for example, "AUTOINC(LARGEINT, INCREMENT 2,
        // CYCLED)".
        kind = field.TypeName.substr(open + 1, field.TypeName.size() - open - 2);
        options.insert(options.begin(), kind);
    }
    out += open != std::string::npos ? field.TypeName.substr(0, open) : field.TypeName;
    // Without options, the bare type name is written with no parentheses.
    if (options.empty()) return;
    out += "(";
    for (std::size_t i = 0; i < options.size(); ++i)
        out += (i ? ", " : "") + options[i];
    out += ")";
}

void ParseDefault(TQORStatementParser& parser, TSQLFieldDef& field) {
    // A second DEFAULT for the same column throws with the column's name.
    if (field.Default) throw EQORException(30299, field.Name);
    TQORSQLDefault value;
    const TQORToken& token = parser.Tok();
    if (parser.TakeKeyword(QORKeyword("NOW"))) {
        value.Kind = TQORDefaultKind::Now;
    } else if (token.Kind == tkString) {
        // Decided on the text as the value keeps it (up to a NUL, like every stored string), so
        // that the printed form reads back the same.
        value.Value.SetAsString(token.Text);
        const bool now = !value.Value.IsNull() && Upper(value.Value.AsString()) == "NOW";
        value.Kind = now ? TQORDefaultKind::Now : TQORDefaultKind::Text;
        if (now) value.Value = TQORVariant();
        parser.Advance();
    } else if (parser.TakeKeyword(QORKeyword("NULL"))) {
        value.Kind = TQORDefaultKind::Null;
    } else {
        // The token is copied because ValueExpression advances the parser, and the copy keeps the
        // first token's text and position for the error below.
        const TQORToken start = token;
        try {
            TQORParsedExpression expression = parser.ValueExpression();
            // The expression is evaluated once, here. A non-NULL integer result of any width is
            // stored as a large integer, and a null result pointer leaves Value NULL while the
            // kind is still Value.
            const TQORVariant* result = expression.Tree->GetValue(true);
            value.Kind = TQORDefaultKind::Value;
            if (result && !result->IsNull() && QORIsIntegerType(result->DataType()))
                value.Value.SetAsLargeInt(result->AsLargeInt());
            else if (result)
                value.Value = *result;
        } catch (const EQORException&) {
            // Any engine exception from parsing or evaluation is replaced by one that names the
            // expression's first token at its line and column.
            throw EQORException(30297, QORErrorTexts::kErrorParsingParameterS, start.Text, start.Line, start.Column);
        }
    }
    field.Default = std::move(value);
}

void PrintDefault(std::string& out, const TQORSQLDefault& value) {
    switch (value.Kind) {
    case TQORDefaultKind::Now: out += " DEFAULT NOW"; return;
    case TQORDefaultKind::Text: out += " DEFAULT " + QORStringText(value.Value.AsString()); return;
    case TQORDefaultKind::Null: out += " DEFAULT NULL"; return;
    case TQORDefaultKind::Value:
        // A Value default is written according to its type: NULL, TRUE/FALSE for a logical value,
        // a number for numeric types, and a quoted string for anything else.
        if (value.Value.IsNull())
            out += " DEFAULT NULL";
        else if (value.Value.DataType() == bdtLogical)
            out += value.Value.AsBoolean() ? " DEFAULT TRUE" : " DEFAULT FALSE";
        else if (QORIsNumericType(value.Value.DataType()))
            out += " DEFAULT " + QORNumberText(value.Value);
        else
            out += " DEFAULT " + QORStringText(value.Value.AsString());
        return;
    }
}

TSQLFieldDef ColumnDefinition(TQORStatementParser& parser, bool mayExist) {
    TSQLFieldDef field;
    if (!parser.IsName()) parser.Fail(30227, QORErrorTexts::kFieldNameExpectedButSFound);
    field.Name = parser.TakeName();
    // IF NOT EXISTS is allowed only when mayExist is true, which is what ALTER TABLE ADD and
    // MODIFY pass. In CREATE TABLE, an "IF" here is instead taken as the type name.
    if (mayExist && parser.TakeKeyword(QORKeyword("IF"))) {
        parser.Require(QORKeyword("NOT"), 30488);
        parser.Require(QORKeyword("EXISTS"), 30489);
        field.IfNotExists = true;
    }
    // A type name may come as a word or as a keyword token.
    if (!parser.Is(tkWord) && !parser.Is(tkKeyword)) parser.Fail(30228, QORErrorTexts::kFieldTypeExpectedButSFound);
    const auto type = TQORTypeCatalogue::FieldTypeOfName(parser.Tok().Text);
    if (!type) parser.Fail(30232, QORErrorTexts::kUnknownFieldTypeS);
    field.DataType = *type;
    // The type is printed from this upper-cased text, so a name is printed as it was written
    // rather than replaced by another name for the same type.
    field.TypeName = Upper(parser.Tok().Text);
    parser.Advance();
    // For a sized type, the "(n)" is required: a string type without a size fails here.
    if (HasSize(field.DataType)) {
        if (!parser.Take(tkOpenParenthesis)) parser.Fail(30233, QORErrorTexts::kOpenSymbolExpectedButSFound);
        if (!parser.Is(tkInteger)) parser.Fail(30235, QORErrorTexts::kDecimalConstantExpectedButS);
        field.Size = Size(parser, 30235);
        if (!parser.Take(tkCloseParenthesis)) parser.Fail(30236, QORErrorTexts::kCloseOrCommaSymbolExpected);
    } else if (QORIsAutoincFieldType(field.DataType) && parser.Take(tkOpenParenthesis)) {
        AutoincOptions(parser, field);
    }
    // Options run until a comma or ")", which are left for ParseElements to consume. When NULL and
    // NOT NULL both appear, the last one wins.
    while (!parser.Is(tkComma) && !parser.Is(tkCloseParenthesis)) {
        if (parser.AtEnd()) parser.UnexpectedEnd(30229);
        if (parser.TakeKeyword(QORKeyword("NULL"))) {
            field.Required = false;
        } else if (parser.TakeKeyword(QORKeyword("NOT"))) {
            if (!parser.TakeKeyword(QORKeyword("NULL"))) parser.Fail(2011, QORErrorTexts::kNullExpectedForNotNull);
            field.Required = true;
        } else if (parser.TakeKeyword(QORKeyword("DEFAULT"))) {
            ParseDefault(parser, field);
        } else if (parser.TakeKeyword(QORKeyword("MINVALUE"))) {
            field.MinValue = TQORSQLLimit{false, Number(parser, 30292)};
        } else if (parser.TakeKeyword(QORKeyword("NOMINVALUE"))) {
            field.MinValue = TQORSQLLimit{true, TQORVariant()};
        } else if (parser.TakeKeyword(QORKeyword("MAXVALUE"))) {
            field.MaxValue = TQORSQLLimit{false, Number(parser, 30292)};
        } else if (parser.TakeKeyword(QORKeyword("NOMAXVALUE"))) {
            field.MaxValue = TQORSQLLimit{true, TQORVariant()};
        } else if (parser.TakeKeyword(QORKeyword("BLOBBLOCKSIZE"))) {
            field.BlobBlockSize = Size(parser, 30292);
        } else if (parser.TakeKeyword(QORKeyword("BLOBCOMPRESSIONMODE"))) {
            field.BlobCompressionMode = Size(parser, 30292);
        } else if (parser.TakeKeyword(QORKeyword("BLOBCOMPRESSIONALGORITHM"))) {
            if (!parser.IsName()) parser.Fail(30229, QORErrorTexts::kCloseOrCommaSymbolExpected);
            field.BlobCompressionAlgorithm = parser.TakeName();
        } else if (parser.TakeKeyword(QORKeyword("PRIMARY"))) {
            parser.TakeKeyword(QORKeyword("KEY"));
            field.PrimaryKey = true;
        } else if (parser.TakeKeyword(QORKeyword("UNIQUE"))) {
            field.Unique = true;
        } else if (parser.IsKeyword(QORKeyword("CHECK")) && parser.Is(tkOpenParenthesis, 1)) {
            parser.Advance();
            field.Check = parser.SearchCondition();
        } else if (parser.Is(tkWord) || parser.Is(tkString) || parser.Is(tkBracketName) || parser.Is(tkKeyword)) {
            // A skipped word is not stored, so Print does not write it back.
            parser.Advance(); // a word that is no option is passed over
        } else {
            // Any other token, such as a number or an operator, ends the column with an error.
            parser.Fail(30229, QORErrorTexts::kCloseOrCommaSymbolExpected);
        }
    }
    return field;
}

void PrintColumn(std::string& out, const TSQLFieldDef& field) {
    out += QORNameText(field.Name);
    if (field.IfNotExists) out += " IF NOT EXISTS";
    out += " ";
    if (QORIsAutoincFieldType(field.DataType))
        PrintAutoinc(out, field);
    else
        out += field.TypeName;
    // ColumnDefinition sets Size only for sized types, so an auto-increment column never gets a
    // "(n)" after its options.
    if (field.Size) out += "(" + std::to_string(*field.Size) + ")";
    if (field.Required) out += *field.Required ? " NOT NULL" : " NULL";
    if (field.Default) PrintDefault(out, *field.Default);
    PrintLimit(out, "MINVALUE", "NOMINVALUE", field.MinValue);
    PrintLimit(out, "MAXVALUE", "NOMAXVALUE", field.MaxValue);
    if (field.BlobBlockSize) out += " BLOBBLOCKSIZE " + std::to_string(*field.BlobBlockSize);
    if (field.BlobCompressionMode) out += " BLOBCOMPRESSIONMODE " + std::to_string(*field.BlobCompressionMode);
    if (field.BlobCompressionAlgorithm) out += " BLOBCOMPRESSIONALGORITHM " + QORNameText(*field.BlobCompressionAlgorithm);
    if (field.PrimaryKey) out += " PRIMARY KEY";
    if (field.Unique) out += " UNIQUE";
    if (field.Check) out += " CHECK " + field.Check.Text;
}

} // namespace

void TQORDDLTableManipulation::ParseElements(TQORStatementParser& parser, bool columnsMayExist) {
    do {
        // KEY and the index name are both optional. A "(" right after PRIMARY [KEY] means an
        // unnamed primary key.
        if (parser.TakeKeyword(QORKeyword("PRIMARY"))) {
            TQORDDLIndexDef index;
            index.Primary = true;
            parser.TakeKeyword(QORKeyword("KEY"));
            if (!parser.Is(tkOpenParenthesis)) {
                if (!parser.IsName()) parser.Fail(30269, QORErrorTexts::kIndexNameExpectedButSFound);
                index.Name = parser.TakeName();
            }
            if (!parser.Take(tkOpenParenthesis)) parser.Expected(30273, "(");
            index.Columns = IndexColumns(parser);
            Indexes.push_back(std::move(index));
        } else if (parser.IsKeyword(QORKeyword("INDEX")) || parser.IsKeyword(QORKeyword("UNIQUE"))) {
            TQORDDLIndexDef index;
            index.Unique = parser.TakeKeyword(QORKeyword("UNIQUE"));
            if (!parser.TakeKeyword(QORKeyword("INDEX"))) parser.Fail(30267, QORErrorTexts::kIndexKeywordExpectedButSFound);
            if (!parser.IsName() || parser.Is(tkOpenParenthesis)) parser.Fail(30269, QORErrorTexts::kIndexNameExpectedButSFound);
            index.Name = parser.TakeName();
            if (!parser.Take(tkOpenParenthesis)) parser.Expected(30273, "(");
            index.Columns = IndexColumns(parser);
            Indexes.push_back(std::move(index));
        } else {
            // Anything that is not an index element is parsed as a column definition.
            Fields.push_back(ColumnDefinition(parser, columnsMayExist));
        }
    } while (parser.Take(tkComma));
    // The element list must end with ")", which is consumed here.
    if (!parser.Take(tkCloseParenthesis)) parser.Fail(30229, QORErrorTexts::kCloseOrCommaSymbolExpected);
}

void TQORDDLTableManipulation::PrintElements(std::string& out) const {
    out += " (";
    bool first = true;
    // Every column is written before every index, whatever order they were parsed in. The first
    // flag spans both loops, so commas fall only between elements.
    for (const auto& field : Fields) {
        if (!first) out += ", ";
        first = false;
        PrintColumn(out, field);
    }
    for (const auto& index : Indexes) {
        if (!first) out += ", ";
        first = false;
        if (index.Primary) {
            out += "PRIMARY KEY ";
            if (!index.Name.empty()) out += QORNameText(index.Name) + " ";
        } else {
            out += index.Unique ? "UNIQUE INDEX " : "INDEX ";
            out += QORNameText(index.Name) + " ";
        }
        PrintIndexColumns(out, index.Columns);
    }
    out += ")";
}

void TQORDDLCreateTable::Parse(TQORStatementParser& parser) {
    // The caller has already identified the statement, so CREATE and TABLE are skipped without
    // being checked.
    parser.Advance(); // CREATE
    parser.Advance(); // TABLE
    if (parser.TakeKeyword(QORKeyword("IF"))) {
        parser.Require(QORKeyword("NOT"), 30486);
        parser.Require(QORKeyword("EXISTS"), 30487);
        // IfExists stores IF NOT EXISTS for CREATE.
        IfExists = true;
    }
    Target = parser.TableClause(kTableCodes);
    if (!parser.Take(tkOpenParenthesis)) parser.Expected(30226, "(");
    ParseElements(parser, false);
}

void TQORDDLCreateTable::Print(std::string& out) const {
    out += IfExists ? "CREATE TABLE IF NOT EXISTS " : "CREATE TABLE ";
    PrintTable(out, Target);
    PrintElements(out);
}

void TQORDDLDropTable::Parse(TQORStatementParser& parser) {
    parser.Advance(); // DROP
    // The tokens are skipped unchecked, as in CREATE TABLE. IfExists here stores IF EXISTS.
    parser.Advance(); // TABLE
    if (parser.TakeKeyword(QORKeyword("IF"))) {
        parser.Require(QORKeyword("EXISTS"), 30485);
        IfExists = true;
    }
    Target = parser.TableClause(kTableCodes);
}

void TQORDDLDropTable::Print(std::string& out) const {
    out += IfExists ? "DROP TABLE IF EXISTS " : "DROP TABLE ";
    PrintTable(out, Target);
}

void TQORDDLTruncateTable::Parse(TQORStatementParser& parser) {
    parser.Advance(); // TRUNCATE
    // TABLE is optional when parsing, and Print writes it every time.
    parser.TakeKeyword(QORKeyword("TABLE"));
    Target = parser.TableClause(kTableCodes);
}

void TQORDDLTruncateTable::Print(std::string& out) const {
    out += "TRUNCATE TABLE ";
    PrintTable(out, Target);
}

void TQORDDLRenameTable::Parse(TQORStatementParser& parser) {
    parser.Advance(); // RENAME
    parser.TakeKeyword(QORKeyword("TABLE"));
    // RENAME with nothing after it is reported as an unexpected end rather than as a bad table
    // clause.
    if (parser.AtEnd()) parser.UnexpectedEnd(30353);
    Target = parser.TableClause(kTableCodes);
    parser.Require(QORKeyword("TO"), 30355);
    // The new name is a single name and is never qualified by a database.
    if (!parser.IsName()) parser.Fail(30230, QORErrorTexts::kTableNameExpectedButSFound);
    NewTableName = parser.TakeName();
}

void TQORDDLRenameTable::Print(std::string& out) const {
    out += "RENAME TABLE ";
    PrintTable(out, Target);
    out += " TO " + QORNameText(NewTableName);
}

void TQORDDLAlterTable::Parse(TQORStatementParser& parser) {
    parser.Advance(); // ALTER
    parser.Advance(); // TABLE
    Target = parser.TableClause(kTableCodes);
    if (parser.AtEnd()) parser.UnexpectedEnd(30253);
    // ADD and MODIFY share ParseElements with columnsMayExist set, so their columns may carry IF
    // NOT EXISTS.
    if (parser.IsKeyword(QORKeyword("ADD")) || parser.IsKeyword(QORKeyword("MODIFY"))) {
        Kind = parser.IsKeyword(QORKeyword("ADD")) ? TQORAlterKind::Add : TQORAlterKind::Modify;
        parser.Advance();
        if (!parser.Take(tkOpenParenthesis)) parser.Expected(30226, "(");
        ParseElements(parser, true);
    } else if (parser.TakeKeyword(QORKeyword("DROP"))) {
        Kind = TQORAlterKind::Drop;
        if (!parser.Take(tkOpenParenthesis)) parser.Expected(30226, "(");
        DropColumns = parser.ColumnList(10407, 10406, 30229);
    } else if (parser.TakeKeyword(QORKeyword("RENAME"))) {
        // RENAME TO renames the table. Otherwise, after an optional COLUMN, one or more
        // comma-separated "old TO new" pairs follow.
        if (parser.TakeKeyword(QORKeyword("TO"))) {
            Kind = TQORAlterKind::RenameTable;
            if (!parser.IsName()) parser.Fail(30230, QORErrorTexts::kTableNameExpectedButSFound);
            NewTableName = parser.TakeName();
            return;
        }
        Kind = TQORAlterKind::RenameColumn;
        parser.TakeKeyword(QORKeyword("COLUMN"));
        do {
            if (!parser.IsName()) parser.Fail(30227, QORErrorTexts::kFieldNameExpectedButSFound);
            std::string from = parser.TakeName();
            parser.Require(QORKeyword("TO"), 30352);
            if (!parser.IsName()) parser.Fail(30227, QORErrorTexts::kFieldNameExpectedButSFound);
            RenamedColumns.emplace_back(std::move(from), parser.TakeName());
        } while (parser.Take(tkComma));
    } else {
        parser.Fail(30252, QORErrorTexts::kAddDropOrModifyKeywordExpected);
    }
}

void TQORDDLAlterTable::Print(std::string& out) const {
    out += "ALTER TABLE ";
    PrintTable(out, Target);
    switch (Kind) {
    case TQORAlterKind::Add:
    case TQORAlterKind::Modify:
        out += Kind == TQORAlterKind::Add ? " ADD" : " MODIFY";
        PrintElements(out);
        return;
    case TQORAlterKind::Drop:
        out += " DROP (";
        for (std::size_t i = 0; i < DropColumns.size(); ++i)
            out += (i ? ", " : "") + QORNameText(DropColumns[i]);
        out += ")";
        return;
    case TQORAlterKind::RenameColumn:
        out += " RENAME COLUMN ";
        for (std::size_t i = 0; i < RenamedColumns.size(); ++i)
            out += (i ? ", " : "") + QORNameText(RenamedColumns[i].first) + " TO " +
                   QORNameText(RenamedColumns[i].second);
        return;
    case TQORAlterKind::RenameTable: out += " RENAME TO " + QORNameText(NewTableName); return;
    }
}

void TQORDDLCreateIndex::Parse(TQORStatementParser& parser) {
    parser.Advance(); // CREATE
    Index.Unique = parser.TakeKeyword(QORKeyword("UNIQUE"));
    if (!parser.TakeKeyword(QORKeyword("INDEX"))) parser.Fail(30268, QORErrorTexts::kIndexKeywordExpectedButSFound);
    if (!parser.IsName()) parser.Fail(30269, QORErrorTexts::kIndexNameExpectedButSFound);
    Index.Name = parser.TakeName();
    if (!parser.TakeKeyword(QORKeyword("ON"))) parser.Fail(30270, QORErrorTexts::kOnKeywordExpectedButSFound);
    Target = parser.TableClause(kTableCodes);
    if (!parser.Take(tkOpenParenthesis)) parser.Expected(30273, "(");
    Index.Columns = IndexColumns(parser);
    if (parser.TakeKeyword(QORKeyword("PASSWORD"))) {
        if (!parser.Is(tkString) && !parser.Is(tkParameter))
            parser.Fail(30282, QORErrorTexts::kQuotedPasswordExpectedButS);
        Target.Password = parser.TakeText();
    }
}

void TQORDDLCreateIndex::Print(std::string& out) const {
    out += Index.Unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
    out += QORNameText(Index.Name) + " ON ";
    // The password is cleared on a copy so that PrintTable does not write it after the table name.
    // It is written after the column list instead, where Parse reads it.
    TQORTableClause table = Target;
    table.Password.clear();
    PrintTable(out, table);
    out += " ";
    PrintIndexColumns(out, Index.Columns);
    if (!Target.Password.empty()) out += " PASSWORD " + QORStringText(Target.Password);
}

void TQORDDLDropIndex::Parse(TQORStatementParser& parser) {
    parser.Advance(); // DROP
    parser.Advance(); // INDEX
    std::vector<std::string> names;
    // Up to three dot-separated names are read: "a.b.c" gives database a, table b and index c,
    // while "b.c" gives table b and index c. A lone name fails, and reading stops after three
    // names even if another dot follows.
    do {
        if (!parser.IsName()) parser.Fail(30498, QORErrorTexts::kTableNameExpectedButSFound);
        names.push_back(parser.TakeName());
    } while (names.size() < 3 && parser.Take(tkDot));
    if (names.size() < 2) parser.Fail(30498, QORErrorTexts::kTableNameExpectedButSFound);
    IndexName = names.back();
    Target.TableName = names[names.size() - 2];
    if (names.size() == 3) Target.DatabaseName = names[0];
    if (parser.TakeKeyword(QORKeyword("PASSWORD"))) {
        if (!parser.Is(tkString) && !parser.Is(tkParameter))
            parser.Fail(30178, QORErrorTexts::kQuotedPasswordExpectedButS);
        Target.Password = parser.TakeText();
    }
}

void TQORDDLDropIndex::Print(std::string& out) const {
    out += "DROP INDEX ";
    if (!Target.DatabaseName.empty()) out += QORNameText(Target.DatabaseName) + ".";
    out += QORNameText(Target.TableName) + "." + QORNameText(IndexName);
    if (!Target.Password.empty()) out += " PASSWORD " + QORStringText(Target.Password);
}

void TQORSQLStartTransaction::Parse(TQORStatementParser& parser) {
    parser.Advance(); // START
    parser.Require(QORKeyword("TRANSACTION"), 30459);
}

void TQORSQLCommit::Parse(TQORStatementParser& parser) {
    parser.Advance(); // COMMIT
    // FLUSH is optional and is only recorded.
    Flush = parser.TakeKeyword(QORKeyword("FLUSH"));
}
