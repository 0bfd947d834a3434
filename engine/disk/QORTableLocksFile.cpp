/*
 * Maps a table's lock types and sessions onto byte offsets of its direct locks file, and reads and
 * writes the record IDs stored after the type bytes. With N connections, lock type t uses bytes t
 * x N to t x N + N - 1, and the record IDs start at 6 x N. OpenFile must succeed before any lock
 * or record-ID call.
 */
#include "engine/disk/QORTableLocksFile.h"

#include "engine/core/QORException.h"
#include "engine/disk/QORDiskPageManager.h"
#include "engine/core/QORPageTypes.h"

namespace {
constexpr int kLockTypeBytes = 6; // types 0 .. 5 have a byte per session
constexpr int kRecordIDSize = 6;
} // namespace

TQORTableLocksFile::TQORTableLocksFile(TQORDiskPageManager& pageManager, int connections)
    : pm_(pageManager), file_(pageManager, QOR_PAGE_TABLE_LOCKS), connections_(connections) {}

std::uint32_t TQORTableLocksFile::Generation() const {
    return pm_.File().ReconnectCount();
}

void TQORTableLocksFile::CreateFile() {
    // Six type rows plus six record-ID bytes per connection give 12 bytes each; for example, 10
    // connections make 120 bytes.
    file_.CreateFile(12 * connections_);
}

void TQORTableLocksFile::OpenFile(std::int32_t firstPageNo) {
    file_.OpenFile(firstPageNo);
    // A file made for fewer connections would put bytes of this file's sessions outside it.
    if (file_.GetSize() < 12 * connections_)
        throw EQORException(20159,
                            file_.GetSize(), 12 * connections_);
}

bool TQORTableLocksFile::IsTypeHeldByOthers(int type, int except) {
    // Example with 8 connections, type 2 and except 3: bytes 16 to 18 are checked, then bytes 20
    // to 23, and byte 19 is skipped.
    const std::int32_t base = type * connections_;
    // The lower range is checked only when sessions below except exist.
    if (except > 0 && file_.IsRegionLocked(base, except)) return true;
    const std::int32_t after = except + 1;
    return after < connections_ && file_.IsRegionLocked(base + after, connections_ - after);
}

void TQORTableLocksFile::WriteRecordID(int session, const std::uint8_t (&recordID)[6]) {
    // Session s's ID follows the 6N type bytes at 6s; with N = 4 and s = 2 it is written at 24 +
    // 12 = 36.
    file_.DirectWriteBuffer(recordID, kRecordIDSize, kLockTypeBytes * connections_ + kRecordIDSize * session);
}

void TQORTableLocksFile::ReadRecordIDs(std::uint8_t* ids) {
    // One read returns every session's ID, so ids must have room for 6 x connections bytes.
    file_.DirectReadBuffer(ids, kRecordIDSize * connections_, kLockTypeBytes * connections_);
}
