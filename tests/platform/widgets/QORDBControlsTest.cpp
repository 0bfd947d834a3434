// The single-field controls and the navigator on the live catalogue query: what they show, what
// they write, and how they behave while the dataset is closed or refuses a change.
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "components/QORTable.h"
#include "platform/widgets/QORDBCheckBox.h"
#include "platform/widgets/QORDBComboBox.h"
#include "platform/widgets/QORDBEdit.h"
#include "platform/widgets/QORDBMemo.h"
#include "platform/widgets/QORDBNavigator.h"
#include "platform/widgets/QORDBRadioGroup.h"
#include "platform/widgets/QORShowDataSetError.h"
#include "tests/platform/widgets/QORWidgetTestCatalogue.h"

namespace {

// The live query lists the catalogue sorted by title, so entry 0 is the first title in that order.
class DBControlsTest : public TQORWidgetTestCatalogue {
protected:
    DBControlsTest() { OpenLive("select * from details ORDER BY title"); }

    // Binds any data-aware control the same way, pointing it at the fixture's source and one of
    // its fields.
    template <typename Control> void Bind(Control& control, const std::string& field) {
        control.SetDataSource(&source_);
        control.SetDataField(field);
    }
};

TEST_F(DBControlsTest, TypedTextIsStoredExactlyAsTyped) {
    TQORDBEdit title;
    Bind(title, "Title");
    // Right after binding, the edit shows the current record, and its maximum length comes from
    // the Title field's size.
    EXPECT_EQ(title.text().toStdString(), QORTestTitle(0));
    EXPECT_EQ(title.maxLength(), 50);
    // The text mixes quotes, a percent sign, markup and accented letters, none of which may be
    // escaped or altered on the way to the database.
    const QString typed = QString::fromUtf8("It's 100% \"Amélie\" – <b>ça</b> & co");
    title.clear();
    QORTypeText(&title, typed);
    EXPECT_EQ(query_.State(), TDataSetState::Edit);
    EXPECT_EQ(title.text(), typed);
    query_.Post();
    // Finding the row by the typed title shows that the title was written exactly and that its
    // Category was left as it was.
    EXPECT_EQ(Stored(typed.toStdString(), "Category"), "Drama");
    EXPECT_EQ(title.text(), typed);
}

TEST_F(DBControlsTest, TypingIntoAnEmptyViewStartsANewEntry) {
    // The parameter selects Western entries; the count of 1 after one insert shows the view opens
    // empty.
    query_.SetSQL({"select * from details WHERE Category=:theCat ORDER BY title"});
    query_.Params().ParamByName("theCat").SetAsString("Western");
    query_.Open();
    TQORDBEdit title, category;
    Bind(title, "Title");
    Bind(category, "Category");
    EXPECT_TRUE(title.text().isEmpty());
    // With no current record, typing starts an Insert rather than an Edit.
    QORTypeText(&title, "Unforgiven");
    EXPECT_EQ(query_.State(), TDataSetState::Insert);
    EXPECT_EQ(title.text(), "Unforgiven");
    QORTypeText(&category, "Western");
    query_.Post();
    EXPECT_EQ(query_.RecordCount(), 1);
    EXPECT_EQ(Stored("Unforgiven", "Category"), "Western");
}

TEST_F(DBControlsTest, TextStaysWithinTheFieldsCapacityInBytes) {
    TQORDBEdit category; // 30 bytes
    Bind(category, "Category");
    category.clear();
    // Forty characters typed into a 30-byte field leave 30.
    QORTypeText(&category, QString(40, QChar('x')));
    EXPECT_EQ(category.text(), QString(30, QChar('x')));
    category.clear();
    QORTypeText(&category, QString(20, QChar(0xE9))); // two bytes each in UTF-8
    // Twenty characters of 2 bytes each make 40 bytes, so only 15 of them fit in 30.
    EXPECT_EQ(category.text(), QString(15, QChar(0xE9)));
    query_.Post();
    EXPECT_EQ(Current("Category"), QString(15, QChar(0xE9)).toStdString());
}

TEST_F(DBControlsTest, MemoAndComboStoreTheirText) {
    TQORDBMemo summary;
    Bind(summary, "Summary");
    TQORDBComboBox format;
    // The items are set before binding, and storing free text adds none to them.
    format.addItems({"DVD", "VHS"});
    Bind(format, "Format");
    EXPECT_TRUE(summary.toPlainText().isEmpty());
    const QString story = QString::fromUtf8("Line one, 50%\nLine two: «déjà vu»");
    QORTypeText(&summary, story);
    EXPECT_EQ(query_.State(), TDataSetState::Edit);
    // Free text in the drop-down box, not one of its items.
    QORTypeText(format.lineEdit(), "Blu-ray");
    query_.Post();
    EXPECT_EQ(Stored(QORTestTitle(0), "Summary"), story.toStdString());
    EXPECT_EQ(Stored(QORTestTitle(0), "Format"), "Blu-ray");
    EXPECT_EQ(format.count(), 2);
    // An item chosen from the list.
    query_.Next();
    format.setCurrentIndex(1);
    // activated is emitted only for choices made by the user, so the test emits it itself to stand
    // for a pick from the list.
    emit format.activated(1);
    query_.Post();
    EXPECT_EQ(Stored(QORTestTitle(1), "Format"), "VHS");
    // Moving back shows the first entry's stored values again.
    query_.Prior();
    EXPECT_EQ(format.currentText(), "Blu-ray");
    EXPECT_EQ(summary.toPlainText(), story);
}

TEST_F(DBControlsTest, CheckBoxWritesItsStringsOrABoolean) {
    TQORDBCheckBox multiset, marked;
    Bind(multiset, "Multiset");
    Bind(marked, "Marked");
    EXPECT_FALSE(multiset.isChecked());
    // A string field receives the default checked string, while the boolean field Marked receives
    // a boolean.
    multiset.click();
    EXPECT_EQ(Current("Multiset"), "True");
    marked.click();
    EXPECT_TRUE(query_.FieldByName("Marked").AsBoolean());
    query_.Post();
    EXPECT_EQ(Stored(QORTestTitle(0), "Multiset"), "True");
    multiset.click();
    query_.Post();
    EXPECT_EQ(Stored(QORTestTitle(0), "Multiset"), "False");
    EXPECT_FALSE(multiset.isChecked());
    EXPECT_TRUE(marked.isChecked());
    // Other strings for other columns; the shown state compares without regard to case.
    multiset.SetValueChecked("yes");
    multiset.SetValueUnchecked("no");
    query_.Edit();
    // "YES" against the checked string "yes" shows as checked.
    query_.FieldByName("Multiset").SetAsString("YES");
    EXPECT_TRUE(multiset.isChecked());
    multiset.click();
    EXPECT_EQ(Current("Multiset"), "no");
    // Cancel throws away this unposted edit.
    query_.Cancel();
}

TEST_F(DBControlsTest, RadioGroupWritesCaptionsAndShowsNoneForOtherValues) {
    TQORDBRadioGroup content;
    // The captions themselves are the values written and compared.
    content.SetItems({"Movie", "Televsion", "Video Clip", "Home Movie"}, 2);
    Bind(content, "Content");
    EXPECT_EQ(content.ItemIndex(), -1); // entry 0 holds "Documentary"
    query_.Next();
    EXPECT_EQ(content.ItemIndex(), 0);
    content.Button(1)->click();
    EXPECT_EQ(Current("Content"), "Televsion");
    query_.Post();
    EXPECT_EQ(Stored(QORTestTitle(1), "Content"), "Televsion");
    query_.Prior();
    // A value that matches no caption leaves every button unchecked.
    EXPECT_EQ(content.ItemIndex(), -1);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(content.Button(i)->isChecked());
}

TEST_F(DBControlsTest, ControlsAreDisabledAndEmptyWhileTheDatasetIsClosed) {
    TQORDBEdit title;
    TQORDBCheckBox multiset;
    TQORDBRadioGroup content;
    // Here "Documentary" is a caption, so entry 0's value selects button 1.
    content.SetItems({"Movie", "Documentary"});
    Bind(title, "Title");
    Bind(multiset, "Multiset");
    Bind(content, "Content");
    query_.Edit();
    query_.FieldByName("Multiset").SetAsString("True");
    EXPECT_TRUE(multiset.isChecked());
    EXPECT_EQ(content.ItemIndex(), 1);
    // Closing the dataset disables the controls and clears what they show; reopening enables them
    // and fills them again.
    query_.Close();
    for (QWidget* control : std::initializer_list<QWidget*>{&title, &multiset, &content})
        EXPECT_FALSE(control->isEnabled());
    EXPECT_TRUE(title.text().isEmpty());
    EXPECT_FALSE(multiset.isChecked());
    EXPECT_EQ(content.ItemIndex(), -1);
    query_.Open();
    EXPECT_TRUE(title.isEnabled());
    EXPECT_EQ(title.text().toStdString(), QORTestTitle(0));
}

TEST_F(DBControlsTest, WithoutAutoEditTypingChangesNothing) {
    source_.SetAutoEdit(false);
    TQORDBEdit title;
    Bind(title, "Title");
    // With AutoEdit off the keystroke is refused, and the edit keeps showing the stored title.
    QORTypeText(&title, "x");
    EXPECT_EQ(query_.State(), TDataSetState::Browse);
    EXPECT_EQ(title.text().toStdString(), QORTestTitle(0));
    // Once the dataset is being edited, typing goes through.
    query_.Edit();
    QORTypeText(&title, "x");
    query_.Post();
    // The typed x lands after the existing title.
    EXPECT_EQ(Current("Title"), QORTestTitle(0) + "x");
}

TEST_F(DBControlsTest, AReadOnlyDatasetKeepsItsValues) {
    // A table with a source of its own, opened read-only, separate from the fixture's query.
    TQORTable details;
    details.SetDatabaseName("videos");
    details.SetTableName("Details");
    details.SetReadOnly(true);
    TDataSource source;
    source.SetDataSet(&details);
    details.Open();
    TQORDBEdit title;
    title.SetDataSource(&source);
    title.SetDataField("Title");
    TQORDBCheckBox multiset;
    multiset.SetDataSource(&source);
    multiset.SetDataField("Multiset");
    EXPECT_TRUE(title.isReadOnly());
    // The click is undone, and the dataset never leaves Browse.
    multiset.click();
    EXPECT_FALSE(multiset.isChecked());
    EXPECT_EQ(details.State(), TDataSetState::Browse);

    TQORDBNavigator navigator;
    navigator.SetDataSource(&source);
    // Buttons that would change data are disabled, while navigation stays available.
    for (const TNavigateButton button :
         {TNavigateButton::Insert, TNavigateButton::Delete, TNavigateButton::Edit})
        EXPECT_FALSE(navigator.Button(button)->isEnabled());
    EXPECT_TRUE(navigator.Button(TNavigateButton::Next)->isEnabled());
    details.Close();
}

TEST_F(DBControlsTest, NavigatorButtonsFollowTheStateAndShowFailures) {
    TQORDBNavigator navigator;
    navigator.SetDataSource(&source_);
    // Only the listed buttons are shown; hidden ones still exist and can be queried.
    navigator.SetVisibleButtons({TNavigateButton::First, TNavigateButton::Prior, TNavigateButton::Next,
                                 TNavigateButton::Last, TNavigateButton::Refresh});
    EXPECT_TRUE(navigator.Button(TNavigateButton::Insert)->isHidden());
    EXPECT_FALSE(navigator.Button(TNavigateButton::Refresh)->isHidden());
    const auto enabled = [&](TNavigateButton button) { return navigator.Button(button)->isEnabled(); };
    // Moving away and back shows that First works; at the first entry both First and Prior are
    // disabled.
    navigator.Click(TNavigateButton::Next);
    navigator.Click(TNavigateButton::First);
    EXPECT_EQ(Current("Title"), QORTestTitle(0));
    EXPECT_FALSE(enabled(TNavigateButton::First));
    EXPECT_FALSE(enabled(TNavigateButton::Prior));
    EXPECT_TRUE(enabled(TNavigateButton::Next));
    EXPECT_FALSE(enabled(TNavigateButton::Post));
    navigator.Click(TNavigateButton::Last);
    EXPECT_EQ(Current("Title"), QORTestTitle(kEntries - 1));
    EXPECT_FALSE(enabled(TNavigateButton::Next));
    EXPECT_TRUE(enabled(TNavigateButton::Prior));
    navigator.Click(TNavigateButton::Prior);
    EXPECT_EQ(Current("Title"), QORTestTitle(kEntries - 2));
    navigator.Click(TNavigateButton::Edit);
    EXPECT_TRUE(enabled(TNavigateButton::Post));
    EXPECT_TRUE(enabled(TNavigateButton::Cancel));
    EXPECT_FALSE(enabled(TNavigateButton::Edit));
    navigator.Click(TNavigateButton::Cancel);

    // An insert without the required title: the post fails in a message box, the record stays.
    navigator.Click(TNavigateButton::Insert);
    // The watch is created before the post so that it counts the message box the failed post
    // shows.
    TQORMessageBoxWatch watch;
    navigator.Click(TNavigateButton::Post);
    EXPECT_EQ(watch.Shown, 1);
    EXPECT_TRUE(watch.PlainText);
    EXPECT_FALSE(watch.Text.isEmpty());
    // The failed post keeps the new record in Insert so it can still be corrected or cancelled.
    EXPECT_EQ(query_.State(), TDataSetState::Insert);
    navigator.Click(TNavigateButton::Cancel);
    // Cancelling drops the unposted record, so the count is as before.
    EXPECT_EQ(query_.RecordCount(), kEntries);
}

TEST(ShowDataSetErrorTest, ShowsTheWholeTextAsPlainText) {
    TQORMessageBoxWatch watch;
    const std::string text = "Filter <b>Title</b> & \"x\" failed - Native error: 10026";
    // The text holds markup and quotes, and showing it as plain text keeps them from being read as
    // markup.
    QORShowDataSetError(nullptr, std::runtime_error(text));
    EXPECT_EQ(watch.Shown, 1);
    EXPECT_EQ(watch.Text.toStdString(), text);
    EXPECT_TRUE(watch.PlainText);
}

} // namespace
