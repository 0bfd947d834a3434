// The preferences dialog: categories and custom labels across two starts of the program, the
// defaults coming back after every category was removed, and "Cancel".
#include <gtest/gtest.h>

#include <QTest>

#include "app/BrowsePages.h"
#include "app/CategoryList.h"
#include "app/CommonPage.h"
#include "app/DetailsPage.h"
#include "app/EntryPages.h"
#include "app/FormMain.h"
#include "app/FormPrefs.h"
#include "platform/widgets/QORTipDialog.h"
#include "tests/app/MarqueeTestCatalogue.h"
#include "tests/app/MarqueeTestWindow.h"

namespace {

// Each test gets a new catalogue in its own temporary folder, which also holds the settings, so
// changes saved by one test never reach another. catalogue_ is declared before window_ and so is
// built first; window_ keeps a reference to it.
class PreferencesTest : public ::testing::Test {
protected:
    // The call returns before the dialog is answered, so the test can drive its widgets
    // afterwards; processEvents lets it appear. The returned reference is the form's own dialog,
    // so reopening it later gives back the same widgets.
    static TFormPrefs& OpenPrefs(TFormMain& form) {
        form.FormPrefs->open();
        QApplication::processEvents();
        return *form.FormPrefs;
    }

    // The category must be listed exactly as written, because front() is taken from the match list
    // without a check.
    static void SelectCategory(TFormPrefs& prefs, const QString& category) {
        prefs.lbCategories->setCurrentItem(prefs.lbCategories->findItems(category, Qt::MatchExactly).front());
    }

    TMarqueeTestCatalogue catalogue_;
    TMarqueeTestWindow window_{catalogue_};
};

// The inner block is the first run: the form is closed and destroyed at its end. The second Start
// reads the same catalogue and config folder, so only what was saved survives.
TEST_F(PreferencesTest, CategoriesAndLabelsSurviveARestart) {
    {
        auto form = window_.Start();
        TFormPrefs& prefs = OpenPrefs(*form);
        // Each click on "Add" takes the next answer in order; the third, an empty string, produces
        // the "cancelled" information box.
        window_.textAnswers = {QString("documentary"), QString("Comedy"), QString("")};
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(prefs.butAddCategory, Qt::LeftButton);
        // An empty answer adds nothing; equal names are kept twice.
        EXPECT_EQ(window_.told, std::vector<std::string>{"New Category creation cancelled..."});
        // The list is sorted ignoring case: "documentary" falls between "Comedy" and "Drama". The
        // second "Comedy" is kept beside the first.
        const std::vector<std::string> expected = {"Action",  "Action-Adventure", "Comedy",
                                                   "Comedy",  "documentary",      "Drama",
                                                   "Fiction", "Science Fiction"};
        EXPECT_EQ(prefs.lbCategories->Categories(), expected);
        // The main window's category list follows the dialog at once, before "Ok".
        EXPECT_EQ(form->browsePages->lbCats->Categories(), expected);

        SelectCategory(prefs, "Drama");
        // One Yes is queued for the deletion's confirmation; the question and the report are then
        // read from the recorders.
        window_.confirmAnswers = {true};
        QTest::mouseClick(prefs.butDeleteCategory, Qt::LeftButton);
        EXPECT_EQ(window_.asked.back(),
                  "Delete the Drama Category? This will not remove any entries, only the category itself.");
        EXPECT_EQ(window_.told.back(), "Drama has been removed.");

        // editCustom[0] names the label on the common page and editCustom[3] the fourth label on
        // the details page.
        prefs.editCustom[0]->setText("Shelf");
        prefs.editCustom[3]->setText("Lent to");
        QTest::mouseClick(prefs.butOk, Qt::LeftButton);
        EXPECT_EQ(form->entryPages->common->labCust1->text().toStdString(), "Shelf");
        EXPECT_EQ(form->entryPages->details->labCust4->text().toStdString(), "Lent to");
        form->close();
    }
    // "Drama" is missing after the restart, and the added names and the duplicate are still there.
    auto form = window_.Start();
    EXPECT_EQ(form->browsePages->lbCats->Categories(),
              (std::vector<std::string>{"Action", "Action-Adventure", "Comedy", "Comedy", "documentary",
                                        "Fiction", "Science Fiction"}));
    EXPECT_EQ(form->entryPages->common->labCust1->text().toStdString(), "Shelf");
    EXPECT_EQ(form->entryPages->details->labCust4->text().toStdString(), "Lent to");
    // The dialog's name boxes start from the defaults on every run; "Ok" puts those back.
    TFormPrefs& prefs = OpenPrefs(*form);
    // The box shows the default again, not the saved "Shelf", so pressing "Ok" saves "Custom-1"
    // over it.
    EXPECT_EQ(prefs.editCustom[0]->text().toStdString(), "Custom-1");
    QTest::mouseClick(prefs.butOk, Qt::LeftButton);
    EXPECT_EQ(form->entryPages->common->labCust1->text().toStdString(), "Custom-1");
}

TEST_F(PreferencesTest, RemovingEveryCategoryBringsBackTheDefaultsAtTheNextStart) {
    {
        auto form = window_.Start();
        TFormPrefs& prefs = OpenPrefs(*form);
        // Nothing is selected when the dialog opens, so the first click only reports and deletes
        // nothing.
        QTest::mouseClick(prefs.butDeleteCategory, Qt::LeftButton);
        EXPECT_EQ(window_.told.back(),
                  "No Category currently selected. Select the one you wish to remove and try again.");
        // Every deletion asks for confirmation; confirmAnswers is empty, so each one is answered
        // Yes.
        while (prefs.lbCategories->count() > 0) {
            prefs.lbCategories->setCurrentRow(0);
            QTest::mouseClick(prefs.butDeleteCategory, Qt::LeftButton);
        }
        EXPECT_EQ(form->browsePages->lbCats->count(), 0);
        QTest::mouseClick(prefs.butOk, Qt::LeftButton);
        form->close();
    }
    auto form = window_.Start();
    // An empty saved list is not kept: the next start shows the defaults again.
    EXPECT_EQ(form->browsePages->lbCats->Categories(), TCategoryList::DefaultCategories());
}

TEST_F(PreferencesTest, CancelLeavesTheLabelsAndTheNamesAsTheyWere) {
    auto form = window_.Start();
    TFormPrefs& prefs = OpenPrefs(*form);
    prefs.editCustom[1]->setText("Renamed");
    // "Cancel" leaves the label as it was before the box was edited.
    QTest::mouseClick(prefs.butCancel, Qt::LeftButton);
    EXPECT_EQ(form->entryPages->common->labCust2->text().toStdString(), "Custom-2");
    // The dialog is reopened; prefs still refers to it, so its box can be read again.
    OpenPrefs(*form);
    EXPECT_EQ(prefs.editCustom[1]->text().toStdString(), "Custom-2");
    // The tip setting follows its check box at once, and "Ok" sets the Help menu's check too.
    QTest::mouseClick(prefs.cbTipOfDay, Qt::LeftButton, {}, QPoint(6, prefs.cbTipOfDay->height() / 2));
    // The click lands near the box's left edge, on the check mark, and the tip dialog's setting
    // already matches before "Ok".
    EXPECT_EQ(form->TipsDlg->ShowAtStartup(), prefs.cbTipOfDay->isChecked());
    QTest::mouseClick(prefs.butOk, Qt::LeftButton);
}

} // namespace
