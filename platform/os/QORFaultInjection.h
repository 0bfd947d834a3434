#pragma once
// A seam for crash tests. Every write, size change and sync of a TQOROSFile passes through it.
// Two faults can be planned:
//   - a killed process: after N more modifying operations every write and size change fails,
//     so nothing after that point reaches any file;
//   - a power loss: every write and size change not yet followed by a sync of its file is
//     undone (the before-images are kept while tracking is on).
// Switched off (the default) it costs one atomic load per operation.
#include <cstdint>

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
    // Switches every fault off and forgets what was tracked.
    void Reset();
    // Modifying operations seen since the last Reset.
    std::int64_t OperationCount() const;

    // Hooks for TQOROSFile: 0 to go ahead, else the error to report.
    int BeforeWrite(int fd, std::int64_t position, std::int64_t count);
    int BeforeSetSize(int fd, std::int64_t size);
    void AfterSync(int fd);

private:
    TQORFaultInjector() = default;
    int CountOperation();
    void KeepBeforeImage(int fd, std::int64_t position, std::int64_t count);
};
