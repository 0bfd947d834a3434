#include "engine/disk/QORDiskEngine.h"

#include "engine/core/QORException.h"
#include "engine/disk/QORDiskDatabaseData.h"

std::unique_ptr<TQORDatabaseData> QOROpenDiskDatabase(std::string databaseName, std::string fileName,
                                                      TQORDiskDatabaseOptions options) {
    return std::make_unique<TQORDiskDatabaseData>(std::move(databaseName), std::move(fileName), options);
}

void QORProbeDatabaseFile(const std::string& fileName) {
    TQORDiskPageManager pm;
    TQOROpenDatabaseOptions options;
    options.readOnly = true;
    try {
        pm.OpenDatabaseFile(fileName, {}, options);
    } catch (const EQORException& e) {
        // Only a file whose header was read whole asks for a password.
        if (e.Code() != 30445) throw;
        return;
    }
    pm.CloseDatabaseFile();
}

void QORCreateDiskDatabaseFile(const std::string& fileName, const TQORDiskDatabaseCreation& creation) {
    TQORDiskDatabaseData::CreateDatabaseFile(fileName, creation);
}
