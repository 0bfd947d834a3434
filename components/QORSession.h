#pragma once
// A namespace of database components: datasets find their database by its DatabaseName in the
// session they name. A session is usable while Active, which it becomes on first use. It keeps the
// database components that name it; those it created itself for a name that no component had are
// temporary and go when nobody needs them any more (see CloseDatabase) or when it is deactivated.
//
// Names are compared without regard to case. With AutoSessionName a session names itself
// "<owner name>_<n>", n the lowest number no other automatic name uses, and gives that name to the
// databases and datasets on the same owner.
//
// Threads. The session lock (Lock/Unlock, TQORSessionLock) is the session list's one critical
// section; it is re-entrant, so a thread that holds it may open and close databases inside.
#include <functional>
#include <string>
#include <vector>

#include "platform/dataset/QORComponent.h"

class TQORDatabase;
class TQORSessionList;

class TQORSession : public TComponent {
public:
    // Refused with "Cannot add a session to the form or data-module while session '%s' has
    // AutoSessionName enabled" when another session on the owner names itself automatically.
    explicit TQORSession(TComponent* owner = nullptr);
    // Deactivates: temporary databases are freed, the others closed and detached.
    ~TQORSession() override;

    bool GetActive() const { return active_; }
    // On: OnStartup, then "Session name missing" for an empty name; the default session is
    // activated before any other. Off: frees the temporary databases and closes the others.
    void SetActive(bool active);
    bool GetAutoSessionName() const { return autoSessionName_; }
    void SetAutoSessionName(bool autoSessionName);
    const std::string& GetSessionName() const { return sessionName_; }
    // Refused while the name is automatic, while the session is active, and for a name another
    // session has ("Duplicate session name '%s'").
    void SetSessionName(const std::string& sessionName);

    // Databases created on demand stay connected when no dataset uses them.
    bool KeepConnections = true;
    std::function<void(TQORSession&)> OnStartup;

    // The database component named name; one owned by owner (and itself named) is preferred.
    TQORDatabase* FindDatabase(const std::string& name, const TComponent* owner) const;
    // Opens the database named name, creating a temporary one when there is none, and counts one
    // more use of it. A database created here is freed again when it fails to open.
    TQORDatabase& OpenDatabase(const std::string& name, const TComponent* owner);
    // Counts one use less; at no use, a database that does not keep its connection is closed, or
    // freed when it is temporary.
    void CloseDatabase(TQORDatabase& database);
    const std::vector<TQORDatabase*>& Databases() const { return databases_; }

    void Lock() const;
    void Unlock() const;

    void Loaded() override;

private:
    friend class TQORDatabase;
    friend class TQORSessionList;
    // The default session.
    TQORSession(TQORSessionList& list, std::string sessionName);

    void AddDatabase(TQORDatabase& database);
    void RemoveDatabase(TQORDatabase& database);
    // Frees a temporary database that nobody uses and that has the name, so that a component
    // can take the name; otherwise "Duplicate database name '%s'" unless both share handles.
    void CheckDatabaseName(TQORDatabase& database, const std::string& name);
    void Deactivate();
    void NameAutomatically();

    TQORSessionList& list_;
    std::string sessionName_;
    bool active_ = false;
    bool storedActive_ = false;
    bool autoSessionName_ = false;
    int autoNumber_ = -1;
    std::vector<TQORDatabase*> databases_;
};

// Holds a session's lock for a scope.
class TQORSessionLock {
public:
    explicit TQORSessionLock(const TQORSession& session) : session_(session) { session_.Lock(); }
    ~TQORSessionLock() { session_.Unlock(); }
    TQORSessionLock(const TQORSessionLock&) = delete;
    TQORSessionLock& operator=(const TQORSessionLock&) = delete;

private:
    const TQORSession& session_;
};
