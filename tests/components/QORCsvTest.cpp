/*
 * Reads CSV text through the reader into records of fields and checks each field's text and
 * whether it was quoted. It also checks the line each record starts on, the line an error names
 * for malformed input, and the writer's quoting, confirmed by reading its output back. ReadAll
 * feeds a string through the reader until it reports no further record, and Texts drops the quoted
 * flags for comparison.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "components/QORCsvReader.h"
#include "components/QORCsvWriter.h"

namespace {

std::vector<std::vector<TQORCsvField>> ReadAll(const std::string& text) {
    std::istringstream in(text);
    TQORCsvReader reader(in);
    std::vector<std::vector<TQORCsvField>> records;
    std::vector<TQORCsvField> fields;
    // The same fields vector is handed to every call and copied after each record.
    while (reader.ReadRecord(fields))
        records.push_back(fields);
    return records;
}

std::vector<std::string> Texts(const std::vector<TQORCsvField>& fields) {
    std::vector<std::string> texts;
    for (const auto& f : fields)
        texts.push_back(f.text);
    return texts;
}

TEST(CsvReaderTest, ReadsQuotedFieldsLineBreaksAndEitherLineEnd) {
    // The input mixes CRLF and LF line ends, puts a line break and doubled quotes inside a quoted
    // field, and has a blank line that yields no record. Four records come back, and the bytes
    // ahead of the header do not end up in the first field.
    const auto records = ReadAll("\xEF\xBB\xBFTitle,Summary,Year\r\n"
                                 "\"Heat, the film\",\"Two men\r\nand \"\"one\"\" city\",1995\n"
                                 "Caf\xC3\xA9 \xE5\xA4\x9C,,\"\"\n"
                                 "\n"
                                 "last,x,y");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(Texts(records[0]), (std::vector<std::string>{"Title", "Summary", "Year"}));
    EXPECT_EQ(Texts(records[1]),
              (std::vector<std::string>{"Heat, the film", "Two men\r\nand \"one\" city", "1995"}));
    EXPECT_EQ(Texts(records[2]), (std::vector<std::string>{"Caf\xC3\xA9 \xE5\xA4\x9C", "", ""}));
    EXPECT_FALSE(records[2][1].quoted); // nothing: NULL
    EXPECT_TRUE(records[2][2].quoted);  // the empty string
    EXPECT_EQ(Texts(records[3]), (std::vector<std::string>{"last", "x", "y"}));
}

TEST(CsvReaderTest, RecordsKnowTheLineTheyStartOn) {
    std::istringstream in("a,b\n\"x\ny\",z\nc,d\n");
    TQORCsvReader reader(in);
    std::vector<TQORCsvField> fields;
    std::vector<std::int64_t> lines;
    while (reader.ReadRecord(fields))
        lines.push_back(reader.RecordLine());
    EXPECT_EQ(lines, (std::vector<std::int64_t>{1, 2, 4}));
}

TEST(CsvReaderTest, MalformedInputNamesItsLine) {
    // Each case breaks on its second line, and the thrown error must report that line; the last
    // string is built with an explicit length of 11 so that its embedded zero byte is kept.
    const std::pair<std::string, std::int64_t> cases[] = {
        {"a,b\nc,\"open\n", 2},                // unterminated quote
        {"a,b\nc,d\"e\n", 2},                  // quote inside an unquoted field
        {"a,b\n\"c\"d,e\n", 2},                // text after a closing quote
        {"a,b\nc,\xFF\xFE\n", 2},              // not UTF-8
        {std::string("a,b\nc,d\0e\n", 11), 2}, // binary
    };
    for (const auto& [text, line] : cases) {
        try {
            ReadAll(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const TQORCsvError& e) {
            EXPECT_EQ(e.Line(), line) << e.what();
        }
    }
}

TEST(CsvWriterTest, QuotesOnlyWhatNeedsItAndRoundTrips) {
    std::ostringstream out;
    TQORCsvWriter writer(out);
    writer.WriteRecord({"plain", "a,b", "say \"hi\"", "two\nlines", std::nullopt, ""});
    // Only fields holding a comma, a quote or a line break, and the empty string, are quoted. The
    // nullopt field is written as nothing, and the record ends with CRLF.
    EXPECT_EQ(out.str(), "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",,\"\"\r\n");
    const auto back = ReadAll(out.str());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(Texts(back[0]), (std::vector<std::string>{"plain", "a,b", "say \"hi\"", "two\nlines", "", ""}));
    // Read back, the nullopt field comes back unquoted and the empty string quoted, so the two
    // stay distinct.
    EXPECT_FALSE(back[0][4].quoted);
    EXPECT_TRUE(back[0][5].quoted);
}
} // namespace
