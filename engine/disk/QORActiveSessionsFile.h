#pragma once
// The active sessions file: a direct internal file (page type 5) of one byte per allowed
// connection. A process holds connection slot s by keeping content byte s locked for the life of
// the connection; the operating system drops the lock when the process ends, so a crashed
// process never keeps its slot. The first byte of the file's first page serialises every change
// of the slots between processes.
#include <cstdint>
#include <vector>

#include "engine/disk/QORInternalDBDirectAccessFile.h"

class TQORDiskPageManager;

class TQORActiveSessionsFile {
public:
    static constexpr int kDefaultConnections = 500;

    explicit TQORActiveSessionsFile(TQORDiskPageManager& pageManager);

    // Builds the file in the system session (committed by the caller).
    void CreateFile(int connections);
    // The number of connections is the stored size.
    void OpenFile(std::int32_t firstPageNo);
    void CloseFile();
    bool IsOpen() const { return file_.IsOpen(); }
    std::int32_t FirstPageNo() const { return file_.FirstPageNo(); }
    int Connections() const { return connections_; }

    // Takes the lowest free slot. Fails with 20302 when the first byte cannot be had (no slot is
    // taken then), with 20094 when every slot is held and with 20093 when the first byte cannot
    // be released.
    int TakeSlot();
    // 20095 when the slot's byte cannot be released, 20096 when the first byte cannot. A slot
    // whose byte went with a reopened file is only forgotten.
    void FreeSlot(int slot);
    // Single-user start: locks every slot when no other process holds any; false otherwise.
    bool HoldAllSlots();
    void FreeAllSlots();
    // True while another connection holds a slot.
    bool AnySlotHeld() { return file_.IsRegionLocked(0, connections_); }
    // A file reopened after its handle went bad holds none of the slot bytes taken before: takes
    // them again. When another process took one meanwhile, two connections would share a session
    // number (and so each other's table locks): 20308, and so on every later call, until the
    // slots are freed. 20302 when the first byte cannot be had (tried again at the next call).
    void RetakeLostSlots();

private:
    // Holds the first byte for a scope when it could be taken within the lock retry.
    class FirstByte;

    std::uint32_t Generation() const;

    TQORDiskPageManager& pm_;
    TQORInternalDBDirectAccessFile file_;
    int connections_ = 0;
    std::vector<bool> held_;       // the slots whose bytes this object took
    std::uint32_t generation_ = 0; // the file's reconnect count when they were taken
    bool slotsLost_ = false;
};
