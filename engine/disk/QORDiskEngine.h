#pragma once
// The disk engine as a program sees it: opening and creating database files. Everything else of
// an open database is reached through TQORDatabaseData and TQORTableData and their hooks for
// what only a file has (locks, multi-user mode, repair), so that no program depends on the
// classes of disk storage.
#include <memory>
#include <string>

#include "engine/core/QORDatabaseData.h"
#include "engine/disk/QORActiveSessionsFile.h"
#include "engine/disk/QORDatabaseFile.h"
#include "engine/disk/QORDatabaseHeader.h"

struct TQORDiskDatabaseOptions {
    bool multiUser = false;
    bool exclusive = false;
    bool readOnly = false;
};

struct TQORDiskDatabaseCreation {
    int pageSize = QORDatabaseHeader::kDefaultPageSize;
    int extentPageCount = QORDatabaseHeader::kDefaultExtentPageCount;
    int connections = TQORActiveSessionsFile::kDefaultConnections;
    TQORExistingFile existing = TQORExistingFile::Keep;
};

// A database data object for the file; the file is opened when its first session connects.
std::unique_ptr<TQORDatabaseData> QOROpenDiskDatabase(std::string databaseName, std::string fileName,
                                                      TQORDiskDatabaseOptions options);
// Makes a new database file with its system files; the file is closed again afterwards.
void QORCreateDiskDatabaseFile(const std::string& fileName, const TQORDiskDatabaseCreation& creation);
// Opens the file read-only as a database and closes it again: the engine's error when it is not
// one it can open. Nothing in the file changes.
void QORProbeDatabaseFile(const std::string& fileName);
