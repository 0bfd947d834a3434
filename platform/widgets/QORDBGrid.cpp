/*
 * Table view kept in step with a dataset through TQORDBGridModel. Moving the view's current row
 * moves the dataset through MoveToRow, and the model's ActiveRowChanged selects the row through
 * FollowActiveRow; following_ keeps the two from feeding each other. Scrolling, resizing and
 * active-row moves schedule one deferred FetchVisibleRows, which asks the model for just the
 * on-screen rows it lacks. Resizes also tell the model how many rows fit.
 */
#include "platform/widgets/QORDBGrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>

#include "platform/dataset/QORField.h"
#include "platform/widgets/QORShowDataSetError.h"

TQORDBGrid::TQORDBGrid(QWidget* parent) : QTableView(parent), model_(new TQORDBGridModel(this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionsClickable(false);
    // The indicator column is as wide as two M's, which leaves room for the row marker.
    verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("MM")));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Errors from edits in place, which setData cannot pass up, reach the user through this
    // message box.
    model_->OnError = [this](const std::exception& error) { QORShowDataSetError(this, error); };
    // Each reset may bring new fields, so the column widths are set again.
    connect(model_, &QAbstractItemModel::modelReset, this, &TQORDBGrid::ApplyColumns);
    connect(model_, &TQORDBGridModel::ActiveRowChanged, this, &TQORDBGrid::FollowActiveRow);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { CurrentRowChanged(current); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TQORDBGrid::ScheduleFetch);
    connect(this, &QAbstractItemView::clicked, this, [this] { emit cellClicked(); });
}

TQORDBGrid::~TQORDBGrid() {
    // The model, the selection model and the scroll bars outlive this part of the grid: they must
    // not call back into it while the base classes take them down.
    model_->disconnect(this);
    selectionModel()->disconnect(this);
    verticalScrollBar()->disconnect(this);
}

void TQORDBGrid::SetDataSource(TDataSource* dataSource) {
    try {
        model_->SetDataSource(dataSource);
        UpdateVisibleRows();
    } catch (const std::exception& error) {
        QORShowDataSetError(this, error);
    }
}

void TQORDBGrid::SetColumns(std::vector<TQORDBGridModel::TColumn> columns) {
    try {
        model_->SetColumns(std::move(columns));
    } catch (const std::exception& error) {
        QORShowDataSetError(this, error);
    }
}

bool TQORDBGrid::ShowTitles() const {
    return !horizontalHeader()->isHidden();
}

void TQORDBGrid::SetShowTitles(bool show) {
    horizontalHeader()->setVisible(show);
}

bool TQORDBGrid::ShowIndicator() const {
    return !verticalHeader()->isHidden();
}

void TQORDBGrid::SetShowIndicator(bool show) {
    verticalHeader()->setVisible(show);
}

void TQORDBGrid::SetReadOnly(bool readOnly) {
    model_->SetReadOnly(readOnly);
    // Read-only also keeps editors from opening, not only setData from writing.
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
}

void TQORDBGrid::SetResizableColumns(bool resizable) {
    resizableColumns_ = resizable;
    horizontalHeader()->setSectionResizeMode(resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void TQORDBGrid::ApplyColumns() {
    const auto& columns = model_->Columns();
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        int width = columns[i].Width;
        if (width <= 0) {
            const TField* field = model_->ColumnField(i);
            // With no width given, the width is the average character width times the field's
            // display width plus 8 pixels, e.g. 7 × 10 + 8 = 78 px; an unbound column counts as 10
            // characters.
            width = fontMetrics().averageCharWidth() * (field ? field->DisplayWidth() : 10) + 8;
        }
        setColumnWidth(i, width);
    }
}

void TQORDBGrid::FollowActiveRow(int row) {
    following_ = true;
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
    } else {
        // Keeps the column the user was on; with no current index column() is -1, hence the max
        // with 0.
        const QModelIndex index = model_->index(row, std::max(0, currentIndex().column()));
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    following_ = false;
    // Scrolling to the row may bring rows into view that have not been read yet.
    ScheduleFetch();
}

void TQORDBGrid::CurrentRowChanged(const QModelIndex& current) {
    // Ignored while the grid itself is selecting the active row, or when the row already is the
    // active record, so MoveToRow does not loop back.
    if (following_ || !current.isValid() || current.row() == model_->ActiveRow()) return;
    try {
        model_->MoveToRow(current.row());
    } catch (const std::exception& error) {
        QORShowDataSetError(this, error);
    }
    // The dataset may not have gone there (an edit it could not post): show where it is.
    if (model_->ActiveRow() != currentIndex().row()) FollowActiveRow(model_->ActiveRow());
}

void TQORDBGrid::UpdateVisibleRows() {
    // Rows that fit, plus one for a partly shown row: a 200 px viewport with 30 px rows gives
    // 200/30 + 1 = 7; the max guards against division by zero.
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    model_->SetVisibleRows(viewport()->height() / rowHeight + 1);
}

void TQORDBGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    try {
        UpdateVisibleRows();
    } catch (const std::exception& error) {
        QORShowDataSetError(this, error);
    }
    ScheduleFetch();
}

void TQORDBGrid::ScheduleFetch() {
    // Many triggers in one pass of the event loop lead to a single fetch.
    if (fetchPending_) return;
    fetchPending_ = true;
    QTimer::singleShot(0, this, &TQORDBGrid::FetchVisibleRows);
}

void TQORDBGrid::FetchVisibleRows() {
    fetchPending_ = false;
    const int first = rowAt(0);
    if (first < 0) return;
    int last = rowAt(viewport()->height() - 1);
    // When there is blank space below the last row, rowAt gives -1, so rows are read up to the
    // model's last row.
    if (last < 0) last = model_->rowCount() - 1;
    try {
        model_->FetchRows(first, last);
    } catch (const std::exception& error) {
        QORShowDataSetError(this, error);
    }
}
