// qor sql as a program: statements from -c and from standard input, the output formats, parameters,
// explain, and the exit status and message of statements that fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sstream>

#include "components/QORLocalCursor.h"
#include "components/QORLocalSQLProcessor.h"
#include "components/QORLocalSession.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORTableData.h"
#include "platform/os/QORCalendar.h"
#include "tests/support/QORTestProcess.h"
#include "tests/support/QORTextRowsTable.h"
#include "tests/tools/qor/QORToolRunner.h"
#include "tools/qor/QORResultPrinter.h"

namespace {

// Wraps text in single quotes for the shell; each single quote inside becomes '\'' (close, escaped
// quote, reopen), so a'b turns into 'a'\''b' and reaches qor as one unchanged word.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class SqlShellTest : public ::testing::Test {
protected:
    // Each test gets a fresh database file in its own temporary folder, holding the four-row films
    // table and the typed table, written in-process through a local session.
    void SetUp() override {
        db_ = dir_.File("films.qor");
        TQORLocalSession session;
        session.DatabaseName = "films";
        session.DatabaseFileName = db_;
        session.CreateDatabase();
        TQORFieldDefs films;
        films.AddField("Title", fdtString, 40);
        films.AddField("Released", fdtInteger);
        films.AddField("Category", fdtString, 8);
        QORCreateTextRowsTable(session, "films", films,
                               {{"Alien", "1979", "SF"},
                                {"Brazil", "1985", "SF"},
                                {"Fargo", "1996", "CR"},
                                {"Vertigo", "1958", "DR"}});
        AddTypedTable(session);
        // The session disconnects before any test runs qor against db_.
        session.SetConnected(false);
    }

    // One column of each kind of value, one row with values and one of NULLs.
    static void AddTypedTable(TQORLocalSession& session) {
        // Fields 0 to 9 take values[i] by index and field 10, the memo M, is written as a BLOB, so
        // the order of AddField calls fixes which value lands where.
        TQORFieldDefs fields;
        fields.AddField("S", fdtString, 20);
        fields.AddField("W", fdtWideString, 20);
        fields.AddField("I", fdtInteger);
        fields.AddField("L", fdtLargeInt);
        fields.AddField("F", fdtFloat);
        fields.AddField("C", fdtCurrency);
        fields.AddField("B", fdtLogical);
        fields.AddField("D", fdtDate);
        fields.AddField("T", fdtTime);
        fields.AddField("DT", fdtDateTime);
        fields.AddField("M", fdtMemo);
        TQORLocalCursor cursor(session, "typed");
        cursor.CreateTable(fields, TQORIndexDefs(), {});
        cursor.OpenTable(nullptr, nullptr, nullptr);
        std::uint8_t* record = cursor.RecordBuffer.get();
        cursor.InitRecordBuffer(record, false);
        // Encode's result for 5 March 2024, dereferenced; the CSV test expects it back as
        // 2024-03-05.
        const std::int32_t day = *TQORCalendar::Encode(2024, 3, 5);
        // Milliseconds since midnight: ((13 * 60 + 4) * 60 + 9) * 1000 = 47049000, which prints as
        // 13:04:09.
        const std::int32_t time = ((13 * 60 + 4) * 60 + 9) * 1000;
        std::vector<TQORVariant> values(10);
        values[0].SetAsString("a, \"quoted\" text");
        values[1].SetAsWideString(u"Été");
        values[2].SetAsInteger(-42);
        values[3].SetAsLargeInt(9007199254740993);
        values[4].SetAsFloat(0.1);
        values[5].SetAsCurrency(12.5);
        values[6].SetAsBoolean(true);
        values[7].SetAsDate(day);
        values[8].SetAsTime(time);
        values[9].SetAsDateTimeStamp({day, time});
        for (std::int32_t i = 0; i < 10; ++i)
            cursor.SetFieldValue(values[static_cast<std::size_t>(i)], i, record, true);
        // The memo holds a line break, so its CSV form must be quoted.
        const std::string memo = "line one\nline two";
        const auto size = static_cast<std::int64_t>(memo.size());
        cursor.TableData()->SetBLOBData(cursor, 10, reinterpret_cast<const std::uint8_t*>(memo.data()),
                                        {0, size, size}, record);
        ASSERT_EQ(cursor.Post(true), 0) << cursor.LastErrorText();
        // InitRecordBuffer clears the buffer again, so the second Post writes a row of NULLs,
        // printed as ten commas and nothing else.
        cursor.InitRecordBuffer(record, false);
        ASSERT_EQ(cursor.Post(true), 0) << cursor.LastErrorText();
    }

