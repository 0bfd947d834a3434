#include "components/QORLocalSession.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "engine/core/QORException.h"
#include "engine/disk/QORDiskEngine.h"
#include "engine/memory/QORMemoryEngine.h"
#include "platform/os/QORCaseMapping.h"

namespace {
// The disk databases that local sessions opened, with the session name each was opened under.
// MEMORY and TEMP live for the whole process. The mutex is the one lock under which sessions
// connect, disconnect and create databases.
struct TLocalDatabases {
    std::mutex mutex;
    std::unique_ptr<TQORDatabaseData> memory;
    std::unique_ptr<TQORDatabaseData> temp;
    struct Entry {
        TQORDatabaseData* database;
        std::string sessionName;
    };
    std::vector<Entry> disk;

    TLocalDatabases()
        : memory(QORMakeMemoryDatabase()), temp(QORMakeTemporaryDatabase()) {}

    std::vector<Entry>::iterator FindDisk(const std::string& fileName, const std::string* sessionName) {
        return std::find_if(disk.begin(), disk.end(), [&](const Entry& e) {
            return TQORCaseMapping::SameText(e.database->FileName(), fileName) &&
                   (!sessionName || TQORCaseMapping::SameText(e.sessionName, *sessionName));
        });
    }
};
TLocalDatabases& Databases() {
    static TLocalDatabases databases;
    return databases;
}
} // namespace

TQORLocalSession::~TQORLocalSession() {
    if (database_) try {
            SetConnected(false);
        } catch (...) {
        }
}

TQORDatabaseData& TQORLocalSession::Database() const {
    if (!database_) throw EQORException(20151);
    return *database_;
}

bool TQORLocalSession::IsDisk() const {
    return database_ && database_->IsFile();
}

void TQORLocalSession::SetConnected(bool connected) {
    TLocalDatabases& list = Databases();
    std::lock_guard guard(list.mutex);
    if (connected == (database_ != nullptr)) return;
    if (!connected) {
        TQORDatabaseData* database = database_;
        database_ = nullptr;
        database->RemoveSession(*this);
        if (database->IsFile() && database->SessionCount() == 0) {
            list.disk.erase(list.FindDisk(database->FileName(), nullptr));
            delete database;
        }
        return;
    }
    const bool memory = TQORCaseMapping::SameText(DatabaseName, "MEMORY");
    if (memory || TQORCaseMapping::SameText(DatabaseName, "TEMP")) {
        TQORDatabaseData& database = memory ? *list.memory : *list.temp;
        database.AddSession(*this);
        database_ = &database;
        return;
    }
    auto it = list.FindDisk(DatabaseFileName, &SessionName);
    const bool created = it == list.disk.end();
    std::unique_ptr<TQORDatabaseData> opened;
    if (created) opened = QOROpenDiskDatabase(DatabaseName, DatabaseFileName, {MultiUser, Exclusive, ReadOnly});
    TQORDatabaseData* disk = created ? opened.get() : it->database;
    disk->AddSession(*this);
    if (created) {
        list.disk.push_back({disk, SessionName});
        opened.release(); // the list owns it now: it is deleted when its last session leaves
    }
    database_ = disk;
    ReadOnly = disk->SessionsReadOnly();
    NeedsRepair = disk->NeedsRepair();
    MaxConnections = disk->Connections();
    PageSize = disk->PageSize();
}

bool TQORLocalSession::GetRepairMode() {
    return Database().RepairMode();
}

void TQORLocalSession::SetRepairMode(bool repairMode) {
    Database().SetRepairMode(repairMode);
}

void TQORLocalSession::CreateDatabase(TQORExistingFile existing) {
    TLocalDatabases& list = Databases();
    std::lock_guard guard(list.mutex);
    if (list.FindDisk(DatabaseFileName, nullptr) != list.disk.end())
        throw EQORException(20092);
    QORCreateDiskDatabaseFile(DatabaseFileName, {PageSize, ExtentPageCount, MaxConnections, existing});
}

void TQORLocalSession::GetTableNames(std::vector<std::string>& list) {
    SetConnected(true);
    database_->GetTableNames(list);
}

bool TQORLocalSession::TableExists(const std::string& name) {
    SetConnected(true);
    return database_->TableExists(name);
}

void TQORLocalSession::StartTransaction() {
    InTransaction = true;
}

void TQORLocalSession::Commit(bool flush) {
    if (!InTransaction)
        throw EQORException(20229);
    Database().Commit(SessionID, flush);
    InTransaction = false;
}

void TQORLocalSession::Rollback() {
    if (!InTransaction)
        throw EQORException(20229);
    InTransaction = false;
    Database().Rollback(SessionID);
}

void TQORLocalSession::Flush() {
    Database().Flush();
}
