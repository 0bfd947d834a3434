#pragma once
// The system files of an open database: the system directory at page 2, the active sessions
// file (directory kind 2) and the table list (kind 1).
#include "engine/disk/QORActiveSessionsFile.h"
#include "engine/disk/QORSystemDirectory.h"
#include "engine/disk/QORTableList.h"

class TQORDiskPageManager;

class TQORDiskSystemFiles {
public:
    explicit TQORDiskSystemFiles(TQORDiskPageManager& pageManager);

    // Builds the system files of a new database in the system session and commits it.
    void Create(int connections);
    // Opens and reads them; a failure leaves them closed. 20237 when the directory lacks one.
    void Open();
    void Close();

    TQORSystemDirectory& Directory() { return directory_; }
    TQORActiveSessionsFile& ActiveSessions() { return sessions_; }
    TQORTableList& TableList() { return tableList_; }

private:
    TQORDiskPageManager& pm_;
    TQORSystemDirectory directory_;
    TQORActiveSessionsFile sessions_;
    TQORTableList tableList_;
};