    // Runs qor sql with an empty standard input, so only statements given with -c run.
    RunResult Sql(const std::string& args) {
        return RunQor("sql " + db_ + " " + args + " </dev/null", dir_.File(""));
    }
    // Writes the script unchanged (binary, no line-end conversion) and feeds it to qor sql as
    // standard input.
    RunResult SqlScript(const std::string& script, const std::string& args = "") {
        const std::string file = dir_.File("script.sql");
        std::ofstream(file, std::ios::binary) << script;
        return RunQor("sql " + db_ + " " + args + " <" + file, dir_.File(""));
    }

    TQORTempDir dir_;
    std::string db_;
};

TEST_F(SqlShellTest, PrintsEachSelectOfAScriptFromStandardInputOrFromTheCommandLine) {
    const std::string script = "select Title from films where Category = 'SF' order by Title;\n"
                               "-- a comment; with a semicolon\n"
                               "select count(*) as N, 'a;b' as S from films /* ; */ ;";
    // CSV rows end with \r\n, and the two result sets follow each other with no separator line.
    const std::string expected = "Title\r\nAlien\r\nBrazil\r\nN,S\r\n4,a;b\r\n";
    const RunResult fromInput = SqlScript(script);
    EXPECT_EQ(fromInput.status, 0) << fromInput.err;
    EXPECT_EQ(fromInput.out, expected);
    const RunResult fromArgument = Sql("-c " + ShellQuoted(script));
    EXPECT_EQ(fromArgument.status, 0) << fromArgument.err;
    EXPECT_EQ(fromArgument.out, expected);
    // The last statement needs no ";".
    EXPECT_EQ(Sql("-c " + ShellQuoted("select Title from films where Released < 1960")).out,
              "Title\r\nVertigo\r\n");
}

TEST_F(SqlShellTest, WritesEveryKindOfValueInItsCsvForm) {
    const RunResult r = Sql("-c " + ShellQuoted("select * from typed"));
    ASSERT_EQ(r.status, 0) << r.err;
    // S is quoted with doubled quotes since it holds a comma and quotes; B prints as TRUE, dates
    // and times in ISO form, and M is quoted for its line break, which stays a bare \n inside the
    // field.
    EXPECT_EQ(r.out, "S,W,I,L,F,C,B,D,T,DT,M\r\n"
                     "\"a, \"\"quoted\"\" text\",Été,-42,9007199254740993,0.1,12.5,TRUE,2024-03-05,13:04:09,"
                     "2024-03-05 13:04:09,\"line one\nline two\"\r\n"
                     ",,,,,,,,,,\r\n");
}

TEST_F(SqlShellTest, CarriesMemoTextsThroughSortsAndJoins) {
    const RunResult sorted = Sql("-c " + ShellQuoted("select M, S from typed order by S desc"));
    ASSERT_EQ(sorted.status, 0) << sorted.err;
    // The NULL row sorts after the row with text under order by S desc.
    EXPECT_EQ(sorted.out, "M,S\r\n\"line one\nline two\",\"a, \"\"quoted\"\" text\"\r\n,\r\n");
    const RunResult joined =
        Sql("-c " + ShellQuoted("select f.Title, t.M from films f, typed t where t.I < f.Released and "
                                "f.Category = 'CR'"));
    ASSERT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(joined.out, "Title,M\r\nFargo,\"line one\nline two\"\r\n");
}

TEST_F(SqlShellTest, WritesTablesAndTabSeparatedValues) {
    const std::string select = ShellQuoted("select Title, Released as Year from films where Category <> 'DR' "
                                           "order by Released");
    const RunResult table = Sql("--format table -c " + select);
    ASSERT_EQ(table.status, 0) << table.err;
    // The table format pads each column to its widest value (Brazil, six letters) and ends with a
    // line from the last '(' onward, of which only the first 10 characters, (3 rows, 0, are
    // compared.
    EXPECT_EQ(table.out.substr(0, table.out.rfind("(")), "Title  | Year\n"
                                                         "-------+-----\n"
                                                         "Alien  | 1979\n"
                                                         "Brazil | 1985\n"
                                                         "Fargo  | 1996\n");
    EXPECT_EQ(table.out.substr(table.out.rfind("(")).substr(0, 10), "(3 rows, 0");
    const RunResult tsv = Sql("--format tsv -c " + select);
    // TSV ends lines with a plain \n, unlike CSV.
    EXPECT_EQ(tsv.out, "Title\tYear\nAlien\t1979\nBrazil\t1985\nFargo\t1996\n");
}

