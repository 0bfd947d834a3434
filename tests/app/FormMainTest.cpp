// The main window on a catalogue of a few hundred entries: start-up, the three views with their
// status texts, the quick title search, rows leaving a view when posted, the Edit menu's clipboard
// rule, and the first-run flag and tip setting across two starts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/BrowsePages.h"
#include "app/CategoryList.h"
#include "app/EntryPages.h"
#include "app/FormMain.h"
#include "app/MainMenu.h"
#include "components/QORTable.h"
#include "platform/dataset/QORField.h"
#include "platform/widgets/QORDBGrid.h"
#include "platform/widgets/QORScrollingBanner.h"
#include "platform/widgets/QORTipDialog.h"
#include "tests/app/MarqueeTestCatalogue.h"
#include "tests/app/MarqueeTestWindow.h"

namespace {

// Returns a lowered copy; the unsigned char cast keeps bytes above 127 out of tolower as negative
// values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Every row of the grid, read through its model (which reads rows outside the view on request).
std::vector<std::string> GridTitles(TQORDBGrid& grid) {
    std::vector<std::string> titles;
    TQORDBGridModel& model = grid.Model();
    // The guard avoids asking for rows 0 to -1. An empty grid yields an empty vector, which the
    // empty-category check relies on.
    if (model.rowCount() > 0) model.FetchRows(0, model.rowCount() - 1);
    for (int row = 0; row < model.rowCount(); ++row)
        titles.push_back(model.data(model.index(row, 0)).toString().toStdString());
    return titles;
}

class FormMainTest : public ::testing::Test {
protected:
    // Each call builds a new main window on the same catalogue and test window. Settings written
    // by one start are therefore read by the next, and opened_ keeps counting across starts.
    std::unique_ptr<TFormMain> Start() { return window_.Start(); }

