#include "components/QORLocalSession.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "components/QORLocalTableOpener.h"
#include "engine/core/QORAssert.h"
#include "engine/core/QORException.h"
#include "engine/disk/QORDiskEngine.h"
#include "engine/memory/QORMemoryEngine.h"
#include "engine/sql/functions/QORExprNodeSystem.h"
#include "engine/sql/parser/QORDefaultExpressionParser.h"
#include "platform/os/QORCaseMapping.h"

namespace {
// The disk databases that local sessions opened, with the session name and the multi-user mode
// each was opened under. MEMORY and TEMP live for the whole process. The mutex is the one lock
// under which sessions connect, disconnect and create databases.
struct TLocalDatabases {
    std::mutex mutex;
    std::unique_ptr<TQORDatabaseData> memory;
    std::unique_ptr<TQORDatabaseData> temp;
    struct Entry {
        TQORDatabaseData* database;
        std::string sessionName;
        bool multiUser;
    };
    std::vector<Entry> disk;

    // With the databases comes the SQL layer's part in the engine: the way for LASTAUTOINC to
    // open a table in one of them, and the parser that tells expression defaults (NOW, 1+1) from
    // plain ones. Both are in place before any table's definitions are read.
    TLocalDatabases() : memory(QORMakeMemoryDatabase()), temp(QORMakeTemporaryDatabase()) {
        TQORExprNodeSystem::SetTableOpener(QOROpenLocalTableForReading);
        QORSetDefaultExpressionParser(QORParseDefaultExpression);
    }

    std::vector<Entry>::iterator FindDisk(const std::string& fileName, const std::string* sessionName) {
        return std::find_if(disk.begin(), disk.end(), [&](const Entry& e) {
            return TQORCaseMapping::SameText(e.database->FileName(), fileName) &&
                   (!sessionName || TQORCaseMapping::SameText(e.sessionName, *sessionName));
        });
    }

    // The first disk database opened under that name.
    std::vector<Entry>::iterator FindDiskByName(const std::string& databaseName) {
        return std::find_if(disk.begin(), disk.end(), [&](const Entry& e) {
            return TQORCaseMapping::SameText(e.database->DatabaseName(), databaseName);
        });
    }
};
TLocalDatabases& Databases() {
    static TLocalDatabases databases;
    return databases;
}
} // namespace

void QORStartLocalDatabases() {
    Databases();
}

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
        Attach(memory ? *list.memory : *list.temp);
        return;
    }
    auto it = list.FindDisk(DatabaseFileName, &SessionName);
    const bool created = it == list.disk.end();
    std::unique_ptr<TQORDatabaseData> opened;
    if (created)
        opened = QOROpenDiskDatabase(DatabaseName, DatabaseFileName,
                                     {MultiUser, Exclusive, ReadOnly, {Password, CipherID}});
    TQORDatabaseData& disk = created ? *opened : *it->database;
    if (!created) disk.CheckJoiningPassword(Password);
    // Once attached, the session points at the database: listing a new one must not fail then.
    if (created) list.disk.reserve(list.disk.size() + 1);
    Attach(disk);
    if (created) {
        list.disk.push_back({&disk, SessionName, MultiUser});
        opened.release(); // the list owns it now: it is deleted when its last session leaves
    }
}

void TQORLocalSession::ConnectToOpenDatabase(const std::string& databaseName) {
    TLocalDatabases& list = Databases();
    std::lock_guard guard(list.mutex);
    QOR_ASSERT(!database_);
    for (TQORDatabaseData* volatileDatabase : {list.memory.get(), list.temp.get()}) {
        if (!TQORCaseMapping::SameText(volatileDatabase->DatabaseName(), databaseName)) continue;
        DatabaseName = volatileDatabase->DatabaseName();
        Attach(*volatileDatabase);
        return;
    }
    const auto it = list.FindDiskByName(databaseName);
    if (it == list.disk.end()) throw EQORException(20151);
    DatabaseName = it->database->DatabaseName();
    DatabaseFileName = it->database->FileName();
    SessionName = it->sessionName;
    MultiUser = it->multiUser;
    Attach(*it->database);
}

void TQORLocalSession::Attach(TQORDatabaseData& database) {
    database.AddSession(*this);
    database_ = &database;
    if (!database.IsFile()) return;
    ReadOnly = database.SessionsReadOnly();
    NeedsRepair = database.NeedsRepair();
    NeedsConversion = database.NeedsConversion();
    MaxConnections = database.Connections();
    PageSize = database.PageSize();
    ExtentPageCount = database.ExtentPageCount();
    CipherID = database.CipherID();
}

bool TQORLocalSession::GetRepairMode() {
    return Database().RepairMode();
}

void TQORLocalSession::SetRepairMode(bool repairMode) {
    Database().SetRepairMode(repairMode);
}

void TQORLocalSession::TruncateUnusedPages() {
    Database().TruncateUnusedPages();
}

void TQORLocalSession::CreateDatabase(TQORExistingFile existing) {
    TLocalDatabases& list = Databases();
    std::lock_guard guard(list.mutex);
    if (list.FindDisk(DatabaseFileName, nullptr) != list.disk.end()) throw EQORException(20092);
    QORCreateDiskDatabaseFile(DatabaseFileName,
                              {PageSize, ExtentPageCount, MaxConnections, existing, {Password, CipherID}});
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
    if (!InTransaction) throw EQORException(20229);
    Database().Commit(SessionID, flush);
    InTransaction = false;
}

void TQORLocalSession::Rollback() {
    if (!InTransaction) throw EQORException(20229);
    InTransaction = false;
    Database().Rollback(SessionID);
}

void TQORLocalSession::Flush() {
    Database().Flush();
}
