#pragma once
// The disk engine as a program sees it: opening and creating database files. Everything else of
// an open database is reached through TQORDatabaseData and TQORTableData and their hooks for
// what only a file has (locks, multi-user mode, repair), so that no program depends on the
// classes of disk storage.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/QORDatabaseData.h"
#include "engine/disk/QORActiveSessionsFile.h"
#include "engine/disk/QORCipherCatalogue.h"
#include "engine/disk/QORDatabaseFile.h"
#include "engine/disk/QORDatabaseHeader.h"

struct TQORDiskDatabaseOptions {
    bool multiUser = false;
    bool exclusive = false;
    bool readOnly = false;
    // Kept while the database object lives: the file is opened again whenever a session connects
    // after all had left. Its cipher number is not used (the file names its own).
    TQORDatabasePassword password{};
};

struct TQORDiskDatabaseCreation {
    int pageSize = QORDatabaseHeader::kDefaultPageSize;
    int extentPageCount = QORDatabaseHeader::kDefaultExtentPageCount;
    int connections = TQORActiveSessionsFile::kDefaultConnections;
    TQORExistingFile existing = TQORExistingFile::Keep;
    TQORDatabasePassword password{}; // a password makes an encrypted file with its cipher
};

// A database data object for the file; the file is opened when its first session connects.
std::unique_ptr<TQORDatabaseData> QOROpenDiskDatabase(std::string databaseName, std::string fileName,
                                                      TQORDiskDatabaseOptions options);
// Makes a new database file with its system files; the file is closed again afterwards.
void QORCreateDiskDatabaseFile(const std::string& fileName, const TQORDiskDatabaseCreation& creation);
// Opens the file read-only as a database and closes it again: the engine's error when it is not
// one it can open. Nothing in the file changes. An encrypted file counts as a database without
// its password.
void QORProbeDatabaseFile(const std::string& fileName);
// Whether the file is a database that asks for a password. A file that cannot be opened counts as
// not encrypted: the open that follows reports why.
bool QORIsEncryptedDatabaseFile(const std::string& fileName);
// The files that belong to a database file besides itself (its commit journal): whoever copies,
// moves or removes the database must do the same with them.
std::vector<std::string> QORDatabaseCompanionFiles(const std::string& fileName);
