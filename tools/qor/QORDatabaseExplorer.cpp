/*
 * Opens a database file read-only, checks that the file is large enough for the page count its
 * header declares, opens the system files and reads each table's counters. A table whose counters
 * cannot be read is still listed, with its error message, rather than ending the open.
 * ReadPageHeader reads raw bytes from the file, so a page header is seen exactly as stored. The
 * destructor discards any pending changes before closing.
 */
#include "tools/qor/QORDatabaseExplorer.h"

#include "engine/core/QORException.h"
#include "engine/disk/QORDiskTableFiles.h"

TQORDatabaseExplorer::TQORDatabaseExplorer(const std::string& fileName, const std::string& password)
    : files_(pm_) {
    TQOROpenDatabaseOptions options;
    options.readOnly = true;
    pm_.OpenDatabaseFile(fileName, password, options);
    totalPages_ = pm_.Header().totalPageCount;
    fileSize_ = pm_.File().GetSize();
    // Page 0's offset plus all declared pages; e.g. an offset of 4096 and 10 pages of 4096 bytes
    // need 45056 bytes.
    const std::int64_t expected = pm_.PageOffset(0) + static_cast<std::int64_t>(totalPages_) * pm_.PageSize();
    if (fileSize_ < expected) throw EQORException(20237);
    if (totalPages_ <= 2) throw EQORException(20237);
    files_.Open();
    for (const TQORTableListEntry& entry : files_.TableList().Entries()) {
        TQORExploredTable table;
        table.entry = entry;
        // One table's failure is caught here, so the remaining tables are still read.
        try {
            TQORDiskTableFiles files(pm_, files_.ActiveSessions().Connections());
            files.Open(entry);
            const TQORTableCounters counters = files.ReadCounters(QOR_SYSTEM_SESSION, true);
            table.modificationCounter = counters.modificationCounter;
            table.recordCount = counters.recordCount;
        } catch (const EQORException& e) {
            table.mostUpdatedError = e.Message();
        }
        tables_.push_back(std::move(table));
    }
}

TQORDatabaseExplorer::~TQORDatabaseExplorer() {
    // Pending changes are cancelled before the system files and the database file are closed.
    pm_.CancelChanges(QOR_SYSTEM_SESSION);
    files_.Close();
    pm_.CloseDatabaseFile();
}

bool TQORDatabaseExplorer::ReadPageHeader(std::int32_t pageNo, std::uint16_t& type, std::int32_t& owner,
                                          std::int32_t& next) {
    std::uint8_t header[QORPageHeader::kSize];
    // On a failed read it returns false and leaves the output arguments unchanged.
    if (!pm_.File().TryReadBuffer(header, pm_.PageOffset(pageNo), sizeof header)) return false;
    type = QORReadLE<std::uint16_t>(header + QORPageHeader::kType);
    owner = QORReadLE<std::int32_t>(header + QORPageHeader::kOwner);
    next = QORReadLE<std::int32_t>(header + QORPageHeader::kNextPage);
    return true;
}
