#pragma once
// The pages one session allocated in its open transaction, kept in a small file beside the
// database ("<database>-alloc-<process>-<owner>-<session>"). Allocation marks a page used in the
// free-space maps at once, long before the commit that makes anything refer to it; if the process
// dies in between, the page would stay used and unreferenced for good. The log names such pages:
// the next opener of the database frees the pages of every log whose owner is gone.
//
// The owner holds a byte lock on the log while it lives, so a log whose lock can be taken belongs
// to a dead process. Ordering keeps recovery safe: a page is logged before it is marked used; a
// commit first logs the commit counter it will leave in the header, so a recovery that finds the
// header at that counter knows the pages are committed data and keeps them (a commit undone by its
// journal leaves the counter below it); the log is emptied once the commit's journal is gone or
// empty, and before a rollback frees its pages, so a logged page is never one that someone else
// owns now.
//
// Entries are int32 page numbers; -1 followed by an int32 counter marks a commit.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TQOROSFile;

class TQORAllocationLog {
public:
    TQORAllocationLog(const std::string& databaseFileName, int session);
    // Removes the log when its transaction ended; otherwise leaves it for recovery.
    ~TQORAllocationLog();

    // Records a page about to be marked used (creating the log on first use).
    void Add(std::int32_t pageNo);
    // The transaction ended: nothing it allocated may be freed by a recovery any more.
    void Clear();
    // Records that a commit will leave the header's commit counter at counter.
    void MarkCommit(std::int32_t counter);
    // Makes the log durable; a commit that survives power loss does this before its journal,
    // whose before-images of the maps already mark the logged pages used.
    void Sync();

    // Frees, through freePage, the pages of the logs left by dead processes, unless the header's
    // commitCounter shows that their commit completed, and removes those logs. Call it holding
    // the database lock, after any journal has been played back.
    static void RecoverOrphans(const std::string& databaseFileName, std::int32_t commitCounter,
                               const std::function<void(std::int32_t)>& freePage);

private:
    void Append(const std::uint8_t* bytes, std::int64_t count);

    std::string name_;
    std::unique_ptr<TQOROSFile> file_;
    std::int64_t size_ = 0;
};
