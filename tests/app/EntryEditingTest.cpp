// Editing the current entry in the main window: every kind of editor stored exactly as typed, the
// commands Save, New, Trash and Mark, the run-time keypad, the pieces counter and the clip type.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "app/AVPage.h"
#include "app/BrowsePages.h"
#include "app/CategoryList.h"
#include "app/CommonPage.h"
#include "app/DetailsPage.h"
#include "app/EntryPages.h"
#include "app/FormMain.h"
#include "app/MainMenu.h"
#include "app/RunTimeKeypad.h"
#include "app/StarsPage.h"
#include "platform/dataset/QORField.h"
#include "platform/widgets/QORDBCheckBox.h"
#include "platform/widgets/QORDBComboBox.h"
#include "platform/widgets/QORDBEdit.h"
#include "platform/widgets/QORDBMemo.h"
#include "platform/widgets/QORDBRadioGroup.h"
#include "tests/app/MarqueeTestCatalogue.h"
#include "tests/app/MarqueeTestWindow.h"
#include "tests/support/QORTypeText.h"

namespace {

// Clicks a check box or radio button on its indicator (a stretched button takes clicks only on
// its indicator and caption).
void ClickBox(QAbstractButton* button) {
    // Clicks 6 pixels from the left edge at half height, where the indicator sits, rather than at
    // the button's centre.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Clears the box by keystrokes and then types the new text, so the editor sees the change as user
// input.
void Retype(QLineEdit& box, const QString& text) {
    box.setFocus();
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Delete);
    QORTypeText(&box, text);
}

// Each test builds its own test catalogue and a window on it.
class EntryEditingTest : public ::testing::Test {
protected:
    std::string Field(TFormMain& form, const char* column) {
        return form.Query1.FieldByName(column).AsString();
    }

    // Presses the keypad button whose caption is text; a caption that matches no button fails the
    // test.
    void ClickKey(TFormMain& form, const QString& text) {
        for (QToolButton* key : form.entryPages->common->keypad->findChildren<QToolButton*>())
            if (key->text() == text) return QTest::mouseClick(key, Qt::LeftButton);
        FAIL() << "no key " << text.toStdString();
    }