TEST_F(SqlShellTest, StopsAtTheFirstFailingStatementWithItsMessage) {
    // The second statement misspells select: the first has already printed its rows, and the third
    // never runs.
    const RunResult parse = SqlScript("select Title from films where Released < 1960;\n"
                                      "  selec Title from films;\n"
                                      "select Category from films;\n");
    EXPECT_EQ(parse.status, 1);
    EXPECT_EQ(parse.out, "Title\r\nVertigo\r\n");
    EXPECT_NE(
        parse.err.find("SQL token expected, but 'selec' found at line 2, column 3 - Native error: 30154"),
        std::string::npos)
        << parse.err;
    // A statement that fails part-way changes nothing: the last title grows too long for the column.
    const RunResult change = Sql("-c " + ShellQuoted("update films set Title = Title + '" +
                                                     std::string(34, 'x') + "'; select count(*) from films"));
    // Title is 40 characters wide: Vertigo plus 34 x makes 41 while Brazil reaches exactly 40, so
    // the update fails and the select after it in the same -c never prints.
    EXPECT_EQ(change.status, 1);
    EXPECT_EQ(change.out, "");
    // No title ends in x and the count is still 4, so no row of the failed update was kept.
    EXPECT_EQ(Sql("-c " + ShellQuoted("select count(*) as N from films where Title like '%x'")).out,
              "N\r\n0\r\n");
    EXPECT_EQ(Sql("-c " + ShellQuoted("select count(*) as N from films")).out, "N\r\n4\r\n");
    const RunResult missingTable = Sql("-c " + ShellQuoted("select * from nothing"));
    EXPECT_EQ(missingTable.status, 1);
    EXPECT_NE(missingTable.err.find("nothing"), std::string::npos) << missingTable.err;
}

TEST_F(SqlShellTest, RunsDefinitionsAndChangesAndCountsTheRowsEachAffects) {
    // --changes prints a count for each statement that is not a select: 0 for create, 3 for the
    // insert of values, 2 for the insert-select (rows 2 and 3 have y, giving 12 and 13), 3 for the
    // update (3, 12, 13), 1 for the delete and 0 for alter.
    const RunResult r = SqlScript("create table t (a integer primary key, b varchar(5));\n"
                                  "insert into t values (1, 'x'), (2, 'y'), (3, 'y');\n"
                                  "insert into t select a + 10, b from t where b = 'y';\n"
                                  "update t set b = 'z' where a >= 3;\n"
                                  "delete from t where a = 1;\n"
                                  "alter table t add (c integer);\n"
                                  "select * from t order by a;\n",
                                  "--changes");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0 rows affected\n3 rows affected\n2 rows affected\n3 rows affected\n1 rows affected\n"
                     "0 rows affected\na,b,c\r\n2,y,\r\n3,z,\r\n12,z,\r\n13,z,\r\n");
    // A key that is taken already fails the statement with the engine's message.
    const RunResult duplicate = Sql("-c " + ShellQuoted("insert into t values (2, 'w', 0)"));
    // Key 2 still exists after the script, since only row 1 was deleted.
    EXPECT_EQ(duplicate.status, 1);
    EXPECT_NE(duplicate.err.find("Quorum Engine Error"), std::string::npos) << duplicate.err;
}

