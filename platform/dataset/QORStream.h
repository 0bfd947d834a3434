#pragma once
// Byte streams as BLOB and memo fields read and write them: a position and a size, where the
// position may lie beyond the end (a later write fills the gap with zero bytes).
#include <cstdint>
#include <string>
#include <vector>

enum class TSeekOrigin { Beginning, Current, End };
// How a dataset opens a BLOB field's stream; Write empties the field first.
enum class TBlobStreamMode { Read, Write, ReadWrite };

class TStream {
public:
    TStream() = default;
    virtual ~TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Copies up to count bytes from the position and moves past them; fewer only at the end.
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    // Returns the number of bytes written; fewer than count means the write failed.
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // Returns the new position; a target before the beginning leaves the position unchanged and
    // returns -1.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size() = 0;
    virtual void SetSize(std::int64_t size) = 0;

    std::int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::Beginning); }
    // Everything from the position to the end, as bytes.
    std::string ReadRest();
    // Copies source from its position to its end into this stream at its position.
    void CopyFrom(TStream& source);
};

// A stream over bytes in memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
    void SetSize(std::int64_t size) override;

    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::int64_t position_ = 0;
};
