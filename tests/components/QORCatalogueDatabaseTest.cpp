/*
 * Builds a fresh catalogue database in a temporary folder and checks it through a local session
 * and a cursor on its details table. The first test checks the column layout, the required title,
 * the order of two named indexes, and the refusal to create a catalogue over an open file. The
 * second opens SQL views twice, once live and once as a read-only work table, and compares the two
 * results. It also checks which index orders each view. Connect only sets the database name and
 * file on the session; each cursor built on that session afterwards works on that file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "components/QORLocalEngine.h"
#include "components/QORLocalSQLProcessor.h"
#include "engine/core/QORRecordBuffer.h"
#include "tests/QORExpectError.h"
#include "tests/support/QORTestProcess.h"

namespace {

void Connect(TQORLocalSession& session, const std::string& path) {
    session.DatabaseName = "videos";
    session.DatabaseFileName = path;
}

// Posts entries of a title and a category.
void AddEntries(TQORLocalCursor& c, const std::vector<std::pair<const char*, const char*>>& entries) {
    for (const auto& [title, category] : entries) {
        // Each entry starts from a freshly initialised record buffer, so no value of the previous
        // entry carries over. Field 0 takes the title and field 1 the category, and a Post that
        // does not return 0 stops the test with the cursor's error text.
        c.InitRecordBuffer(c.RecordBuffer.get(), true);
        SetFieldData(0, c.FieldDefs, title, c.RecordBuffer.get());
        SetFieldData(1, c.FieldDefs, category, c.RecordBuffer.get());
        ASSERT_EQ(c.Post(true), 0) << c.LastErrorText();
    }
}

TEST(CatalogueDatabaseTest, DetailsHasItsColumnsARequiredTitleAndCaseInsensitiveTitleOrders) {
    char pattern[] = "/tmp/qor-catalogue-XXXXXX";
    // mkdtemp replaces the trailing X characters in place, so pattern then names the created
    // folder, which is removed at the end.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/" + kQORCatalogueFileName;
    QORCreateCatalogueDatabase(path);
    {
        TQORLocalSession session;
        Connect(session, path);
        TQORLocalCursor c(session, "details");
        c.OpenTable(nullptr, nullptr, nullptr);
        // The table has 32 columns; the checks sample the first, a memo, a logical and the last
        // two.
        ASSERT_EQ(c.FieldDefs.Count(), 32);
        EXPECT_EQ(c.FieldDefs.Field(0).Name, "Title");
        EXPECT_EQ(c.FieldDefs.Field(12).FieldType, fdtMemo);
        EXPECT_EQ(c.FieldDefs.Field(23).FieldType, fdtLogical);
        EXPECT_EQ(c.FieldDefs.Field(29).Name, "Clipfile");
        EXPECT_EQ(c.FieldDefs.Field(31).Name, "ID");

        // Without a title the record is refused by its constraint.
        c.InitRecordBuffer(c.RecordBuffer.get(), true);
        SetFieldData(1, c.FieldDefs, "Drama", c.RecordBuffer.get());
        // Post reports the refusal as -8 and leaves an error text for LastErrorText.
        EXPECT_EQ(c.Post(true), -8);
        EXPECT_FALSE(c.LastErrorText().empty());

        AddEntries(
            c,
            {{"zorro", "Action"}, {"Alien", "Science Fiction"}, {"brazil", "Drama"}, {"Amadeus", "Drama"}});
        // Walks the cursor from its first record and collects field 0 of each record in the
        // current index order, each followed by a semicolon; the 64-byte buffer starts zeroed for
        // each record.
        const auto titles = [&] {
            std::string all;
            for (c.First(); c.GetRecord(grmNext) == grrFound;) {
                char title[64] = {};
                GetFieldData(0, c.FieldDefs, title, c.RecordBuffer.get());
                all += std::string(title) + ";";
            }
            return all;
        };
        c.SetIndexName("ByTitle");
        EXPECT_EQ(titles(), "Alien;Amadeus;brazil;zorro;");
        c.SetIndexName("ByCategory");
        // In category order Action comes first, then the two Drama entries with Amadeus ahead of
        // brazil, and Science Fiction last.
        EXPECT_EQ(titles(), "zorro;Amadeus;brazil;Alien;");
        // A second catalogue cannot be made over an open one.
        EXPECT_QOR_ERROR(20092, QORCreateCatalogueDatabase(path));
    }
    // The inner block has already closed the cursor and the session before the folder is removed.
    std::filesystem::remove_all(pattern);
}

TEST(CatalogueDatabaseTest, TheViewsOrderByTitleThroughItsCaseSensitiveIndexesAsAWorkTableWould) {
    TQORTempDir dir;
    const std::string path = dir.File(kQORCatalogueFileName);
    QORCreateCatalogueDatabase(path);
    // The session stays open for the whole test, so the SQL processors below reuse it after the
    // cursor that filled the table is gone.
    TQORLocalSession session;
    Connect(session, path);
    {
        TQORLocalCursor c(session, "details");
        c.OpenTable(nullptr, nullptr, nullptr);
        // Titles and categories that differ only in case, and a repeated title.
        AddEntries(c, {{"alien", "Drama"},
                       {"Alien", "Drama"},
                       {"ALIEN", "drama"},
                       {"brazil", "Drama"},
                       {"Brazil", "Drama"},
                       {"Amadeus", "SF"},
                       {"Alien", "Drama"},
                       {"Zorro", "DRAMA"},
                       {"aliens", "Drama"},
                       {"Zardoz", "Drama"}});
    }
    // One opened view: its titles in result order, its record count and the processor's plan text.
    struct TView {
        std::string Titles;
        std::int64_t Count = 0;
        std::string Explain;
    };
    // Runs one statement on the shared session. live asks for a result that can be changed, false
    // for a read-only one, and the ReadOnlyResult check confirms which was given. The count is
    // taken before the titles are walked.
    const auto open = [&](const std::string& sql, bool live) {
        TQORLocalSQLProcessor processor(session, live);
        processor.ExecuteScript(sql, TQORSQLParams());
        EXPECT_EQ(processor.ReadOnlyResult(), !live) << sql;
        TQORLocalCursor& cursor = *processor.ResultCursor();
        TView view{"", cursor.GetRecordCount(), processor.Explain()};
        for (cursor.First(); cursor.GetRecord(grmNext) == grrFound;)
            view.Titles += cursor.GetFieldValue(0, true).AsString() + ";";
        return view;
    };
    const std::pair<std::string, std::string> views[] = {
        {"select * from details WHERE Category='Drama' ORDER BY title", "ByExactCategory"},
        {"select * from details ORDER BY title", "ByExactTitle"}};
    for (const auto& [sql, index] : views) {
        SCOPED_TRACE(sql);
        // Both results must list the same titles. The live count must equal the number of titles
        // the work table yields, and the live plan must name the index that orders it.
        const TView live = open(sql, true), work = open(sql, false);
        EXPECT_EQ(live.Titles, work.Titles);
        EXPECT_EQ(live.Count, std::count(work.Titles.begin(), work.Titles.end(), ';'));
        EXPECT_NE(live.Explain.find("order through index " + index), std::string::npos) << live.Explain;
    }
    // Exactly seven rows carry the category 'Drama' in that spelling: alien, Alien, brazil,
    // Brazil, the repeated Alien, aliens and Zardoz. ALIEN, Zorro and Amadeus do not.
    EXPECT_EQ(open(views[0].first, true).Count, 7);
}

} // namespace
