/*
 * A data source registers itself in a dataset's list of sources and passes each dataset event on
 * to its links. A link keeps a window of bufferCount_ rows into the dataset's ring, starting at
 * firstRecord_, and keeps the active record inside that window. A field link binds one field by
 * name and forwards changes to callbacks. Links read and write the dataset's activeRecord_ and
 * recordCount_ directly. Each time a source or a link is added or removed, UpdateBufferCount runs,
 * so the ring keeps pace with the windows.
 */
#include "platform/dataset/QORDataSource.h"

#include <algorithm>

#include "platform/dataset/QORField.h"

// ---------------------------------------------------------------- TDataSource

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

// The source detaches from its dataset first, then clears each link's back pointer, so that a link
// destroyed later does not call RemoveLink on a source that no longer exists.
TDataSource::~TDataSource() {
    SetDataSet(nullptr);
    for (TDataLink* link : links_)
        link->dataSource_ = nullptr;
}

// The old dataset drops this source and resizes its ring before the new dataset adds it and
// resizes its own; UpdateState then hands the new state to the links.
void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    if (dataSet_) {
        auto& sources = dataSet_->dataSources_;
        sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
        dataSet_->UpdateBufferCount();
    }
    dataSet_ = dataSet;
    if (dataSet_) {
        dataSet_->dataSources_.push_back(this);
        dataSet_->UpdateBufferCount();
    }
    UpdateState();
}

void TDataSource::SetEnabled(bool enabled) {
    enabled_ = enabled;
    UpdateState();
}

// A disabled source, or one without a dataset, reports Inactive, so SetEnabled(false) deactivates
// its links through UpdateState.
TDataSetState TDataSource::State() const {
    return dataSet_ && enabled_ ? dataSet_->State() : TDataSetState::Inactive;
}

// Starts editing only when autoEdit_ is set and the dataset is browsing; in any other state
// nothing happens.
void TDataSource::Edit() {
    if (autoEdit_ && State() == TDataSetState::Browse) dataSet_->Edit();
}

// Does nothing unless the effective state changed. The links are walked over a copy, because a
// link's callbacks may add or remove links.
void TDataSource::UpdateState() {
    const TDataSetState state = State();
    if (state == state_) return;
    state_ = state;
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links) {
        link->SetActive(state != TDataSetState::Inactive);
        link->SetEditing(state == TDataSetState::Edit || state == TDataSetState::Insert);
    }
    if (OnStateChange) OnStateChange(*this);
}

void TDataSource::DataEvent(TDataEvent event, const void* info) {
    // UpdateState is handled even while the source is inactive, because it may be the event that
    // activates the source; every other event is dropped while the source is inactive.
    if (event == TDataEvent::UpdateState) {
        UpdateState();
        return;
    }
    if (state_ == TDataSetState::Inactive) return;
    NotifyLinks(event, info);
    switch (event) {
    case TDataEvent::FieldChange:
    case TDataEvent::RecordChange:
        if (OnDataChange) OnDataChange(*this, static_cast<TField*>(const_cast<void*>(info)));
        break;
    case TDataEvent::DataSetChange:
    case TDataEvent::DataSetScroll:
    case TDataEvent::LayoutChange:
        if (OnDataChange) OnDataChange(*this, nullptr);
        break;
    case TDataEvent::UpdateRecord:
        if (OnUpdateData) OnUpdateData(*this);
        break;
    default:
        break;
    }
}

void TDataSource::NotifyLinks(TDataEvent event, const void* info) {
    // A link may leave the source while it handles the event.
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links)
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->DataEvent(event, info);
}

void TDataSource::AddLink(TDataLink& link) {
    links_.push_back(&link);
    if (dataSet_) dataSet_->UpdateBufferCount();
}

void TDataSource::RemoveLink(TDataLink& link) {
    links_.erase(std::remove(links_.begin(), links_.end(), &link), links_.end());
    if (dataSet_) dataSet_->UpdateBufferCount();
}

// ---------------------------------------------------------------- TDataLink

TDataLink::~TDataLink() {
    if (dataSource_) dataSource_->RemoveLink(*this);
}

void TDataLink::SetDataSource(TDataSource* dataSource) {
    if (dataSource == dataSource_) return;
    if (dataSource_) dataSource_->RemoveLink(*this);
    dataSource_ = dataSource;
    if (dataSource_) dataSource_->AddLink(*this);
    const TDataSetState state = dataSource_ ? dataSource_->State() : TDataSetState::Inactive;
    SetActive(state != TDataSetState::Inactive);
    SetEditing(state == TDataSetState::Edit || state == TDataSetState::Insert);
}

// The count is at least 1. An inactive link only stores it; the dataset's ring resizes when the
// link becomes active.
void TDataLink::SetBufferCount(int count) {
    bufferCount_ = std::max(1, count);
    if (!active_) return;
    DataSet()->UpdateBufferCount();
    UpdateRange();
}

int TDataLink::ActiveRecord() const {
    return active_ ? DataSet()->activeRecord_ - firstRecord_ : 0;
}

