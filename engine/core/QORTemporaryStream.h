#pragma once
// Scratch data that stays in memory while small: once a write or a size change would take it
// beyond kMemoryLimit bytes it moves to a temporary file of the system's naming (prefix "QOR"),
// removed from its folder at once, and continues there. A memory-only stream never moves.
#include <memory>

#include "engine/core/QORMemoryStream.h"

class TQORTemporaryStream : public TQORStream {
public:
    static constexpr std::int64_t kMemoryLimit = 1048576;

    explicit TQORTemporaryStream(bool memoryOnly);
    ~TQORTemporaryStream() override;

    void SetSize(std::int64_t newSize) override;
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TQORSeekOrigin origin) override;
    std::int64_t Size() override { return stream_->Size(); }

    bool InFile() const { return memory_ == nullptr; }

private:
    // Moves to a temporary file when newEnd passes the limit (10104 when none can be made).
    void MakeRoomFor(std::int64_t newEnd);

    bool memoryOnly_;
    // The memory stream while in memory (then stream_ is the same object), null once in a file.
    TQORMemoryStream* memory_;
    std::unique_ptr<TQORStream> stream_;
};
