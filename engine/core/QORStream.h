#pragma once
// The engine's byte streams. Every stream has a position and a size; a position may lie beyond
// the end (a later write then extends the stream). Each stream carries its own lock for callers
// that share it between threads; the stream operations themselves never take it.
#include <cstdint>
#include <functional>
#include <mutex>

enum class TQORSeekOrigin { Beginning, Current, End };

class TQORStream;
// Progress while copying between streams: the sender and a percentage from 0 to 100.
using TQORStreamProgressEvent = std::function<void(TQORStream& sender, double percent)>;

class TQORStream {
public:
    static constexpr std::int32_t kDefaultBlockSize = 102400;

    TQORStream() = default;
    virtual ~TQORStream() = default;
    TQORStream(const TQORStream&) = delete;
    TQORStream& operator=(const TQORStream&) = delete;

    virtual void SetSize(std::int64_t newSize) = 0;
    // Copies up to count bytes from the position; fewer only at the end of the stream.
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    // Returns the number of bytes written; fewer than count means the write failed.
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // Returns the new position, or -1 (the position unchanged) when it would be negative.
    virtual std::int64_t Seek(std::int64_t offset, TQORSeekOrigin origin) = 0;
    virtual void Lock() { lock_.lock(); }
    virtual void Unlock() { lock_.unlock(); }
    virtual std::int64_t Size() = 0;

    std::int64_t Position() { return Seek(0, TQORSeekOrigin::Current); }
    // The bytes from the position to the end (negative when the position lies beyond it).
    std::int64_t Remaining() { return Size() - Position(); }
    void SetPosition(std::int64_t position) { Seek(position, TQORSeekOrigin::Beginning); }

    // The unit in which LoadFromStream and SaveToStream copy.
    std::int32_t BlockSize() const { return blockSize_; }
    void SetBlockSize(std::int32_t blockSize) { blockSize_ = blockSize; }
    void SetOnProgress(TQORStreamProgressEvent handler) { onProgress_ = std::move(handler); }

    // Replaces the content with count bytes of source from startPosition. Both streams keep
    // their positions.
    void LoadFromStream(TQORStream& source, std::int64_t count, std::int64_t startPosition);
    // Writes the whole content, from the beginning, to target at target's position. Both
    // streams keep their positions.
    void SaveToStream(TQORStream& target);

protected:
    // The target of a seek by offset from origin, or -1 when it would be negative.
    static std::int64_t ResolveSeek(std::int64_t offset, TQORSeekOrigin origin, std::int64_t position,
                                    std::int64_t size);

private:
    struct TCopyCodes {
        int blockSizeZero, shortRead, shortWrite;
    };
    // Copies count bytes from source's position to target's position, block by block, firing
    // progress with source's position as a share of its size.
    void Copy(TQORStream& source, TQORStream& target, std::int64_t count, const TCopyCodes& codes);
    void Progress(double percent) {
        if (onProgress_) onProgress_(*this, percent);
    }

    std::int32_t blockSize_ = kDefaultBlockSize;
    TQORStreamProgressEvent onProgress_;
    std::recursive_mutex lock_;
};