    // Titles of the catalogue that pass keep, in title order (which ignores case).
    template <typename Keep> std::vector<std::string> TitlesInTitleOrder(Keep keep) const {
        std::vector<std::string> titles;
        for (const TMarqueeTestEntry& entry : catalogue_.Entries())
            if (keep(entry)) titles.push_back(entry.title);
        std::sort(titles.begin(), titles.end(),
                  [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
        return titles;
    }

    // ASSERT_EQ in a void helper returns only from the helper, and the test goes on. Exactly one
    // item must carry the name, so a missing or doubled category fails here. The click lands at
    // the item's centre in the viewport, where the list takes mouse events.
    static void ClickCategory(TFormMain& form, const QString& category,
                              Qt::MouseButton button = Qt::LeftButton) {
        TCategoryList& list = *form.browsePages->lbCats;
        const QList<QListWidgetItem*> items = list.findItems(category, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << category.toStdString();
        QTest::mouseClick(list.viewport(), button, {}, list.visualItemRect(items[0]).center());
    }

    // Clicks the tab's centre on the tab bar rather than calling setCurrentIndex, so the change
    // takes the same path as a user's click.
    static void ClickTab(QTabWidget& pages, int page) {
        QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {}, pages.tabBar()->tabRect(page).center());
    }

    // Panel0 is the count text and Panel1 the state text of the status bar.
    static std::string Panel0(const TFormMain& form) { return form.statusCount->text().toStdString(); }
    static std::string Panel1(const TFormMain& form) { return form.statusState->text().toStdString(); }
    static std::string CurrentTitle(TFormMain& form) { return form.Query1.FieldByName("Title").AsString(); }

    // Reads the whole settings file as text. A missing file gives an empty string, so the checks
    // on it fail instead of crashing.
    std::string IniText() const {
        std::ifstream file(catalogue_.Folder() + "config/marquee/MRQ4100.ini");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    TMarqueeTestCatalogue catalogue_;
    TMarqueeTestWindow window_{catalogue_};
    // A reference into window_, declared after it so it binds to a built object. It lists every
    // address handed to the desktop.
    std::vector<std::string>& opened_ = window_.opened;
};

TEST_F(FormMainTest, StartsOnAllEntriesAndOpensTheTutorialOnTheFirstStartOnly) {
    {
        auto form = Start();
        EXPECT_EQ(Panel0(*form), "Total Entries: 300");
        EXPECT_EQ(Panel1(*form), "Ready...");
        EXPECT_TRUE(form->Timer1.isActive());
        EXPECT_TRUE(form->Timer1.isSingleShot());
        EXPECT_EQ(form->Timer1.interval(), 1500);
        // Exactly one address was opened at the first start: the tutorial.
        ASSERT_EQ(opened_.size(), 1u);
        EXPECT_EQ(opened_[0], "file:///opt/marquee/help/tutorial.html");
        // StartTut=0 is written at once, which is why the second start below opens nothing new.
        EXPECT_NE(IniText().find("StartTut=0"), std::string::npos) << IniText();
        // The start-up view is the table in storage order.
        EXPECT_EQ(CurrentTitle(*form), catalogue_.Entries().front().title);
        // The six default categories, in order without regard to case.
        EXPECT_EQ(form->browsePages->lbCats->Categories(), TCategoryList::DefaultCategories());
        form->close();
    }
    auto again = Start();
    // opened_ belongs to the shared test window, so a size still at 1 means the second start
    // opened no tutorial.
    EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(FormMainTest, ACatalogueWithoutTheExactOrderIndexesGetsThemAtTheStart) {
    {
        // A separate connection named "older" drops the two exact-order indexes. The connection
        // closes at the end of the block, before the window starts.
        TQORDatabase database;
        database.SetDatabaseName("older");
        database.SetDatabaseFileName(catalogue_.Path());
        database.Open();
        TQORQuery drop;
        drop.SetDatabaseName("older");
        for (const char* sql : {"DROP INDEX details.ByExactTitle", "DROP INDEX details.ByExactCategory"}) {
            drop.SetSQL({sql});
            drop.ExecSQL();
        }
    }
    auto form = Start();
    EXPECT_EQ(Panel1(*form), "Indexes for faster views added to the catalogue");
    std::vector<std::string> names;
    form->Query1.Close();
    TQORTable table;
    table.SetDatabaseName("videos");
    table.SetTableName("Details");
    table.UpdateIndexDefs();
    for (int i = 0; i < table.IndexDefs().Count(); ++i)
        names.push_back(table.IndexDefs()[i].Name());
    // All four indexes exist after the start, in this order: the two kept ones and the two added
    // again.
    EXPECT_EQ(names, (std::vector<std::string>{"ByTitle", "ByCategory", "ByExactTitle", "ByExactCategory"}));
    // A second start finds nothing to add.
    form.reset();
    // reset destroys the first window before the second one starts. The temporary window from
    // Start() lives until the end of this statement.
    EXPECT_EQ(Panel1(*Start()), "Ready...");
}

TEST_F(FormMainTest, TheSplashTimerClosesTheSplashAndShowsTheTipOnlyWhenAskedTo) {
    {
        auto form = Start();
        QSignalSpy over(form.get(), &TFormMain::splashTimeOver);
        // Waits up to 5 seconds, well past the 1500 ms one-shot timer, for the splash time to end.
        ASSERT_TRUE(over.wait(5000));
        EXPECT_FALSE(form->TipsDlg->isVisible());
        EXPECT_FALSE(form->menu->helpShowTipsAtStartup->isChecked());
        // The Help menu's item turns the setting on; it is kept for the next start.
        form->menu->helpShowTipsAtStartup->trigger();
        EXPECT_TRUE(form->TipsDlg->ShowAtStartup());
        form->close();
    }
    auto form = Start();
    EXPECT_TRUE(form->TipsDlg->ShowAtStartup());
    // Calls the timer's handler directly instead of waiting, since the setting alone decides
    // whether the tip opens.
    form->TimerFired();
    EXPECT_TRUE(form->TipsDlg->isVisible());
    EXPECT_TRUE(form->menu->helpShowTipsAtStartup->isChecked());
    form->TipsDlg->close();
}

TEST_F(FormMainTest, ChoosingACategoryShowsItsEntriesInTitleOrder) {
    auto form = Start();
    for (const char* category : {"Comedy", "Science Fiction", "Action"}) {
        ClickCategory(*form, category);
        const auto expected =
            TitlesInTitleOrder([&](const TMarqueeTestEntry& e) { return e.category == category; });
        EXPECT_EQ(form->SelectedCategory, category);
        EXPECT_EQ(Panel0(*form), "Entries in Category: " + std::to_string(expected.size()));
        EXPECT_EQ(Panel1(*form), "Ready...");
        EXPECT_EQ(GridTitles(*form->browsePages->DBGrid2), expected) << category;
        EXPECT_EQ(form->entryPages->bannerDetails->Text().toStdString(),
                  "Now Playing...   " + expected.front() + "    ");
    }
    // A category without entries: an empty grid, and the banner says so.
    ClickCategory(*form, "Fiction");
    EXPECT_EQ(Panel0(*form), "Entries in Category: 0");
    EXPECT_TRUE(GridTitles(*form->browsePages->DBGrid2).empty());
    EXPECT_EQ(form->entryPages->bannerDetails->Text().toStdString(), "No Video Selected...     ");
}

TEST_F(FormMainTest, ARightClickChoosesTheFirstCategoryAndAClickBesideTheItemsDoesNothing) {
    auto form = Start();
    TCategoryList& list = *form->browsePages->lbCats;
    // Nothing selected yet: a click below the last item leaves everything as it was.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, list.viewport()->height() - 3));
    EXPECT_EQ(form->SelectedCategory, "");
    EXPECT_EQ(Panel0(*form), "Total Entries: 300");

    // A right-click on Drama still selects Action, the first category in the list. The popup it
    // opens is closed so it cannot catch later clicks.
    ClickCategory(*form, "Drama", Qt::RightButton);
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    EXPECT_EQ(form->SelectedCategory, "Action");
    EXPECT_EQ(Panel0(*form), "Entries in Category: 60");

    // An empty list: a click is harmless.
    list.clear();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, QPoint(5, 5));
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    EXPECT_EQ(form->SelectedCategory, "Action");
}

TEST_F(FormMainTest, ViewAllSearchesTitlesByPrefixIgnoringCase) {
    auto form = Start();
    ClickTab(*form->browsePages, TBrowsePages::AllPage);
    EXPECT_EQ(Panel0(*form), "Total Entries: 300");
    EXPECT_EQ(Panel1(*form), "Ready... ");
    EXPECT_EQ(GridTitles(*form->browsePages->DBGrid3), TitlesInTitleOrder([](const auto&) { return true; }));
    EXPECT_TRUE(form->browsePages->editFind1->hasFocus());

    const auto all = TitlesInTitleOrder([](const auto&) { return true; });
    // find_if's result is dereferenced without a check, so each prefix used must begin some title
    // in the catalogue.
    const auto firstWith = [&](const std::string& prefix) {
        return *std::find_if(all.begin(), all.end(),
                             [&](const std::string& t) { return Lower(t).rfind(Lower(prefix), 0) == 0; });
    };
    QTest::keyClicks(form->browsePages->editFind1, "DELTA e");
    EXPECT_EQ(CurrentTitle(*form), firstWith("delta e"));
    EXPECT_EQ(form->entryPages->bannerAV->Text().toStdString(),
              "Now Playing...   " + firstWith("delta e") + "    ");
    // Nothing matches: the row stays.
    QTest::keyClicks(form->browsePages->editFind1, "zz");
    EXPECT_EQ(CurrentTitle(*form), firstWith("delta e"));

    // Coming back to the page clears the box and runs the view again.
    ClickTab(*form->browsePages, TBrowsePages::CategoryPage);
    ClickTab(*form->browsePages, TBrowsePages::AllPage);
    EXPECT_TRUE(form->browsePages->editFind1->text().isEmpty());
}

TEST_F(FormMainTest, MarkedEntriesComeInStorageOrderAndLeaveTheViewWhenUnmarked) {
    auto form = Start();
    form->menu->viewMarkedEntries->trigger();
    EXPECT_EQ(form->browsePages->currentIndex(), TBrowsePages::MarkedPage);
    std::vector<std::string> marked;
    for (const TMarqueeTestEntry& entry : catalogue_.Entries())
        if (entry.marked) marked.push_back(entry.title);
    EXPECT_EQ(Panel0(*form), "Marked Entries: " + std::to_string(marked.size()));
    EXPECT_EQ(Panel1(*form), "Ready... ");
    EXPECT_EQ(GridTitles(*form->browsePages->DBGrid4), marked);

    // Unmarks the first marked entry and posts it. The view then drops the row and moves to the
    // next one, now first.
    form->Query1.First();
    form->Query1.Edit();
    form->Query1.FieldByName("Marked").SetAsBoolean(false);
    form->Query1.Post();
    EXPECT_EQ(Panel1(*form), "Database updated...");
    marked.erase(marked.begin());
    EXPECT_EQ(GridTitles(*form->browsePages->DBGrid4), marked);
    EXPECT_EQ(CurrentTitle(*form), marked.front());
}

TEST_F(FormMainTest, AnEntryMovedToAnotherCategoryLeavesTheCategoryView) {
    auto form = Start();
    ClickCategory(*form, "Comedy");
    auto comedy = TitlesInTitleOrder([](const TMarqueeTestEntry& e) { return e.category == "Comedy"; });
    // Moving the first Comedy entry to Drama takes it out of the Comedy view. The record moves to
    // the next title.
    form->Query1.First();
    form->Query1.Edit();
    form->Query1.FieldByName("Category").SetAsString("Drama");
    form->Query1.Post();
    comedy.erase(comedy.begin());
    EXPECT_EQ(GridTitles(*form->browsePages->DBGrid2), comedy);
    EXPECT_EQ(CurrentTitle(*form), comedy.front());
}

TEST_F(FormMainTest, TheEditMenuOffersClipboardItemsOnlyWhenTheClipboardHoldsText) {
    auto form = Start();
    TMainMenu& menu = *form->menu;
    // With an empty clipboard all three items are disabled, even though the edit box has a
    // selection.
    QApplication::clipboard()->clear();
    form->browsePages->editFind1->setText("selected");
    form->browsePages->editFind1->selectAll();
    // aboutToShow is emitted directly so the menu updates its items without being opened.
    emit menu.editMenu->aboutToShow();
    for (QAction* item : {menu.editCut, menu.editCopy, menu.editPaste})
        EXPECT_FALSE(item->isEnabled());
    // The selection is unchanged, so the text on the clipboard alone turns all three items on.
    QApplication::clipboard()->setText("from elsewhere");
    emit menu.editMenu->aboutToShow();
    for (QAction* item : {menu.editCut, menu.editCopy, menu.editPaste})
        EXPECT_TRUE(item->isEnabled());
}

} // namespace
