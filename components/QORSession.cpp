/*
 * Runs a session: a named component registered in the TQORSessionList it is given, which tracks
 * the databases opened under it and opens or closes them on request. Work on the database list
 * runs under the session list's critical section through TQORSessionLock. A database is either a
 * component or a temporary one that OpenDatabase creates, with a use count. Deactivate,
 * CloseDatabase and CheckDatabaseName delete temporary databases and only close the others.
 * Automatic naming takes a number from the list, builds the name from the owner's name and passes
 * it to the databases and database users on the same owner.
 */
#include "components/QORSession.h"

#include <algorithm>
#include <memory>

#include "components/QORDatabase.h"
#include "components/QORDatabaseUser.h"
#include "components/QORMainTexts.h"
#include "components/QORSessionList.h"
#include "engine/core/QORUndoGuard.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/os/QORCaseMapping.h"

namespace {
// The other sessions on an owner.
template <typename Visit> void ForOtherSessions(const TQORSession& session, Visit visit) {
    // A session without an owner has no siblings to visit.
    if (!session.Owner()) return;
    for (TComponent* component : session.Owner()->Components())
        if (auto* other = dynamic_cast<TQORSession*>(component); other && other != &session) visit(*other);
}
} // namespace

TQORSession::TQORSession(TComponent* owner) : TComponent(owner), list_(TQORSessionList::Instance()) {
    // A session cannot be created beside a session that is already named automatically;
    // SetAutoSessionName makes the reverse check.
    ForOtherSessions(*this, [&](const TQORSession& other) {
        if (other.autoSessionName_)
            throw QORComponentError(QORMainTexts::OwnerHasAutoSessionName(other.sessionName_), this);
    });
    list_.Add(*this);
}

TQORSession::TQORSession(TQORSessionList& list, std::string sessionName)
    : list_(list), sessionName_(std::move(sessionName)) {
    list_.Add(*this);
}

TQORSession::~TQORSession() {
    try {
        // Errors from Deactivate are swallowed so that they cannot leave the destructor.
        Deactivate();
    } catch (...) {
    }
    // Components that still name this session (databases that failed to close) forget it.
    for (TQORDatabase* database : databases_)
        database->session_ = nullptr;
    databases_.clear();
    list_.ReleaseAutoNumber(autoNumber_);
    list_.Remove(*this);
}

void TQORSession::Lock() const {
    list_.CriticalSection().Enter();
}

void TQORSession::Unlock() const {
    list_.CriticalSection().Leave();
}

void TQORSession::SetActive(bool active) {
    if (IsLoading()) {
        // While loading, the value is only stored; Loaded applies it afterwards.
        storedActive_ = active;
        return;
    }
    if (active == active_) return;
    if (!active) {
        Deactivate();
        return;
    }
    TQORSessionLock lock(*this);
    // OnStartup runs before the name check, so a handler can still set the name.
    if (OnStartup) OnStartup(*this);
    if (sessionName_.empty()) throw QORComponentError(QORMainTexts::kSessionNameMissing, this);
    TQORSession& defaultSession = list_.DefaultSession();
    // Activating any other session first activates the default session.
    if (this != &defaultSession) defaultSession.SetActive(true);
    active_ = true;
}

void TQORSession::Deactivate() {
    TQORSessionLock lock(*this);
    // The loop works on a copy, so it does not depend on databases_ staying the same while
    // databases are deleted or closed.
    const std::vector<TQORDatabase*> databases = databases_;
    for (TQORDatabase* database : databases) {
        if (database->temporary_)
            delete database;
        else
            database->Close();
    }
    active_ = false;
}

void TQORSession::SetAutoSessionName(bool autoSessionName) {
    if (autoSessionName == autoSessionName_) return;
    if (IsLoading()) {
        autoSessionName_ = autoSessionName;
        return;
    }
    if (!autoSessionName) {
        // Turning automatic naming off gives the number back but keeps the current name.
        autoSessionName_ = false;
        list_.ReleaseAutoNumber(autoNumber_);
        autoNumber_ = -1;
        return;
    }
    // Turning it on requires an inactive session and no other session on the same owner.
    if (active_) throw QORComponentError(QORMainTexts::kActiveSession, this);
    ForOtherSessions(*this, [&](const TQORSession&) {
        throw QORComponentError(QORMainTexts::kAutoSessionNameWithOtherSessions, this);
    });
    NameAutomatically();
}

