/*
 * Gives the dataset tests an in-memory dataset. Stored records live in records_, each with an Id,
 * the raw field bytes and the blob contents. position_ is the cursor's index into records_, where
 * -1 means before the first record and StoredCount() means past the last. Load copies a stored
 * record into a record buffer whose blobs are kept in blobs_ under that buffer's address.
 * InternalPost copies the buffer back, so blob edits and field writes reach the store only on
 * Post. scratch_ is a private buffer that filtering, Search, Lookup, StoredValue and
 * AddStoredRecord load records into. Visible applies OnFilterRecord when filtering.
 */
#include "QORTestDataSet.h"

#include "platform/dataset/QORDatabaseError.h"

// Writes back into blobs_ only when the stream is destroyed, and only if something changed. A memo
// edit therefore takes effect, and the field is told its data changed, when the caller releases
// the stream.
class TTestDataSet::TBlobStream : public TMemoryStream {
public:
    TBlobStream(TTestDataSet& dataSet, TField& field, TRecordBuffer record, std::string content)
        : TMemoryStream(std::move(content)), dataSet_(dataSet), field_(field), record_(record) {}
    ~TBlobStream() override {
        if (!modified_) return;
        dataSet_.blobs_[record_][static_cast<std::size_t>(field_.FieldNo() - 1)] = Bytes();
        field_.DataChanged();
    }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        // A zero-length write does not count as a change, while any call to SetSize does.
        modified_ = modified_ || count > 0;
        return TMemoryStream::Write(buffer, count);
    }
    void SetSize(std::int64_t size) override {
        modified_ = true;
        TMemoryStream::SetSize(size);
    }
    // A stream opened for writing starts empty and is a change even when nothing is written.
    void MarkModified() { modified_ = true; }

private:
    TTestDataSet& dataSet_;
    TField& field_;
    TRecordBuffer record_;
    bool modified_ = false;
};

// Field definitions are read before the fields are created from them. Fields that already exist
// are kept and only bound. position_ starts before the first record.
void TTestDataSet::InternalOpen() {
    Note("InternalOpen");
    UpdateFieldDefs();
    SetBookmarkSize(4);
    if (Fields().empty()) CreateFields();
    BindFields();
    scratch_ = AllocRecordBuffer();
    position_ = -1;
    open_ = true;
}

// The Current flag marks the buffer as a loaded record rather than an end marker. Calculated
// fields are filled for every loaded record, scratch loads included.
void TTestDataSet::Load(int index, TRecordBuffer buffer) {
    const TStored& record = records_[static_cast<std::size_t>(index)];
    std::memcpy(buffer, record.Data.data(), static_cast<std::size_t>(dataSize_));
    SetId(buffer, record.Id);
    SetBookmarkFlag(buffer, TBookmarkFlag::Current);
    blobs_[buffer] = record.Blobs;
    GetCalcFields(buffer);
}

// The filter runs only when Filtered is set or a FindRecord is in progress, and only if an
// OnFilterRecord handler exists. An exception from the handler is handled and the record counts as
// visible.
bool TTestDataSet::Visible(int index) {
    if (!(Filtered() || filtering_) || !OnFilterRecord()) return true;
    Load(index, scratch_);
    try {
        return FilterRecord(scratch_);
    } catch (...) {
        InternalHandleException(std::current_exception());
        return true;
    }
}

// Next and Prior skip records that are not visible. Running off the end parks position_ past the
// last record or before the first. For example, with 3 records and position_ 2, Next reaches 3,
// sets position_ to 3 and returns Eof. Current fails with Error if the cursor is outside the
// records or on a record that is now filtered out.
TGetResult TTestDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool check) {
    int index = position_;
    switch (mode) {
    case TGetMode::Next:
        do
            ++index;
        while (index < StoredCount() && !Visible(index));
        if (index >= StoredCount()) {
            position_ = StoredCount();
            return TGetResult::Eof;
        }
        break;
    case TGetMode::Prior:
        do
            --index;
        while (index >= 0 && !Visible(index));
        if (index < 0) {
            position_ = -1;
            return TGetResult::Bof;
        }
        break;
    case TGetMode::Current:
        if (index < 0 || index >= StoredCount() || !Visible(index)) return TGetResult::Error;
        break;
    }
    position_ = index;
    Load(index, buffer);
    return TGetResult::Ok;
}

void TTestDataSet::InternalPost() {
    Note("InternalPost");
    TRecordBuffer buffer = ActiveBuffer();
    std::vector<std::uint8_t> data(buffer, buffer + dataSize_);
    // An edit overwrites the stored record whose Id the buffer carries, whichever position it is
    // in.
    if (State() == TDataSetState::Edit) {
        const int index = IndexOfId(Id(buffer));
        records_[static_cast<std::size_t>(index)].Data = std::move(data);
        records_[static_cast<std::size_t>(index)].Blobs = blobs_[buffer];
        position_ = index;
        return;
    }
    // An insert goes at the end when the buffer is flagged Eof or the cursor is off the records.
    // Otherwise it goes before the cursor's record: inserting with position_ 1 of 3 puts the new
    // record at 1 and moves the old one to 2. Each new record takes a fresh Id from nextId_.
    const bool atEnd =
        GetBookmarkFlag(buffer) == TBookmarkFlag::Eof || position_ < 0 || position_ >= StoredCount();
    const int at = atEnd ? StoredCount() : position_;
    records_.insert(records_.begin() + at, TStored{nextId_++, std::move(data), blobs_[buffer]});
    position_ = at;
}

