/*
 * Tests the qor command-line tool's CSV import and export by running it as a child process against
 * databases in a scratch folder. CSV text is built with RFC 4180 quoting helpers, and each test
 * checks the output text, exit status, standard error, the record count from qor info and the
 * result of qor check. The field-type test writes records directly through the engine's session
 * and cursor. It then reads them back as raw bytes with ReadTable and ReadRow, so that an export
 * and re-import round trip can be compared byte for byte. Errors in single rows exit with status
 * 1, and input that is unusable as a whole exits with status 2.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "components/QORLocalEngine.h"
#include "engine/core/QORFieldBLOBStream.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORTableData.h"
#include "tests/engine/disk/QORDiskTestSupport.h"
#include "tests/tools/qor/QORToolRunner.h"

extern char** environ;

namespace {

// One CSV field as RFC 4180 writes it; nothing (NULL) is an empty unquoted field.
std::string CsvField(const std::string& text) {
    // Text with no comma, quote, CR or LF passes through unquoted, so an empty string stays an
    // empty field. Otherwise the text is wrapped in quotes and each inner quote is doubled, so a"b
    // becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Fields are joined with commas and the line ends with CRLF, the line ending the export must
// reproduce byte for byte.
std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + CsvField(fields[i]);
    return line + "\r\n";
}

// Column names in field-definition order; they serve both as the CSV header and as the positions
// CatalogueRow fills.
std::vector<std::string> CatalogueColumns() {
    const TQORFieldDefs defs = QORCatalogueFields();
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < defs.Count(); ++i)
        names.push_back(defs.Field(i).Name);
    return names;
}

// A catalogue entry with every column of Details filled or empty; title is unique per row.
std::vector<std::string> CatalogueRow(const std::vector<std::string>& columns, const std::string& title,
                                      int i) {
    // Columns left untouched stay empty strings, which are NULL in CSV.
    std::vector<std::string> row(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string& name = columns[c];
        // Summary is empty on every fourth row and otherwise holds a comma, CRLF, quotes, a lone
        // LF and non-ASCII text. Marked is NULL when i % 7 == 0, True on odd rows and False on
        // even ones, so row 14 is NULL and row 9 is True. Other columns are empty when (i + c) % 5
        // == 0, so row 3, column 2 is empty.
        if (name == "Title")
            row[c] = title;
        else if (name == "Summary")
            row[c] = i % 4 == 0
                         ? ""
                         : "First line, with a comma\r\nSecond \"quoted\" line\nÉté " + std::to_string(i);
        else if (name == "Marked")
            row[c] = i % 7 == 0 ? "" : i % 2 ? "True" : "False";
        else if (name == "Director")
            row[c] = i % 3 == 0 ? "" : "Díaz, Ana";
        else if ((i + static_cast<int>(c)) % 5 != 0)
            row[c] = name.substr(0, 4) + std::to_string(i);
    }
    return row;
}

// A value as the test compares it: a field's bytes (a string's up to its terminator, a BLOB's
// content, any other type's whole slot), nothing for NULL.
using Value = std::optional<std::vector<std::uint8_t>>;
using Row = std::vector<Value>;

// Copies the object representation of the value, which is the exact byte layout a fixed record
// slot holds on this machine.
template <typename T> std::vector<std::uint8_t> Raw(const T& v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    return {p, p + sizeof v};
}
// Narrow text plus one zero byte, matching what ReadRow takes from a string slot: the characters
// and the terminator.
std::vector<std::uint8_t> Raw(std::string_view text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}
// The narrow overload adds one zero byte and this one adds a second, so the terminator is a full
// two-byte unit; u"ab" gives 4 bytes plus 2 zeros.
std::vector<std::uint8_t> Raw(std::u16string_view text) {
    std::vector<std::uint8_t> bytes =
        Raw(std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    bytes.push_back(0);
    return bytes;
}
// Extended values take their stored layout from TQORVariant instead of from a C++ type.
std::vector<std::uint8_t> RawExtended(double v) {
    TQORVariant value;
    value.SetAsExtended(v);
    return {value.Data(), value.Data() + value.DataSize()};
}

// Edge values of each base type, in the form Value holds.
std::vector<std::vector<std::uint8_t>> EdgeValues(TQORBaseDataType type) {
    using D = std::numeric_limits<double>;
    using F = std::numeric_limits<float>;
    const std::int32_t lastDay = 3652059, lastMs = 86399999; // 9999-12-31, 23:59:59.999
    // The test cycles through each list by row, so lists of different lengths still have every
    // entry written.
    switch (type) {
    case bdtChar:
    case bdtString:
        return {Raw("Vertigo"), Raw("a,b \"c\"\r\nd"), Raw("Été ★")};
    case bdtWideChar:
    case bdtWideString:
        return {Raw(u"Vertigo"), Raw(u"a,b \"c\"\r\nd"), Raw(u"Été ★ 千")};
    case bdtShortInt:
        return {Raw<std::int8_t>(INT8_MIN), Raw<std::int8_t>(INT8_MAX), Raw<std::int8_t>(0)};
    case bdtSmallInt:
        return {Raw<std::int16_t>(INT16_MIN), Raw<std::int16_t>(INT16_MAX)};
    case bdtInteger:
        return {Raw<std::int32_t>(INT32_MIN), Raw<std::int32_t>(INT32_MAX)};
    case bdtLargeInt:
        return {Raw<std::int64_t>(INT64_MIN), Raw<std::int64_t>(INT64_MAX)};
    case bdtByte:
        return {Raw<std::uint8_t>(0), Raw<std::uint8_t>(UINT8_MAX)};
    case bdtWord:
        return {Raw<std::uint16_t>(0), Raw<std::uint16_t>(UINT16_MAX)};
    case bdtCardinal:
        return {Raw<std::uint32_t>(0), Raw<std::uint32_t>(UINT32_MAX)};
    case bdtSingle:
        return {Raw(0.1f), Raw(F::max()), Raw(F::denorm_min()), Raw(-0.0f)};
    case bdtFloat:
        return {Raw(0.1), Raw(1e308), Raw(D::max()), Raw(D::denorm_min()), Raw(-0.0), Raw(0.1 + 0.2)};
    case bdtExtended:
        return {RawExtended(0.1), RawExtended(-1e308)};
    case bdtLogical:
        return {Raw<std::int16_t>(-1), Raw<std::int16_t>(0)};
    case bdtCurrency:
        return {Raw(922337203685477.5807), Raw(-922337203685477.5808), Raw(0.0001)};
    case bdtDate:
        return {Raw<std::int32_t>(1), Raw<std::int32_t>(lastDay)};
    case bdtTime:
        return {Raw<std::int32_t>(0), Raw<std::int32_t>(lastMs), Raw<std::int32_t>(12345)};
    case bdtDateTime:
        return {Raw(TQORDateTimeStamp{1, 0}), Raw(TQORDateTimeStamp{lastDay, lastMs})};
    case bdtBlob:
        return {{0, 1, 0xFF, 0x80, '\n', ',', '"'}};
    case bdtMemo:
        return {{'l', 'i', 'n', 'e', '\r', '\n', ',', '"'}};
    case bdtWideMemo: {
        auto bytes = Raw(u"Été ★ 千");
        bytes.resize(bytes.size() - 2); // a BLOB carries no terminator
        return {bytes};
    }
    default: // BYTES and VARBYTES of Size 6: a slot of 7 bytes
        return {{0, 0xFF, 1, 2, 3, 4, 5}, std::vector<std::uint8_t>(7, 0)};
    }
}

// NULL fields become empty optionals, and BLOB fields are fetched through the table data. String
// fields keep bytes up to and including the terminator, so whatever follows in the slot does not
// affect comparisons. Every other field takes its whole slot.
Row ReadRow(TQORLocalCursor& cursor) {
    Row row;
    const std::uint8_t* record = cursor.RecordBuffer.get();
    for (std::int32_t i = 0; i < cursor.FieldDefs.Count(); ++i) {
        const TQORFieldDef& field = cursor.FieldDefs.Field(i);
        const std::uint8_t* slot = record + field.MemoryOffset;
        if (IsFieldNull(i, record)) {
            row.emplace_back();
        } else if (QORIsBlobType(field.BaseType)) {
            TQORBuffer data;
            TQORBLOBHeader header;
            cursor.TableData()->GetBLOBData(cursor, i, data, header, record);
            // Only StoredSize bytes are kept. FreeBLOBData follows each GetBLOBData for the same
            // field and record.
            row.emplace_back(std::vector<std::uint8_t>(data.get(), data.get() + header.StoredSize));
            cursor.TableData()->FreeBLOBData(cursor, i, data, header, record);
        } else if (QORIsStringType(field.BaseType)) {
            TQORVariant text;
            text.SetDataPointer(slot, field.MemoryDataSize, false, field.BaseType);
            const std::size_t unit = QORIsWideType(field.BaseType) ? 2 : 1;
            // The length in characters plus one for the terminator, times the unit width: a
            // three-character wide string gives (3 + 1) * 2 = 8 bytes.
            const auto length = static_cast<std::size_t>(text.StringLength() + 1) * unit;
            row.emplace_back(std::vector<std::uint8_t>(slot, slot + length));
        } else {
            row.emplace_back(std::vector<std::uint8_t>(slot, slot + field.MemoryDataSize));
        }
    }
    return row;
}

// Every record of a table in storage order.
std::vector<Row> ReadTable(const std::string& path, const std::string& table) {
    // A separate session on the file means the rows are read from what is stored on disk.
    TQORLocalSession session;
    session.DatabaseName = "read";
    session.DatabaseFileName = path;
    std::vector<Row> rows;
    {
        // The cursor lives in its own scope so it is destroyed before the session is disconnected.
        TQORLocalCursor cursor(session, table);
        cursor.OpenTable(nullptr, nullptr, nullptr);
        // Reading stops at the first result other than grrFound, so an empty table yields no rows.
        for (cursor.First(); cursor.GetRecord(grmNext) == grrFound;)
            rows.push_back(ReadRow(cursor));
    }
    session.SetConnected(false);
    return rows;
}

// The helpers write and read files as raw bytes, so CRLF and non-ASCII bytes are compared exactly.
class ImportExportTest : public TQORScratchFolderTest {
protected:
    RunResult Qor(const std::string& args) { return RunQor(args, folder_); }

    // A failed create is recorded as a test failure, but the path is still returned and the test
    // goes on.
    std::string Catalogue(const std::string& name) {
        const std::string path = PathOf(name);
        EXPECT_EQ(Qor("create --catalogue " + path).status, 0);
        return path;
    }
    // The record count that qor info reports for a table, -1 when it shows none.
    std::int64_t Records(const std::string& path, const std::string& table) {
        const std::string out = Qor("info " + path).out;
        const std::string key = "  " + table + ": ";
        const auto at = out.find(key);
        // The key includes the colon, so one table name cannot match as a prefix of another. stoll
        // stops at the first non-digit, so any text after the count is ignored.
        return at == std::string::npos ? -1 : std::stoll(out.substr(at + key.size()));
    }
    void WriteText(const std::string& path, const std::string& text) {
        WriteAll(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    std::string ReadText(const std::string& path) {
        const auto bytes = ReadAll(path);
        return {bytes.begin(), bytes.end()};
    }
};

// 300 rows go in with --batch 64, so the last batch is partial (300 = 4 × 64 + 44). Titles mix
// non-ASCII text, quotes, commas and colons.
TEST_F(ImportExportTest, CatalogueEntriesImportAndExportBackToTheSameContent) {
    const std::string db = Catalogue("videos.QOR");
    const auto columns = CatalogueColumns();
    std::string csv = CsvLine(columns);
    const std::string titles[] = {"Amélie", "千と千尋の神隠し", "Say \"Cheese\", please", "Léon: l'été",
                                  "Film"};
    for (int i = 0; i < 300; ++i)
        csv += CsvLine(CatalogueRow(columns, titles[i % 5] + " " + std::to_string(i), i));
    WriteText(PathOf("in.csv"), csv);

    const RunResult imported = Qor("import " + db + " Details " + PathOf("in.csv") + " --batch 64");
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "Imported 300 rows into Details\n");
    EXPECT_EQ(imported.err, ""); // no progress when standard error is not a terminal
    EXPECT_EQ(Records(db, "Details"), 300);

    // The table is named in lower case here, and the export still succeeds.
    const RunResult toFile = Qor("export " + db + " details --output " + PathOf("out.csv"));
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    // With --output, nothing is written to standard output; the file and the stdout export must
    // each equal the input, header included.
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(ReadText(PathOf("out.csv")), csv);
    const RunResult toStdout = Qor("export " + db + " Details");
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, csv);
    EXPECT_EQ(Qor("check " + db).status, 0);
}

TEST_F(ImportExportTest, ExportWithAFilterWritesTheRecordsItSelects) {
    const std::string db = Catalogue("videos.QOR");
    const auto columns = CatalogueColumns();
    std::string csv = CsvLine(columns), marked = csv, titles = csv;
    for (int i = 0; i < 60; ++i) {
        const std::string line = CsvLine(CatalogueRow(columns, "Film " + std::to_string(i), i));
        csv += line;
        // This follows CatalogueRow's Marked rule: only odd rows not divisible by 7 are True, so
        // 7, 21 and 35 are left out.
        if (i % 7 != 0 && i % 2 == 1) marked += line;
        // 'Film 1_' matches exactly one more character, which with 60 rows means Film 10 to Film
        // 19, and the equality adds Film 7. The output keeps storage order.
        if (i == 7 || (i >= 10 && i < 20)) titles += line;
    }
    WriteText(PathOf("in.csv"), csv);
    ASSERT_EQ(Qor("import " + db + " Details " + PathOf("in.csv")).status, 0);

    const RunResult filtered = Qor("export " + db + " Details --filter \"Marked = TRUE\"");
    ASSERT_EQ(filtered.status, 0) << filtered.err;
    EXPECT_EQ(filtered.out, marked);
    const RunResult one =
        Qor("export " + db + " Details --filter \"Title = 'Film 7' OR Title LIKE 'Film 1_'\"");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, titles);
    // A filter that does not parse writes nothing and names the engine's error and its place.
    const RunResult bad =
        Qor("export " + db + " Details --output " + PathOf("out.csv") + " --filter \"Marked IS MAYBE\"");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("'MAYBE' found at line 1, column 11 - Native error: 30067"), std::string::npos)
        << bad.err;
    EXPECT_FALSE(std::filesystem::exists(PathOf("out.csv")));
}

// Two processes add their own rows to one file at once, each in many small transactions.
TEST_F(ImportExportTest, TwoMultiUserImportsIntoOneFileBothFinish) {
    const std::string db = Catalogue("shared.QOR");
    const auto columns = CatalogueColumns();
    std::set<std::string> expected;
    // Titles start with the process letter, so the two inputs never share a title and together
    // hold 3000.
    for (const char* who : {"a", "b"}) {
        std::string csv = CsvLine(columns);
        for (int i = 0; i < 1500; ++i) {
            const std::string title = std::string(who) + " " + std::to_string(i);
            expected.insert(title);
            csv += CsvLine(CatalogueRow(columns, title, i));
        }
        WriteText(PathOf(std::string(who) + ".csv"), csv);
    }
    // The children's reports go to /dev/null.
    posix_spawn_file_actions_t quiet;
    // Only descriptor 1 is redirected; the children's standard error still reaches the test's own.
    ASSERT_EQ(::posix_spawn_file_actions_init(&quiet), 0);
    ASSERT_EQ(::posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0), 0);
    std::vector<pid_t> children;
    for (const char* who : {"a", "b"}) {
        const std::string qor = QorPath(), csv = PathOf(std::string(who) + ".csv");
        std::vector<std::string> args = {qor, "import", db, "Details", csv, "--batch", "100", "--multi-user"};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        // Both children start before either is waited for, so the two imports run at the same
        // time.
        ASSERT_EQ(::posix_spawn(&pid, qor.c_str(), &quiet, nullptr, argv.data(), environ), 0);
        children.push_back(pid);
    }
    ::posix_spawn_file_actions_destroy(&quiet);
    for (const pid_t pid : children) {
        int status = 0;
        // Each child is reaped in turn. A nonzero exit or a death by signal fails the expectation,
        // and the raw status is printed.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    const RunResult exported = Qor("export " + db + " Details");
    ASSERT_EQ(exported.status, 0) << exported.err;
    // Every title once: the first field of each record line (the summaries' inner lines do not
    // start with a title).
    std::multiset<std::string> found;
    std::istringstream lines(exported.out);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("a ") || line.starts_with("b ")) found.insert(line.substr(0, line.find(',')));
    // The set comparison shows every title is present, and the size comparison shows none appears
    // twice.
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), expected);
    EXPECT_EQ(found.size(), expected.size());
    EXPECT_EQ(Records(db, "Details"), 3000);
    const RunResult check = Qor("check " + db);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST_F(ImportExportTest, AnErrorStopsTheImportKeepingOnlyCommittedBatches) {
    const std::string db = Catalogue("videos.QOR");
    // A byte-order mark and header names in other cases; line 1500 has one field too many.
    std::string csv = "\xEF\xBB\xBFtitle,CATEGORY,Marked\r\n";
    std::string firstThousand = "Title,Category\r\n";
    for (int line = 2; line <= 2000; ++line) {
        const std::string title = "Film " + std::to_string(line);
        csv += line == 1500 ? title + ",Drama,True,extra\r\n" : title + ",Drama,False\r\n";
        // The expected export is cut to Title and Category with the table's own header spelling,
        // because Marked and the other columns are dropped from the comparison.
        if (line <= 1001) firstThousand += title + ",Drama\r\n";
    }
    WriteText(PathOf("bad.csv"), csv);
    const RunResult r = Qor("import " + db + " Details " + PathOf("bad.csv") + " --batch 1000");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("line 1500, column Marked: the row has 4 fields, the header 3"), std::string::npos)
        << r.err;
    // Standard error holds exactly one line: the error, with no progress or other output.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(Records(db, "Details"), 1000);
    const RunResult exported = Qor("export " + db + " Details");
    std::string titleAndCategory;
    std::istringstream lines(exported.out);
    for (std::string line; std::getline(lines, line);) {
        // The cut is at the second comma, keeping the first two fields; these values contain no
        // commas or quotes, so the split is exact.
        std::size_t cut = line.find(',');
        cut = line.find(',', cut + 1);
        titleAndCategory += line.substr(0, cut) + "\r\n";
    }
    EXPECT_EQ(titleAndCategory, firstThousand);
    EXPECT_EQ(Qor("check " + db).status, 0);
}

// Values that do not convert stop the import with the line, the column and the reason; the
// failing batch leaves nothing.
TEST_F(ImportExportTest, ValuesThatDoNotFitTheirColumnAreRefused) {
    // The table is built through the engine so the column types are known: a string of 10, an
    // integer, a float, a date and a logical.
    const std::string db = PathOf("typed.QOR");
    {
        TQORLocalSession session;
        session.DatabaseName = "typed";
        session.DatabaseFileName = db;
        session.CreateDatabase();
        TQORFieldDefs fields;
        fields.AddField("Name", fdtString, 10);
        fields.AddField("Copies", fdtInteger);
        fields.AddField("Price", fdtFloat);
        fields.AddField("Bought", fdtDate);
        fields.AddField("Lent", fdtLogical);
        TQORLocalCursor(session, "Shelf").CreateTable(fields, {}, {});
        session.SetConnected(false);
    }
    // The bytes of the empty database are kept so each case starts from the same file by writing
    // them back.
    const auto empty = ReadAll(db);
    const std::string header = "Name,Copies,Price,Bought,Lent\r\n";
    // The good line stands before and after the bad one. A count of 0 therefore shows the whole
    // batch was discarded, not just the bad row.
    const std::string good = "Vertigo,3,12.5,,TRUE\r\n";
    // {third line, column named, words of the reason}
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"Casablanca,12a,1,,", "Copies", "'12a' does not convert to"},
        {"Brazil,99999999999,1,,", "Copies", "'99999999999' does not convert to INTEGER"},
        {"Brazil,1,cheap,,", "Price", "'cheap' does not convert"},
        {"Brazil,1,1,not a day,", "Bought", "'not a day' does not convert to DATE"},
        {"Brazil,1,1,,maybe", "Lent", "'maybe' is not a Boolean"},
        {"Metropolis 1927,1,1,,", "Name", "the text is 15 bytes long, the column holds 10"},
        {"Léon ★★★,1,1,,", "Name", "the text is 15 bytes long"},
        {"Brazil,1,1", "Bought", "the row has 3 fields, the header 5"},
        {"Brazil,1,1,,False,", "Lent", "the row has 6 fields"},
        {"Brazil,\"1\"x,1,,False", "", "text after the closing quote"},
    };
    // The text limit is in bytes: 'Léon ★★★' is 8 characters but 15 UTF-8 bytes (é is 2 bytes,
    // each star 3). Too few fields blames the first missing column, and too many blames the last
    // header column.
    for (const auto& [third, column, reason] : cases) {
        WriteAll(db, empty);
        WriteText(PathOf("in.csv"), header + good + third + "\r\n" + good);
        const RunResult r = Qor("import " + db + " Shelf " + PathOf("in.csv"));
        EXPECT_EQ(r.status, 1) << third;
        const std::string where = column.empty() ? "line 3: " : "line 3, column " + column + ": ";
        EXPECT_NE(r.err.find(where + reason), std::string::npos) << third << "\n" << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(Records(db, "Shelf"), 0) << third;
    }
    // An unknown column in the header is refused before any row.
    WriteAll(db, empty);
    // The header is checked against the table before any row is read.
    WriteText(PathOf("in.csv"), "Name,Colour\r\nVertigo,red\r\n");
    const RunResult unknown = Qor("import " + db + " Shelf " + PathOf("in.csv"));
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("line 1, column Colour: no such column in table Shelf"), std::string::npos)
        << unknown.err;

    // Good values of every type come back as the export writes them, and that text imports again
    // to the same export.
    WriteAll(db, empty);
    // A quoted empty name and a row of all empty fields are imported, into a table named in lower
    // case; the export writes both names as empty fields.
    WriteText(PathOf("in.csv"), header + good + "\"\",-7,0.25,2024-02-29,0\r\n,,,,\r\n");
    const RunResult imported = Qor("import " + db + " shelf " + PathOf("in.csv"));
    ASSERT_EQ(imported.status, 0) << imported.err;
    const RunResult first = Qor("export " + db + " Shelf");
    ASSERT_EQ(first.status, 0) << first.err;
    std::istringstream lines(first.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    ASSERT_EQ(rows.size(), 4u) << first.out;
    // getline splits on LF only, so each line keeps its CR.
    EXPECT_EQ(rows[0], "Name,Copies,Price,Bought,Lent\r");
    EXPECT_TRUE(rows[1].starts_with("Vertigo,3,12.5,,True")) << rows[1];
    // Only the text around Price and Bought is compared. The re-import then checks that whatever
    // text the export chose reads back to the same export, and Lent 0 comes back as False.
    EXPECT_TRUE(rows[2].starts_with(",-7,0.25,")) << rows[2];
    EXPECT_TRUE(rows[2].ends_with(",False\r")) << rows[2];
    EXPECT_EQ(rows[3], ",,,,\r");
    WriteAll(db, empty);
    WriteText(PathOf("again.csv"), first.out);
    ASSERT_EQ(Qor("import " + db + " Shelf " + PathOf("again.csv")).status, 0);
    EXPECT_EQ(Qor("export " + db + " Shelf").out, first.out);
}

// A column of every field type, each with its edge values, BYTES and binary BLOBs included, goes
// out as CSV and comes back with the same values (after a first row of NULLs, which gives the
// auto-increment columns their first numbers).
TEST_F(ImportExportTest, EveryFieldTypeExportsAndImportsBackToTheSameValues) {
    const std::string db = PathOf("types.QOR");
    TQORLocalSession session;
    session.DatabaseName = "types";
    session.DatabaseFileName = db;
    session.CreateDatabase();
    std::size_t rows = 1;
    {
        TQORFieldDefs fields;
        // There is one column per field type, named F plus the type number. GUID gets 38, the
        // length of the braced text written below, strings get 12 and byte arrays 6; every other
        // type gets size 0.
        for (int type = fdtChar; type <= fdtLast; ++type) {
            const auto fieldType = static_cast<TQORFieldDataType>(type);
            const std::int32_t size = fieldType == fdtGuid                 ? 38
                                      : QORIsStringFieldType(fieldType)    ? 12
                                      : QORIsByteArrayFieldType(fieldType) ? 6
                                                                           : 0;
            fields.AddField("F" + std::to_string(type), fieldType, size);
        }
        TQORLocalCursor cursor(session, "Types");
        cursor.CreateTable(fields, {}, {});
    }
    // These bytes are taken before any row exists, so the later import starts from an empty table.
    const auto empty = ReadAll(db);
    {
        TQORLocalCursor cursor(session, "Types");
        cursor.OpenTable(nullptr, nullptr, nullptr);
        const TQORFieldDefs& defs = cursor.FieldDefs;
        for (std::int32_t i = 0; i < defs.Count(); ++i)
            rows = std::max(rows, 1 + EdgeValues(defs.Field(i).BaseType).size());
        for (std::size_t r = 0; r < rows; ++r) {
            std::uint8_t* record = cursor.RecordBuffer.get();
            // Row 0 skips the field loop and is posted as InitRecordBuffer leaves it. Row r takes
            // entry (r - 1) mod the list length, so row 5 of a two-value list takes entry 0.
            cursor.InitRecordBuffer(record, true);
            for (std::int32_t i = 0; r > 0 && i < defs.Count(); ++i) {
                const TQORFieldDef& field = defs.Field(i);
                const auto values = EdgeValues(field.BaseType);
                // GUID columns take a fixed braced text instead of their base type's list.
                const std::vector<std::uint8_t> value = field.FieldType == fdtGuid
                                                            ? Raw("{01234567-89AB-CDEF-0123-456789ABCDEF}")
                                                            : values[(r - 1) % values.size()];
                if (QORIsBlobType(field.BaseType)) {
                    const auto size = static_cast<std::int64_t>(value.size());
                    // BLOB values go through SetBLOBData instead of being copied into the record
                    // slot.
                    cursor.TableData()->SetBLOBData(cursor, i, value.data(), {0, size, size}, record);
                } else {
                    // Only the value's length is copied into the slot, and the field's null flag
                    // is then cleared explicitly.
                    ASSERT_LE(value.size(), static_cast<std::size_t>(field.MemoryDataSize)) << field.Name;
                    std::copy(value.begin(), value.end(), record + field.MemoryOffset);
                    SetFieldNull(false, i, record);
                }
            }
            ASSERT_EQ(cursor.Post(true), 0) << cursor.LastErrorText();
        }
    }
    session.SetConnected(false);
    // Reading through a fresh session makes the baseline what was actually stored, including any
    // numbers assigned on post.
    const std::vector<Row> original = ReadTable(db, "Types");
    ASSERT_EQ(original.size(), rows);

    const RunResult exported = Qor("export " + db + " Types --output " + PathOf("types.csv"));
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string csv = ReadText(PathOf("types.csv"));
    // Byte columns export as uppercase hex with no prefix: the edge value 00 FF 01 02 03 04 05
    // appears as 00FF0102030405.
    EXPECT_NE(csv.find(",00FF0102030405,"), std::string::npos) << csv;
    WriteAll(db, empty);
    const RunResult imported = Qor("import " + db + " Types " + PathOf("types.csv"));
    ASSERT_EQ(imported.status, 0) << imported.err;
    // Every field is compared byte for byte, as ReadRow defines its bytes.
    EXPECT_EQ(ReadTable(db, "Types"), original);

    // Byte columns take hexadecimal text of at most their slot's size.
    const std::pair<std::string, std::string> refused[] = {
        {"F29\r\nABC\r\n", "column F29: 'ABC' is not hexadecimal bytes"},
        {"F30\r\n0x12\r\n", "column F30: '0x12' is not hexadecimal bytes"},
        {"F29\r\n0011223344556677\r\n", "column F29: the value is 8 bytes long, the column holds 7"},
        {"F31\r\nnot hex\r\n", "column F31: 'not hex' is not hexadecimal bytes"},
    };
    for (const auto& [text, reason] : refused) {
        WriteText(PathOf("bad.csv"), text);
        const RunResult r = Qor("import " + db + " Types " + PathOf("bad.csv"));
        EXPECT_EQ(r.status, 1) << text;
        EXPECT_NE(r.err.find("line 2, " + reason), std::string::npos) << r.err;
    }
}

// Input that is unusable as a whole is refused with status 2 before the database changes.
TEST_F(ImportExportTest, UnusableInputLeavesTheDatabaseUntouched) {
    const std::string db = Catalogue("videos.QOR");
    WriteText(PathOf("good.csv"), "Title\r\nVertigo\r\n");
    // Bytes that are not text, zeros included, must be refused as a whole.
    WriteAll(PathOf("binary.csv"), {'T', 'i', 0, 0, 0xFF, '\n', 'x', '\n'});
    // A lone 0xE9 byte is not valid UTF-8, so the file is refused even though it is otherwise
    // plain CSV.
    WriteText(PathOf("latin1.csv"), "Titl\xE9\r\nVertigo\r\n");
    WriteText(PathOf("empty.csv"), "");
    // The database's whole bytes are compared after each case to show nothing was written.
    const auto before = ReadAll(db);
    // {arguments, words of the message}
    const std::pair<std::string, std::string> cases[] = {
        {"import " + db + " Details " + PathOf("missing.csv"), "missing.csv: no such file"},
        {"import " + db + " Details " + PathOf("binary.csv"), "not a CSV file"},
        {"import " + db + " Details " + PathOf("latin1.csv"), "not a CSV file"},
        {"import " + db + " Details " + PathOf("empty.csv"), "no header line"},
        {"import " + db + " Films " + PathOf("good.csv"), "no table 'Films'"},
        {"import " + PathOf("none.QOR") + " Details " + PathOf("good.csv"), "no such database file"},
        {"export " + db + " Films", "no table 'Films'"},
        {"import " + db + " Details " + PathOf("good.csv") + " --batch 0", "--batch needs a whole number"},
    };
    // Each refusal here exits with 2 and writes exactly one line starting "qor: ", unlike row
    // errors, which exit with 1.
    for (const auto& [args, words] : cases) {
        const RunResult r = Qor(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_TRUE(r.err.starts_with("qor: ")) << r.err;
        EXPECT_NE(r.err.find(words), std::string::npos) << args << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(ReadAll(db), before) << args;
    }
    // Importing into a missing database must not create the file.
    EXPECT_FALSE(std::filesystem::exists(PathOf("none.QOR")));
}

} // namespace
