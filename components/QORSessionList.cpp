/*
 * Builds the process-wide session registry on first use. Instance makes the list as a
 * function-local static, and the list's constructor starts the engine's local databases before it
 * creates the default session. Lookups, the copy of the list, adding, removing and the
 * automatic-name number pool each hold the list's critical section for their whole body. Automatic
 * numbers are kept as a vector of flags, where true marks a number in use.
 */
#include "components/QORSessionList.h"

#include <algorithm>

#include "components/QORLocalSession.h"
#include "components/QORMainTexts.h"
#include "components/QORSession.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/os/QORCaseMapping.h"

TQORSessionList& TQORSessionList::Instance() {
    static TQORSessionList list;
    return list;
}

TQORSessionList::TQORSessionList() {
    // The engine's databases are made first: made within this constructor, they outlive the list.
    QORStartLocalDatabases();
    default_ = new TQORSession(*this, "Default");
}

TQORSessionList::~TQORSessionList() {
    delete default_;
}

TQORSession* TQORSessionList::FindSession(const std::string& name) const {
    TQORCriticalSectionGuard guard(section_);
    const auto found = std::find_if(sessions_.begin(), sessions_.end(), [&](const TQORSession* session) {
        return TQORCaseMapping::SameText(session->GetSessionName(), name);
    });
    return found == sessions_.end() ? nullptr : *found;
}

TQORSession& TQORSessionList::GetSession(const std::string& name, const TComponent* asker) const {
    // An empty name goes straight to the default session, without searching the list or taking the
    // lock.
    if (name.empty()) return DefaultSession();
    TQORSession* session = FindSession(name);
    if (!session) throw QORComponentError(QORMainTexts::InvalidSessionName(name), asker);
    return *session;
}

std::vector<TQORSession*> TQORSessionList::Sessions() const {
    TQORCriticalSectionGuard guard(section_);
    return sessions_;
}

void TQORSessionList::Add(TQORSession& session) {
    TQORCriticalSectionGuard guard(section_);
    sessions_.push_back(&session);
}

void TQORSessionList::Remove(TQORSession& session) {
    TQORCriticalSectionGuard guard(section_);
    std::erase(sessions_, &session);
}

// Takes the lowest free number, or appends a new one. With flags {true,false,true}, find stops at
// index 1, which is marked and returned. With {true,true}, free equals end, so number is 2 and a
// true entry is appended.
int TQORSessionList::TakeAutoNumber() {
    TQORCriticalSectionGuard guard(section_);
    const auto free = std::find(autoNumbers_.begin(), autoNumbers_.end(), false);
    const int number = static_cast<int>(free - autoNumbers_.begin());
    if (free == autoNumbers_.end())
        autoNumbers_.push_back(true);
    else
        *free = true;
    return number;
}

void TQORSessionList::ReleaseAutoNumber(int number) {
    TQORCriticalSectionGuard guard(section_);
    // Numbers outside the vector, -1 included, are ignored, so releasing a number that was never
    // taken does nothing.
    if (number >= 0 && number < static_cast<int>(autoNumbers_.size())) autoNumbers_[number] = false;
}
