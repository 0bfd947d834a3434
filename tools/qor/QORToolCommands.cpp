#include "tools/qor/QORToolCommands.h"

#include <map>

#include "components/QORCatalogueDatabase.h"
#include "engine/disk/QORDiskDatabaseData.h"
#include "engine/disk/QORPageTypes.h"
#include "tools/qor/QORDatabaseInspector.h"

int QORCreateDatabase(const TQORToolCommandLine& line, std::ostream& out) {
    if (line.catalogue) {
        QORCreateCatalogueDatabase(line.fileName);
        out << "Created " << line.fileName << " with table " << kQORCatalogueTableName << "\n";
        return 0;
    }
    TQORDiskDatabaseData::CreateDatabaseFile(line.fileName,
                                             {line.pageSize, line.extentPages, line.maxConnections});
    out << "Created " << line.fileName << "\n";
    return 0;
}

int QORPrintDatabaseInfo(const TQORToolCommandLine& line, std::ostream& out) {
    TQORDatabaseInspector db(line.fileName);
    TQORDiskPageManager& pm = db.PageManager();
    const TQORHeaderPart1& h = pm.Header();
    out << "File: " << line.fileName << " (" << db.FileSize() << " bytes)\n"
        << "FormatVersion: " << h.formatVersion << "\n"
        << "PageSize: " << h.pageSize << "\n"
        << "ExtentPageCount: " << h.extentPageCount << "\n"
        << "TotalPageCount: " << h.totalPageCount << "\n"
        << "LastUsedPageNo: " << h.lastUsedPageNo << "\n"
        << "CommitCounter: " << h.commitCounter << "\n"
        << "FileState: " << int(h.fileState) << "\n"
        << "Encrypted: " << (h.encryptedFlag ? "yes" : "no") << "\n"
        << "MaxConnections: " << db.SystemFiles().ActiveSessions().Connections() << "\n";

    // Pages by type; free pages by the PFS bit, whatever their stale header says.
    std::map<int, std::int64_t> byType;
    std::int64_t freePages = 0, unreadable = 0;
    std::map<std::int32_t, std::int64_t> recordPagesByOwner;
    for (std::int32_t pageNo = 0; pageNo < db.TotalPageCount(); ++pageNo) {
        std::uint16_t type = 0;
        std::int32_t owner = -1, next = -1;
        const bool system = pm.FreeSpace().IsSystemPage(pageNo);
        if (!system && !pm.FreeSpace().IsPageUsed(pageNo)) {
            ++freePages;
        } else if (!db.ReadPageHeader(pageNo, type, owner, next)) {
            ++unreadable;
        } else {
            ++byType[type];
            if (type == QOR_PAGE_TABLE_RECORD) ++recordPagesByOwner[owner];
        }
    }
    out << "Pages:\n";
    for (const auto& [type, count] : byType) {
        const std::string name =
            type <= QOR_PAGE_TABLE_INDEX ? QORPageTypeName(type) : "Type " + std::to_string(type);
        out << "  " << name << ": " << count << "\n";
    }
    out << "  Free: " << freePages << "\n";
    if (unreadable) out << "  Unreadable: " << unreadable << "\n";

    out << "Tables: " << db.Tables().size() << "\n";
    for (const TQORInspectedTable& table : db.Tables()) {
        out << "  " << table.entry.name << ": ";
        if (table.mostUpdatedError.empty())
            out << table.recordCount << " records";
        else
            out << "record count unreadable (" << table.mostUpdatedError << ")";
        out << ", " << recordPagesByOwner[table.entry.objectID] << " record pages\n";
    }
    return 0;
}
