#include "engine/disk/QORActiveSessionsFile.h"

#include <exception>

#include "engine/core/QORException.h"
#include "engine/core/QORLockRetry.h"
#include "engine/disk/QORPageTypes.h"

class TQORActiveSessionsFile::FirstByte {
public:
    FirstByte(TQORInternalDBDirectAccessFile& file, int unlockCode)
        : file_(file), unlockCode_(unlockCode), held_(QORLockRetry([&] { return file.LockFile(); })) {}
    ~FirstByte() noexcept(false) {
        if (held_ && !file_.UnlockFile() && std::uncaught_exceptions() == 0)
            throw EQORException(unlockCode_, "Cannot unlock sessions file");
    }
    bool Held() const { return held_; }

private:
    TQORInternalDBDirectAccessFile& file_;
    int unlockCode_;
    bool held_;
};

TQORActiveSessionsFile::TQORActiveSessionsFile(TQORDiskPageManager& pageManager)
    : file_(pageManager, QOR_PAGE_ACTIVE_SESSIONS) {}

void TQORActiveSessionsFile::CreateFile(int connections) {
    file_.CreateFile(connections);
    connections_ = connections;
}

void TQORActiveSessionsFile::OpenFile(std::int32_t firstPageNo) {
    file_.OpenFile(firstPageNo);
    connections_ = file_.GetSize();
}

void TQORActiveSessionsFile::CloseFile() {
    file_.CloseFile();
    connections_ = 0;
}

int TQORActiveSessionsFile::TakeSlot() {
    FirstByte guard(file_, 20093);
    // Without the first byte two processes could pick slots from the same view of the bytes.
    if (!guard.Held()) throw EQORException(20302, "Cannot connect session. Sessions file is locked");
    for (int slot = 0; slot < connections_; ++slot)
        if (file_.LockByte(slot)) return slot;
    throw EQORException(20094, "Cannot connect session. Maximum connections quantity exceeded or database "
                               "is open in single-user mode");
}

void TQORActiveSessionsFile::FreeSlot(int slot) {
    FirstByte guard(file_, 20096);
    if (!file_.UnlockByte(slot)) throw EQORException(20095, "Cannot disconnect session");
}

bool TQORActiveSessionsFile::HoldAllSlots() {
    FirstByte guard(file_, 20240);
    if (!guard.Held() || file_.IsRegionLocked(0, connections_)) return false;
    for (int slot = 0; slot < connections_; ++slot) {
        if (file_.LockByte(slot)) continue;
        // Another process slipped in past a first byte it did not hold: give back what we took.
        for (int taken = 0; taken < slot; ++taken)
            file_.UnlockByte(taken);
        return false;
    }
    return true;
}

void TQORActiveSessionsFile::FreeAllSlots() {
    FirstByte guard(file_, 20241);
    for (int slot = 0; slot < connections_; ++slot)
        file_.UnlockByte(slot);
}
