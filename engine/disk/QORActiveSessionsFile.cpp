/*
 * Hands out connection slots by locking one byte of the shared file per slot. held_ records which
 * slots this object locked, and generation_ records the underlying file's reconnect count at that
 * time. Each change of slot locks runs inside a FirstByte guard, a scoped lock taken through
 * LockFile, so processes change slots one at a time. OpenFile must come first, since it sizes
 * held_ from the stored size. After a reconnect the old byte locks are gone: TakeSlot first has
 * RetakeLostSlots lock them again, and the free calls only forget such slots.
 */
#include "engine/disk/QORActiveSessionsFile.h"

#include <algorithm>
#include <exception>

#include "engine/core/QORException.h"
#include "engine/core/QORLockRetry.h"
#include "engine/disk/QORDiskPageManager.h"
#include "engine/core/QORPageTypes.h"

class TQORActiveSessionsFile::FirstByte {
public:
    FirstByte(TQORInternalDBDirectAccessFile& file, int unlockCode)
        : file_(file), unlockCode_(unlockCode), held_(QORLockRetry([&] { return file.LockFile(); })) {}
    // A failed unlock throws only when no exception is already in flight, since throwing during
    // unwinding would end the program.
    ~FirstByte() noexcept(false) {
        if (held_ && !file_.UnlockFile() && std::uncaught_exceptions() == 0)
            throw EQORException(unlockCode_, QORErrorTexts::kCannotUnlockSessionsFile);
    }
    bool Held() const { return held_; }

private:
    TQORInternalDBDirectAccessFile& file_;
    int unlockCode_;
    bool held_;
};

namespace {
[[noreturn]] void RaiseSlotsLost() {
    throw EQORException(20308);
}
} // namespace

TQORActiveSessionsFile::TQORActiveSessionsFile(TQORDiskPageManager& pageManager)
    : pm_(pageManager), file_(pageManager, QOR_PAGE_ACTIVE_SESSIONS) {}

std::uint32_t TQORActiveSessionsFile::Generation() const {
    return pm_.File().ReconnectCount();
}

void TQORActiveSessionsFile::CreateFile(int connections) {
    file_.CreateFile(connections);
    connections_ = connections;
}

void TQORActiveSessionsFile::OpenFile(std::int32_t firstPageNo) {
    file_.OpenFile(firstPageNo);
    connections_ = file_.GetSize();
    held_.assign(static_cast<std::size_t>(connections_), false);
    generation_ = Generation();
    slotsLost_ = false;
}

void TQORActiveSessionsFile::CloseFile() {
    file_.CloseFile();
    connections_ = 0;
    held_.clear();
}

int TQORActiveSessionsFile::TakeSlot() {
    RetakeLostSlots();
    FirstByte guard(file_, 20093);
    // Without the first byte two processes could pick slots from the same view of the bytes.
    if (!guard.Held()) throw EQORException(20302);
    for (int slot = 0; slot < connections_; ++slot)
        if (!held_[static_cast<std::size_t>(slot)] && file_.LockByte(slot)) {
            held_[static_cast<std::size_t>(slot)] = true;
            return slot;
        }
    throw EQORException(20094);
}

void TQORActiveSessionsFile::FreeSlot(int slot) {
    if (slot >= 0 && slot < connections_ && held_[static_cast<std::size_t>(slot)]) {
        // After a reopen the byte is gone already; the other slots wait for RetakeLostSlots.
        if (generation_ == Generation()) {
            FirstByte guard(file_, 20096);
            if (!file_.UnlockByte(slot)) throw EQORException(20095);
        }
        held_[static_cast<std::size_t>(slot)] = false;
    }
    // Once this object holds no slot, the lost-slot state is reset, so RetakeLostSlots stops
    // raising 20308.
    if (std::find(held_.begin(), held_.end(), true) == held_.end()) slotsLost_ = false;
}

bool TQORActiveSessionsFile::HoldAllSlots() {
    FirstByte guard(file_, 20240);
    // All slots in one lock: it fails as a whole when any slot is taken.
    if (!guard.Held() || !file_.LockRegion(0, connections_)) return false;
    held_.assign(held_.size(), true);
    generation_ = Generation();
    return true;
}

void TQORActiveSessionsFile::FreeAllSlots() {
    if (generation_ == Generation()) {
        FirstByte guard(file_, 20241);
        // When every slot is held, as after HoldAllSlots, one region unlock matches its single
        // region lock; otherwise each held byte is unlocked on its own.
        if (std::find(held_.begin(), held_.end(), false) == held_.end())
            file_.UnlockRegion(0, connections_);
        else
            for (int slot = 0; slot < connections_; ++slot)
                if (held_[static_cast<std::size_t>(slot)]) file_.UnlockByte(slot);
    }
    held_.assign(held_.size(), false);
    slotsLost_ = false;
}

void TQORActiveSessionsFile::RetakeLostSlots() {
    if (slotsLost_) RaiseSlotsLost();
    if (generation_ == Generation()) return;
    // With no slot held nothing can be lost, so only the new count is recorded.
    if (std::find(held_.begin(), held_.end(), true) == held_.end()) {
        generation_ = Generation();
        return;
    }
    FirstByte guard(file_, 20093);
    if (!guard.Held()) throw EQORException(20302);
    for (int slot = 0; slot < connections_; ++slot)
        if (held_[static_cast<std::size_t>(slot)] && !file_.LockByte(slot)) {
            held_[static_cast<std::size_t>(slot)] = false;
            slotsLost_ = true;
        }
    generation_ = Generation();
    if (slotsLost_) RaiseSlotsLost();
}
