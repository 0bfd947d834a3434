#include "platform/widgets/QORDBGridModel.h"

#include <algorithm>
#include <cstdlib>

#include "platform/dataset/QORField.h"

namespace {

// Rows read on request that are kept before the cache starts afresh.
constexpr std::size_t kMaxCachedRows = 4000;
// Farther than this the dataset jumps by record number instead of stepping record by record.
constexpr int kStepLimit = 64;

// Points a link's window row as the dataset's active record and puts the old one back.
class TWindowRowScope {
public:
    TWindowRowScope(TDataLink& link, int row) : link_(link), saved_(link.ActiveRecord()) {
        link_.SetActiveRecord(row);
    }
    ~TWindowRowScope() { link_.SetActiveRecord(saved_); }
    TWindowRowScope(const TWindowRowScope&) = delete;
    TWindowRowScope& operator=(const TWindowRowScope&) = delete;

private:
    TDataLink& link_;
    int saved_;
};

} // namespace

TQORDBGridModel::TQORDBGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// The link leaves its source as it goes, without telling the model (nor its views) anything.
TQORDBGridModel::~TQORDBGridModel() = default;

void TQORDBGridModel::SetDataSource(TDataSource* dataSource) {
    link_.SetDataSource(dataSource);
    Reset();
}

void TQORDBGridModel::SetColumns(std::vector<TColumn> columns) {
    defaultColumns_ = columns.empty();
    columns_ = std::move(columns);
    Reset();
}

TField* TQORDBGridModel::ColumnField(int column) const {
    return column >= 0 && column < static_cast<int>(fields_.size()) ? fields_[column] : nullptr;
}

void TQORDBGridModel::SetVisibleRows(int count) {
    if (count != link_.BufferCount()) link_.SetBufferCount(count);
}

bool TQORDBGridModel::Inserting() const {
    return insertRow_ >= 0;
}

int TQORDBGridModel::ActiveRow() const {
    if (!link_.Active() || link_.RecordCount() == 0) return -1;
    return windowTop_ + link_.ActiveRecord();
}

int TQORDBGridModel::WindowRow(int row) const {
    const int windowRow = row - windowTop_;
    return link_.Active() && windowRow >= 0 && windowRow < link_.RecordCount() ? windowRow : -1;
}

int TQORDBGridModel::CacheRow(int row) const {
    return insertRow_ >= 0 && row > insertRow_ ? row - 1 : row;
}

bool TQORDBGridModel::RowAvailable(int row) const {
    return WindowRow(row) >= 0 || cache_.count(CacheRow(row)) > 0;
}

void TQORDBGridModel::BindColumns() {
    TDataSet* dataSet = link_.Active() ? link_.DataSet() : nullptr;
    if (defaultColumns_) {
        columns_.clear();
        if (dataSet)
            for (TField* field : dataSet->Fields())
                if (field->Visible())
                    columns_.push_back(
                        {field->FieldName(), QString::fromStdString(field->DisplayLabel()), 0});
    }
    fields_.clear();
    for (const TColumn& column : columns_)
        fields_.push_back(dataSet ? dataSet->FindField(column.FieldName) : nullptr);
}

void TQORDBGridModel::LocateWindow() {
    insertRow_ = -1;
    windowTop_ = 0;
    if (!link_.Active() || link_.RecordCount() == 0) return;
    TDataSet& dataSet = *link_.DataSet();
    if (dataSet.State() == TDataSetState::Insert) {
        // An appended record ends the window; an inserted one goes before the record that was
        // active, which follows it in the window.
        const bool appended = link_.ActiveRecord() == link_.RecordCount() - 1;
        insertRow_ = appended ? records_ : std::clamp(lastActiveRow_, 0, records_);
        windowTop_ = insertRow_ - link_.ActiveRecord();
        return;
    }
    const int recNo = dataSet.RecNo();
    windowTop_ = recNo > 0 ? recNo - 1 - link_.ActiveRecord() : 0;
}

void TQORDBGridModel::Reset() {
    if (fetching_) {
        // The dataset came back to its record after a fetch: only the window may lie elsewhere.
        LocateWindow();
        return;
    }
    beginResetModel();
    cache_.clear();
    std::exception_ptr failure;
    try {
        BindColumns();
        records_ = link_.Active() ? std::max(0, link_.DataSet()->RecordCount()) : 0;
        LocateWindow();
    } catch (...) {
        failure = std::current_exception();
        records_ = 0;
        insertRow_ = -1;
    }
    endResetModel();
    EmitActiveRow();
    if (failure) std::rethrow_exception(failure);
}

