#pragma once
// A seam for crash and failure tests. Every read, write, size change, sync and byte lock of a
// TQOROSFile passes through it. Three faults can be planned:
//   - a killed process: after N more modifying operations every write and size change fails,
//     so nothing after that point reaches any file;
//   - a power loss: every write and size change not yet followed by a sync of its file is
//     undone (the before-images are kept while tracking is on);
//   - one failing call: the nth read, write (or size change), sync, or lock call (taking,
//     releasing or testing a byte lock) fails with EIO, and the process goes on.
// Switched off (the default) it costs one atomic load per operation.
#include <cstdint>

enum class TQORFaultCall { Read, Write, Sync, Lock };

class TQORFaultInjector {
public:
    static TQORFaultInjector& Instance();

    // Lets `operations` more writes and size changes through, then fails the next `failures` of
    // them (by default all) with EIO.
    void StopWritesAfter(std::int64_t operations, std::int64_t failures = INT64_MAX);
    // Starts keeping before-images of unsynced changes for LosePower.
    void TrackUnsyncedWrites();
    // Undoes every change that no sync made durable.
    void LosePower();
    // Counts the calls of a kind from now on and fails the nth of them (1-based), once; a number
    // never reached only counts.
    void FailCall(TQORFaultCall kind, std::int64_t nth);
    // Calls of the planned kind counted since FailCall.
    std::int64_t CallCount() const;
    // Switches every fault off and forgets what was tracked.
    void Reset();
    // Modifying operations seen since the last Reset.
    std::int64_t OperationCount() const;

    // Hooks for TQOROSFile: 0 to go ahead, else the error to report.
    int BeforeWrite(int fd, std::int64_t position, std::int64_t count);
    int BeforeSetSize(int fd, std::int64_t size);
    int BeforeRead();
    int BeforeSync();
    int BeforeLock();
    void AfterSync(int fd);

private:
    TQORFaultInjector() = default;
    int CountOperation();
    int CountCall(TQORFaultCall kind);
    void KeepBeforeImage(int fd, std::int64_t position, std::int64_t count);
};
