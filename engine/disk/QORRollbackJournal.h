#pragma once
// The rollback journal that makes a commit atomic. Before a commit overwrites any byte of the
// database file, the previous content of that byte's unit (the header area, or a whole page) is
// appended to "<database file>-journal"; the journal reaches the disk before the database file is
// touched. When the commit has written everything, the journal is removed, or, while this process
// is the database's only writer (SetKeepOpen), cut to zero length and kept open for the next
// commit, which saves creating, locking and removing a file per commit. The file is removed when
// keeping ends. An empty journal is idle: nothing to play back, and possibly the open journal of a
// live writer, so nobody else removes it.
//
// Layout (little-endian): a 48-byte header {"QORJRNL3", int32 header size 48, int32 record count,
// int64 file size before the commit, int32 commit counter before the commit, int32 reserved,
// uint64 commit identity, int32 reserved, uint32 CRC-32C of the first 44 bytes}, then that many
// records {int64 position, int32 length, uint32 CRC-32C of position, length and data; data}.
// A "QORJRNL2" journal (of an earlier build) has the same layout with the engine's CRC-32.
//
// Records are appended first and the header, with the new count, is rewritten after them (with a
// sync in between when syncing), all before the database write they protect. So:
//   - a valid header promises that its records are all there: they are played back (the commit is
//     undone), or, when any is missing or fails its CRC, the journal is damaged: the commit may
//     have written pages whose before-images are lost, so the journal is never removed nor played
//     back in part; the database needs repair;
//   - a journal without a valid header (empty header area, torn first write) is one that no
//     database write ever relied on: it is removed;
//   - records beyond the header's count were written for writes that never happened: ignored.
// The header is one write of 48 bytes at the start of the file, inside one disk sector, so it is
// either the old header or the new one, never a mix.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class TQORDatabaseFile;
class TQOROSFile;

// What a look at a journal found.
struct TQORJournalRecovery {
    enum Kind { Nothing, PlayedBack, Damaged };
    Kind kind = Nothing;
    std::uint64_t commitID = 0; // of the commit that was undone
    std::string damage;         // why a damaged journal cannot be played back
};
// The steps of one commit, in their only order: Begin starts journaling before-images; the first
// BeforeDatabaseWrite puts them on disk and opens the database to writes; Finish ends a commit
// that wrote, Abandon ends one at any step. The journal asserts the order.
enum class TQORCommitPhase { Idle, Journaling, WritingDatabase };

class TQORRollbackJournal {
public:
    explicit TQORRollbackJournal(std::string databaseFileName);
    ~TQORRollbackJournal();

    static std::string NameFor(const std::string& databaseFileName) { return databaseFileName + "-journal"; }

    // Keeps the journal file open and empty between commits. Only for the database's sole writer:
    // another writer could neither open the kept file nor rely on it staying where it is. Turning
    // it off closes and removes an idle kept file.
    void SetKeepOpen(bool keepOpen);
    // True while the kept file is open and idle: no journal of an interrupted commit can exist.
    bool HoldsIdleFile() const { return file_ != nullptr && phase_ == TQORCommitPhase::Idle; }
    // While keeping: opens the kept file, empty, ahead of the first commit, so that looks for an
    // interrupted commit end at HoldsIdleFile instead of the file system. Only under the database
    // lock, after such a look found no journal to play back (it would be emptied).
    void OpenKeptFile();

    // Starts the journal of one commit; sync makes the journal and the database durable at the
    // points that protect against power loss, not only against a killed process. The commit counter
    // and identity go into the header.
    void Begin(TQORDatabaseFile& database, bool sync, std::int32_t commitCounter, std::uint64_t commitID);
    bool Active() const { return phase_ != TQORCommitPhase::Idle; }
    // Records the current content of a unit (identified by its start) unless already recorded.
    // Bytes beyond the end of the database file have no content worth keeping.
    void Protect(std::int64_t unitStart, std::int64_t unitLength);
    // Writes pending records to the journal file (and syncs it when syncing); call before every
    // database write.
    void BeforeDatabaseWrite();
    // The commit is complete: sync the database when syncing, then remove or empty the journal.
    void Finish();
    // The commit failed: write the before-images back and remove the journal.
    TQORJournalRecovery Abandon(const std::function<void(std::uint64_t)>& undone);

    // Plays back a journal left by an interrupted commit and removes it when its header is valid
    // and all its records are; one without a valid header is removed; an empty one is left, and
    // so is a damaged one (reported, nothing written). A journal that must be played back while
    // the database is open read-only fails with 30462.
    // Once the before-images are back, and before the journal goes, undone learns the identity of
    // the commit that was undone.
    static TQORJournalRecovery Recover(const std::string& databaseFileName, TQORDatabaseFile& database,
                                       const std::function<void(std::uint64_t)>& undone = {});
    // False when no journal file exists or it is empty (idle): then nothing needs playing back.
    static bool MayBeHot(const std::string& databaseFileName);

private:
    // Closes the file; removes it when asked (syncing its folder when syncing).
    void Close(bool remove);
    void Open();
    // Appends the records waiting in memory to the journal file, then rewrites the header.
    void WritePending();
    void WriteHeader();

    std::string databaseFileName_;
    std::string journalName_;
    TQORDatabaseFile* database_ = nullptr;
    std::unique_ptr<TQOROSFile> file_;
    TQORCommitPhase phase_ = TQORCommitPhase::Idle;
    bool keepOpen_ = false;
    bool sync_ = false;
    std::int64_t originalSize_ = 0;
    std::int32_t commitCounter_ = 0;
    std::uint64_t commitID_ = 0;
    std::int32_t recordCount_ = 0;   // records in the file, as its header says
    std::int32_t pendingRecords_ = 0;
    std::int64_t journalSize_ = 0;   // bytes of records in the file, after the header
    std::unordered_set<std::int64_t> protected_;
    std::unique_ptr<std::uint8_t[]> pending_; // records not yet in the file, allocated on first use
    std::size_t pendingSize_ = 0;
    bool unsynced_ = false;
    bool folderSynced_ = false; // the folder was synced since the file was created
};
