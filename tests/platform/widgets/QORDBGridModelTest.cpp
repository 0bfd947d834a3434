// The grid model over a live catalogue query: rows and texts, the active record both ways, changes
// of the dataset, and reading only what is shown.
#include <QAbstractItemModelTester>

#include "components/QORTable.h"
#include "platform/widgets/QORDBGridModel.h"
#include "tests/platform/widgets/QORWidgetTestCatalogue.h"
#include "tests/support/QORTextRowsTable.h"

namespace {

class DBGridModelTest : public TQORWidgetTestCatalogue {
protected:
    DBGridModelTest() {
        model_.SetColumns({{"Title", "Title", 200}, {"Category", "Category", 0}});
        model_.SetVisibleRows(10);
        model_.SetDataSource(&source_);
    }

    QString Cell(int row, int column = 0) { return model_.index(row, column).data().toString(); }

    TQORDBGridModel model_;
    QAbstractItemModelTester tester_{&model_, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(DBGridModelTest, ShowsTheQueryRowsAndFollowsItsChanges) {
    EXPECT_EQ(model_.rowCount(), 0);
    OpenLive("select * from details ORDER BY title");
    ASSERT_EQ(model_.rowCount(), kEntries);
    ASSERT_EQ(model_.columnCount(), 2);
    EXPECT_EQ(model_.headerData(1, Qt::Horizontal).toString(), "Category");
    EXPECT_EQ(model_.ActiveRow(), 0);
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(Cell(row).toStdString(), QORTestTitle(row));
        EXPECT_EQ(Cell(row, 1).toStdString(), kQORTestCategories[row % 3]);
    }
    // Far rows are blank until fetched; fetching leaves the dataset where it was.
    EXPECT_FALSE(model_.RowAvailable(150));
    model_.FetchRows(150, 159);
    for (int row = 150; row < 160; ++row)
        EXPECT_EQ(Cell(row).toStdString(), QORTestTitle(row));
    EXPECT_EQ(Current("Title"), QORTestTitle(0));
    EXPECT_EQ(model_.ActiveRow(), 0);

    // Scrolling moves the active row and the indicator.
    query_.MoveBy(25);
    EXPECT_EQ(model_.ActiveRow(), 25);
    EXPECT_EQ(Cell(25).toStdString(), QORTestTitle(25));
    EXPECT_FALSE(model_.headerData(25, Qt::Vertical).toString().isEmpty());
    EXPECT_TRUE(model_.headerData(24, Qt::Vertical).toString().isEmpty());

    // An edit shows at once with the edit marker, and stays after the post.
    const QString browseMarker = model_.headerData(25, Qt::Vertical).toString();
    query_.Edit();
    query_.FieldByName("Title").SetAsString("Film 025 (director's cut)");
    EXPECT_EQ(Cell(25), "Film 025 (director's cut)");
    EXPECT_NE(model_.headerData(25, Qt::Vertical).toString(), browseMarker);
    query_.Post();
    EXPECT_EQ(Cell(25), "Film 025 (director's cut)");
    EXPECT_EQ(model_.headerData(25, Qt::Vertical).toString(), browseMarker);

    // Insert adds a row at the active record with its own marker; cancelling takes it away.
    query_.Insert();
    EXPECT_EQ(model_.rowCount(), kEntries + 1);
    EXPECT_TRUE(model_.Inserting());
    EXPECT_EQ(Cell(model_.ActiveRow()), "");
    query_.Cancel();
    EXPECT_EQ(model_.rowCount(), kEntries);
    // An appended record is the last row until it is posted into its place.
    query_.Append();
    EXPECT_EQ(model_.ActiveRow(), kEntries);
    EXPECT_EQ(model_.headerData(kEntries, Qt::Vertical).toString(), "*");
    query_.FieldByName("Title").SetAsString("Film 000a");
    EXPECT_EQ(Cell(kEntries), "Film 000a");
    query_.Post();
    EXPECT_EQ(model_.rowCount(), kEntries + 1);
    EXPECT_EQ(Cell(model_.ActiveRow()), "Film 000a");
    EXPECT_EQ(model_.ActiveRow(), 1);
    model_.MoveToRow(26);

    // Deleting removes the row; the next one takes its place.
    EXPECT_EQ(Current("Title"), "Film 025 (director's cut)");
    query_.Delete();
    EXPECT_EQ(model_.rowCount(), kEntries);
    EXPECT_EQ(Cell(model_.ActiveRow()).toStdString(), QORTestTitle(26));

    query_.Close();
    EXPECT_EQ(model_.rowCount(), 0);
    EXPECT_EQ(model_.ActiveRow(), -1);
}

TEST_F(DBGridModelTest, MovingToARowMakesItTheActiveRecord) {
    OpenLive("select * from details ORDER BY title");
    // Near rows are stepped to, far ones jumped to, back and forth.
    for (const int row : {3, 9, 280, 120, 0, 299}) {
        model_.MoveToRow(row);
        EXPECT_EQ(model_.ActiveRow(), row);
        EXPECT_EQ(Current("Title"), QORTestTitle(row)) << row;
    }
}

TEST_F(DBGridModelTest, APostThatLeavesTheLiveConditionRemovesTheRow) {
    query_.SetSQL({"select * from details WHERE Category=:theCat ORDER BY title"});
    query_.Params().ParamByName("theCat").SetAsString("Drama");
    query_.SetRequestLive(true);
    query_.Open();
    ASSERT_EQ(model_.rowCount(), kEntries / 3);
    model_.MoveToRow(2);
    const std::string moved = Current("Title");
    EXPECT_EQ(moved, QORTestTitle(6));
    query_.Edit();
    query_.FieldByName("Category").SetAsString("Comedy");
    query_.Post();
    EXPECT_EQ(model_.rowCount(), kEntries / 3 - 1);
    EXPECT_EQ(Cell(model_.ActiveRow()).toStdString(), QORTestTitle(9));
    for (int row = 0; row < 10; ++row)
        EXPECT_NE(Cell(row).toStdString(), moved);
    EXPECT_EQ(Stored(moved, "Category"), "Comedy");
}

TEST_F(DBGridModelTest, WithoutColumnsEveryFieldIsAColumn) {
    model_.SetColumns({});
    OpenLive("select * from details");
    ASSERT_EQ(model_.columnCount(), static_cast<int>(query_.Fields().size()));
    EXPECT_EQ(model_.headerData(0, Qt::Horizontal).toString(), "Title");
    EXPECT_EQ(model_.headerData(31, Qt::Horizontal).toString(), "ID");
    // Storage order: the entries were stored last one first.
    EXPECT_EQ(Cell(0).toStdString(), QORTestTitle(kEntries - 1));
}

// A table that counts the records it reads.
class TCountingTable : public TQORTable {
public:
    int Reads = 0;

protected:
    TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool check) override {
        ++Reads;
        return TQORTable::GetRecord(buffer, mode, check);
    }
};

TEST_F(DBGridModelTest, ALargeTableOpensReadingOnlyTheVisibleRows) {
    constexpr int kRows = 100000;
    TQORFieldDefs fields;
    fields.AddField("Name", fdtString, 12);
    std::vector<std::vector<std::string>> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.push_back({"Row " + std::to_string(i)});
    database_.StartTransaction();
    QORCreateTextRowsTable(*database_.Handle(), "big", fields, rows);
    database_.Commit(true);

    TCountingTable table;
    table.SetDatabaseName("videos");
    table.SetTableName("big");
    TDataSource source;
    source.SetDataSet(&table);
    TQORDBGridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetColumns({{"Name", "Name", 100}});
    model.SetVisibleRows(20);
    model.SetDataSource(&source);
    table.Open();
    ASSERT_EQ(model.rowCount(), kRows);
    for (int row = 0; row < 20; ++row)
        EXPECT_EQ(model.index(row, 0).data().toString().toStdString(), "Row " + std::to_string(row));
    EXPECT_LT(table.Reads, 200);

    // The last rows are reached by record number, not by reading every record before them.
    table.Reads = 0;
    model.FetchRows(kRows - 20, kRows - 1);
    EXPECT_EQ(model.index(kRows - 1, 0).data().toString().toStdString(), "Row " + std::to_string(kRows - 1));
    EXPECT_EQ(model.index(kRows - 20, 0).data().toString().toStdString(),
              "Row " + std::to_string(kRows - 20));
    EXPECT_LT(table.Reads, 200);
    EXPECT_EQ(table.FieldByName("Name").AsString(), "Row 0");
    table.Close();
}

} // namespace
