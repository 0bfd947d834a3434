#pragma once
// The rollback journal that makes a commit atomic. Before a commit overwrites any byte of the
// database file, the previous content of that byte's unit (the header area, or a whole page) is
// appended to "<database file>-journal"; the journal reaches the disk before the database file is
// touched. When the commit has written everything, the journal is removed, or, while this process
// is the database's only writer (SetKeepOpen), cut to zero length and kept open for the next
// commit, which saves creating, locking and removing a file per commit. The file is removed when
// keeping ends. A journal with a valid header found later belongs to a commit that never finished (hot):
// playing it back writes the before-images again and restores the file's size, leaving the
// database exactly as it was before that commit. An empty journal is idle: nothing to play back,
// and possibly the open journal of a live writer, so nobody else removes it.
//
// Layout (little-endian): a 32-byte header {"QORJRNL1", int32 header size 32, int32 reserved,
// int64 file size before the commit, int32 reserved, uint32 CRC of the first 28 bytes}, then
// records {int64 position, int32 length, uint32 CRC of position, length and data; data}. A record
// whose CRC does not match ends the journal: its database write never started, because each
// record is written (and, when flushing, synced) before the write it protects.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class TQORDatabaseFile;
class TQOROSFile;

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
    bool HoldsIdleFile() const { return file_ != nullptr && !active_; }

    // Starts the journal of one commit; sync makes the journal and the database durable at the
    // points that protect against power loss, not only against a killed process.
    void Begin(TQORDatabaseFile& database, bool sync);
    bool Active() const { return active_; }
    // Records the current content of a unit (identified by its start) unless already recorded.
    // Bytes beyond the end of the database file have no content worth keeping.
    void Protect(std::int64_t unitStart, std::int64_t unitLength);
    // Writes pending records to the journal file (and syncs it when syncing); call before every
    // database write.
    void BeforeDatabaseWrite();
    // The commit is complete: sync the database when syncing, then remove or empty the journal.
    void Finish();
    // The commit failed: write the before-images back and remove the journal.
    void Abandon();

    // Plays back a journal left by an interrupted commit, if there is one with a valid header, and
    // removes it; a torn one (not empty, no valid header) is removed too. An empty one is left.
    // True when a hot journal was played back.
    static bool Recover(const std::string& databaseFileName, TQORDatabaseFile& database);
    // False when no journal file exists or it is empty (idle): then nothing needs playing back.
    static bool MayBeHot(const std::string& databaseFileName);

private:
    // Closes the file; removes it when asked (syncing its folder when syncing).
    void Close(bool remove);
    void Open();
    // Appends the records waiting in memory to the journal file.
    void WritePending();

    std::string databaseFileName_;
    std::string journalName_;
    TQORDatabaseFile* database_ = nullptr;
    std::unique_ptr<TQOROSFile> file_;
    bool active_ = false; // between Begin and Finish or Abandon
    bool keepOpen_ = false;
    bool sync_ = false;
    std::int64_t originalSize_ = 0;
    std::int64_t journalSize_ = 0;
    std::unordered_set<std::int64_t> protected_;
    std::vector<std::uint8_t> pending_;
    bool unsynced_ = false;
    bool folderSynced_ = false; // the folder was synced since the file was created
};
