/*
 * Manages a database component's connection: it joins a session, opens a local session handle (or,
 * when HandleShared is set, borrows the handle of another open database of the same name in that
 * session), and tracks the datasets that use it. Opening retries a wrong password for as long as
 * the password handler or prompt allows, and may repair the file once before connecting again.
 * While loading, setters only store values; Loaded then joins the session and opens if Connected
 * was stored. Closing disconnects the datasets first, and closing an owning database also closes
 * every database that shares its handle.
 */
#include "components/QORDatabase.h"

#include <algorithm>

#include "components/QORDatabaseUser.h"
#include "components/QORMainTexts.h"
#include "components/QORSession.h"
#include "components/QORSessionList.h"
#include "components/QORUserPrompts.h"
#include "engine/core/QORException.h"
#include "engine/core/QORUndoGuard.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/os/QORCaseMapping.h"
#include "platform/os/QORFileSystem.h"

namespace {
// The engine code for a wrong password; Open retries only on this code.
constexpr int kIncorrectPassword = 30445;

// Sets a flag for a scope and gives it its former value back.
class TFlagScope {
public:
    // The former value is saved before it is overwritten, so nested scopes on one flag unwind
    // correctly, and the destructor restores it even when an exception leaves the scope.
    TFlagScope(bool& flag, bool value) : flag_(flag), former_(flag) { flag_ = value; }
    ~TFlagScope() { flag_ = former_; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
    bool former_;
};
} // namespace

// A new database starts in the default session; Loaded or SetSessionName may move it later.
TQORDatabase::TQORDatabase(TComponent* owner) : TComponent(owner) {
    JoinSession(&TQORSessionList::Instance().DefaultSession());
}

// Close's errors are swallowed because a destructor must not throw; leaving the session comes
// after the close.
TQORDatabase::~TQORDatabase() {
    try {
        Close();
    } catch (...) {
    }
    JoinSession(nullptr);
}

// Keeps the sessions' database lists in step: removes from the old session before adding to the
// new one; nullptr just leaves.
void TQORDatabase::JoinSession(TQORSession* session) {
    if (session == session_) return;
    if (session_) session_->RemoveDatabase(*this);
    session_ = session;
    if (session_) session_->AddDatabase(*this);
}

// An open database can only be closed for a name or session change at design time; at run time the
// change throws instead.
void TQORDatabase::CloseForChange() {
    if (!handle_) return;
    if (!IsDesigning()) throw QORComponentError(QORMainTexts::kOpenDatabase, this);
    Close();
}

void TQORDatabase::SetConnected(bool connected) {
    // During loading only the wish is stored; Loaded opens once names and session are read.
    if (IsLoading()) {
        storedConnected_ = connected;
        return;
    }
    if (connected)
        Open();
    else
        Close();
}

void TQORDatabase::SetDatabaseFileName(const std::string& fileName) {
    // Unlike a name change, a file name change closes the database at run time without throwing.
    if (!IsLoading() && fileName != databaseFileName_) Close();
    databaseFileName_ = fileName;
}

void TQORDatabase::SetDatabaseName(const std::string& name) {
    if (IsLoading() || name == databaseName_) {
        databaseName_ = name;
        return;
    }
    // The session may reject the new name before it is stored.
    CloseForChange();
    if (session_) session_->CheckDatabaseName(*this, name);
    databaseName_ = name;
}

void TQORDatabase::SetKeepConnection(bool keepConnection) {
    keepConnection_ = keepConnection;
    // Turning KeepConnection off closes the database at once when no dataset uses it.
    if (!keepConnection && !IsLoading() && dataSets_.empty()) Close();
}

void TQORDatabase::SetSessionName(const std::string& sessionName) {
    if (IsLoading() || sessionName == sessionName_) {
        sessionName_ = sessionName;
        return;
    }
    CloseForChange();
    TQORSessionList& sessions = TQORSessionList::Instance();
    TQORSession* session =
        sessionName.empty() ? &sessions.DefaultSession() : sessions.FindSession(sessionName);
    if (session) session->CheckDatabaseName(*this, databaseName_);
    sessionName_ = sessionName;
    JoinSession(session);
}

void TQORDatabase::Loaded() {
    TComponent::Loaded();
    TQORSessionList& sessions = TQORSessionList::Instance();
    JoinSession(sessionName_.empty() ? &sessions.DefaultSession() : sessions.FindSession(sessionName_));
    if (storedConnected_) Open();
}

void TQORDatabase::Open() {
    // Opening an open database does nothing. A temporary database needs neither a name nor an
    // existing file.
    if (handle_) return;
    if (databaseName_.empty() && !temporary_)
        throw QORComponentError(QORMainTexts::kDatabaseNameMissing, this);
    TQORSession& session = TQORSessionList::Instance().GetSession(sessionName_, this);
    // The session stays locked for the whole open, so two databases cannot both miss a shareable
    // handle and connect twice.
    TQORSessionLock lock(session);
    JoinSession(&session);
    session.SetActive(true);
    if (HandleShared) {
        for (const TQORDatabase* other : session.Databases()) {
            // Names compare case-insensitively; the first match wins, and the borrowed handle is
            // used without reading its properties back.
            if (other == this || !other->handle_ ||
                !TQORCaseMapping::SameText(other->databaseName_, databaseName_))
                continue;
            handle_ = other->handle_;
            handleShared_ = true;
            return;
        }
    }
    if (!temporary_ && !QORFileExists(databaseFileName_))
        throw QORComponentError(QORMainTexts::DatabaseFileDoesNotExist(databaseFileName_), this);
    std::unique_ptr<TQORLocalSession> handle;
    // Retries only on 30445 while AskPasswordAgain says yes; any other error, or a refusal,
    // propagates and the database stays closed.
    for (;;) {
        try {
            handle = ConnectHandle();
            break;
        } catch (const EQORException& e) {
            if (e.Code() != kIncorrectPassword || !AskPasswordAgain()) throw;
        }
    }
    // Copies back the properties the engine settled on; ReadOnly is left alone at design time.
    if (!IsDesigning()) ReadOnly = handle->ReadOnly;
    CipherID = handle->CipherID;
    PageSize = handle->PageSize;
    ExtentPageCount = handle->ExtentPageCount;
    MaxConnections = handle->MaxConnections;
    ownHandle_ = std::move(handle);
    // handle_ is set last, so any failure above leaves the database closed.
    handle_ = ownHandle_.get();
}

std::unique_ptr<TQORLocalSession> TQORDatabase::CreateHandle() {
    auto handle = std::make_unique<TQORLocalSession>();
    handle->DatabaseName = databaseName_;
    handle->DatabaseFileName = databaseFileName_;
    // The joined session's name wins over the stored one, which may be empty.
    handle->SessionName = session_ ? session_->GetSessionName() : sessionName_;
    handle->Password = Password;
    handle->CipherID = CipherID;
    handle->PageSize = PageSize;
    handle->ExtentPageCount = ExtentPageCount;
    handle->MaxConnections = MaxConnections;
    handle->ReadOnly = ReadOnly;
    handle->Exclusive = Exclusive;
    handle->MultiUser = MultiUser;
    return handle;
}

std::unique_ptr<TQORLocalSession> TQORDatabase::NewConnectedHandle() {
    std::unique_ptr<TQORLocalSession> handle = CreateHandle();
    if (!handle) throw QORComponentError(QORMainTexts::kDatabaseOpenError, this);
    handle->SetConnected(true);
    return handle;
}

std::unique_ptr<TQORLocalSession> TQORDatabase::ConnectHandle() {
    std::unique_ptr<TQORLocalSession> handle = NewConnectedHandle();
    // Repair is offered only for a handle that needs it, outside silent mode and design time, and
    // not while a repair is running (repairing_), so a connection made during repair never asks
    // again.
    if (!handle->NeedsRepair || SilentMode || IsDesigning() || repairing_ || !WantsRepair(*handle))
        return handle;
    // The file is rebuilt closed, then opened afresh.
    handle.reset();
    RepairOnOpen();
    return NewConnectedHandle();
}

bool TQORDatabase::WantsRepair(const TQORLocalSession& handle) {
    // An old-format file is always repaired after a notice; otherwise the OnNeedRepair handler
    // decides (default no), and without one the user is asked.
    if (handle.NeedsConversion) {
        QORUserPrompts().Inform(QORMainTexts::kOldFormatNotice);
        return true;
    }
    if (OnNeedRepair) {
        bool repair = false;
        OnNeedRepair(*this, repair);
        return repair;
    }
    return QORUserPrompts().Confirm(QORMainTexts::kNeedsRepairQuestion);
}

void TQORDatabase::RepairOnOpen() {
    std::string error;
    {
        // The flag is restored before the wrapped exception leaves this block.
        const TFlagScope repairing(repairing_, true);
        try {
            error = RepairDatabase();
        } catch (const EQORException& e) {
            // Every repair failure surfaces as code 20238 with the original message.
            throw EQORException(20238, e.Message());
        } catch (const std::exception& e) {
            throw EQORException(20238, e.what());
        }
    }
    // A repair that returns an error message only warns; opening still goes on.
    if (!error.empty()) QORUserPrompts().Warn(error);
}

bool TQORDatabase::AskPasswordAgain() {
    // The handler's answer defaults to no; without a handler, silent mode gives up at once.
    if (OnPassword) {
        bool retry = false;
        OnPassword(*this, retry);
        return retry;
    }
    return !SilentMode && QORUserPrompts().AskPassword(*this);
}

std::string TQORDatabase::RepairDatabase() {
    if (handle_) throw QORComponentError(QORMainTexts::kOpenDatabase, this);
    if (BeforeRepair) BeforeRepair(*this);
    TQORDatabaseRepair repair(*this, [this](int percent, bool& stop) {
        if (OnRepairProgress) OnRepairProgress(*this, percent, stop);
    });
    // The result is kept in lastRepair_ for later inspection.
    lastRepair_ = repair.Run();
    if (AfterRepair) AfterRepair(*this);
    return lastRepair_.Error;
}

void TQORDatabase::Close() {
    // A closed database only clears its use count.
    if (!handle_) {
        useCount_ = 0;
        return;
    }
    TQORCriticalSectionGuard lock(TQORSessionList::Instance().CriticalSection());
    {
        // closing_ stays set while datasets disconnect and sharers close.
        const TFlagScope closing(closing_, true);
        DisconnectDataSets();
        // Only the owner of a handle closes the databases that borrowed it; the list is iterated
        // as a copy.
        if (!handleShared_ && session_) {
            // Databases that share this handle lose it with this one.
            const std::vector<TQORDatabase*> databases = session_->Databases();
            for (TQORDatabase* other : databases)
                if (other != this && other->handleShared_ && other->handle_ == handle_) other->Close();
        }
    }
    // Cleared only after datasets disconnected, so they still saw an open database.
    handle_ = nullptr;
    handleShared_ = false;
    useCount_ = 0;
    // ownHandle_ is emptied before disconnecting, so it is gone even if SetConnected(false)
    // throws.
    if (std::unique_ptr<TQORLocalSession> handle = std::move(ownHandle_)) handle->SetConnected(false);
}

void TQORDatabase::DisconnectDataSets() {
    // Queries first, then the others from the last one backwards. A dataset's close may close or
    // release others, so each close that changed the list starts the walk again.
    for (;;) {
        const std::vector<TQORDatabaseUser*> before = dataSets_;
        std::vector<TQORDatabaseUser*> order;
        std::copy_if(before.begin(), before.end(), std::back_inserter(order),
                     [](const TQORDatabaseUser* dataSet) { return dataSet->IsQuery(); });
        std::copy_if(before.rbegin(), before.rend(), std::back_inserter(order),
                     [](const TQORDatabaseUser* dataSet) { return !dataSet->IsQuery(); });
        bool changed = false;
        // For the list [T1, Q1, T2], the order is Q1, T2, T1. The walk ends only after a full pass
        // leaves the list unchanged.
        for (TQORDatabaseUser* dataSet : order) {
            dataSet->DisconnectDataSet();
            if (dataSets_ != before) {
                changed = true;
                break;
            }
        }
        if (!changed) return;
    }
}

void TQORDatabase::AddDataSet(TQORDatabaseUser& dataSet) {
    TQORCriticalSectionGuard lock(TQORSessionList::Instance().CriticalSection());
    // Adding a dataset twice keeps one entry.
    if (std::find(dataSets_.begin(), dataSets_.end(), &dataSet) == dataSets_.end())
        dataSets_.push_back(&dataSet);
}

void TQORDatabase::RemoveDataSet(TQORDatabaseUser& dataSet) {
    TQORCriticalSectionGuard lock(TQORSessionList::Instance().CriticalSection());
    std::erase(dataSets_, &dataSet);
}

void TQORDatabase::CreateDatabase() {
    if (databaseName_.empty()) throw QORComponentError(QORMainTexts::kDatabaseNameMissing, this);
    if (handle_) throw QORComponentError(QORMainTexts::kOpenDatabase, this);
    TQORSession& session = TQORSessionList::Instance().GetSession(sessionName_, this);
    TQORSessionLock lock(session);
    std::unique_ptr<TQORLocalSession> handle = CreateHandle();
    if (!handle) throw QORComponentError(QORMainTexts::kCannotCreateDatabase, this);
    // The file is created through a handle that is never connected and is destroyed on return.
    handle->CreateDatabase();
}

bool TQORDatabase::DeleteDatabase() {
    if (databaseName_.empty()) throw QORComponentError(QORMainTexts::kDatabaseNameMissing, this);
    if (handle_) throw QORComponentError(QORMainTexts::kOpenDatabase, this);
    // Returns QORDeleteFile's result; a missing file is not checked beforehand.
    return QORDeleteFile(databaseFileName_);
}

void TQORDatabase::GetTableNames(std::vector<std::string>& list) {
    const bool wasConnected = GetConnected();
    // Any error is swallowed, so the list may be empty or partly filled; the former connection
    // state is restored afterwards.
    try {
        Open();
        handle_->GetTableNames(list);
    } catch (const std::exception&) {
    }
    if (!wasConnected) {
        try {
            Close();
        } catch (const std::exception&) {
        }
    }
}

bool TQORDatabase::TableExists(const std::string& name) {
    // Leaves the database open after checking.
    Open();
    return handle_->TableExists(name);
}

void TQORDatabase::RequireOpen() const {
    if (!handle_) throw QORComponentError(QORMainTexts::kClosedDatabase, this);
}

void TQORDatabase::StartTransaction() {
    RequireOpen();
    // Nested transactions are refused; the handle's own state decides.
    if (handle_->InTransaction) throw QORComponentError(QORMainTexts::kAlreadyInTransaction, this);
    handle_->StartTransaction();
}

void TQORDatabase::Commit(bool flush) {
    RequireOpen();
    handle_->Commit(flush);
}

void TQORDatabase::Rollback() {
    RequireOpen();
    handle_->Rollback();
}
