// Fuzz target: the input is an SQL text. It is tokenised with two parameters; every command is
// parsed as a filter's search condition and as a value expression, and what parses is evaluated
// on two records of a small table (one with values, one all NULL). The lexer and the parser may
// refuse the text, and evaluation may fail on a value, with engine errors; anything else (a
// crash, a hang, a leak, undefined behaviour) is a finding. The first byte chooses the filter
// options.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/core/QORException.h"
#include "engine/core/QORFieldDefs.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/sql/parser/QORExpressionParser.h"

namespace {

// Title, Year (as a column named like a keyword), Category, Marked, Date, Price.
struct TTable {
    TQORFieldDefs fields;
    std::vector<std::uint8_t> filled, empty;

    TTable() {
        fields.AddField("Title", fdtString, 30);
        fields.AddField("Year", fdtInteger);
        fields.AddField("Category", fdtString, 20);
        fields.AddField("Marked", fdtLogical);
        fields.AddField("Date", fdtDate);
        fields.AddField("Price", fdtFloat);
        fields.CalcOffsets();
        const auto size = static_cast<std::size_t>(fields.MemoryRecordSize());
        filled.assign(size, 0);
        empty.assign(size, 0);
        for (std::int32_t i = 0; i < fields.Count(); ++i)
            SetFieldNull(true, i, empty.data());
        const std::int32_t year = 1995, date = 728000;
        const std::int16_t marked = -1;
        const double price = 9.99;
        SetFieldData(0, fields, "Heat", filled.data());
        SetFieldData(1, fields, &year, filled.data());
        SetFieldData(2, fields, "Drama", filled.data());
        SetFieldData(3, fields, &marked, filled.data());
        SetFieldData(4, fields, &date, filled.data());
        SetFieldData(5, fields, &price, filled.data());
    }
};

void Evaluate(TQORExpression& expression, const TTable& table, bool condition) {
    for (const auto* record : {&table.filled, &table.empty}) {
        try {
            expression.BindToRecord(record->data(), table.fields);
            if (condition)
                expression.GetBooleanValue();
            else
                expression.GetValue(true);
        } catch (const EQORException&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TTable table;
    if (size == 0) return 0;
    const std::uint8_t options = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    TQORSQLParams params;
    auto& name = params.AddParam();
    name.Name = "theTxt";
    name.SetAsString("%ea%");
    params.AddParam().SetAsInteger(7);
    try {
        TQORLexer lexer(text, options & 4 ? nullptr : &params);
        while (lexer.NextCommand()) {
            for (const bool condition : {true, false}) {
                lexer.SetPosition(0);
                TQORExpression expression;
                expression.CaseInsensitive = options & 1;
                expression.PartialCompare = options & 2;
                try {
                    if (condition)
                        TQORExpressionParser::ParseSearchCondition(expression, lexer);
                    else
                        TQORExpressionParser::ParseValueExpression(expression, lexer);
                } catch (const EQORException&) {
                    continue;
                }
                Evaluate(expression, table, condition);
            }
        }
    } catch (const EQORException&) {
    }
    return 0;
}
