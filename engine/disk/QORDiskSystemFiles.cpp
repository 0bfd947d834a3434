/*
 * Creates and opens a database's three system files on one page manager: the directory, the active
 * sessions file and the table list. Create builds each file in the system session, records where
 * the other two start in the directory, and commits once. If anything fails, its changes are
 * cancelled. Open reads the directory first, because only the directory says where the other two
 * files begin. A failure in either method leaves all three files closed.
 */
#include "engine/disk/QORDiskSystemFiles.h"

#include "engine/core/QORException.h"
#include "engine/core/QORUndoGuard.h"
#include "engine/disk/QORDiskPageManager.h"

TQORDiskSystemFiles::TQORDiskSystemFiles(TQORDiskPageManager& pageManager)
    : pm_(pageManager), directory_(pageManager), sessions_(pageManager), tableList_(pageManager) {}

void TQORDiskSystemFiles::Create(int connections) {
    const TQORUndoGuard cancel([&] {
        pm_.CancelChanges(QOR_SYSTEM_SESSION);
        Close();
    });
    directory_.CreateFile(QOR_SYSTEM_SESSION);
    sessions_.CreateFile(connections);
    tableList_.CreateFile(QOR_SYSTEM_SESSION);
    tableList_.Write(QOR_SYSTEM_SESSION);
    // The directory keeps each other file's first page. Open finds the files again only through
    // these two entries, and -1 there means an entry is missing.
    directory_.Set(QOR_SYSTEM_FILE_ACTIVE_SESSIONS, sessions_.FirstPageNo());
    directory_.Set(QOR_SYSTEM_FILE_TABLE_LIST, tableList_.FirstPageNo());
    directory_.Write(QOR_SYSTEM_SESSION);
    pm_.ApplyChanges(QOR_SYSTEM_SESSION);
}

void TQORDiskSystemFiles::Open() {
    const TQORUndoGuard close([&] { Close(); });
    directory_.OpenFile();
    directory_.Read(QOR_SYSTEM_SESSION, true);
    const std::int32_t sessionsPage = directory_.Find(QOR_SYSTEM_FILE_ACTIVE_SESSIONS);
    const std::int32_t tableListPage = directory_.Find(QOR_SYSTEM_FILE_TABLE_LIST);
    if (sessionsPage == -1 || tableListPage == -1) throw EQORException(20237);
    sessions_.OpenFile(sessionsPage);
    tableList_.OpenFile(tableListPage);
    tableList_.Read(QOR_SYSTEM_SESSION, true);
}

void TQORDiskSystemFiles::Close() {
    directory_.CloseFile();
    sessions_.CloseFile();
    tableList_.CloseFile();
}
