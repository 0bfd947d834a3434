// The find window against a brute-force search of the same catalogue, and the master view.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <functional>

#include "app/BrowsePages.h"
#include "app/CategoryList.h"
#include "app/EntryPages.h"
#include "app/FormFind.h"
#include "app/FormMain.h"
#include "app/FormMaster.h"
#include "app/MainMenu.h"
#include "platform/dataset/QORField.h"
#include "platform/widgets/QORDBEdit.h"
#include "platform/widgets/QORDBGrid.h"
#include "platform/widgets/QORDBNavigator.h"
#include "tests/app/MarqueeTestCatalogue.h"
#include "tests/app/MarqueeTestWindow.h"

namespace {

// Returns a lowered copy of the text. Each byte passes through unsigned char, so bytes above 127
// never reach tolower as negative values. As a result "CHARLIE d" and "charlie D" compare equal in
// the searches below.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// rfind starting at position 0 can only match at index 0, so this is a prefix test that never
// scans the rest of the text. An empty prefix always matches. Example: "Delta Echo" with "delta e"
// lowers both, finds the prefix at 0, and returns true.
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return Lower(text).rfind(Lower(prefix), 0) == 0;
}

// Reads one column of every row through the grid's model rather than its visible cells. FetchRows
// over the whole range loads rows not yet read. The rowCount guard avoids asking for rows 0 to -1,
// so an empty grid gives an empty vector.
std::vector<std::string> GridColumn(TQORDBGrid& grid, int column) {
    std::vector<std::string> values;
    TQORDBGridModel& model = grid.Model();
    if (model.rowCount() > 0) model.FetchRows(0, model.rowCount() - 1);
    for (int row = 0; row < model.rowCount(); ++row)
        values.push_back(model.data(model.index(row, column)).toString().toStdString());
    return values;
}

// Each test gets a fresh catalogue and a test window bound to it. catalogue_ is declared before
// window_ so it is built first and destroyed last, since window_ takes it at construction. form_
// is destroyed before both.
class FindAndMasterTest : public ::testing::Test {
protected:
    // Every test begins at the start-up view, where the main query holds the whole table.
    void SetUp() override { form_ = window_.Start(); }

    // The entries in title order, as "Find Video" shows them.
    std::vector<TMarqueeTestEntry> ByTitle() const {
        // stable_sort keeps storage order among titles that differ only in case, so the expected
        // first match is fixed for any catalogue.
        std::vector<TMarqueeTestEntry> entries = catalogue_.Entries();
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return Lower(a.title) < Lower(b.title); });
        return entries;
    }

    // The field is chosen by its index in the combo box, whose order the first test checks. The
    // text is typed key by key, so the window reacts as it would to a user. Clearing first keeps
    // earlier text from joining the new search.
    void Find(int field, const QString& text) {
        TFormFind& find = *form_->FormFind;
        find.comboField->setCurrentIndex(field);
        find.editFind->clear();
        QTest::keyClicks(find.editFind, text);
    }

    // The find window moves the main query's record, so the tests read their result here.
    std::string CurrentTitle() { return form_->Query1.FieldByName("Title").AsString(); }

    TMarqueeTestCatalogue catalogue_;
    TMarqueeTestWindow window_{catalogue_};
    std::unique_ptr<TFormMain> form_;
};

