#pragma once
// The stream a dataset gets for a memo or BLOB field: it wraps the table data's stream of the
// field's value and refuses changes when it was opened for reading.
#include <cstdint>
#include <memory>

#include "engine/core/QORFieldBLOBStream.h"

class TQORLocalBLOBStream : public TQORStream {
public:
    TQORLocalBLOBStream(std::unique_ptr<TQORFieldBLOBStream> stream, std::int32_t fieldNo, int mode);

    void SetSize(std::int64_t newSize) override;
    std::int64_t Read(void* buffer, std::int64_t count) override { return stream_->Read(buffer, count); }
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TQORSeekOrigin origin) override {
        return stream_->Seek(offset, origin);
    }
    std::int64_t Size() override { return stream_->Size(); }

    bool ReadOnly() const { return readOnly_; }
    std::int32_t FieldNo() const { return fieldNo_; }
    int Mode() const { return mode_; }
    TQORFieldBLOBStream& Wrapped() { return *stream_; }

private:
    std::unique_ptr<TQORFieldBLOBStream> stream_;
    std::int32_t fieldNo_;
    int mode_;
    bool readOnly_;
};
