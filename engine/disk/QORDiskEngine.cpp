/*
 * Serves programs that open, create and examine database files without seeing disk storage
 * classes. The probe and the encryption test both open the file read-only with an empty password,
 * where error 30445 is the failed password check of an encrypted file. The companion file list
 * holds just the rollback journal's name.
 */
#include "engine/disk/QORDiskEngine.h"

#include "engine/core/QORException.h"
#include "engine/disk/QORDiskDatabaseData.h"
#include "engine/disk/QORRollbackJournal.h"

std::unique_ptr<TQORDatabaseData> QOROpenDiskDatabase(std::string databaseName, std::string fileName,
                                                      TQORDiskDatabaseOptions options) {
    return std::make_unique<TQORDiskDatabaseData>(std::move(databaseName), std::move(fileName), options);
}

namespace {
// Opens the file read-only without a password and closes it again.
void OpenWithoutPassword(const std::string& fileName) {
    TQORDiskPageManager pm;
    TQOROpenDatabaseOptions options;
    options.readOnly = true;
    // Read-only skips the write probe of the file's first byte and the recovery of abandoned
    // pages.
    pm.OpenDatabaseFile(fileName, {}, options);
    pm.CloseDatabaseFile();
}
} // namespace

void QORProbeDatabaseFile(const std::string& fileName) {
    try {
        OpenWithoutPassword(fileName);
    } catch (const EQORException& e) {
        // Only a file whose header was read whole asks for a password.
        if (e.Code() != 30445) throw;
    }
}

bool QORIsEncryptedDatabaseFile(const std::string& fileName) {
    try {
        OpenWithoutPassword(fileName);
    } catch (const EQORException& e) {
        // Any other failure, such as a missing or damaged file, gives false.
        return e.Code() == 30445;
    }
    return false;
}

void QORCreateDiskDatabaseFile(const std::string& fileName, const TQORDiskDatabaseCreation& creation) {
    TQORDiskDatabaseData::CreateDatabaseFile(fileName, creation);
}

std::vector<std::string> QORDatabaseCompanionFiles(const std::string& fileName) {
    return {TQORRollbackJournal::NameFor(fileName)};
}
