#pragma once
// A BLOB field's value opened as a stream, detached from where the value is kept: a compressed
// BLOB stream over a backing temporary stream that holds a copy of the stored bytes. The table
// data takes the bytes back (WriteBLOB) once the stream is closed. Writing marks it modified.
#include <memory>

#include "engine/core/QORFieldBLOBStream.h"
#include "engine/compression/QORCompressedBLOBStream.h"
#include "engine/core/QORTemporaryStream.h"

class TQORDetachedBLOBStream : public TQORFieldBLOBStream {
public:
    // The backing stream is filled with storedSize stored bytes when data is given; header gives
    // their block count and original size.
    TQORDetachedBLOBStream(bool memoryOnly, std::uint8_t algorithm, std::uint8_t level,
                           std::int32_t blockSize, const std::uint8_t* data, const TQORBLOBHeader& header);

    void SetSize(std::int64_t newSize) override;
    std::int64_t Read(void* buffer, std::int64_t count) override { return blob_->Read(buffer, count); }
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TQORSeekOrigin origin) override {
        return blob_->Seek(offset, origin);
    }
    std::int64_t Size() override { return blob_->Size(); }

    bool Modified() const override { return modified_; }
    TQORBLOBHeader Header() override;
    TQORStream& StoredBytes() override { return backing_; }

private:
    TQORTemporaryStream backing_;
    std::unique_ptr<TQORCompressedBLOBStream> blob_;
    bool modified_ = false;
};