TEST_F(SqlShellTest, GivesParametersTheirValues) {
    // 'label=a film' is quoted so the space stays inside the one --param value.
    const RunResult r = Sql("--param cat=SF --param since=1980 --param 'label=a film' -c " +
                            ShellQuoted("select Title, :label as L from films where Category = :cat and "
                                        "Released > :since"));
    ASSERT_EQ(r.status, 0) << r.err;
    // Alien (1979) fails Released > 1980, so Brazil is the only row.
    EXPECT_EQ(r.out, "Title,L\r\nBrazil,a film\r\n");
    // A :t with no --param for it fails the statement with status 1.
    const RunResult missing = Sql("-c " + ShellQuoted("select * from films where Title = :t"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Value for parameter 't' not found"), std::string::npos) << missing.err;
}

TEST_F(SqlShellTest, ExplainsInsteadOfPrintingRows) {
    const RunResult r = Sql("--explain -c " + ShellQuoted("select Title from films order by Title"));
    ASSERT_EQ(r.status, 0) << r.err;
    // The plan names the table, and no title appears, since explain prints no rows.
    EXPECT_NE(r.out.find("table films"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Alien"), std::string::npos) << r.out;
    // Explained, a SELECT ... INTO makes no table.
    const RunResult into =
        Sql("--explain -c " + ShellQuoted("select Title into oldfilms from films where Released < 1980"));
    ASSERT_EQ(into.status, 0) << into.err;
    EXPECT_NE(into.out.find("then copied into table oldfilms"), std::string::npos) << into.out;
    // oldfilms must still not exist after the explained SELECT ... INTO.
    const RunResult read = Sql("-c " + ShellQuoted("select * from oldfilms"));
    EXPECT_EQ(read.status, 1);
    EXPECT_NE(read.err.find("oldfilms"), std::string::npos) << read.err;
}

// A SELECT of one table runs live (a filtered, ordered cursor on the table) and prints what a work
// table of the same query prints: the same columns, rows and order, ties of the order included,
// whichever index gives the order or narrows the condition.
TEST_F(SqlShellTest, PrintsALiveResultAsItsWorkTableWouldPrintIt) {
    // shelf mixes titles differing only in case, NULLs in several columns and ties of title, genre
    // and rating, and rows 11 and 12 are inserted after a delete, so the indexes must give their
    // order over such data.
    const std::string setup =
        "create table shelf (id integer, title varchar(20), genre varchar(10), rating integer, note memo);\n"
        "create index ByGenreTitle on shelf (genre, title);\n"
        "create index ByTitleNoCase on shelf (title nocase);\n"
        "create index ByRatingDesc on shelf (rating desc);\n"
        "insert into shelf values (1, 'Heat', 'crime', 4, 'a note'), (2, 'heat', 'crime', 3, null),\n"
        "  (3, 'Alien', 'sf', 4, 'x'), (4, 'Brazil', 'sf', null, 'y'), (5, 'HEAT', 'drama', 4, null),\n"
        "  (6, 'Fargo', 'crime', 5, 'z'), (7, null, 'sf', 2, null), (8, 'Zodiac', null, 4, null),\n"
        "  (9, 'Heat', 'drama', 1, 'w'), (10, 'Alien', 'sf', 3, null);\n"
        "delete from shelf where id in (3, 6);\n"
        "insert into shelf values (11, 'Alien', 'sf', 4, 'again'), (12, 'Fargo', 'crime', 4, null);\n";
    const std::vector<std::string> queries = {
        "select * from shelf",
        "select * from shelf where title = 'Heat'",
        "select id, title from shelf where title = :t",
        "select * from shelf where genre = 'crime' order by title",
        "select id from shelf order by rating desc",
        "select id, rating from shelf order by 2",
        "select id, title from shelf where rating >= 4 order by title desc",
        "select note, id from shelf where note like '%a%'",
        "select distinct genre from shelf",
        "select distinct title, genre from shelf order by genre",
        "select s.id, s.title from shelf s where s.genre <> 'sf' order by s.title",
    };
    // The expected output is made in-process: the setup runs through a local SQL processor on db_,
    // and each query's result cursor is printed in CSV form by TQORResultPrinter.
    std::vector<std::string> expected;
    {
        TQORLocalSession session;
        session.DatabaseName = "films";
        session.DatabaseFileName = db_;
        TQORLocalSQLProcessor processor(session, false);
        // Parameter t is heat here and on the command line below, so the query using :t gets the
        // same value both ways.
        TQORSQLParams params;
        TQORSQLParam& t = params.AddParam();
        t.Name = "t";
        t.SetAsString("heat");
        processor.ExecuteScript(setup, params);
        for (const std::string& query : queries) {
            processor.ExecuteScript(query, params);
            // Each query must give a result cursor that ReadOnlyResult reports as read-only.
            ASSERT_TRUE(processor.ResultCursor() && processor.ReadOnlyResult()) << query;
            std::ostringstream out;
            TQORResultPrinter(out, TQORResultFormat::Csv)
                .Print(*processor.ResultCursor(), processor.DisplayNames(), 0);
            expected.push_back(out.str());
        }
        // Disconnects before the loop below runs qor on the same file.
        session.SetConnected(false);
    }
    for (std::size_t i = 0; i < queries.size(); ++i) {
        const RunResult plan = Sql("--param t=heat --explain -c " + ShellQuoted(queries[i]));
        // rfind with start 0 can match only at position 0, so the plan must begin with this text.
        EXPECT_EQ(plan.out.rfind("live result on table shelf", 0), 0u) << queries[i] << "\n" << plan.out;
        const RunResult r = Sql("--param t=heat -c " + ShellQuoted(queries[i]));
        EXPECT_EQ(r.status, 0) << queries[i] << ": " << r.err;
        EXPECT_EQ(r.out, expected[i]) << queries[i];
    }
    // An order that an index with further columns would give orders ties otherwise: a work table.
    const std::string byGenre = "select title as name, id from shelf order by genre";
    // This plan must begin with work table; in the output Zodiac, whose genre is NULL, comes
    // first, then crime, drama and sf.
    const RunResult plan = Sql("--explain -c " + ShellQuoted(byGenre));
    EXPECT_EQ(plan.out.rfind("work table", 0), 0u) << plan.out;
    EXPECT_EQ(
        Sql("-c " + ShellQuoted(byGenre)).out,
        "name,id\r\nZodiac,8\r\nHeat,1\r\nheat,2\r\nFargo,12\r\nHEAT,5\r\nHeat,9\r\nAlien,11\r\nBrazil,4\r\n,"
        "7\r\nAlien,10\r\n");
    // A condition that fails on the table fails the statement before anything is printed.
    const RunResult failing =
        Sql("-c " + ShellQuoted("select * from shelf where cast(title as integer) > 2"));
    // The cast fails on the table's rows, so the status is 1 and nothing reaches standard output,
    // not even the header.
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(failing.out, "");
}

// On a terminal (a pseudo-terminal made by script(1)): a prompt, statements over several lines, the
// shell's own commands, and an error that does not end the session.
TEST_F(SqlShellTest, TakesStatementsTypedAtATerminal) {
    // script(1) runs qor under a pseudo-terminal; without it the test is skipped.
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script(1) is not installed";
    const std::string input = dir_.File("typed.txt");
    // The first select spans two lines, so the continuation prompt must appear; selec; is a parse
    // error that must not end the session, as the count after it still prints.
    std::ofstream(input) << "select Title from films\n  where Category = 'DR';\n.tables\n.schema films\n"
                            "selec;\nselect count(*) as N from films;\n.quit\n";
    // -q keeps script quiet, -e passes on the child's exit status and -c gives the command;
    // /dev/null takes the typescript, and 2>&1 sends errors into the same pipe.
    const std::string command =
        "script -qec " + ShellQuoted(QorPath() + " sql " + db_) + " /dev/null <" + input + " 2>&1";
    RunResult r{-1, {}, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char chunk[4096];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
        r.out.append(chunk, n);
    // pclose gives a wait status; WEXITSTATUS takes the exit code from it.
    r.status = WEXITSTATUS(::pclose(pipe));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("qor> "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("...> "), std::string::npos) << r.out;
    // On a terminal a select prints in table form with a row count; what follows the count is not
    // compared.
    EXPECT_NE(r.out.find("Vertigo\r\n(1 row, "), std::string::npos) << r.out;
    // .tables lists typed, and .schema films shows Released as INTEGER.
    EXPECT_NE(r.out.find("typed\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  Released INTEGER\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Native error: 30154"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("N\r\n-\r\n4\r\n(1 row"), std::string::npos) << r.out;
}

TEST_F(SqlShellTest, RefusesUsageErrorsAndFilesThatCannotBeOpened) {
    // A file that exists but is no database: the message must name the file.
    const std::string notADatabase = dir_.File("text.txt");
    std::ofstream(notADatabase) << "not a database";
    // {arguments, words of the message}
    const std::pair<std::string, std::string> cases[] = {
        {"sql", "needs a database file"},
        {"sql " + db_ + " --format xml", "--format needs table, csv or tsv"},
        {"sql " + db_ + " --param novalue", "--param needs NAME=VALUE"},
        {"sql " + db_ + " -c", "-c needs a value"},
        {"sql " + db_ + " --password x", "never taken from the command line"},
        {"sql " + dir_.File("missing.qor") + " -c 'select 1'", "no such database file"},
        {"sql " + notADatabase + " -c 'select 1'", "text.txt"},
    };
    // Each case must exit with 2, name the problem on standard error and print nothing on standard
    // output.
    for (const auto& [args, words] : cases) {
        const RunResult r = RunQor(args + " </dev/null", dir_.File(""));
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find(words), std::string::npos) << args << ": " << r.err;
        EXPECT_EQ(r.out, "") << args;
    }
}

} // namespace
