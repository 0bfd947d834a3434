#pragma once
// A connection of the component layer to one database: the in-memory database "MEMORY", the
// temporary database "TEMP", or a disk database file. Sessions that name the same file under the
// same session name share one database data object and its page cache; the process keeps those
// objects in one list guarded by one lock, and a disk database leaves the list (and its file is
// closed) when its last session disconnects.
//
// Threads. The list of databases that local sessions opened (MEMORY, TEMP and the disk files) is
// guarded by one mutex, taken by SetConnected and CreateDatabase for the whole of a connect,
// disconnect or create: opening or closing a file therefore runs under it. It is the outermost
// lock of the engine (see TQORDatabaseData for the order): a thread inside a database operation
// never connects or disconnects a session. A session object itself belongs to one thread at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/QORBaseSession.h"
#include "engine/disk/QORDiskEngine.h"

class TQORDatabaseData;

// Makes the process-wide list of databases with MEMORY and TEMP in it, if it is not there yet.
// It is made on first use otherwise; whatever is made after it is destroyed before it at exit.
void QORStartLocalDatabases();

class TQORLocalSession : public TQORBaseSession {
public:
    TQORLocalSession() = default;
    ~TQORLocalSession() override;

    virtual bool IsConnected() const { return database_ != nullptr; }
    // On: finds or creates the database data and attaches to it (the file is opened by its first
    // session). Off: detaches; a disk database without sessions is closed.
    virtual void SetConnected(bool connected);
    virtual bool GetRepairMode();
    virtual void SetRepairMode(bool repairMode);
    // Shrinks the database file by its unused trailing pages.
    void TruncateUnusedPages();
    // Attaches to the database that a session of this process has open under databaseName (MEMORY
    // and TEMP always are), taking its file name, session name and mode: 20151 when no open
    // database has that name. The session must not be connected.
    void ConnectToOpenDatabase(const std::string& databaseName);
    // Creates the database file (20092 when this process has it open). An existing file of that
    // name is replaced only when asked; otherwise creation fails (30361).
    virtual void CreateDatabase(TQORExistingFile existing = TQORExistingFile::Keep);
    // Attaches when needed.
    virtual void GetTableNames(std::vector<std::string>& list);
    virtual bool TableExists(const std::string& name);
    virtual void StartTransaction();
    // 20229 outside a transaction.
    virtual void Commit(bool flush);
    virtual void Rollback();
    virtual void Flush();

    // The attached database data (20151 when not connected).
    TQORDatabaseData& Database() const;
    bool IsDisk() const;

    std::string DatabaseName;
    std::string DatabaseFileName;
    std::string SessionName = "Default";
    std::string Password;
    std::uint8_t CipherID = 0;
    std::int32_t PageSize = 4096;
    std::int32_t ExtentPageCount = 8;
    std::int32_t MaxConnections = 500;
    bool ReadOnly = false;
    bool Exclusive = false;
    bool NeedsRepair = false;
    // Set with NeedsRepair when the file's format is older than repair in place can handle.
    bool NeedsConversion = false;

private:
    // Adds this session to the database and takes over what a file settled on.
    void Attach(TQORDatabaseData& database);

    TQORDatabaseData* database_ = nullptr;
};
