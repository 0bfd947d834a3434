#pragma once
// A dataset over records held in memory, for the framework's tests. The layout is fixed when it
// is made (name, type, size per column); records live in a vector in their order, each with an
// id that serves as its 4-byte bookmark.
//
// Record buffer: per column a presence byte and the native value (BLOB columns: the presence
// byte only, their bytes live in a side table per buffer), then the id (-1 for a new record),
// then the bookmark flag byte, then the calculated-field area. The cursor is an index into the
// vector: -1 before the first record, the vector's size after the last one. With Filtered set,
// OnFilterRecord hides records; an exception in it is handed to InternalHandleException and the
// record is kept.
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dataset/QORDataSet.h"
#include "platform/dataset/QORDataSetTexts.h"
#include "platform/dataset/QORField.h"
#include "platform/os/QORCaseMapping.h"

struct TTestColumn {
    std::string Name;
    TFieldType Type;
    int Size = 0;
    bool Required = false;
};

class TTestDataSet : public TDataSet {
public:
    explicit TTestDataSet(std::vector<TTestColumn> columns, TComponent* owner = nullptr)
        : TDataSet(owner), columns_(std::move(columns)) {
        for (const TTestColumn& column : columns_) {
            offsets_.push_back(dataSize_);
            dataSize_ += 1 + QORNativeDataSize(column.Type, column.Size);
        }
    }
    ~TTestDataSet() override { Close(); }

    // Adds a stored record directly (not through the dataset's editing), values in column
    // order as texts; std::nullopt stores null.
    void AddStoredRecord(const std::vector<std::optional<std::string>>& values);
    int StoredCount() const { return static_cast<int>(records_.size()); }
    // The stored text of a column of the i-th record (through a scratch buffer and the field).
    std::optional<std::string> StoredValue(int index, const std::string& column);

    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // Every name of a record-buffer operation called, in order, for tests that check the order
    // of framework calls against events.
    std::vector<std::string>* Trace = nullptr;
    // Exceptions handed to InternalHandleException.
    std::vector<std::exception_ptr> HandledErrors;

    bool BookmarkValid(const TBookmark& bookmark) override { return IndexOfBookmark(bookmark) >= 0; }
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;
    bool Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) override;
    TVariant Lookup(const std::string& keyFields, const TVariant& keyValues,
                    const std::string& resultFields) override;
    bool GetFieldData(TField& field, void* buffer) override;
    void SetFieldData(TField& field, const void* buffer) override;
    std::unique_ptr<TStream> CreateBlobStream(TField& field, TBlobStreamMode mode) override;

