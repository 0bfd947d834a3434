#pragma once
// What a database needs of a dataset that uses it, and how a dataset borrows a database by name.
//
// A dataset holds its database while it has an open cursor or a prepared statement: it acquires
// the database when the first reason comes and releases it when the last one goes. Acquiring finds
// the session named by the dataset (the default session for an empty name), lets the session open
// the database of the dataset's DatabaseName (a temporary one when no database component has that
// name) and enters the dataset into the database's dataset list. Closing the database closes the
// datasets in that list; each one releases the database as it closes.
#include <string>

class TComponent;
class TQORDatabase;

class TQORDatabaseUser {
public:
    virtual ~TQORDatabaseUser() = default;

    // Closes the dataset (a query also forgets its prepared statement).
    virtual void DisconnectDataSet() = 0;
    // Queries are closed before the other datasets of a database.
    virtual bool IsQuery() const = 0;
    virtual std::string GetDatabaseName() const = 0;
    virtual std::string GetSessionName() const = 0;
    // Set on the datasets of a form when its session names itself automatically.
    virtual void SetSessionName(const std::string& sessionName) = 0;
    // The dataset as a component: its name prefixes messages, its owner is preferred when several
    // database components have the dataset's DatabaseName.
    virtual TComponent& UserComponent() = 0;
};

// Opens the user's database and enters the user into its dataset list. Raises "Invalid session
// name '%s'" for a session name that no session has, and whatever opening the database raises.
TQORDatabase& QORAcquireDatabase(TQORDatabaseUser& user);
// Takes the user out of the database's dataset list and gives up its use of the database, which
// may close it (or free it, when it is temporary and not kept connected).
void QORReleaseDatabase(TQORDatabaseUser& user, TQORDatabase& database);
