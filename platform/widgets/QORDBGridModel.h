#pragma once
// A table model that follows a dataset through a data link: one row per record of the dataset,
// one column per configured field. It never reads the whole dataset: the rows it can always show
// are the link's window of the dataset's ring (as many rows as the view shows at once, around the
// active record); rows elsewhere are read on request (FetchRows) by moving the dataset there and
// back, and kept in a bounded cache until the dataset changes. Those moves happen with the
// dataset's controls disabled, but its before- and after-scroll events fire for them. While a record
// is edited the dataset cannot move: rows never read before stay blank until the edit ends.
//
// Row numbers: the window's first record is row windowTop_; while a record is being inserted it
// takes the row of the record it goes before (or the row after the last, when appended), and the
// rows after it shift down by one.
#include <QAbstractTableModel>
#include <QStringList>
#include <exception>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dataset/QORDataSource.h"

class TQORDBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct TColumn {
        std::string FieldName;
        QString Title;
        // Pixels; 0: the field's display width.
        int Width = 0;
    };

    explicit TQORDBGridModel(QObject* parent = nullptr);
    ~TQORDBGridModel() override;

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* dataSource);
    // No columns: one per visible field of the open dataset, titled with its display label.
    void SetColumns(std::vector<TColumn> columns);
    // The columns in use (the default ones while the list set is empty).
    const std::vector<TColumn>& Columns() const { return columns_; }
    // The field of a column while the dataset is open, else nullptr.
    TField* ColumnField(int column) const;
    // How many rows the view shows at once: the size of the link's window.
    void SetVisibleRows(int count);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // The active record's row, -1 when the dataset is closed or empty.
    int ActiveRow() const;
    // The dataset is editing or inserting the active record.
    bool Editing() const { return link_.Editing(); }
    bool Inserting() const;
    // Makes row the dataset's active record; what the dataset raises passes on.
    void MoveToRow(int row);
    // Reads the rows first..last that are neither in the window nor cached (browse state only;
    // the dataset returns to its record afterwards). What the dataset raises passes on.
    void FetchRows(int first, int last);
    // A row's display texts are at hand (in the window or cached).
    bool RowAvailable(int row) const;

    // Receives the errors that model calls from the view cannot pass on (an edit in place).
    std::function<void(const std::exception&)> OnError;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The dataset's active record moved to row (-1: none).
    void ActiveRowChanged(int row);

private:
    class TLink : public TDataLink {
    public:
        explicit TLink(TQORDBGridModel& owner) : owner_(owner) {}

    protected:
        void ActiveChanged() override { owner_.Reset(); }
        void DataSetChanged() override { owner_.Reset(); }
        void LayoutChanged() override { owner_.Reset(); }
        void DataSetScrolled(int distance) override { owner_.Scrolled(distance); }
        void RecordChanged(TField* field) override { owner_.ActiveRecordChanged(); }
        void EditingChanged() override { owner_.ActiveRecordChanged(); }

    private:
        TQORDBGridModel& owner_;
    };

    // Everything read again: the row count, the window's place, the fields, the cache.
    void Reset();
    void Scrolled(int distance);
    void ActiveRecordChanged();
    void BindColumns();
    void LocateWindow();
    // The window row of a model row, -1 outside the window.
    int WindowRow(int row) const;
    // The cache key of a row: the record's row without the one being inserted.
    int CacheRow(int row) const;
    // Display texts of the active record.
    QStringList ReadActiveRecord() const;
    QString CellText(int row, int column) const;
    void EmitActiveRow();

    mutable TLink link_{*this}; // painting points the window's rows in turn
    std::vector<TColumn> columns_;
    bool defaultColumns_ = true;
    std::vector<TField*> fields_;
    bool readOnly_ = false;
    int records_ = 0;    // the dataset's record count
    int windowTop_ = 0;  // row of the window's first record
    int insertRow_ = -1; // row of the record being inserted
    int lastActiveRow_ = 0;
    bool fetching_ = false;
    std::unordered_map<int, QStringList> cache_;
};
