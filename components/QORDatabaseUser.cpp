#include "components/QORDatabaseUser.h"

#include "components/QORDatabase.h"
#include "components/QORSession.h"
#include "components/QORSessionList.h"
#include "platform/dataset/QORComponent.h"

TQORDatabase& QORAcquireDatabase(TQORDatabaseUser& user) {
    TComponent& component = user.UserComponent();
    TQORSession& session = TQORSessionList::Instance().GetSession(user.GetSessionName(), &component);
    TQORDatabase& database = session.OpenDatabase(user.GetDatabaseName(), component.Owner());
    database.AddDataSet(user);
    return database;
}

void QORReleaseDatabase(TQORDatabaseUser& user, TQORDatabase& database) {
    database.RemoveDataSet(user);
    if (TQORSession* session = database.Session()) session->CloseDatabase(database);
}
