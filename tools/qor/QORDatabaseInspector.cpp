/*
 * Opens a database file read-only, like the explorer but without a password, and decodes each
 * table's most-updated file itself to get its modification counter and record count. The open is
 * rejected when the file is shorter than its declared pages or declares too few pages. The data is
 * read into a buffer whose size is checked before allocation, and the value count it starts with
 * is checked again against that size before the counters are located. A table whose header cannot
 * be read keeps its error message and is still listed. ReadPageHeader reads page headers straight
 * from the file.
 */
#include "tools/qor/QORDatabaseInspector.h"

#include <vector>

#include "engine/core/QORException.h"
#include "engine/disk/QORInternalDBTransactedAccessFile.h"

TQORDatabaseInspector::TQORDatabaseInspector(const std::string& fileName) : files_(pm_) {
    TQOROpenDatabaseOptions options;
    options.readOnly = true;
    pm_.OpenDatabaseFile(fileName, {}, options);
    totalPages_ = pm_.Header().totalPageCount;
    fileSize_ = pm_.File().GetSize();
    const std::int64_t expected = pm_.PageOffset(0) + static_cast<std::int64_t>(totalPages_) * pm_.PageSize();
    if (fileSize_ < expected) throw EQORException(20237, "Invalid database format");
    if (totalPages_ <= 2) throw EQORException(20237, "Invalid database format");
    files_.Open();
    for (const TQORTableListEntry& entry : files_.TableList().Entries()) {
        TQORInspectedTable table;
        table.entry = entry;
        try {
            TQORInternalDBTransactedAccessFile file(pm_, QOR_PAGE_TABLE_MOST_UPDATED);
            file.OpenFile(entry.mostUpdatedPageNo);
            const std::int32_t size = file.GetSize(QOR_SYSTEM_SESSION);
            // An int32 count of int64 values, then the modification counter and record count.
            if (size < 12 || size > 4 * (8 * 65535 + 8))
                throw EQORException(20164, "Invalid table header data");
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
            file.ReadFile(QOR_SYSTEM_SESSION, bytes.data(), true, size);
            const std::int32_t values = QORReadLE<std::int32_t>(bytes.data());
            // For example, values = 2 needs 4 + 16 + 8 = 28 bytes; the modification counter is
            // then at offset 20 and the record count at 24. A negative count or a count whose end
            // runs past size is rejected.
            if (values < 0 || 4 + 8 * static_cast<std::int64_t>(values) + 8 > size)
                throw EQORException(20164, "Invalid table header data");
            const std::uint8_t* counters = bytes.data() + 4 + 8 * values;
            table.modificationCounter = QORReadLE<std::int32_t>(counters);
            table.recordCount = QORReadLE<std::int32_t>(counters + 4);
        } catch (const EQORException& e) {
            table.mostUpdatedError = e.Message();
        }
        tables_.push_back(std::move(table));
    }
}

TQORDatabaseInspector::~TQORDatabaseInspector() {
    pm_.CancelChanges(QOR_SYSTEM_SESSION);
    files_.Close();
    pm_.CloseDatabaseFile();
}

bool TQORDatabaseInspector::ReadPageHeader(std::int32_t pageNo, std::uint16_t& type, std::int32_t& owner,
                                           std::int32_t& next) {
    std::uint8_t header[QORPageHeader::kSize];
    if (!pm_.File().TryReadBuffer(header, pm_.PageOffset(pageNo), sizeof header)) return false;
    type = QORReadLE<std::uint16_t>(header + QORPageHeader::kType);
    owner = QORReadLE<std::int32_t>(header + QORPageHeader::kOwner);
    next = QORReadLE<std::int32_t>(header + QORPageHeader::kNextPage);
    return true;
}
