#pragma once
// How data-aware controls follow a dataset. A TDataSource joins a dataset; data links (one per
// control) join a data source and hear what the dataset does: it opened or closed, scrolled,
// refilled its ring, changed a record or a field, entered or left editing.
//
// A data link sees a window of BufferCount consecutive records of the dataset's ring (a grid asks
// for as many as it shows rows); the dataset's ring is as large as its largest link's window.
// ActiveRecord is the active record's row within the link's window.
#include <functional>
#include <string>
#include <vector>

#include "platform/dataset/QORComponent.h"
#include "platform/dataset/QORDataSet.h"

class TDataLink;
class TField;

class TDataSource : public TComponent {
public:
    explicit TDataSource(TComponent* owner = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    // A disabled source tells its links that the dataset is inactive.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Controls may put the dataset into edit state by themselves.
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool autoEdit) { autoEdit_ = autoEdit; }
    // The dataset's state as the links see it: inactive without a dataset or when disabled.
    TDataSetState State() const;
    // With AutoEdit, puts a browsing dataset into edit state.
    void Edit();
    const std::vector<TDataLink*>& DataLinks() const { return links_; }

    std::function<void(TDataSource& sender)> OnStateChange;
    // field: the changed field, or nullptr when the whole record (or the ring) changed.
    std::function<void(TDataSource& sender, TField* field)> OnDataChange;
    std::function<void(TDataSource& sender)> OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;

    void DataEvent(TDataEvent event, const void* info);
    void NotifyLinks(TDataEvent event, const void* info);
    void UpdateState();
    void AddLink(TDataLink& link);
    void RemoveLink(TDataLink& link);

    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    bool autoEdit_ = true;
    TDataSetState state_ = TDataSetState::Inactive;
    std::vector<TDataLink*> links_;
};

class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* dataSource);
    TDataSet* DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }
    // The source is enabled and its dataset open.
    bool Active() const { return active_; }
    // The dataset is in edit or insert state.
    bool Editing() const { return editing_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

    int BufferCount() const { return bufferCount_; }
    void SetBufferCount(int count);
    // The active record's row in the window, 0..RecordCount-1 (0 when inactive).
    int ActiveRecord() const;
    // Makes a row of the window the dataset's active record, so that fields read that row (a grid
    // painting its rows); the caller restores the previous row before anything else happens.
    void SetActiveRecord(int row);
    // Rows of the window that hold records.
    int RecordCount() const;
    // Asks the source to put the dataset into edit state; answers Editing.
    bool Edit();
    // Writes this link's pending edit into its field (UpdateData).
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    // distance: how many records the window's first row advanced (negative: went back).
    virtual void DataSetScrolled(int distance) { DataSetChanged(); }
    virtual void RecordChanged(TField* field) {}
    virtual void EditingChanged() {}
    virtual void UpdateData() {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void CheckBrowseMode() {}

private:
    friend class TDataSource;
    friend class TDataSet;

    void DataEvent(TDataEvent event, const void* info);
    void SetActive(bool active);
    void SetEditing(bool editing);
    // Keeps the active record inside the window and the window as full as the ring allows.
    void UpdateRange();

    TDataSource* dataSource_ = nullptr;
    int bufferCount_ = 1;
    int firstRecord_ = 0; // ring index of the window's first row
    bool active_ = false;
    bool editing_ = false;
    bool readOnly_ = false;
    bool updating_ = false;
};

// The link of a control that shows one field.
class TFieldDataLink : public TDataLink {
public:
    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(const std::string& name);
    // The dataset's field of that name while active, else nullptr.
    TField* Field() const { return field_; }
    // The control may change the field now.
    bool CanModify() const;
    // The control holds an edit that is not yet in the field; UpdateRecord writes it.
    bool Modified() const { return modified_; }
    void SetModified() { modified_ = true; }
    // Drops the control's edit and shows the field again.
    void Reset();

    std::function<void()> OnDataChange;
    std::function<void()> OnEditingChange;
    std::function<void()> OnUpdateData;
    std::function<void()> OnActiveChange;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;
    void LayoutChanged() override;

private:
    void BindField();

    std::string fieldName_;
    TField* field_ = nullptr;
    bool modified_ = false;
};
