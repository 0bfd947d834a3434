#pragma once
// An internal file of fixed size that is read and written straight on the disk at byte
// positions, outside the page cache and the transaction. It exists mainly so that processes can
// lock its bytes: the active sessions file and each table's locks file are direct files. Its
// users serialise themselves with LockFile on the file's first byte.
#include <cstdint>
#include <vector>

class TQORDiskPageManager;

class TQORInternalDBDirectAccessFile {
public:
    TQORInternalDBDirectAccessFile(TQORDiskPageManager& pageManager, int pageType);

    // Builds the whole chain in the system session (committed by the caller).
    void CreateFile(std::int32_t size);
    // Reads the size and walks the chain.
    void OpenFile(std::int32_t firstPageNo);
    void CloseFile();
    bool IsOpen() const { return firstPageNo_ != -1; }
    std::int32_t FirstPageNo() const { return firstPageNo_; }
    // Frees every page of the chain in the system session; -1 deletes the open file.
    void DeleteFile(std::int32_t firstPageNo = -1);

    std::int32_t GetSize();
    // The bytes that may be addressed: the whole content area of a one-page file, else the size.
    std::int32_t UsableSize() const { return usableSize_; }
    std::int32_t DirectReadBuffer(void* buffer, std::int32_t count, std::int32_t position);
    std::int32_t DirectWriteBuffer(const void* buffer, std::int32_t count, std::int32_t position);

    bool LockFile();
    bool UnlockFile();
    bool LockByte(std::int32_t position);
    bool UnlockByte(std::int32_t position);
    // Every byte of position .. position + length - 1, or none of them.
    bool LockRegion(std::int32_t position, std::int32_t length);
    bool UnlockRegion(std::int32_t position, std::int32_t length);
    bool IsByteLocked(std::int32_t position);
    // True when another holder has any of the bytes position .. position + length - 1.
    bool IsRegionLocked(std::int32_t position, std::int32_t length);

private:
    void RequireOpen(const char* operation) const;
    // 20159 unless 0 <= position <= highest.
    void CheckPosition(std::int32_t position, std::int32_t highest) const;
    // The page and page offset of a content byte.
    std::pair<std::int32_t, int> FileByteOf(std::int32_t position) const;
    // Calls part(pageNo, offset, count, done) for each page's piece of a region, in order, until
    // it answers false; true when every piece was visited.
    template <typename Part> bool EachPagePart(std::int32_t position, std::int32_t length, Part part);
    std::int32_t ReadStoredSize(std::int32_t firstPageNo);
    // The chain from the first page, read straight from the file, checking the page type.
    std::vector<std::int32_t> WalkChain(std::int32_t firstPageNo, std::int64_t pages);

    TQORDiskPageManager& pm_;
    int pageType_;
    std::int32_t firstPageNo_ = -1;
    std::int32_t storedSize_ = 0;
    std::int32_t usableSize_ = 0;
    std::vector<std::int32_t> pages_;
};
