#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "components/QORLocalEngine.h"
#include "tests/engine/disk/QORDiskTestSupport.h"
#include "tests/tools/qor/QORToolRunner.h"

extern char** environ;

namespace {

// One CSV field as RFC 4180 writes it; nothing (NULL) is an empty unquoted field.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + CsvField(fields[i]);
    return line + "\r\n";
}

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
    std::vector<std::string> row(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string& name = columns[c];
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

class ImportExportTest : public TQORScratchFolderTest {
protected:
    RunResult Qor(const std::string& args) { return RunQor(args, folder_); }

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

    const RunResult toFile = Qor("export " + db + " details --output " + PathOf("out.csv"));
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(ReadText(PathOf("out.csv")), csv);
    const RunResult toStdout = Qor("export " + db + " Details");
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, csv);
    EXPECT_EQ(Qor("check " + db).status, 0);
}

// Two processes add their own rows to one file at once, each in many small transactions.
TEST_F(ImportExportTest, TwoMultiUserImportsIntoOneFileBothFinish) {
    const std::string db = Catalogue("shared.QOR");
    const auto columns = CatalogueColumns();
    std::set<std::string> expected;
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
        ASSERT_EQ(::posix_spawn(&pid, qor.c_str(), &quiet, nullptr, argv.data(), environ), 0);
        children.push_back(pid);
    }
    ::posix_spawn_file_actions_destroy(&quiet);
    for (const pid_t pid : children) {
        int status = 0;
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
        if (line <= 1001) firstThousand += title + ",Drama\r\n";
    }
    WriteText(PathOf("bad.csv"), csv);
    const RunResult r = Qor("import " + db + " Details " + PathOf("bad.csv") + " --batch 1000");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("line 1500, column Marked: the row has 4 fields, the header 3"), std::string::npos)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(Records(db, "Details"), 1000);
    const RunResult exported = Qor("export " + db + " Details");
    std::string titleAndCategory;
    std::istringstream lines(exported.out);
    for (std::string line; std::getline(lines, line);) {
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
    const auto empty = ReadAll(db);
    const std::string header = "Name,Copies,Price,Bought,Lent\r\n";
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
    WriteText(PathOf("in.csv"), "Name,Colour\r\nVertigo,red\r\n");
    const RunResult unknown = Qor("import " + db + " Shelf " + PathOf("in.csv"));
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("line 1, column Colour: no such column in table Shelf"), std::string::npos)
        << unknown.err;

    // Good values of every type come back as the export writes them, and that text imports again
    // to the same export.
    WriteAll(db, empty);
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
    EXPECT_EQ(rows[0], "Name,Copies,Price,Bought,Lent\r");
    EXPECT_TRUE(rows[1].starts_with("Vertigo,3,12.5,,True")) << rows[1];
    EXPECT_TRUE(rows[2].starts_with(",-7,0.25,")) << rows[2];
    EXPECT_TRUE(rows[2].ends_with(",False\r")) << rows[2];
    EXPECT_EQ(rows[3], ",,,,\r");
    WriteAll(db, empty);
    WriteText(PathOf("again.csv"), first.out);
    ASSERT_EQ(Qor("import " + db + " Shelf " + PathOf("again.csv")).status, 0);
    EXPECT_EQ(Qor("export " + db + " Shelf").out, first.out);
}

// Input that is unusable as a whole is refused with status 2 before the database changes.
TEST_F(ImportExportTest, UnusableInputLeavesTheDatabaseUntouched) {
    const std::string db = Catalogue("videos.QOR");
    WriteText(PathOf("good.csv"), "Title\r\nVertigo\r\n");
    WriteAll(PathOf("binary.csv"), {'T', 'i', 0, 0, 0xFF, '\n', 'x', '\n'});
    WriteText(PathOf("latin1.csv"), "Titl\xE9\r\nVertigo\r\n");
    WriteText(PathOf("empty.csv"), "");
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
    for (const auto& [args, words] : cases) {
        const RunResult r = Qor(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_TRUE(r.err.starts_with("qor: ")) << r.err;
        EXPECT_NE(r.err.find(words), std::string::npos) << args << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(ReadAll(db), before) << args;
    }
    EXPECT_FALSE(std::filesystem::exists(PathOf("none.QOR")));
}

} // namespace