TEST_F(FindAndMasterTest, FindingByAFieldMatchesABruteForceSearch) {
    QTest::mouseClick(form_->butFind, Qt::LeftButton);
    TFormFind& find = *form_->FormFind;
    ASSERT_TRUE(find.isVisible());
    EXPECT_EQ(find.comboField->currentText().toStdString(), "Title");
    // 300 is the size of the test catalogue. The state text of this view ends in a space.
    EXPECT_EQ(form_->statusCount->text().toStdString(), "Total Entries: 300");
    EXPECT_EQ(form_->statusState->text().toStdString(), "Ready... ");
    const std::vector<std::string> fields = {"Title",    "Director", "Star",     "Producer", "ID",
                                             "Custom-1", "Custom-2", "Custom-3", "Custom-4"};
    // The items are checked by position, so indexes 0 to 8 in the tables below name these fields.
    for (int i = 0; i < find.comboField->count(); ++i)
        EXPECT_EQ(find.comboField->itemText(i).toStdString(), fields[i]);

    // Fields that move to the first entry, in title order, that begins with the text.
    using TGetter = std::function<std::string(const TMarqueeTestEntry&)>;
    // Each row holds a combo index (0 Title, 1 Director, 3 Producer, 4 ID), the text to type, and
    // how to read that field from a test entry. Upper and mixed case in the text checks that the
    // search ignores case.
    const std::tuple<int, const char*, TGetter> moves[] = {
        {0, "CHARLIE d", [](const auto& e) { return e.title; }},
        {1, "greta", [](const auto& e) { return e.director; }},
        {3, "Kiri Q", [](const auto& e) { return e.producer; }},
        {4, "id-48", [](const auto& e) { return e.id; }},
    };
    for (const auto& [field, text, get] : moves) {
        QTest::mouseClick(form_->butFind, Qt::LeftButton);
        Find(field, text);
        const auto entries = ByTitle();
        // The brute-force answer is the first entry in title order whose field begins with the
        // text. The ASSERT stops the test when the catalogue has no such entry, so a missing match
        // cannot pass as a correct move.
        const auto first = std::find_if(entries.begin(), entries.end(),
                                        [&](const auto& e) { return StartsWithIgnoringCase(get(e), text); });
        ASSERT_NE(first, entries.end()) << text;
        EXPECT_EQ(CurrentTitle(), first->title) << text;
    }

    // Fields searched for containment: the result is every such entry, in storage order.
    const std::tuple<int, const char*, std::function<bool(const TMarqueeTestEntry&, const std::string&)>> lists[] = {
        {2, "ar", [](const auto& e, const std::string& t) {
             // Star (index 2) matches when any of an entry's stars contains the text. Custom-1 and
             // Custom-4 read user[0] and user[3]. Containment here keeps case, unlike the prefix
             // test above.
             return std::any_of(std::begin(e.stars), std::end(e.stars),
                                [&](const std::string& s) { return s.find(t) != std::string::npos; });
         }},
        {5, "ox 1", [](const auto& e, const std::string& t) { return e.user[0].find(t) != std::string::npos; }},
        {8, "elf 9", [](const auto& e, const std::string& t) { return e.user[3].find(t) != std::string::npos; }},
    };
    for (const auto& [field, text, matches] : lists) {
        Find(field, text);
        std::vector<std::string> expected;
        // The expected titles are collected in storage order, because a containment search lists
        // every match instead of moving to one.
        for (const TMarqueeTestEntry& entry : catalogue_.Entries())
            if (matches(entry, text)) expected.push_back(entry.title);
        ASSERT_FALSE(expected.empty()) << text;
        EXPECT_EQ(GridColumn(*find.grid, 0), expected) << text;
        // The category page's grid must show the same rows as the find window, so the search
        // result replaces the main view too.
        EXPECT_EQ(GridColumn(*form_->browsePages->DBGrid2, 0), expected) << text;
    }
    // A quote in the search text is only text.
    Find(2, "O'Brien");
    EXPECT_TRUE(form_->Query1.Active());
    EXPECT_EQ(form_->Query1.RecordCount(), 0);
    EXPECT_TRUE(window_.boxes.empty());
}

TEST_F(FindAndMasterTest, ATitleSearchStaysWithinTheCategoryShown) {
    TCategoryList& list = *form_->browsePages->lbCats;
    const QListWidgetItem* comedy = list.findItems("Comedy", Qt::MatchExactly).front();
    // Clicks the centre of the Comedy item, so the category is chosen as a user would choose it
    // before the search.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(comedy).center());
    form_->FormFind->show();
    Find(0, "delta");
    const auto entries = ByTitle();
    const auto first = std::find_if(entries.begin(), entries.end(), [](const auto& e) {
        return e.category == "Comedy" && StartsWithIgnoringCase(e.title, "delta");
    });
    ASSERT_NE(first, entries.end());
    EXPECT_EQ(CurrentTitle(), first->title);
    // 60 rows are the whole Comedy category. This shows that the title search moved within the
    // category view rather than replacing it with its matches.
    EXPECT_EQ(form_->Query1.RecordCount(), 60);
}

TEST_F(FindAndMasterTest, TheMasterViewShowsNewEntriesAndTakesNoEdits) {
    TFormMaster& master = *form_->FormMaster;
    QTest::mouseClick(form_->butMaster, Qt::LeftButton);
    ASSERT_TRUE(master.isVisible());
    // 300 rows means the master view lists the whole table, not the category or search in effect
    // in the main window.
    EXPECT_EQ(master.grid->Model().rowCount(), 300);
    EXPECT_EQ(master.grid->Model().columnCount(), 32);
    EXPECT_FALSE(master.grid->Model().flags(master.grid->Model().index(0, 0)) & Qt::ItemIsEditable);
    // isVisibleTo(&master) judges each button relative to the master form, so the check holds
    // whatever the screen state. Only the browsing buttons stay.
    for (TNavigateButton hidden : {TNavigateButton::Insert, TNavigateButton::Delete, TNavigateButton::Edit,
                                   TNavigateButton::Post, TNavigateButton::Cancel})
        EXPECT_FALSE(master.navigator->Button(hidden)->isVisibleTo(&master));
    // The quick search ignores case; without a match the row stays.
    QTest::keyClicks(master.editSearch, "FOXTROT B");
    const std::string found = master.QORTable1.FieldByName("Title").AsString();
    EXPECT_TRUE(StartsWithIgnoringCase(found, "foxtrot b")) << found;
    // keyClicks appends, so the box now holds "FOXTROT Bzzz". No title matches it, and the record
    // found before must stay.
    QTest::keyClicks(master.editSearch, "zzz");
    EXPECT_EQ(master.QORTable1.FieldByName("Title").AsString(), found);
    master.close();

    // The entry is added and saved while the master view is closed. Reopening it from the menu
    // must show the new row, so opening reads the table again.
    QTest::mouseClick(form_->butNew, Qt::LeftButton);
    QTest::keyClicks(form_->entryPages->db_Title, "Added While Closed");
    QTest::mouseClick(form_->butSave, Qt::LeftButton);
    form_->menu->viewMaster->trigger();
    EXPECT_EQ(master.grid->Model().rowCount(), 301);
    EXPECT_EQ(GridColumn(*master.grid, 0).back(), "Added While Closed");
}

} // namespace
