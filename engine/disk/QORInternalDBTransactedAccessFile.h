#pragma once
// An internal file that goes through the page cache and the session transaction: its content is
// always read and written whole, optionally compressed, and a writer's new content is invisible
// to other sessions until it commits. The system directory, the table list and each table's
// metadata and most-updated data are such files.
#include <cstdint>

#include "engine/compression/QORCodecBuffer.h"
#include "engine/disk/QORInternalFileLayout.h"

class TQORPage;
class TQORPageManager;

struct TQORInternalFileInfo {
    std::int32_t storedSize = 0;
    std::int32_t originalSize = 0;
    std::uint8_t algorithm = 0;
    bool justRead = false;
};

class TQORInternalDBTransactedAccessFile {
public:
    TQORInternalDBTransactedAccessFile(TQORPageManager& pageManager, int pageType);

    void CreateFile(int session);
    // -1 is ignored.
    void OpenFile(std::int32_t firstPageNo);
    void CloseFile() { firstPageNo_ = -1; }
    bool IsOpen() const { return firstPageNo_ != -1; }
    std::int32_t FirstPageNo() const { return firstPageNo_; }
    // Frees every page of the chain at the session's commit; -1 deletes the open file. The object
    // is closed afterwards.
    void DeleteFile(int session, std::int32_t firstPageNo = -1);

    // 20237 when the header's sizes do not fit the database (below).
    TQORInternalFileInfo GetFileInfo(int session, bool validate);
    // The size of the content before compression.
    std::int32_t GetSize(int session);
    // The whole content, decompressed. Its buffer grows with what the file really holds, so a
    // damaged size in the header cannot make it huge.
    TQORCodecBuffer ReadContent(int session, bool validate);
    // Copies the first count bytes of the content (30387 when the content is shorter).
    void ReadFile(int session, void* buffer, bool validate, std::int32_t count);
    // Replaces the whole content; algorithm 0 stores it as it is.
    void WriteFile(int session, const void* buffer, int level, int algorithm, std::int32_t count);

private:
    void RequireOpen(const char* operation) const;
    TQORInternalFileHeader CheckedHeader(const TQORPage& page);

    TQORPageManager& pm_;
    int pageType_;
    std::int32_t firstPageNo_ = -1;
};
