#pragma once
// The pages one session allocated in its open transaction, kept in a small file beside the
// database ("<database>-alloc-<process>-<owner>-<session>"). Allocation marks a page used in the
// free-space maps at once, long before the commit that makes anything refer to it; if the process
// dies in between, the page would stay used and unreferenced for good. The log names such pages:
// the next opener of the database frees the pages of every log whose owner is gone.
//
// The owner holds a byte lock on the log while it lives, so a log whose lock can be taken belongs
// to a dead process. Ordering keeps recovery safe: a page is logged before it is marked used; a
// commit first logs a commit marker with the commit's identity (drawn at random for each commit,
// and written into the commit's journal too), so a recovery that finds the marker knows the pages
// may be committed data and keeps them; whoever plays that journal back (the commit is undone)
// appends an undone marker with the same identity before removing the journal, and then the pages
// are given back. The identity is the commit's own: no counter value that a peer's later commits
// reach can pass for it. The log is emptied once the commit's journal is gone or empty, and before
// a rollback frees its pages; an allocation that fails after logging its page takes the entry
// back. So a logged page is never one that someone else owns now, with one exception: the last
// page of a log whose owner died between logging it and marking it used was free from then on,
// and may belong to anyone by the time a recovery comes (see RecoverOrphans).
//
// Entries are int32 page numbers; -1 followed by a uint64 identity marks a commit, -2 followed
// by one marks that commit undone; -3 says the pages before it were all marked used.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TQOROSFile;

class TQORAllocationLog {
public:
    TQORAllocationLog(const std::string& databaseFileName, int session);
    // Removes the log when its transaction ended; otherwise leaves it for recovery.
    ~TQORAllocationLog();

    // Records a page about to be marked used (creating the log on first use). With mayWait (the
    // only writer, whose map changes wait in memory too) the entry may stay in memory until
    // WriteWaiting, which must come before the page's map bit reaches the file; every other
    // operation writes waiting entries first.
    void Add(std::int32_t pageNo, bool mayWait = false);
    void WriteWaiting();
    // Takes back the page just added: it could not be marked used after all.
    void RetractLast();
    // Records that every page logged so far was marked used. Needed before any of them is written
    // (an early write of a new page): a recovery must not take a written last page for one its
    // owner may not have obtained.
    void MarkObtained();
    // The transaction ended: nothing it allocated may be freed by a recovery any more.
    void Clear();
    // Records that the commit with this identity starts.
    void MarkCommit(std::uint64_t commitID);
    // Records that the commit with this identity was undone, if it is this log's last commit.
    void MarkUndone(std::uint64_t commitID);
    // Makes the log durable; a commit that survives power loss does this before its journal,
    // whose before-images of the maps already mark the logged pages used.
    void Sync();

    // Frees, through freePage, the pages of the logs left by dead processes, unless the log's
    // last commit was not undone, and removes those logs. A log's last page may not have become
    // its owner's (it died before marking the page used): that page is freed only when no other
    // log names it and neverWritten says nothing was ever written into it. Call it holding the database
    // lock, after any journal has been played back.
    static void RecoverOrphans(const std::string& databaseFileName,
                               const std::function<void(std::int32_t)>& freePage,
                               const std::function<bool(std::int32_t)>& neverWritten);
    // Appends the undone marker to the logs whose last commit has this identity, which belong to
    // dead processes.
    // Call it holding the database lock, after playing that commit's journal back and before
    // removing it.
    static void MarkUndoneInOrphans(const std::string& databaseFileName, std::uint64_t commitID);

private:
    void Append(const std::uint8_t* bytes, std::int64_t count);

    std::string name_;
    std::unique_ptr<TQOROSFile> file_;
    std::int64_t size_ = 0;
    std::uint64_t lastCommitID_ = 0; // of the last commit marker written, 0 when none
    bool tailIsPage_ = false;        // the last entry is a page with no marker after it
    std::vector<std::uint8_t> waiting_; // entries after the file's size_ bytes, not written yet
};