    TMarqueeTestCatalogue catalogue_;
    TMarqueeTestWindow window_{catalogue_};
};

TEST_F(EntryEditingTest, EveryKindOfEditorIsStoredExactlyAsTyped) {
    // The title mixes an apostrophe, a percent sign, double quotes, an accent and CJK characters;
    // the summary adds a line break, a comma, a semicolon and a dash.
    const QString title = QString::fromUtf8("O'Brien's 100% \"Café\" 東京");
    const QString summary =
        QString::fromUtf8("First line, with a comma\nsecond line; 'quotes' and % signs – ü");
    {
        auto form = window_.Start();
        TEntryPages& pages = *form->entryPages;
        Retype(*pages.db_Title, title);
        // The format combo takes free text through its line edit.
        Retype(*pages.common->comboFormat->lineEdit(), "Blu-ray (free text)");
        pages.common->comboRated->setFocus();
        pages.common->comboRated->setCurrentText("NC-17 - No Children under 17");
        ClickBox(pages.common->DBchkMulti);
        // Turns to the Details page so its editors can take clicks and focus.
        pages.setCurrentIndex(TEntryPages::DetailsPage);
        ClickBox(pages.details->dbChoiceContent->Button(1));
        pages.details->dbMemoSummary->setFocus();
        // Selecting everything first makes the typing replace any summary already there.
        pages.details->dbMemoSummary->selectAll();
        QORTypeText(pages.details->dbMemoSummary, summary);
        pages.setCurrentIndex(TEntryPages::StarsPage);
        Retype(*pages.stars->dbEditStar[3], QString::fromUtf8("Zoë Ångström"));
        QTest::mouseClick(form->butSave, Qt::LeftButton);
        EXPECT_TRUE(window_.boxes.empty()) << window_.boxes.front();
        // Editing an existing entry leaves the count at 300.
        EXPECT_EQ(form->statusCount->text().toStdString(), "Total Entries: 300");
        EXPECT_EQ(form->statusState->text().toStdString(), "Database updated...");
    }
    // Another process reads the entry from the file.
    const pid_t child = QORStartChild([&] {
        TQORDatabase database;
        database.SetDatabaseName("read-back");
        database.SetDatabaseFileName(catalogue_.Path());
        database.Open();
        TQORQuery query;
        query.SetDatabaseName("read-back");
        // The title goes in as a parameter, so its quotes need no escaping in the SQL.
        query.SetSQL({"select * from details where Title = :title"});
        query.Params()[0].SetAsString(title.toStdString());
        query.Open();
        const auto is = [&](const char* column, const QString& value) {
            return query.FieldByName(column).AsString() == value.toStdString();
        };
        // The lambda returns 0 when everything matches, or 1 to 4 for the first check that fails:
        // the row count, then three groups of columns.
        if (query.RecordCount() != 1) return 1;
        if (!is("Format", "Blu-ray (free text)") || !is("Rated", "NC-17 - No Children under 17")) return 2;
        // Content must hold the value of the second Content button clicked above.
        if (!is("Multiset", "True") || !is("Content", "Televsion")) return 3;
        if (!is("Summary", summary) || !is("Star4", QString::fromUtf8("Zoë Ångström"))) return 4;
        return 0;
    });
    EXPECT_EQ(QORWaitForChild(child), 0);
}

TEST_F(EntryEditingTest, SaveSaysWhenThereIsNothingToSaveAndKeepsTheTypingWhenThePostFails) {
    auto form = window_.Start();
    // With no edit pending, Save only tells the user and leaves the status at "Ready...".
    QTest::mouseClick(form->butSave, Qt::LeftButton);
    ASSERT_EQ(window_.told.size(), 1u);
    EXPECT_EQ(window_.told[0],
              "Nothing to save. The Database is not in Edit mode or has not detected any changes.");
    EXPECT_EQ(form->statusState->text().toStdString(), "Ready...");

    // A title is required: the post fails, and what was typed stays for the user to correct.
    TCommonPage& common = *form->entryPages->common;
    Retype(*common.dbEditDirector, "Somebody New");
    // An empty title makes the post fail; the changed director shows whether the typing survives.
    Retype(*common.db_Title, "");
    form->menu->fileSaveEntry->trigger();
    ASSERT_EQ(window_.boxes.size(), 1u);
    // Only that some message was shown is checked, not its wording.
    EXPECT_FALSE(window_.boxes[0].empty());
    EXPECT_EQ(form->statusState->text().toStdString(), "Ready...");
    EXPECT_EQ(form->Query1.State(), TDataSetState::Edit);
    EXPECT_EQ(common.dbEditDirector->text().toStdString(), "Somebody New");

    // Once the title is filled in, the same save succeeds and the dataset returns to Browse.
    Retype(*common.db_Title, "Corrected");
    QTest::mouseClick(form->butSave, Qt::LeftButton);
    EXPECT_EQ(form->Query1.State(), TDataSetState::Browse);
    EXPECT_EQ(Field(*form, "Director"), "Somebody New");
    EXPECT_EQ(form->statusState->text().toStdString(), "Database updated...");
}

TEST_F(EntryEditingTest, NewEntriesTakeTheChosenCategory) {
    auto form = window_.Start();
    // Without a chosen category, a new entry's Category stays empty.
    QTest::mouseClick(form->butNew, Qt::LeftButton);
    EXPECT_EQ(form->Query1.State(), TDataSetState::Insert);
    EXPECT_EQ(Field(*form, "Category"), "");
    // Cancel drops the unsaved insert before the next step.
    form->Query1.Cancel();

    TCategoryList& list = *form->browsePages->lbCats;
    const QListWidgetItem* comedy = list.findItems("Comedy", Qt::MatchExactly).front();
    // The click goes to the item's centre in the viewport, as a user's would.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(comedy).center());
    form->menu->editAddEntry->trigger();
    EXPECT_EQ(Field(*form, "Category"), "Comedy");
    EXPECT_TRUE(form->entryPages->db_Title->hasFocus());
    QTest::keyClicks(form->entryPages->db_Title, "A New Comedy");
    QTest::mouseClick(form->butSave, Qt::LeftButton);
    // After choosing Comedy and saving, the count panel reads 61 instead of 300.
    EXPECT_EQ(form->statusCount->text().toStdString(), "Total Entries: 61");
}

TEST_F(EntryEditingTest, TrashDeletesOnlyAfterYes) {
    auto form = window_.Start();
    const std::string first = Field(*form, "Title");
    // The first confirmation is answered no and the second yes; the button and the menu both ask
    // the same question.
    window_.confirmAnswers = {false, true};
    QTest::mouseClick(form->butTrash, Qt::LeftButton);
    EXPECT_EQ(form->Query1.RecordCount(), 300);
    form->menu->editDeleteEntry->trigger();
    EXPECT_EQ(form->Query1.RecordCount(), 299);
    // After the deletion the current entry is a different one.
    EXPECT_NE(Field(*form, "Title"), first);
    EXPECT_EQ(window_.asked,
              (std::vector<std::string>{"Delete the current Record?", "Delete the current Record?"}));
}

TEST_F(EntryEditingTest, MarkTogglesAndPostsWithBothBoxesInStep) {
    auto form = window_.Start();
    TCommonPage& common = *form->entryPages->common;
    const bool before = form->Query1.FieldByName("Marked").AsBoolean();
    int posts = 0;
    // AfterPost counts the posts, so each round must post exactly once.
    form->Query1.AfterPost = [&](TDataSet&) { ++posts; };
    for (int round = 1; round <= 2; ++round) {
        // Round 1 uses the toolbar button and round 2 the check box; round 2 toggles back to the
        // starting value.
        if (round == 1)
            QTest::mouseClick(form->butMark, Qt::LeftButton);
        else
            ClickBox(common.BitchkMark);
        const bool expected = round == 1 ? !before : before;
        EXPECT_EQ(form->Query1.FieldByName("Marked").AsBoolean(), expected);
        EXPECT_EQ(form->Query1.State(), TDataSetState::Browse);
        EXPECT_EQ(common.DBchkMark->isChecked(), expected);
        EXPECT_EQ(common.BitchkMark->isChecked(), expected);
        EXPECT_EQ(posts, round);
    }
}

TEST_F(EntryEditingTest, TheKeypadEditsTheRunTimeAndCancelPutsItBack) {
    auto form = window_.Start();
    TCommonPage& common = *form->entryPages->common;
    QTest::mouseClick(common.butKeypad, Qt::LeftButton);
    EXPECT_TRUE(common.keypad->isVisible());
    // The keys append digits: 1, 2, 0 make 120, and "<-" then drops the last one, leaving 12.
    for (const char* key : {"1", "2", "0"})
        ClickKey(*form, key);
    EXPECT_EQ(common.DBEditRuntime->text().toStdString(), "120");
    ClickKey(*form, "<-");
    EXPECT_EQ(Field(*form, "Runtime"), "12");
    // Cancel hides the keypad and puts back the run time held when it opened, which is empty for
    // this entry.
    ClickKey(*form, "Cancel");
    EXPECT_FALSE(common.keypad->isVisible());
    EXPECT_EQ(Field(*form, "Runtime"), "");

    QTest::mouseClick(common.butKeypad, Qt::LeftButton);
    for (const char* key : {"9", "5", "OK"})
        ClickKey(*form, key);
    // After OK and Save the typed 95 is stored and the saved value is cleared.
    QTest::mouseClick(form->butSave, Qt::LeftButton);
    EXPECT_EQ(Field(*form, "Runtime"), "95");
    EXPECT_EQ(form->SavedRunTime, "");
}

TEST_F(EntryEditingTest, ThePiecesCounterWorksForMultiSetsWithinItsBounds) {
    auto form = window_.Start();
    TCommonPage& common = *form->entryPages->common;
    // The counter stays disabled until the entry is marked as a multi-set.
    EXPECT_FALSE(common.UpDown1Up->isEnabled());
    ClickBox(common.DBchkMulti);
    ASSERT_TRUE(common.UpDown1Up->isEnabled());
    struct Step {
        const char* start; // the box's text before the click
        int step;
        const char* after;
    };
    // Each step sets the text, clicks once and checks that field and box agree: down stops at 0,
    // up stops at 100, and an empty box counts down to 0 but up to 2.
    const Step steps[] = {
        {"", -1, "0"}, {"0", -1, "0"}, {"", +1, "2"}, {"99", +1, "100"}, {"100", +1, "100"}};
    for (const Step& s : steps) {
        form->Query1.FieldByName("Tapes").SetAsString(s.start);
        QTest::mouseClick(s.step > 0 ? common.UpDown1Up : common.UpDown1Down, Qt::LeftButton);
        EXPECT_EQ(Field(*form, "Tapes"), s.after) << s.start << " " << s.step;
        EXPECT_EQ(common.DBEditTapes->text().toStdString(), s.after);
    }
    // Text that is no number leaves the count alone, with a message.
    form->Query1.FieldByName("Tapes").SetAsString("many");
    QTest::mouseClick(common.UpDown1Up, Qt::LeftButton);
    EXPECT_EQ(Field(*form, "Tapes"), "many");
    ASSERT_EQ(window_.boxes.size(), 1u);
    EXPECT_EQ(window_.boxes[0], "'many' is not a valid integer value");
}

TEST_F(EntryEditingTest, AClipFileNeedsAClipTypeFirst) {
    auto form = window_.Start();
    TAVPage& av = *form->entryPages->av;
    std::vector<std::string> dialogTitles;
    // The file dialog is replaced so the test can see whether it was opened and with which title.
    av.ChooseFile = [&](QWidget*, const QString& title, const QString&) {
        dialogTitles.push_back(title.toStdString());
        return QString("/videos/trailer one.mpg");
    };
    QTest::mouseClick(av.butChooseClip, Qt::LeftButton);
    // Without a clip type no dialog opens and Play stays disabled.
    EXPECT_TRUE(dialogTitles.empty());
    ASSERT_EQ(window_.boxes.size(), 1u);
    EXPECT_EQ(window_.boxes[0], "Please select a Clip Type to continue.");
    EXPECT_FALSE(av.butPlay->isEnabled());

    // Turns to the AV page and picks the first clip type. After that the dialog opens with the
    // video title and its file goes into Clipfile.
    form->entryPages->setCurrentIndex(TEntryPages::AVPage);
    ClickBox(av.dbChoiceClipType->Button(0));
    QTest::mouseClick(av.butChooseClip, Qt::LeftButton);
    EXPECT_EQ(dialogTitles, std::vector<std::string>{"Select a Video file"});
    EXPECT_EQ(Field(*form, "Clipfile"), "/videos/trailer one.mpg");
    EXPECT_TRUE(av.butPlay->isEnabled());
}

TEST_F(EntryEditingTest, AnOfferedRatingLongerThanAnOlderCatalogueHoldsIsRefusedNotCut) {
    // A catalogue made before Rated held 30 characters.
    {
        TQORDatabase database;
        database.SetDatabaseName("narrow");
        database.SetDatabaseFileName(catalogue_.Path());
        database.Open();
        TQORQuery alter;
        alter.SetDatabaseName("narrow");
        // After this Rated holds 20 characters, fewer than the 28 of the longest rating offered.
        alter.SetSQL({"ALTER TABLE details MODIFY (Rated CHAR(20))"});
        alter.ExecSQL();
    }
    auto form = window_.Start();
    TQORDBComboBox& rated = *form->entryPages->common->comboRated;
    const std::string before = Field(*form, "Rated");
    const int longest = rated.findText("NC-17 - No Children under 17");
    // "R - Restricted" has 14 characters and fits.
    const int fitting = rated.findText("R - Restricted");
    ASSERT_GE(longest, 0);
    rated.setCurrentIndex(longest);
    // setCurrentIndex alone does not emit activated, so the test emits it as a user's choice
    // would.
    emit rated.activated(longest);
    ASSERT_EQ(window_.boxes.size(), 1u);
    EXPECT_EQ(window_.boxes[0],
              "\"NC-17 - No Children under 17\" does not fit into Rated, which holds at most 20 characters.");
    // The refused rating is not cut to 20 characters; the box goes back to the entry's own value.
    EXPECT_EQ(rated.currentText().toStdString(), before);
    rated.setCurrentIndex(fitting);
    emit rated.activated(fitting);
    QTest::mouseClick(form->butSave, Qt::LeftButton);
    // A rating that fits is saved unchanged.
    EXPECT_EQ(Field(*form, "Rated"), "R - Restricted");
}

} // namespace
