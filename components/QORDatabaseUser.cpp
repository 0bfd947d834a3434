#include "components/QORDatabaseUser.h"

#include "components/QORDatabase.h"
#include "components/QORSession.h"
#include "components/QORSessionList.h"
#include "platform/dataset/QORComponent.h"

TQORDatabase& QORAcquireDatabase(TQORDatabaseUser& user) {
    TComponent& component = user.UserComponent();
    TQORSession& session = TQORSessionList::Instance().GetSession(user.GetSessionName(), &component);
    // Counted and listed at once: no other thread sees a used database with no dataset in its list.
    TQORSessionLock lock(session);
    TQORDatabase& database = session.OpenDatabase(user.GetDatabaseName(), component.Owner());
    database.AddDataSet(user);
    return database;
}

void QORReleaseDatabase(TQORDatabaseUser& user, TQORDatabase& database) {
    TQORCriticalSectionGuard lock(TQORSessionList::Instance().CriticalSection());
    database.RemoveDataSet(user);
    if (TQORSession* session = database.Session()) session->CloseDatabase(database);
}
