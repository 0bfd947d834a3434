/*
 * Drives the qor program through the fixture's Qor call and checks its exit status, standard
 * output and one-line error text for create, info, check, import and export. Databases come from
 * qor itself (MakeCatalogue) or straight from the engine (MakeFilledDatabase, the growth test,
 * CrashInACommit). Many cases then overwrite bytes at offsets built from a 380-byte lead-in and
 * 4096-byte pages and run qor again. Each damage case starts from a saved copy of the good file,
 * so no damage carries into a later case, and several tests also confirm that info and check leave
 * the file byte for byte unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/disk/QORDiskDatabaseData.h"
#include "engine/disk/QORDiskTableData.h"
#include "engine/disk/QORRollbackJournal.h"
#include "platform/os/QORFaultInjection.h"
#include "tests/engine/disk/QORCatalogueTestTable.h"
#include "tests/engine/disk/QORDiskTestCursor.h"
#include "tests/engine/disk/QORDiskTestSupport.h"
#include "tests/support/QORTestProcess.h"
#include "tests/tools/qor/QORToolFixture.h"

namespace {

// A table's line of qor info: "  NAME: R records, T pages (A record, B index, C BLOB, D system)".
struct TableLine {
    // Every field starts at -1, so a missing line, or one that sscanf stops reading part way,
    // leaves -1 in each field it did not fill.
    long long records = -1, total = -1, record = -1, index = -1, blob = -1, system = -1;
};

// Finds the table's indented line and reads its six numbers; for table "Details" the search text
// is "\n  Details: ".
TableLine InfoTableLine(const std::string& out, const std::string& table) {
    TableLine line;
    // The leading newline and two spaces make only a line that starts with the table name match,
    // not the same name inside some other line.
    const auto at = out.find("\n  " + table + ": ");
    // Reading starts 5 + name length past the match: 3 characters for the newline and two spaces,
    // 2 for ": ". For "Details" that is 12 characters in, at the record count.
    if (at != std::string::npos)
        std::sscanf(out.c_str() + at + 5 + table.size(),
                    "%lld records, %lld pages (%lld record, %lld index, %lld BLOB, %lld system)",
                    &line.records, &line.total, &line.record, &line.index, &line.blob, &line.system);
    return line;
}

// The number after "\n  label: " or "\nlabel: " in qor info's output; 0 when the line is missing.
long long InfoNumber(const std::string& out, const std::string& label) {
    // The indented form is tried first, so when a label appears both ways the nested line's number
    // is returned.
    for (const std::string prefix : {"\n  ", "\n"}) {
        const auto at = out.find(prefix + label + ": ");
        // Skips prefix, label and ": ", then stoll reads the leading digits; if non-numeric text
        // follows the label, stoll throws instead of returning 0.
        if (at != std::string::npos) return std::stoll(out.substr(at + prefix.size() + label.size() + 2));
    }
    return 0;
}

// Adds a builder that writes the database through the engine directly, so the tests know the
// record pages and index root to damage.
class QorToolTest : public QorToolFixture {
protected:
    // A database with a table of 100 records over many record pages; returns its record pages.
    std::vector<std::int32_t> MakeFilledDatabase(const std::string& path, std::int32_t& indexRoot) {
        // Default creation options, whose 4096-byte pages are what DataOffset and the page counts
        // in these tests assume.
        TQORDiskDatabaseData::CreateDatabaseFile(path, {});
        auto* database = new TQORDiskDatabaseData("check", path, {});
        TQORBaseSession session;
        database->AddSession(session);
        std::vector<std::int32_t> pages;
        {
            // The cursor lives in its own block so that it is gone before the session is removed
            // from the database below.
            TQORDiskTestCursor cursor(session, *database, "Details");
            TQORFieldDefs fields;
            fields.AddField("Title", fdtString, 500);
            fields.AddField("Notes", fdtMemo);
            cursor.CreateTable(fields, {}, {});
            cursor.OpenTable(nullptr, nullptr, nullptr);
            for (int i = 0; i < 100; ++i) {
                cursor.InitRecordBuffer(cursor.RecordBuffer.get(), false);
                const std::string title = "Film " + std::to_string(i);
                SetFieldData(0, cursor.FieldDefs, title.c_str(), cursor.RecordBuffer.get());
                // Notes on every tenth record, two of them long enough for pages of their own.
                if (i % 10 == 0) {
                    // With i running 0 to 99, i % 10 == 0 picks ten records, and of those i % 50
                    // == 0 picks 0 and 50 for the 6000-byte notes.
                    const std::vector<std::uint8_t> notes(i % 50 == 0 ? 6000 : 200,
                                                          static_cast<std::uint8_t>('a' + i % 26));
                    const auto size = static_cast<std::int64_t>(notes.size());
                    cursor.TableData()->SetBLOBData(cursor, 1, notes.data(), {0, size, size},
                                                    cursor.RecordBuffer.get());
                }
                // Post must return 0 for every one of the 100 records, or the later counts in
                // CheckFindsPlantedDamage will not hold.
                EXPECT_EQ(cursor.Post(true), 0);
            }
            // After all posts, the table's record page index is walked from its first entry; each
            // entry gives one record page, so the returned vector lists record pages in index
            // order.
            auto& index = static_cast<TQORDiskTableData*>(cursor.TableData())->DiskRecords()->PageIndex();
            // Handed back so a test can damage the index root page itself.
            indexRoot = index.RootPageNo();
            if (index.GotoFirst(0)) do
                    pages.push_back(index.CurrentPage(0));
                while (index.Next(0));
        }
        // Cursor first, then the session, then FreeIfUnused: this order lets the database be let
        // go before qor opens the file.
        database->RemoveSession(session);
        database->FreeIfUnused();
        return pages;
    }
};

TEST_F(QorToolTest, CreateMakesTheDefaultEmptyDatabaseAndInfoShowsIt) {
    const std::string path = PathOf("new.QOR");
    const RunResult created = Qor("create " + path);
    ASSERT_EQ(created.status, 0) << created.err;
    const auto bytes = ReadAll(path);
    // 24956 bytes is the 380-byte lead-in plus 6 pages of 4096, matching "TotalPageCount: 6"
    // below.
    EXPECT_EQ(bytes.size(), 24956u);
    const RunResult info = Qor("info " + path);
    ASSERT_EQ(info.status, 0) << info.err;
    for (const char* line : {"TotalPageCount: 6", "LastUsedPageNo: 4", "CommitCounter: 1", "FileState: 2",
                             "FileSystemDirectory Page: 1", "ActiveSessionList Page: 1", "TableList Page: 1",
                             "MaxConnections: 500", "Tables: 0"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
    EXPECT_EQ(Qor("check " + path).status, 0);
    EXPECT_EQ(ReadAll(path), bytes); // neither info nor check writes

    // Non-default page size, extent size and connection limit must come back through info
    // unchanged.
    const RunResult small =
        Qor("create " + PathOf("small.QOR") + " --page-size 1024 --extent-pages 4 --max-connections 2");
    ASSERT_EQ(small.status, 0) << small.err;
    const RunResult smallInfo = Qor("info " + PathOf("small.QOR"));
    EXPECT_NE(smallInfo.out.find("PageSize: 1024"), std::string::npos);
    EXPECT_NE(smallInfo.out.find("ExtentPageCount: 4"), std::string::npos);
    EXPECT_NE(smallInfo.out.find("MaxConnections: 2"), std::string::npos);
}

TEST_F(QorToolTest, UsageErrorsAndBadFilesGiveOneLineAndAnExitStatus) {
    // {arguments, exit status}
    WriteAll(PathOf("text.QOR"), std::vector<std::uint8_t>(5000, 'x'));
    // Cut to 9000 bytes, the good file keeps its lead-in and two whole pages (380 + 2 × 4096 =
    // 8572) and part of a third, so its pages run past the end of the file.
    ASSERT_EQ(Qor("create " + PathOf("good.QOR")).status, 0);
    auto truncated = ReadAll(PathOf("good.QOR"));
    truncated.resize(9000);
    WriteAll(PathOf("truncated.QOR"), truncated);
    // Exit status 2 marks a bad command, option or password source; 1 marks a named file that
    // cannot be read as a database.
    const std::pair<std::string, int> cases[] = {
        {"frobnicate x", 2},
        {"info", 2},
        {"create " + PathOf("x.QOR") + " --page-size 12", 2},
        {"create " + PathOf("x.QOR") + " --colour red", 2},
        {"info " + PathOf("missing.QOR"), 1},
        {"info " + PathOf("text.QOR"), 1},
        {"check " + PathOf("text.QOR"), 1},
        {"check " + PathOf("truncated.QOR"), 1},
        {"info " + PathOf("truncated.QOR"), 1},
        {"create " + PathOf("x.QOR") + " --cipher 8", 2},
        {"create " + PathOf("x.QOR") + " --password secret", 2},
        {"check " + PathOf("good.QOR") + " --password=secret", 2},
        {"create " + PathOf("x.QOR") + " --password-file " + PathOf("text.QOR"), 2},
        {"create " + PathOf("x.QOR") + " --cipher 0 --password-file " + PathOf("missing.txt"), 2},
    };
    for (const auto& [args, status] : cases) {
        const RunResult r = Qor(args);
        EXPECT_EQ(r.status, status) << args;
        EXPECT_TRUE(r.err.starts_with("qor: ")) << args << ": " << r.err;
        // Exactly one newline: every error is a single line starting "qor: ".
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    }
    // No command: the usage, as an error.
    const RunResult none = Qor("");
    // With no command at all the usage text is printed to standard error in place of the one-line
    // error, so only its start is checked.
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_TRUE(none.err.starts_with("Usage: qor")) << none.err;
}

TEST_F(QorToolTest, PasswordProtectedFilesTakeTheirPasswordFromAFileNeverTheCommandLine) {
    // The two password files differ only in their last digit.
    const std::string path = PathOf("secret.QOR"), password = PathOf("pw.txt"), wrong = PathOf("wrong.txt");
    std::ofstream(password) << "tiger lily 42\n";
    std::ofstream(wrong) << "tiger lily 43\n";
    const RunResult created = Qor("create " + path + " --cipher 3 --password-file " + password);
    ASSERT_EQ(created.status, 0) << created.err;
    // Byte 43 of the file is 0xFF after this encrypted create and 0 after the plain --force create
    // at the end of the test.
    EXPECT_EQ(ReadAll(path)[43], 0xFF);
    const RunResult info = Qor("info " + path + " --password-file " + password);
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Encrypted: yes, cipher 3 (Triple DES with RIPEMD-128)"), std::string::npos)
        << info.out;
    EXPECT_EQ(Qor("check " + path + " --password-file " + password).status, 0);

    // A wrong password, and no password with no terminal to ask at: refused, the password unsaid.
    const RunResult refused = Qor("check " + path + " --password-file " + wrong);
    // A wrong password is a file that cannot be opened, status 1, with the engine's message on
    // standard error.
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Cannot open database because incorrect password"), std::string::npos)
        << refused.err;
    // setsid runs qor with no controlling terminal and standard input from /dev/null, and no
    // password file is given, so it cannot ask; the error has to point at --password-file.
    const RunResult noTerminal = RunQor("info " + path + " </dev/null", folder_, "setsid");
    EXPECT_EQ(noTerminal.status, 2);
    EXPECT_NE(noTerminal.err.find("--password-file"), std::string::npos) << noTerminal.err;
    // "tiger" is part of both passwords, so finding it in any output or error would mean a
    // password was printed.
    for (const RunResult* r : {&created, &info, &refused, &noTerminal})
        EXPECT_EQ((r->out + r->err).find("tiger"), std::string::npos) << r->out << r->err;

    // The catalogue's database, encrypted: rows imported come back out through the same password,
    // and none of their text is in the file.
    const std::string catalogue = PathOf("videos.QOR"), csv = PathOf("rows.csv");
    // Two rows with titles containing "Secret", looked for below in the export and in the raw
    // file.
    std::ofstream(csv) << "Title,Category\nSecret Heat,Drama\nSecret Alien,Horror\n";
    ASSERT_EQ(Qor("create --catalogue " + catalogue + " --cipher 4 --password-file " + password).status, 0);
    const RunResult imported =
        Qor("import " + catalogue + " Details " + csv + " --password-file " + password);
    ASSERT_EQ(imported.status, 0) << imported.err;
    const RunResult exported = Qor("export " + catalogue + " Details --password-file " + password);
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.out.find("Secret Heat"), std::string::npos) << exported.out;
    EXPECT_NE(exported.out.find("Secret Alien"), std::string::npos) << exported.out;
    const auto bytes = ReadAll(catalogue);
    // The whole file, read as text, holds no "Secret", so the imported titles appear only in
    // encrypted form.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("Secret"), std::string::npos);
    // Export's file that cannot be opened is exit 2, as for a missing file.
    const RunResult wrongPassword = Qor("export " + catalogue + " Details --password-file " + wrong);
    // Unlike check, which gave 1 for the same wrong password, export gives 2.
    EXPECT_EQ(wrongPassword.status, 2);
    EXPECT_NE(wrongPassword.err.find("incorrect password"), std::string::npos) << wrongPassword.err;

    // A plain file ignores the password; an encrypted one counts as a database that --force replaces.
    ASSERT_EQ(Qor("create " + PathOf("plain.QOR")).status, 0);
    // A plain file opens and checks clean even with the wrong password file given.
    EXPECT_EQ(Qor("check " + PathOf("plain.QOR") + " --password-file " + wrong).status, 0);
    // Replacing an encrypted database with --force needs no password.
    EXPECT_EQ(Qor("create " + path + " --force").status, 0);
    EXPECT_EQ(ReadAll(path)[43], 0);
}

TEST_F(QorToolTest, CreateNeverReplacesAFileItWasNotToldToOrThatIsNoDatabase) {
    // Only 20 films, enough for a real catalogue database to refuse to overwrite.
    const std::string database = MakeCatalogue("videos.QOR", 20);
    const std::string text = PathOf("notes.txt"), folder = PathOf("folder");
    WriteAll(text, {'n', 'o', 't', 'e', 's', '\n'});
    std::filesystem::create_directory(folder);
    // A database appended to another file is found by the engine and so counts as one; a damaged
    // header does not.
    auto damaged = ReadAll(database);
    damaged[76] = 0xFF; // header part 2's size
    WriteAll(PathOf("damaged.QOR"), damaged);

    // {arguments, file or folder named}
    const std::pair<std::string, std::string> refused[] = {
        {"create " + database, database},
        {"create --catalogue " + database, database},
        {"create " + text, text},
        {"create " + folder, folder},
        {"create " + text + " --force", text},
        {"create --catalogue " + folder + " --force", folder},
        {"create " + PathOf("damaged.QOR") + " --force", PathOf("damaged.QOR")},
    };
    // Saved before the refused runs so each case can be shown to leave the database untouched.
    const auto databaseBytes = ReadAll(database);
    // Every refused case exits 2 with no output and a single line naming the path; --force does
    // not help for a text file, a folder or a damaged header.
    for (const auto& [args, name] : refused) {
        const RunResult r = Qor(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_TRUE(r.err.starts_with("qor: " + name + ": the file exists")) << args << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    }
    EXPECT_EQ(ReadAll(database), databaseBytes);
    EXPECT_EQ(ReadAll(text), (std::vector<std::uint8_t>{'n', 'o', 't', 'e', 's', '\n'}));
    EXPECT_EQ(ReadAll(PathOf("damaged.QOR")), damaged);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    // --force replaces a database: the catalogue's 20 entries are gone.
    const RunResult replaced = Qor("create " + database + " --force");
    // Only an existing, readable database is replaced by --force.
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    // Back to the default empty database's 24956 bytes.
    EXPECT_EQ(ReadAll(database).size(), 24956u);
    EXPECT_NE(Qor("info " + database).out.find("Tables: 0"), std::string::npos);
    ASSERT_EQ(Qor("create --catalogue " + database + " --force").status, 0);
    // With --catalogue the new file has the Details table again, holding 0 records.
    EXPECT_EQ(InfoTableLine(Qor("info " + database).out, "Details").records, 0);
    // 1000 bytes of 'x' in front of a whole database: the engine still finds the database, so
    // --force replaces the file, and the result is exactly 24956 bytes with the leading bytes
    // gone.
    auto appended = std::vector<std::uint8_t>(1000, 'x');
    const auto fresh = ReadAll(database);
    appended.insert(appended.end(), fresh.begin(), fresh.end());
    WriteAll(PathOf("appended.QOR"), appended);
    ASSERT_EQ(Qor("create " + PathOf("appended.QOR") + " --force").status, 0);
    EXPECT_EQ(ReadAll(PathOf("appended.QOR")).size(), 24956u);
}

TEST_F(QorToolTest, CheckFindsPlantedDamage) {
    const std::string path = PathOf("filled.QOR");
    std::int32_t indexRoot = -1;
    const std::vector<std::int32_t> pages = MakeFilledDatabase(path, indexRoot);
    // At least three record pages, since the damage uses pages[1] and pages[2].
    ASSERT_GE(pages.size(), 3u);
    const RunResult clean = Qor("check " + path);
    ASSERT_EQ(clean.status, 0) << clean.out << clean.err;
    const TableLine line = InfoTableLine(Qor("info " + path).out, "Details");
    EXPECT_EQ(line.records, 100);
    // info's record page count equals the number of record pages the engine's own index walk
    // found.
    EXPECT_EQ(line.record, static_cast<std::int64_t>(pages.size()));
    const auto good = ReadAll(path);

    struct Damage {
        const char* what;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
        const char* expected;
    };
    // A record page's PFS bit cleared; the first two keys of the record page index swapped; a
    // record's occupancy bit cleared.
    const std::int32_t freed = pages[1];
    // One bit per page in page 0's data area: for freed = 13 that is byte 1, bit 5, cleared below.
    std::uint8_t pfsByte = good[DataOffset(0, freed / 8)];
    pfsByte &= static_cast<std::uint8_t>(~(1u << (freed % 8)));
    // Two 6-byte keys start at data offset 18 of the index root; the second is copied into bytes
    // 0–5 and the first into 6–11, so writing this back reverses their order.
    std::vector<std::uint8_t> swapped(12);
    std::copy(good.begin() + DataOffset(indexRoot, 18 + 6), good.begin() + DataOffset(indexRoot, 18 + 6) + 6,
              swapped.begin());
    std::copy(good.begin() + DataOffset(indexRoot, 18), good.begin() + DataOffset(indexRoot, 18) + 6,
              swapped.begin() + 6);
    // Bit 0 of the first byte of pages[2]'s data area is cleared, so the page holds one record
    // fewer than its index entry states.
    std::uint8_t bitmap = good[DataOffset(pages[2], 0)];
    bitmap &= 0xFE;
    const Damage damage[] = {
        {"freed page", DataOffset(0, freed / 8), {pfsByte}, "is marked free but is used by"},
        {"index order", DataOffset(indexRoot, 18), swapped, "record page index"},
        {"record count", DataOffset(pages[2], 0), {bitmap}, "records, the page index says"},
    };
    // Each case starts from the good bytes; check must exit 1, print the expected phrase on
    // standard output, and leave the damaged file exactly as written.
    for (const Damage& d : damage) {
        auto bytes = good;
        std::copy(d.bytes.begin(), d.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(d.offset));
        WriteAll(path, bytes);
        const RunResult r = Qor("check " + path);
        EXPECT_EQ(r.status, 1) << d.what << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find(d.expected), std::string::npos) << d.what << "\n" << r.out;
        EXPECT_EQ(ReadAll(path), bytes) << d.what;
    }
}

TEST_F(QorToolTest, DamageAnywhereEndsInAReportNeverACrash) {
    // A table without indexes, and a catalogue with its two indexes and BLOBs of both kinds.
    std::int32_t indexRoot = -1;
    // A table with no indexes, built by the engine; its record pages are not needed here.
    MakeFilledDatabase(PathOf("fuzz.QOR"), indexRoot);
    // The second file is a 60-film catalogue, with indexes and both small and large summaries.
    for (const std::string& path : {PathOf("fuzz.QOR"), MakeCatalogue("fuzz-catalogue.QOR", 60)}) {
        const auto good = ReadAll(path);
        // Pages counted from the file size: lead-in of 380 bytes, then whole 4096-byte pages.
        const std::size_t pages = (good.size() - 380) / 4096;
        // Every page gets a wrong type, then a data area that starts with all bits set, then a run
        // of all bits set in its middle.
        const std::pair<std::size_t, std::size_t> damage[] = {{8, 2}, {40, 16}, {2000, 64}};
        // Sums check's exit status over all cases, so it counts the cases where check found
        // something.
        int reported = 0;
        for (std::size_t page = 0; page < pages; ++page)
            for (const auto& [offset, length] : damage) {
                // Offsets are within the page: 8 (2 bytes), 40 (16 bytes at the start of the data
                // area) and 2000 (64 bytes).
                auto bytes = good;
                std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(380 + page * 4096 + offset), length,
                            0xFF);
                WriteAll(path, bytes);
                for (const char* command : {"check ", "info "}) {
                    const RunResult r = Qor(command + path);
                    // Any status other than 0 or 1 stops the test: a usage error, or -1 from
                    // RunQor when qor did not exit normally.
                    ASSERT_TRUE(r.status == 0 || r.status == 1)
                        << command << path << " page " << page << " offset " << offset << ": " << r.err;
                    // Standard error holds at most one line, whatever the damage.
                    EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
                    if (command == std::string("check ")) reported += r.status;
                }
            }
        // Most damage is found: only record contents and unused bytes can change unnoticed.
        EXPECT_GT(reported, static_cast<int>(pages)) << path;
    }
}

TEST_F(QorToolTest, InfoCountsEveryPageOfATableOnce) {
    // Default of 600 films, so some summaries are large enough for BLOB pages.
    const std::string path = MakeCatalogue("catalogue.QOR");
    const RunResult info = Qor("info " + path);
    ASSERT_EQ(info.status, 0) << info.err;
    const std::string& out = info.out;
    const TableLine line = InfoTableLine(out, "Details");
    ASSERT_EQ(line.records, 600) << out;
    // The four kinds of table page must add up to the table's total, so no page is counted twice
    // or dropped.
    EXPECT_EQ(line.total, line.record + line.index + line.blob + line.system) << out;
    EXPECT_GT(line.blob, 0) << out;
    // Every used page belongs to the one table or to the database, and once only: the walk's
    // figures agree with the page types the page headers state.
    EXPECT_EQ(line.total + InfoNumber(out, "System pages"),
              InfoNumber(out, "TotalPageCount") - InfoNumber(out, "Free"))
        << out;
    // The walk's counts must equal the page-type counts info takes from the page headers.
    EXPECT_EQ(line.record, InfoNumber(out, "TableRecord Page")) << out;
    EXPECT_EQ(line.index, InfoNumber(out, "TableIndex Page")) << out;
    EXPECT_EQ(line.blob, InfoNumber(out, "TableBlob Page")) << out;
    EXPECT_EQ(line.system, InfoNumber(out, "TableLocks Page") + InfoNumber(out, "TableMetaData Page") +
                               InfoNumber(out, "TableMostUpdated Page"))
        << out;
    // The database's own pages are exactly these five types.
    EXPECT_EQ(InfoNumber(out, "System pages"), InfoNumber(out, "EAM Page") + InfoNumber(out, "PFS Page") +
                                                   InfoNumber(out, "FileSystemDirectory Page") +
                                                   InfoNumber(out, "ActiveSessionList Page") +
                                                   InfoNumber(out, "TableList Page"))
        << out;
}

TEST_F(QorToolTest, CheckFindsTableIndexEntriesOutOfOrderOrNamingNoRecord) {
    const std::string path = MakeCatalogue("order.QOR");
    const RunResult clean = Qor("check " + path);
    ASSERT_EQ(clean.status, 0) << clean.out << clean.err;
    const auto good = ReadAll(path);
    // A leaf of ByTitle: an index page whose first entry holds a title.
    const std::size_t pages = (good.size() - 380) / 4096;
    std::size_t leaf = 0;
    // Searches upward from page 1 and stops at the first match: a page whose 2-byte field at page
    // offset 8 is 12, whose data byte 1 is 1, and whose first key text at data offset 19 starts
    // "Film ".
    for (std::size_t page = 1; page < pages && leaf == 0; ++page)
        if (At<std::uint16_t>(good, 380 + page * 4096 + 8) == 12 && good[DataOffset(page, 1)] == 1 &&
            std::string(reinterpret_cast<const char*>(&good[DataOffset(page, 19)]), 5) == "Film ")
            leaf = page;
    ASSERT_NE(leaf, 0u);
    // Key size is read at data offset 12; each entry is the key plus 6 bytes naming its record, so
    // a 20-byte key gives 26-byte entries.
    const std::size_t keySize = At<std::uint16_t>(good, DataOffset(leaf, 12)), entrySize = keySize + 6;
    // The entry count at data offset 14 must be at least 2 for entries 0 and 1 to change places.
    ASSERT_GE(At<std::uint16_t>(good, DataOffset(leaf, 14)), 2);
    const std::string index = "table Details index ByTitle: ";

    // Entries 0 and 1 change places whole, so that each still names its own record.
    auto swapped = good;
    // Swaps the first entrySize bytes from data offset 18 with the next entrySize bytes.
    std::swap_ranges(swapped.begin() + DataOffset(leaf, 18),
                     swapped.begin() + DataOffset(leaf, 18 + entrySize),
                     swapped.begin() + DataOffset(leaf, 18 + entrySize));
    // Entry 0 names slot 0 of page 1, a system directory page.
    auto nowhere = good;
    // Overwrites the 6 bytes after entry 0's key; check reports this reference as record 1:0.
    const std::uint8_t pageOne[] = {1, 0, 0, 0, 0, 0};
    std::copy(std::begin(pageOne), std::end(pageOne), nowhere.begin() + DataOffset(leaf, 18 + keySize));
    const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
        {swapped, index + "Page " + std::to_string(leaf) + ": entry 1 is not above the entry before it"},
        {nowhere, index + "an entry names record 1:0, which does not exist"},
    };
    for (const auto& [bytes, expected] : cases) {
        WriteAll(path, bytes);
        const RunResult r = Qor("check " + path);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
        // Only ByTitle was damaged, so ByCategory must not appear in the report.
        EXPECT_EQ(r.out.find("ByCategory"), std::string::npos) << r.out;
        EXPECT_EQ(ReadAll(path), bytes);
    }
}

} // namespace

namespace {
TEST_F(QorToolTest, CheckIsCleanWhileTheFileGrowsPastItsFirstPFSPage) {
    // 128-byte pages: one PFS page maps 704 pages, so the second one (page 704) is written by a
    // growth that starts below it, long before the last used page reaches it. The map pages are
    // not data: the last used page the maps give must not count them.
    const std::string path = PathOf("grown.QOR");
    // 128-byte pages, so one 1500-byte memo takes many pages and the file soon reaches page 704.
    TQORDiskDatabaseCreation creation;
    creation.pageSize = 128;
    TQORDiskDatabaseData::CreateDatabaseFile(path, creation);
    auto* database = new TQORDiskDatabaseData("grown", path, {});
    TQORBaseSession session;
    database->AddSession(session);
    // Reads the file itself each time and takes the int32 at byte 30 as the total page count and
    // the one at byte 34 as the last used page.
    const auto header = [&] {
        const auto bytes = ReadAll(path);
        return std::make_pair(At<std::int32_t>(bytes, 30), At<std::int32_t>(bytes, 34));
    };
    bool checkedBelow = false;
    {
        TQORDiskTestCursor cursor(session, *database, "Notes");
        TQORFieldDefs fields;
        fields.AddField("Notes", fdtMemo);
        cursor.CreateTable(fields, {}, {});
        cursor.OpenTable(nullptr, nullptr, nullptr);
        // Grows until the last used page reaches 760, past the second PFS page at 704; 200 records
        // bound the loop.
        for (int i = 0; header().second < 760; ++i) {
            ASSERT_LT(i, 200);
            cursor.InitRecordBuffer(cursor.RecordBuffer.get(), false);
            const std::vector<std::uint8_t> notes(1500, static_cast<std::uint8_t>('a' + i % 26));
            const auto size = static_cast<std::int64_t>(notes.size());
            cursor.TableData()->SetBLOBData(cursor, 0, notes.data(), {0, size, size},
                                            cursor.RecordBuffer.get());
            ASSERT_EQ(cursor.Post(true), 0);
            const auto [total, lastUsed] = header();
            // Checks once, at the first post after the total passes 704 while the last used page
            // is still below it, when the second map page exists beyond the last used page.
            if (total > 704 && lastUsed < 704 && !checkedBelow) {
                checkedBelow = true;
                // qor checks while this process still has the database open with its session.
                const RunResult check = Qor("check " + path);
                EXPECT_EQ(check.status, 0) << check.out << check.err;
            }
        }
    }
    database->RemoveSession(session);
    database->FreeIfUnused();
    EXPECT_TRUE(checkedBelow);
    // And once more after the database is let go, with the file past page 760.
    const RunResult check = Qor("check " + path);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}
} // namespace

namespace {
// A writer dies inside a commit, after its journal but before the commit was done.
void CrashInACommit(const std::string& path) {
    // Each round lets a child write one more time before its writes stop, until MayBeHot accepts
    // the journal left behind; 50 rounds bound the search.
    for (int allowed = 1; !TQORRollbackJournal::MayBeHot(path); ++allowed) {
        ASSERT_LT(allowed, 50);
        // The stopped writes and the lost commit happen in a child process, not in the test
        // process.
        QORRunInChild([&] {
            Connection c(path);
            c.Open();
            TQORFaultInjector::Instance().StopWritesAfter(allowed);
            c.Post("Lost");
            return 0;
        });
    }
}

TEST_F(QorToolTest, CheckAfterACrashInACommitSaysHowToRollItBack) {
    const std::string path = PathOf("crashed.QOR");
    ASSERT_EQ(Qor("create --catalogue " + path).status, 0);
    CrashInACommit(path);
    const RunResult check = Qor("check " + path);
    EXPECT_EQ(check.status, 1);
    // The interrupted commit is reported on standard error, along with what to do about it.
    EXPECT_NE(check.err.find("interrupted commit"), std::string::npos) << check.err;
    EXPECT_NE(check.err.find("open the file once for writing"), std::string::npos) << check.err;

    // Doing what it says is enough.
    const RunResult exported = Qor("export " + path + " Details");
    // Export is the opening the message asks for: after it, check finds nothing.
    EXPECT_EQ(exported.status, 0) << exported.err;
    const RunResult again = Qor("check " + path);
    EXPECT_EQ(again.status, 0) << again.out << again.err;
}

TEST_F(QorToolTest, CheckReportsACommitJournalThatCannotBePlayedBack) {
    const std::string path = PathOf("spoilt.QOR");
    ASSERT_EQ(Qor("create --catalogue " + path).status, 0);
    CrashInACommit(path);
    // The journal loses everything after its first record.
    const std::string journal = TQORRollbackJournal::NameFor(path);
    // Cut so that only the journal's first record remains.
    std::filesystem::resize_file(journal, 48 + 16 + 76);
    const RunResult check = Qor("check " + path);
    EXPECT_EQ(check.status, 1);
    // Unlike the interrupted-commit notice, this report goes to standard output.
    EXPECT_NE(check.out.find("the commit journal cannot be played back: record 2 of the"), std::string::npos)
        << check.out << check.err;
    // Check leaves the journal in place.
    EXPECT_TRUE(std::filesystem::exists(journal));
}
} // namespace