protected:
    struct TStored {
        std::int32_t Id;
        std::vector<std::uint8_t> Data;
        std::vector<std::optional<std::string>> Blobs;
    };
    class TBlobStream;

    TRecordBuffer AllocRecordBuffer() override {
        auto* buffer = new std::uint8_t[RecordBufferSize()]();
        blobs_[buffer].resize(columns_.size());
        return buffer;
    }
    void FreeRecordBuffer(TRecordBuffer& buffer) override {
        blobs_.erase(buffer);
        delete[] buffer;
        buffer = nullptr;
    }
    TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool check) override;
    int GetRecordSize() const override { return dataSize_; }
    void InternalOpen() override;
    void InternalClose() override {
        Note("InternalClose");
        if (scratch_) FreeRecordBuffer(scratch_);
        DestroyDefaultFields();
        open_ = false;
    }
    void InternalFirst() override { position_ = -1; }
    void InternalLast() override { position_ = StoredCount(); }
    void InternalInitFieldDefs() override {
        FieldDefs().Clear();
        for (const TTestColumn& column : columns_)
            FieldDefs().Add(column.Name, column.Type, column.Size, column.Required);
    }
    void InternalInitRecord(TRecordBuffer buffer) override {
        Note("InternalInitRecord");
        std::memset(buffer, 0, static_cast<std::size_t>(dataSize_));
        SetId(buffer, -1);
        blobs_[buffer].assign(columns_.size(), std::nullopt);
    }
    void InternalPost() override;
    void InternalEdit() override {
        Note("InternalEdit");
        oldRecord_.assign(ActiveBuffer(), ActiveBuffer() + dataSize_);
    }
    void InternalInsert() override { Note("InternalInsert"); }
    void InternalCancel() override { Note("InternalCancel"); }
    void InternalDelete() override;
    void InternalGotoBookmark(const std::uint8_t* bookmark) override;
    void InternalSetToRecord(TRecordBuffer buffer) override {
        const int index = IndexOfId(Id(buffer));
        if (index >= 0) position_ = index;
    }
    void InternalHandleException(std::exception_ptr error) override { HandledErrors.push_back(error); }
    bool IsCursorOpen() const override { return open_; }
    void GetBookmarkData(TRecordBuffer buffer, std::uint8_t* bookmark) const override {
        std::memcpy(bookmark, buffer + dataSize_, 4);
    }
    void SetBookmarkData(TRecordBuffer buffer, const std::uint8_t* bookmark) override {
        std::memcpy(buffer + dataSize_, bookmark, 4);
    }
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) const override {
        return static_cast<TBookmarkFlag>(buffer[dataSize_ + 4]);
    }
    void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override {
        buffer[dataSize_ + 4] = static_cast<std::uint8_t>(flag);
    }
    int GetRecNo() const override;
    int GetRecordCount() const override;
    bool GetCanModify() const override { return !readOnly_; }
    void ClearCalcFields(TRecordBuffer buffer) override {
        std::memset(buffer + dataSize_ + 5, 0, static_cast<std::size_t>(CalcFieldsSize()));
    }
    bool FindRecord(bool restart, bool goForward) override;
    TRecordBuffer StateBuffer() const override {
        if (State() == TDataSetState::OldValue)
            return oldRecord_.empty() ? nullptr : const_cast<std::uint8_t*>(oldRecord_.data());
        return TDataSet::StateBuffer();
    }

private:
    std::size_t RecordBufferSize() const {
        return static_cast<std::size_t>(dataSize_ + 5 + CalcFieldsSize());
    }
    void Note(const char* operation) {
        if (Trace) Trace->push_back(operation);
    }
    std::int32_t Id(const std::uint8_t* buffer) const {
        std::int32_t id;
        std::memcpy(&id, buffer + dataSize_, 4);
        return id;
    }
    void SetId(std::uint8_t* buffer, std::int32_t id) const { std::memcpy(buffer + dataSize_, &id, 4); }
    int IndexOfId(std::int32_t id) const {
        for (int i = 0; i < StoredCount(); ++i)
            if (records_[i].Id == id) return i;
        return -1;
    }
    int IndexOfBookmark(const TBookmark& bookmark) const {
        if (bookmark.size() != 4) return -1;
        std::int32_t id;
        std::memcpy(&id, bookmark.data(), 4);
        return IndexOfId(id);
    }
    // Copies the stored record into buffer and computes its calculated fields.
    void Load(int index, TRecordBuffer buffer);
    // The record at index passes the filter (when Filtered).
    bool Visible(int index);
    // Index of the first visible record that matches, scanning forward; -1 when none.
    int Search(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options);

    std::vector<TTestColumn> columns_;
    std::vector<int> offsets_;
    int dataSize_ = 0;
    std::vector<TStored> records_;
    std::int32_t nextId_ = 1;
    int position_ = -1;
    bool open_ = false;
    bool readOnly_ = false;
    bool filtering_ = false; // a Find* applies the filter while not Filtered
    std::vector<std::uint8_t> oldRecord_;
    TRecordBuffer scratch_ = nullptr; // searches, filters and stored-record access
    std::map<const std::uint8_t*, std::vector<std::optional<std::string>>> blobs_;
};