void TQORSession::NameAutomatically() {
    TQORSessionLock lock(*this);
    // If naming fails the guard gives the number back. With owner "Form1" and number 0 the name is
    // "Form1_1"; with no owner it is "_1".
    const int number = list_.TakeAutoNumber();
    {
        const TQORUndoGuard release([&] { list_.ReleaseAutoNumber(number); });
        const std::string name =
            (Owner() ? Owner()->Name() : std::string()) + "_" + std::to_string(number + 1);
        const TQORSession* other = list_.FindSession(name);
        if (other && other != this) throw QORComponentError(QORMainTexts::DuplicateSessionName(name), this);
        sessionName_ = name;
    }
    // The old number is released only after the new name has been taken.
    list_.ReleaseAutoNumber(autoNumber_);
    autoNumber_ = number;
    autoSessionName_ = true;
    if (!Owner()) return;
    for (TComponent* component : Owner()->Components()) {
        if (auto* database = dynamic_cast<TQORDatabase*>(component)) {
            if (database->GetSessionName() != sessionName_) database->SetSessionName(sessionName_);
        } else if (auto* user = dynamic_cast<TQORDatabaseUser*>(component)) {
            if (user->GetSessionName() != sessionName_) user->SetSessionName(sessionName_);
        }
    }
}

void TQORSession::SetSessionName(const std::string& sessionName) {
    if (IsLoading()) {
        sessionName_ = sessionName;
        return;
    }
    // The automatic-name error comes first, even for an unchanged name; then an unchanged name
    // returns, and only then are the active and duplicate checks made.
    if (autoSessionName_) throw QORComponentError(QORMainTexts::kSessionNameIsAutomatic, this);
    if (sessionName == sessionName_) return;
    if (active_) throw QORComponentError(QORMainTexts::kActiveSession, this);
    const TQORSession* other = list_.FindSession(sessionName);
    if (other && other != this)
        throw QORComponentError(QORMainTexts::DuplicateSessionName(sessionName), this);
    sessionName_ = sessionName;
}

void TQORSession::Loaded() {
    TComponent::Loaded();
    // The automatic name is set before the stored activation, because SetActive throws for a
    // session with no name.
    if (autoSessionName_) NameAutomatically();
    if (storedActive_) SetActive(true);
}

TQORDatabase* TQORSession::FindDatabase(const std::string& name, const TComponent* owner) const {
    TQORSessionLock lock(*this);
    TQORDatabase* found = nullptr;
    for (TQORDatabase* database : databases_) {
        if (!TQORCaseMapping::SameText(database->GetDatabaseName(), name)) continue;
        // Names match without regard to case. A named database of the given owner wins at once;
        // otherwise the first match of any owner is returned.
        if (owner && database->Owner() == owner && !database->Name().empty()) return database;
        if (!found) found = database;
    }
    return found;
}

TQORDatabase& TQORSession::OpenDatabase(const std::string& name, const TComponent* owner) {
    TQORSessionLock lock(*this);
    if (TQORDatabase* database = FindDatabase(name, owner)) {
        // Reusing a database raises its use count, and CloseDatabase lowers it again.
        database->Open();
        ++database->useCount_;
        return *database;
    }
    auto created = std::make_unique<TQORDatabase>(this);
    created->temporary_ = true;
    created->SetSessionName(sessionName_);
    created->SetDatabaseName(name);
    created->keepConnection_ = KeepConnections;
    created->SilentMode = true;
    created->Open();
    ++created->useCount_;
    // The unique_ptr frees the new database if Open throws; on success ownership is handed off and
    // the database is marked temporary.
    return *created.release();
}

void TQORSession::CloseDatabase(TQORDatabase& database) {
    TQORSessionLock lock(*this);
    // The use count never drops below 0.
    if (database.useCount_ > 0) --database.useCount_;
    // A database that is closing its datasets finishes that itself.
    if (database.useCount_ > 0 || database.keepConnection_ || database.closing_) return;
    if (database.temporary_)
        delete &database;
    else
        database.Close();
}

void TQORSession::AddDatabase(TQORDatabase& database) {
    TQORSessionLock lock(*this);
    databases_.push_back(&database);
}

void TQORSession::RemoveDatabase(TQORDatabase& database) {
    TQORSessionLock lock(*this);
    std::erase(databases_, &database);
}

void TQORSession::CheckDatabaseName(TQORDatabase& database, const std::string& name) {
    if (name.empty()) return;
    TQORSessionLock lock(*this);
    const std::vector<TQORDatabase*> databases = databases_;
    for (TQORDatabase* other : databases) {
        if (other == &database || !TQORCaseMapping::SameText(other->databaseName_, name)) continue;
        // An unused temporary database with the same name and no datasets is deleted to free the
        // name. Otherwise the name clash throws, unless both databases share handles.
        if (other->temporary_ && other->useCount_ == 0 && other->dataSets_.empty())
            delete other;
        else if (!(database.HandleShared && other->HandleShared))
            throw QORComponentError(QORMainTexts::DuplicateDatabaseName(name), &database);
    }
}