void TTestDataSet::InternalDelete() {
    Note("InternalDelete");
    // Nothing is deleted when the cursor is off the records.
    if (position_ >= 0 && position_ < StoredCount()) records_.erase(records_.begin() + position_);
}

void TTestDataSet::InternalGotoBookmark(const std::uint8_t* bookmark) {
    // A bookmark is the four bytes set by SetBookmarkSize in InternalOpen. A bookmark whose record
    // is gone throws kRecordNotFound.
    const int index = IndexOfBookmark(TBookmark(bookmark, bookmark + 4));
    if (index < 0) throw EDatabaseError(QORDataSetTexts::kRecordNotFound);
    position_ = index;
}

// Numbers only visible records, from 1, up to and including the buffer's record. It returns -1
// while inserting, when there is no buffer, or when the record is no longer stored. The const_cast
// is there because Visible loads records into scratch_.
int TTestDataSet::GetRecNo() const {
    TRecordBuffer buffer = StateBuffer();
    if (State() == TDataSetState::Insert || !buffer) return -1;
    const int index = IndexOfId(Id(buffer));
    if (index < 0) return -1;
    auto& self = const_cast<TTestDataSet&>(*this);
    int number = 0;
    for (int i = 0; i <= index; ++i)
        if (self.Visible(i)) ++number;
    return number;
}

int TTestDataSet::GetRecordCount() const {
    // A closed dataset has no records to count.
    if (!open_) return 0;
    auto& self = const_cast<TTestDataSet&>(*this);
    int count = 0;
    for (int i = 0; i < StoredCount(); ++i)
        if (self.Visible(i)) ++count;
    return count;
}

int TTestDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
    // An empty bookmark sorts after any other, and two empty bookmarks are equal.
    if (a.empty() || b.empty()) return a.empty() && b.empty() ? 0 : a.empty() ? 1 : -1;
    // Order follows the records' current stored positions, not the order in which they were added.
    const int first = IndexOfBookmark(a), second = IndexOfBookmark(b);
    return first == second ? 0 : first > second ? 1 : -1;
}

// Returns the stored index of the first visible record whose key fields all match, or -1 if none
// do. The number of key values must equal the number of fields, or nothing matches. A null matches
// only a null. PartialKey compares only the start of the text, so key "Na" matches "Name1".
int TTestDataSet::Search(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) {
    std::vector<TField*> fields;
    for (const std::string& name : QORSplitFieldNames(keyFields))
        fields.push_back(&FieldByName(name));
    const std::vector<TVariant> keys = keyValues.AsArray();
    for (int i = 0; i < StoredCount(); ++i) {
        if (!Visible(i)) continue;
        Load(i, scratch_);
        // While the scope lives, the field reads below look at the record just loaded into
        // scratch_.
        TFilterScope scope(*this, scratch_);
        bool matches = keys.size() == fields.size();
        for (std::size_t k = 0; k < fields.size() && matches; ++k) {
            if (keys[k].IsNull() || fields[k]->IsNull()) {
                matches = keys[k].IsNull() && fields[k]->IsNull();
                continue;
            }
            std::string text = fields[k]->AsString(), key = keys[k].AsString();
            if (options.CaseInsensitive) {
                text = TQORCaseMapping::Lower(text);
                key = TQORCaseMapping::Lower(key);
            }
            matches = options.PartialKey ? text.compare(0, key.size(), key) == 0 : text == key;
        }
        if (matches) return i;
    }
    return -1;
}

bool TTestDataSet::Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) {
    // The scroll event comes before the search. On a miss the cursor stays where it was and false
    // is returned.
    CheckBrowseMode();
    DoBeforeScroll();
    const int index = Search(keyFields, keyValues, options);
    if (index < 0) return false;
    position_ = index;
    ShowCursorRecord();
    return true;
}

// Finds a record without moving the cursor and returns a null variant when none matches. One
// result field gives its value, and several give an array in the order they were named.
TVariant TTestDataSet::Lookup(const std::string& keyFields, const TVariant& keyValues,
                              const std::string& resultFields) {
    CheckBrowseMode();
    const int index = Search(keyFields, keyValues, {});
    if (index < 0) return {};
    Load(index, scratch_);
    TFilterScope scope(*this, scratch_);
    std::vector<TVariant> values;
    for (const std::string& name : QORSplitFieldNames(resultFields))
        values.push_back(FieldByName(name).Value());
    return values.size() == 1 ? values.front() : TVariant(values);
}

