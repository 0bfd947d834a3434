#pragma once
// A table view over a TQORDBGridModel: its current row is the dataset's active record both ways
// (selecting a row, or the arrow keys, move the dataset; the dataset's moves select the row). It
// reads only the rows it shows. Options: the title row, the record indicator column (a marker on
// the active row, another while the record is edited or inserted), column widths, read-only,
// resizable columns. Failures of the dataset calls it makes are shown in a message box.
#include <QTableView>
#include <vector>

#include "platform/widgets/QORDBGridModel.h"

class TQORDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TQORDBGrid(QWidget* parent = nullptr);
    ~TQORDBGrid() override;

    TQORDBGridModel& Model() { return *model_; }
    TDataSource* DataSource() const { return model_->DataSource(); }
    void SetDataSource(TDataSource* dataSource);
    // Columns with widths in pixels (0: from the field's display width); none: every field.
    void SetColumns(std::vector<TQORDBGridModel::TColumn> columns);

    bool ShowTitles() const;
    void SetShowTitles(bool show);
    bool ShowIndicator() const;
    void SetShowIndicator(bool show);
    bool ReadOnly() const { return model_->ReadOnly(); }
    void SetReadOnly(bool readOnly);
    bool ResizableColumns() const { return resizableColumns_; }
    void SetResizableColumns(bool resizable);

signals:
    // The user clicked a cell (after its row became the active record).
    void cellClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyColumns();
    // Selects the active record's row without moving the dataset.
    void FollowActiveRow(int row);
    void CurrentRowChanged(const QModelIndex& current);
    void UpdateVisibleRows();
    // Reads the visible rows that are not at hand, once control is back in the event loop (never
    // while the dataset is busy telling its links of a change).
    void ScheduleFetch();
    void FetchVisibleRows();

    TQORDBGridModel* model_;
    bool resizableColumns_ = true;
    bool following_ = false;
    bool fetchPending_ = false;
};