// The row is relative to the window and is clamped to the filled buffers: firstRecord_ 2, row 5,
// recordCount_ 4 gives clamp(7, 0, 3) = 3.
void TDataLink::SetActiveRecord(int row) {
    if (!active_) return;
    TDataSet& dataSet = *DataSet();
    dataSet.activeRecord_ = std::clamp(firstRecord_ + row, 0, std::max(0, dataSet.recordCount_ - 1));
}

int TDataLink::RecordCount() const {
    if (!active_) return 0;
    // Filled rows inside the window: recordCount_ 10, firstRecord_ 8, bufferCount_ 5 gives 2.
    return std::clamp(DataSet()->recordCount_ - firstRecord_, 0, bufferCount_);
}

bool TDataLink::Edit() {
    if (!readOnly_ && dataSource_) dataSource_->Edit();
    return editing_;
}

// updating_ is reset on the exception path too; otherwise every later field change would be
// ignored by RecordChanged.
void TDataLink::UpdateRecord() {
    updating_ = true;
    try {
        UpdateData();
    } catch (...) {
        updating_ = false;
        throw;
    }
    updating_ = false;
}

// With activeRecord_ 7, bufferCount_ 5 and recordCount_ 10, low is 3 and high is 5: a firstRecord_
// of 0 becomes 3, and a firstRecord_ of 6 becomes 5. When high falls below low, low is used.
void TDataLink::UpdateRange() {
    const TDataSet& dataSet = *DataSet();
    const int low = std::max(0, dataSet.activeRecord_ - bufferCount_ + 1);
    const int high = std::min(dataSet.activeRecord_, std::max(0, dataSet.recordCount_ - bufferCount_));
    firstRecord_ = std::clamp(firstRecord_, low, std::max(low, high));
}

// The window is reset to start at 0 each time the active state changes.
void TDataLink::SetActive(bool active) {
    if (active == active_) return;
    active_ = active;
    firstRecord_ = 0;
    if (active_) UpdateRange();
    ActiveChanged();
}

void TDataLink::SetEditing(bool editing) {
    if (editing == editing_) return;
    editing_ = editing;
    EditingChanged();
}

void TDataLink::DataEvent(TDataEvent event, const void* info) {
    switch (event) {
    case TDataEvent::FieldChange:
    case TDataEvent::RecordChange:
        // A link's own UpdateData writes its field; it does not need to hear about that.
        if (!updating_) RecordChanged(static_cast<TField*>(const_cast<void*>(info)));
        break;
    case TDataEvent::DataSetChange:
        UpdateRange();
        DataSetChanged();
        break;
    case TDataEvent::LayoutChange:
        UpdateRange();
        LayoutChanged();
        break;
    case TDataEvent::DataSetScroll: {
        // The window's first row follows its record through the ring's shift, then the range is
        // kept; the distance is how far the window's first record advanced.
        const int shift = *static_cast<const int*>(info);
        // For example, firstRecord_ 3 and shift 1 give 2. If the active record is now 6,
        // bufferCount_ is 3 and recordCount_ is 10, UpdateRange raises this to 4 and
        // DataSetScrolled(2) is called.
        const int oldFirstNow = firstRecord_ - shift;
        firstRecord_ = oldFirstNow;
        UpdateRange();
        DataSetScrolled(firstRecord_ - oldFirstNow);
        break;
    }
    case TDataEvent::UpdateRecord:
        UpdateRecord();
        break;
    case TDataEvent::CheckBrowseMode:
        CheckBrowseMode();
        break;
    case TDataEvent::UpdateState:
        break; // the source sets Active and Editing
    }
}

// ---------------------------------------------------------------- TFieldDataLink

void TFieldDataLink::SetFieldName(const std::string& name) {
    fieldName_ = name;
    BindField();
    Reset();
}

void TFieldDataLink::BindField() {
    // The result is null when the link is inactive, the name is empty or the dataset has no such
    // field.
    field_ = Active() && !fieldName_.empty() ? DataSet()->FindField(fieldName_) : nullptr;
}

bool TFieldDataLink::CanModify() const {
    return !ReadOnly() && field_ && field_->CanModify();
}

void TFieldDataLink::Reset() {
    RecordChanged(nullptr);
}

void TFieldDataLink::ActiveChanged() {
    BindField();
    modified_ = false;
    if (OnActiveChange) OnActiveChange();
    if (OnDataChange) OnDataChange();
}

void TFieldDataLink::LayoutChanged() {
    BindField();
    DataSetChanged();
}

void TFieldDataLink::EditingChanged() {
    if (OnEditingChange) OnEditingChange();
}

void TFieldDataLink::RecordChanged(TField* field) {
    // A change to another field is ignored; a null field means the whole record changed. The
    // pending-edit flag is cleared because the shown value is reloaded.
    if (field && field != field_) return;
    modified_ = false;
    if (OnDataChange) OnDataChange();
}

void TFieldDataLink::UpdateData() {
    // modified_ is cleared only after the handler returns, so a handler that throws leaves the
    // edit pending.
    if (!modified_) return;
    if (OnUpdateData) OnUpdateData();
    modified_ = false;
}
