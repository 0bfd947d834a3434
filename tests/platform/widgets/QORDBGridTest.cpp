// The grid as a person uses it: clicks and arrow keys move the dataset, the dataset's moves
// select the row, and a failing move is shown, not thrown.
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "platform/widgets/QORDBGrid.h"
#include "tests/platform/widgets/QORWidgetTestCatalogue.h"

namespace {

// Before each test the fixture shows a grid bound to the shared live query, opens the query
// ordered by title, and lets the grid lay itself out. So every test starts at the first row with
// real cell positions.
class DBGridTest : public TQORWidgetTestCatalogue {
protected:
    DBGridTest() {
        grid_.SetColumns({{"Title", "Title", 240}});
        grid_.SetDataSource(&source_);
        grid_.resize(300, 300);
        grid_.show();
        OpenLive("select * from details ORDER BY title");
        // Runs pending layout and paint events so visualRect and rowAt give real positions inside
        // the viewport.
        QApplication::processEvents();
    }

    void ClickRow(int row) {
        // The click point comes from the view's own geometry, so it only lands on a row that is
        // scrolled into view.
        const QRect cell = grid_.visualRect(grid_.model()->index(row, 0));
        QTest::mouseClick(grid_.viewport(), Qt::LeftButton, {}, cell.center());
    }

    TQORDBGrid grid_;
};

TEST_F(DBGridTest, ClicksAndArrowKeysMoveTheDatasetAndItsMovesSelectTheRow) {
    QSignalSpy clicks(&grid_, &TQORDBGrid::cellClicked);
    ClickRow(4);
    EXPECT_EQ(Current("Title"), QORTestTitle(4));
    // One click moves the dataset to the row and emits cellClicked exactly once.
    EXPECT_EQ(clicks.count(), 1);
    QTest::keyClick(grid_.viewport(), Qt::Key_Down);
    EXPECT_EQ(Current("Title"), QORTestTitle(5));
    QTest::keyClick(grid_.viewport(), Qt::Key_Up);
    QTest::keyClick(grid_.viewport(), Qt::Key_Up);
    // From row 5, two presses of Up go back to row 3.
    EXPECT_EQ(Current("Title"), QORTestTitle(3));

    // A jump of the dataset far away scrolls there, and the rows shown are read.
    query_.Locate("Title", TVariant(std::string("Film 250")), {});
    // The current row follows the dataset's jump at once, with no events run. Scrolling and
    // reading the rows then shown are checked only after processEvents.
    EXPECT_EQ(grid_.currentIndex().row(), 250);
    QApplication::processEvents();
    const int top = grid_.rowAt(0);
    // A top row past 200 shows that the view scrolled near row 250 and did not stay at the start.
    EXPECT_GT(top, 200);
    EXPECT_EQ(grid_.model()->index(top, 0).data().toString().toStdString(), QORTestTitle(top));
    EXPECT_EQ(Current("Title"), QORTestTitle(250));
}

TEST_F(DBGridTest, ScrollingShowsTheRowsThereWithoutMovingTheDataset) {
    ClickRow(2);
    grid_.verticalScrollBar()->setValue(180);
    QApplication::processEvents();
    const int top = grid_.rowAt(0), bottom = grid_.rowAt(grid_.viewport()->height() - 1);
    ASSERT_GT(top, 100);
    for (int row = top; row <= bottom; ++row)
        EXPECT_EQ(grid_.model()->index(row, 0).data().toString().toStdString(), QORTestTitle(row));
    // Scrolling reads the rows now in view but leaves the dataset and the current row on row 2.
    EXPECT_EQ(Current("Title"), QORTestTitle(2));
    EXPECT_EQ(grid_.currentIndex().row(), 2);
}

TEST_F(DBGridTest, OptionsShowOrHideTheTitlesAndIndicatorAndFixColumns) {
    EXPECT_EQ(grid_.columnWidth(0), 240);
    grid_.SetShowTitles(false);
    grid_.SetShowIndicator(false);
    grid_.SetResizableColumns(false);
    EXPECT_TRUE(grid_.horizontalHeader()->isHidden());
    EXPECT_TRUE(grid_.verticalHeader()->isHidden());
    EXPECT_EQ(grid_.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    grid_.SetReadOnly(true);
    // Read-only both clears the editable flag on the model's items and turns off the view's edit
    // triggers.
    EXPECT_FALSE(grid_.model()->flags(grid_.model()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(grid_.editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(DBGridTest, AnEditInPlaceGoesIntoTheField) {
    ClickRow(2);
    // setData puts the dataset into Edit and writes the text to the field. After the post, the row
    // is found again by its new title with its category unchanged.
    ASSERT_TRUE(grid_.model()->setData(grid_.model()->index(2, 0), "Film 002 – 100% “new”"));
    EXPECT_EQ(query_.State(), TDataSetState::Edit);
    query_.Post();
    EXPECT_EQ(Stored("Film 002 – 100% “new”", "Category"), kQORTestCategories[2]);
}

TEST_F(DBGridTest, AMoveThatCannotPostIsShownAndTheRowStays) {
    ClickRow(1);
    query_.Edit();
    query_.FieldByName("Title").Clear(); // a title is required
    TQORMessageBoxWatch watch;
    // Leaving the row tries to post the edit and the post fails. The failure is shown once in a
    // message box, not thrown, and the dataset stays in Edit on row 1.
    ClickRow(3);
    EXPECT_EQ(watch.Shown, 1);
    EXPECT_FALSE(watch.Text.isEmpty());
    EXPECT_EQ(query_.State(), TDataSetState::Edit);
    EXPECT_EQ(grid_.currentIndex().row(), 1);
    query_.Cancel();
    // Cancelling brings back the row's stored title.
    EXPECT_EQ(Current("Title"), QORTestTitle(1));
}

} // namespace
