#pragma once
// The rollback journal that makes a commit atomic. Before a commit overwrites any byte of the
// database file, the previous content of that byte's unit (the header area, or a whole page) is
// appended to "<database file>-journal"; the journal reaches the disk before the database file is
// touched. When the commit has written everything, the journal is removed. A journal found later
// belongs to a commit that never finished: playing it back writes the before-images again and
// restores the file's size, leaving the database exactly as it was before that commit.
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

    // Starts the journal of one commit; sync makes the journal and the database durable at the
    // points that protect against power loss, not only against a killed process.
    void Begin(TQORDatabaseFile& database, bool sync);
    bool Active() const { return file_ != nullptr; }
    // Records the current content of a unit (identified by its start) unless already recorded.
    // Bytes beyond the end of the database file have no content worth keeping.
    void Protect(std::int64_t unitStart, std::int64_t unitLength);
    // Writes pending records to the journal file (and syncs it when syncing); call before every
    // database write.
    void BeforeDatabaseWrite();
    // The commit is complete: sync the database when syncing, then remove the journal.
    void Finish();
    // The commit failed: write the before-images back and remove the journal.
    void Abandon();

    // Plays back a journal left by an interrupted commit, if there is one with a valid header, and
    // removes it. True when something was restored.
    static bool Recover(const std::string& databaseFileName, TQORDatabaseFile& database);
    static bool Exists(const std::string& databaseFileName);

private:
    void Close(bool remove);

    std::string databaseFileName_;
    std::string journalName_;
    TQORDatabaseFile* database_ = nullptr;
    std::unique_ptr<TQOROSFile> file_;
    bool sync_ = false;
    std::int64_t originalSize_ = 0;
    std::int64_t journalSize_ = 0;
    std::unordered_set<std::int64_t> protected_;
    std::vector<std::uint8_t> pending_;
    bool unsynced_ = false;
};
