#pragma once
// The process-wide list of sessions. It is made on first use, after the engine's list of databases
// (with the in-memory database "MEMORY" and the temporary database "TEMP"), together with the
// default session "Default", which it owns; at exit it goes before that list.
//
// Threads. One critical section, re-entrant, guards the list, the numbers of automatic session
// names, session activation and the opening and closing of databases in every session (the
// session lock, TQORSessionLock).
#include <string>
#include <vector>

#include "platform/os/QORCriticalSection.h"

class TComponent;
class TQORSession;

class TQORSessionList {
public:
    static TQORSessionList& Instance();

    TQORSession& DefaultSession() const { return *default_; }
    // The session of that name (case-insensitive), or null.
    TQORSession* FindSession(const std::string& name) const;
    // An empty name means the default session; a name that no session has is refused with
    // "Invalid session name '%s'", raised as an error of asker.
    TQORSession& GetSession(const std::string& name, const TComponent* asker) const;
    // A copy: the sessions, the default one first.
    std::vector<TQORSession*> Sessions() const;
    TQORCriticalSection& CriticalSection() const { return section_; }

private:
    friend class TQORSession;
    TQORSessionList();
    ~TQORSessionList();
    TQORSessionList(const TQORSessionList&) = delete;
    TQORSessionList& operator=(const TQORSessionList&) = delete;

    void Add(TQORSession& session);
    void Remove(TQORSession& session);
    // The lowest number that no automatic session name uses, now taken.
    int TakeAutoNumber();
    void ReleaseAutoNumber(int number);

    mutable TQORCriticalSection section_;
    std::vector<TQORSession*> sessions_;
    std::vector<bool> autoNumbers_;
    TQORSession* default_ = nullptr;
};
