#pragma once
// The stream a dataset hands out for a memo or BLOB field: the cursor's stream on the field's
// value in one record buffer, seen through the dataset framework's stream interface.
//
// Opened for writing it starts empty. A write of at least one byte, or setting the size to the
// current size, marks it modified. Freeing it closes the field's streams in the cursor, which
// writes a changed value into the record buffer, and then, when modified, marks the field
// modified and tells the dataset's data sources.
#include <cstdint>

#include "platform/dataset/QORStream.h"

class TField;
class TQORDataSet;
class TQORStream;

class TQORBLOBStream : public TStream {
public:
    // 10106 for a writing mode on a read-only dataset; 10111 for a writing mode while the
    // dataset is neither editing nor inserting. The stream may come out without an engine
    // stream (HasStream) when the record could not be read again.
    TQORBLOBStream(TQORDataSet& dataSet, TField& field, TBlobStreamMode mode);
    ~TQORBLOBStream() override;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;
    void SetSize(std::int64_t size) override;

    bool HasStream() const { return stream_ != nullptr; }

private:
    TQORDataSet& dataSet_;
    TField& field_;
    std::uint8_t* record_;
    TQORStream* stream_ = nullptr;
    bool modified_ = false;
};