bool TTestDataSet::FindRecord(bool restart, bool goForward) {
    CheckBrowseMode();
    DoBeforeScroll();
    SetFound(false);
    // A restart puts the cursor before the first or past the last record, so the step below lands
    // on the first or last match. Otherwise UpdateCursorPos moves position_ to the active record
    // before stepping from it.
    if (restart)
        position_ = goForward ? -1 : StoredCount();
    else
        UpdateCursorPos();
    // While filtering_ is set, Visible applies OnFilterRecord even when the dataset is not
    // Filtered.
    filtering_ = true;
    const TGetResult result = GetRecord(scratch_, goForward ? TGetMode::Next : TGetMode::Prior, true);
    filtering_ = false;
    return FinishFind(result);
}

// Each slot in a record buffer is a null flag byte followed by the field's data. Calculated fields
// use a second area placed after the dataSize_ bytes and five more. A null buffer only asks
// whether the field has a value. For a blob, only presence is reported, because its content is
// kept in blobs_.
bool TTestDataSet::GetFieldData(TField& field, void* buffer) {
    TRecordBuffer record = StateBuffer();
    if (!record) return false;
    if (field.Calculated()) {
        const std::uint8_t* area = record + dataSize_ + 5 + field.Offset();
        if (!area[0]) return false;
        if (buffer) std::memcpy(buffer, area + 1, static_cast<std::size_t>(field.DataSize()));
        return true;
    }
    const auto column = static_cast<std::size_t>(field.FieldNo() - 1);
    if (field.IsBlob()) return blobs_[record][column].has_value();
    const std::uint8_t* value = record + offsets_[column];
    if (!value[0]) return false;
    if (buffer) std::memcpy(buffer, value + 1, static_cast<std::size_t>(field.DataSize()));
    return true;
}

void TTestDataSet::SetFieldData(TField& field, const void* buffer) {
    TRecordBuffer record = StateBuffer();
    if (!record) throw QORComponentError(QORDataSetTexts::kNotEditing, this);
    const auto size = static_cast<std::size_t>(field.DataSize());
    std::uint8_t* value;
    if (field.Calculated()) {
        value = record + dataSize_ + 5 + field.Offset();
    } else {
        // Validation runs before anything is written, so a refused value leaves the record
        // unchanged. Calculated fields skip it.
        field.Validate(buffer);
        const auto column = static_cast<std::size_t>(field.FieldNo() - 1);
        // Writing null to a blob also drops its content, so the field reads as null.
        if (field.IsBlob() && !buffer) blobs_[record][column] = std::nullopt;
        value = record + offsets_[column];
    }
    value[0] = buffer ? 1 : 0;
    if (buffer)
        std::memcpy(value + 1, buffer, size);
    else
        std::memset(value + 1, 0, size);
    const TDataSetState state = State();
    // No FieldChange event is sent while calculating, filtering or setting new values. That keeps
    // links from hearing about work on buffers other than the shown one.
    if (state != TDataSetState::CalcFields && state != TDataSetState::Filter &&
        state != TDataSetState::NewValue)
        DataEvent(TDataEvent::FieldChange, &field);
}

std::unique_ptr<TStream> TTestDataSet::CreateBlobStream(TField& field, TBlobStreamMode mode) {
    TRecordBuffer record = StateBuffer();
    // With no record buffer, the caller gets an empty stream that is not attached to any record.
    if (!record) return std::make_unique<TMemoryStream>();
    const std::optional<std::string>& content = blobs_[record][static_cast<std::size_t>(field.FieldNo() - 1)];
    // A write stream starts empty and is marked changed, so releasing it replaces the content even
    // when nothing is written.
    if (mode == TBlobStreamMode::Write) {
        auto stream = std::make_unique<TBlobStream>(*this, field, record, std::string());
        stream->MarkModified();
        return stream;
    }
    auto stream = std::make_unique<TBlobStream>(*this, field, record, content.value_or(std::string()));
    return stream;
}

// Values are set as text through Fields() in column order, and a missing value leaves its field
// null. The store is filled without going through Append and Post, so no dataset events fire.
void TTestDataSet::AddStoredRecord(const std::vector<std::optional<std::string>>& values) {
    InternalInitRecord(scratch_);
    {
        TFilterScope scope(*this, scratch_);
        for (std::size_t i = 0; i < values.size(); ++i)
            if (values[i]) Fields()[i]->SetAsString(*values[i]);
    }
    records_.push_back(
        TStored{nextId_++, std::vector<std::uint8_t>(scratch_, scratch_ + dataSize_), blobs_[scratch_]});
}

// Reads a stored record without moving the cursor or touching the active buffer, and returns
// nothing for a null value.
std::optional<std::string> TTestDataSet::StoredValue(int index, const std::string& column) {
    Load(index, scratch_);
    TFilterScope scope(*this, scratch_);
    TField& field = FieldByName(column);
    if (field.IsNull()) return std::nullopt;
    return field.AsString();
}