void TQORDBGridModel::Scrolled(int distance) {
    if (fetching_) return;
    const int oldActive = lastActiveRow_;
    windowTop_ += distance;
    const int count = link_.RecordCount();
    if (count > 0 && columnCount() > 0) {
        // Rows that were blank while outside the window can be shown now.
        emit dataChanged(index(windowTop_, 0), index(windowTop_ + count - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, std::min(oldActive, windowTop_),
                               std::max(oldActive, windowTop_ + count - 1));
    }
    EmitActiveRow();
}

void TQORDBGridModel::ActiveRecordChanged() {
    const int row = ActiveRow();
    if (row < 0 || row >= rowCount()) return;
    cache_.erase(CacheRow(row));
    if (columnCount() > 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

void TQORDBGridModel::EmitActiveRow() {
    const int row = ActiveRow();
    if (row >= 0 && insertRow_ < 0) lastActiveRow_ = row;
    emit ActiveRowChanged(row);
}

QStringList TQORDBGridModel::ReadActiveRecord() const {
    QStringList texts;
    for (const TField* field : fields_)
        texts.push_back(field ? QString::fromStdString(field->DisplayText()) : QString());
    return texts;
}

QString TQORDBGridModel::CellText(int row, int column) const {
    const TField* field = ColumnField(column);
    if (!field) return {};
    if (const int windowRow = WindowRow(row); windowRow >= 0) {
        const TWindowRowScope scope(link_, windowRow);
        return QString::fromStdString(field->DisplayText());
    }
    const auto cached = cache_.find(CacheRow(row));
    return cached != cache_.end() ? cached->second.value(column) : QString();
}

void TQORDBGridModel::MoveToRow(int row) {
    TDataSet* dataSet = link_.DataSet();
    if (!dataSet || !link_.Active() || row < 0 || row >= rowCount() || row == ActiveRow()) return;
    // Leaving an edit posts or cancels it first; the rows may renumber.
    dataSet->CheckBrowseMode();
    row = std::min(row, rowCount() - 1);
    const int distance = row - ActiveRow();
    if (std::abs(distance) > std::max(kStepLimit, 2 * link_.BufferCount())) {
        dataSet->SetRecNo(row + 1);
        dataSet->MoveBy(row - ActiveRow());
    } else {
        dataSet->MoveBy(distance);
    }
}

void TQORDBGridModel::FetchRows(int first, int last) {
    TDataSet* dataSet = link_.DataSet();
    if (!dataSet || !link_.Active() || dataSet->State() != TDataSetState::Browse || fetching_) return;
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    while (first <= last && RowAvailable(first))
        ++first;
    while (last >= first && RowAvailable(last))
        --last;
    if (first > last) return;
    if (cache_.size() > kMaxCachedRows) cache_.clear();

    // The dataset moves with its controls told nothing; it returns to its record before they hear
    // of it again. The link is not told either, so the active row is counted here.
    int at = ActiveRow();
    fetching_ = true;
    dataSet->DisableControls();
    try {
        const TBookmark mark = dataSet->GetBookmark();
        if (std::abs(first - at) > kStepLimit) {
            dataSet->SetRecNo(first + 1);
            const int recNo = dataSet->RecNo();
            if (recNo > 0) at = recNo - 1;
        }
        at += dataSet->MoveBy(first - at);
        for (; at >= first && at <= last; ++at) {
            cache_[at] = ReadActiveRecord();
            if (at == last || dataSet->MoveBy(1) == 0) break;
        }
        dataSet->GotoBookmark(mark);
    } catch (...) {
        // Somewhere else now: everything is read again.
        fetching_ = false;
        dataSet->EnableControls();
        Reset();
        throw;
    }
    dataSet->EnableControls();
    fetching_ = false;
    // The active record is the same row as before: the view stays where it was scrolled to.
    if (columnCount() > 0) emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

int TQORDBGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : records_ + (insertRow_ >= 0 ? 1 : 0);
}

int TQORDBGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TQORDBGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    try {
        return CellText(index.row(), index.column());
    } catch (const std::exception&) {
        // Painting cannot report: the cell stays blank, and the dataset call that the user
        // makes next reports the fault.
        return QString();
    }
}

QVariant TQORDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < columnCount() ? columns_[section].Title : QVariant();
    if (section != ActiveRow()) return QString();
    if (insertRow_ >= 0) return QStringLiteral("*");
    return Editing() ? QStringLiteral("I") : QStringLiteral("\u25B6");
}

Qt::ItemFlags TQORDBGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const TField* field = ColumnField(index.column());
    if (!readOnly_ && field && field->CanModify()) flags |= Qt::ItemIsEditable;
    return flags;
}

bool TQORDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TField* field = ColumnField(index.column());
    if (role != Qt::EditRole || readOnly_ || !field || index.row() != ActiveRow()) return false;
    try {
        if (!link_.Edit()) return false;
        field->SetText(value.toString().toStdString());
        return true;
    } catch (const std::exception& error) {
        if (OnError) OnError(error);
        return false;
    }
}
