#include "tools/qor/QORDatabaseChecker.h"

#include <algorithm>
#include <map>

#include "engine/btree/QORBTreeBlobPageIndex.h"
#include "engine/btree/QORBTreeChecker.h"
#include "engine/btree/QORBTreePage.h"
#include "engine/btree/QORBTreeRecordPageIndex.h"
#include "engine/btree/QORKeyPath.h"
#include "engine/btree/QORPageKeyRef.h"
#include "engine/core/QORDataTypes.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/disk/QORBlobHeader.h"
#include "engine/disk/QORDiskTableFiles.h"
#include "engine/disk/QORLargeBlob.h"
#include "engine/disk/QORSmallBlobPage.h"
#include "engine/disk/QORSmallRecordPage.h"

namespace {

constexpr int kSession = QOR_SYSTEM_SESSION;

std::string PageText(std::int32_t pageNo) {
    return "page " + std::to_string(pageNo);
}

// The page, read as the given type (20153 when it has another).
TQORPinnedPage TypedPage(TQORPageManager& pm, std::int32_t pageNo, int type) {
    return TQORPinnedPage(pm, pm.GetPage(kSession, pageNo, true, type));
}

} // namespace

TQORDatabaseChecker::TQORDatabaseChecker(TQORDatabaseExplorer& db)
    : db_(db), pm_(db.PageManager()), owners_(static_cast<std::size_t>(db.TotalPageCount())) {}

bool TQORDatabaseChecker::Claim(std::int32_t pageNo, const std::string& owner) {
    if (pageNo < 0 || pageNo >= db_.TotalPageCount()) {
        Problem(owner + " references " + PageText(pageNo) + " beyond the end of the file");
        return false;
    }
    std::string& current = owners_[static_cast<std::size_t>(pageNo)];
    if (!current.empty()) {
        Problem(PageText(pageNo) + " is used by both " + current + " and " + owner);
        return false;
    }
    current = owner;
    return true;
}

void TQORDatabaseChecker::ClaimChain(std::int32_t firstPageNo, int pageType, const std::string& owner) {
    // A chain cannot be longer than the file; Claim stops a loop at its first repeated page.
    for (std::int32_t pageNo = firstPageNo; pageNo != -1;) {
        if (!Claim(pageNo, owner)) return;
        std::uint16_t type = 0;
        std::int32_t pageOwner = -1, next = -1;
        if (!db_.ReadPageHeader(pageNo, type, pageOwner, next)) {
            Problem(owner + ": " + PageText(pageNo) + " cannot be read");
            return;
        }
        if (type != pageType) {
            Problem(owner + ": " + PageText(pageNo) + " has page type " + std::to_string(type) +
                    ", expected " + std::to_string(pageType));
            return;
        }
        pageNo = next;
    }
}

bool TQORDatabaseChecker::CheckTree(std::int32_t rootPageNo, const std::string& owner,
                                    const TQORBTreeKeyRef* keyRef, int leafValueSize) {
    // Claim every page, level by level through the children of the nodes.
    std::vector<std::int32_t> level{rootPageNo};
    for (int depth = 0; !level.empty(); ++depth) {
        if (depth > TQORKeyPath::kMaxLevels) {
            Problem(owner + ": the tree is deeper than " + std::to_string(TQORKeyPath::kMaxLevels) +
                    " levels");
            return false;
        }
        std::vector<std::int32_t> next;
        for (const std::int32_t pageNo : level) {
            if (!Claim(pageNo, owner)) return false;
            try {
                TQORPinnedPage page = TypedPage(pm_, pageNo, QOR_PAGE_TABLE_INDEX);
                TQORBTreePage view(page.Get(), leafValueSize);
                view.Validate(view.KeySize());
                if (!view.IsLeaf())
                    for (int i = 0; i < view.EntryCount(); ++i)
                        next.push_back(view.Child(i));
            } catch (const EQORException& e) {
                Problem(owner + ": " + PageText(pageNo) + ": " + e.Message());
                return false;
            }
        }
        level = std::move(next);
    }
    if (!keyRef) return true;
    const TQORBTreeChecker::TReport report = TQORBTreeChecker(pm_, *keyRef).Check(kSession, rootPageNo);
    for (const std::string& problem : report.problems)
        Problem(owner + ": " + problem);
    return report.Ok();
}

void TQORDatabaseChecker::CheckBlob(const std::string& owner, const std::uint8_t* addressBytes,
                                    std::vector<std::int32_t>& sharedPages) {
    const TQORBlobAddress address = TQORBlobAddress::Decode(addressBytes);
    if (!address.IsValid()) return;
    const std::string what = owner + " BLOB at " + PageText(address.pageNo);
    const auto readLarge = [&] {
        TQORLargeBlob blob(pm_, kSession);
        const TQORLargeBlob::Pages pages = blob.Inspect(address.pageNo);
        for (const auto& list : {pages.data, pages.listPages})
            for (const std::int32_t pageNo : list)
                Claim(pageNo, what);
    };
    const auto readSmall = [&] {
        TQORPinnedPage page = TypedPage(pm_, address.pageNo, QOR_PAGE_TABLE_BLOB);
        if (TQORSmallBlobPage(page.Get()).FindEntry(address.slot) == -1)
            throw EQORException(20171, "Cannot find blob field");
        sharedPages.push_back(address.pageNo);
    };
    try {
        if (address.slot == TQORBlobAddress::kLargeSlot) {
            readLarge();
        } else if (address.slot != TQORBlobAddress::kAmbiguousSlot) {
            readSmall();
        } else {
            try {
                readLarge();
            } catch (const EQORException&) {
                readSmall();
            }
        }
    } catch (const EQORException& e) {
        Problem(what + " slot " + std::to_string(address.slot) + ": " + e.Message());
    }
}

void TQORDatabaseChecker::CheckRecords(const TQORExploredTable& table, const TQORTableMetadata& metadata) {
    const std::string& name = table.entry.name;
    const int recordSize = metadata.fields.StoredRecordSize();
    const int perPage = TQORSmallRecordPage::RecordsPerPage(pm_.DataSize(), recordSize);
    if (perPage == 0) {
        Problem("table " + name + ": records of " + std::to_string(recordSize) + " bytes do not fit a page");
        return;
    }
    std::vector<const TQORFieldDef*> blobFields;
    for (std::int32_t i = 0; i < metadata.fields.Count(); ++i)
        if (QORIsBlobType(metadata.fields.Field(i).BaseType)) blobFields.push_back(&metadata.fields.Field(i));

    TQORBTreeRecordPageIndex index(pm_, perPage, metadata.recordPageIndexRoot);
    std::vector<std::pair<std::int32_t, int>> pages;
    if (index.GotoFirst(kSession)) do
            pages.emplace_back(index.CurrentPage(kSession), index.GetValue(kSession));
        while (index.Next(kSession));
    std::int64_t total = 0;
    std::vector<std::int32_t> sharedPages;
    for (const auto& [pageNo, indexed] : pages) {
        const std::string owner = "table " + name + " record " + PageText(pageNo);
        if (!Claim(pageNo, "table " + name + " records")) continue;
        try {
            TQORPinnedPage page = TypedPage(pm_, pageNo, QOR_PAGE_TABLE_RECORD);
            if (page->Owner() != table.entry.objectID)
                Problem(owner + " belongs to object " + std::to_string(page->Owner()));
            TQORSmallRecordPage view(page.Get(), recordSize, perPage);
            const int count = view.RecordCount();
            if (count != indexed)
                Problem(owner + " holds " + std::to_string(count) + " records, the page index says " +
                        std::to_string(indexed));
            total += count;
            for (int slot = view.First(); slot != -1 && !blobFields.empty(); slot = view.NextAfter(slot))
                for (const TQORFieldDef* field : blobFields)
                    if (!IsFieldNull(field->TableFieldNo, view.SlotData(slot)))
                        CheckBlob(owner + " slot " + std::to_string(slot),
                                  view.SlotData(slot) + field->StoredOffset, sharedPages);
        } catch (const EQORException& e) {
            Problem(owner + ": " + e.Message());
        }
    }
    if (table.mostUpdatedError.empty() && total != table.recordCount)
        Problem("table " + name + ": the record pages hold " + std::to_string(total) +
                " records, its header says " + std::to_string(table.recordCount));

    // Shared BLOB pages: listed in the BLOB page index with the bytes they use.
    std::map<std::int32_t, int> indexedBlobPages;
    if (metadata.blobPageIndexRoot != -1) {
        TQORBTreeBlobPageIndex blobIndex(pm_, metadata.blobPageIndexRoot);
        if (blobIndex.GotoFirst(kSession)) do
                indexedBlobPages[blobIndex.CurrentPage(kSession)] = blobIndex.GetValue(kSession);
            while (blobIndex.Next(kSession));
    }
    std::sort(sharedPages.begin(), sharedPages.end());
    sharedPages.erase(std::unique(sharedPages.begin(), sharedPages.end()), sharedPages.end());
    for (const auto& [pageNo, used] : indexedBlobPages) {
        const std::string owner = "table " + name + " shared BLOB " + PageText(pageNo);
        if (!Claim(pageNo, "table " + name + " shared BLOBs")) continue;
        try {
            TQORPinnedPage page = TypedPage(pm_, pageNo, QOR_PAGE_TABLE_BLOB);
            const int actual = TQORSmallBlobPage(page.Get()).UsedBytes() - TQORSmallBlobPage::kEntriesOffset;
            if (actual != used)
                Problem(owner + " uses " + std::to_string(actual) + " bytes, the BLOB page index says " +
                        std::to_string(used));
        } catch (const EQORException& e) {
            Problem(owner + ": " + e.Message());
        }
    }
    for (const std::int32_t pageNo : sharedPages)
        if (!indexedBlobPages.count(pageNo))
            Problem("table " + name + ": shared BLOB " + PageText(pageNo) +
                    " is missing from the BLOB page index");
}

void TQORDatabaseChecker::CheckTable(const TQORExploredTable& table) {
    const std::string owner = "table " + table.entry.name;
    if (!table.mostUpdatedError.empty()) Problem(owner + ": " + table.mostUpdatedError);
    ClaimChain(table.entry.metadataPageNo, QOR_PAGE_TABLE_METADATA, owner + " metadata");
    ClaimChain(table.entry.mostUpdatedPageNo, QOR_PAGE_TABLE_MOST_UPDATED, owner + " header");
    ClaimChain(table.entry.locksPageNo, QOR_PAGE_TABLE_LOCKS, owner + " locks");
    TQORTableMetadata metadata;
    try {
        TQORDiskTableFiles files(pm_, db_.SystemFiles().ActiveSessions().Connections());
        files.Open(table.entry);
        files.ReadMetadata(kSession, metadata);
    } catch (const EQORException& e) {
        Problem(owner + " metadata: " + e.Message());
        return;
    }
    const TQORPageKeyRef pageKeys;
    const bool recordIndexSound = metadata.recordPageIndexRoot != -1 &&
                                  CheckTree(metadata.recordPageIndexRoot, owner + " record page index",
                                            &pageKeys, TQORPageKeyRef::kValueSize);
    if (metadata.recordPageIndexRoot == -1) Problem(owner + " has no record page index");
    if (metadata.blobPageIndexRoot != -1 && !CheckTree(metadata.blobPageIndexRoot, owner + " BLOB page index",
                                                       &pageKeys, TQORPageKeyRef::kValueSize))
        metadata.blobPageIndexRoot = -1;
    for (std::int32_t i = 0; i < metadata.indexes.Count(); ++i) {
        const auto& index = static_cast<const TQORIndexDef&>(metadata.indexes.Items(i));
        if (index.RootPageNo != -1) CheckTree(index.RootPageNo, owner + " index " + index.Name, nullptr, 6);
    }
    if (recordIndexSound) CheckRecords(table, metadata);
}

void TQORDatabaseChecker::CheckFreeSpace() {
    TQORDatabaseFreeSpaceManager& freeSpace = pm_.FreeSpace();
    for (std::int32_t pageNo = 0; pageNo < db_.TotalPageCount(); ++pageNo) {
        if (freeSpace.IsSystemPage(pageNo)) continue;
        const std::string& owner = owners_[static_cast<std::size_t>(pageNo)];
        const bool used = freeSpace.IsPageUsed(pageNo);
        if (used && owner.empty())
            Problem(PageText(pageNo) + " is marked used but nothing references it");
        else if (!used && !owner.empty())
            Problem(PageText(pageNo) + " is marked free but is used by " + owner);
    }
    const TQORHeaderPart1& header = pm_.Header();
    std::int32_t lastUsed = -1;
    for (std::int32_t pageNo = db_.TotalPageCount() - 1; pageNo >= 0 && lastUsed == -1; --pageNo)
        if (freeSpace.IsSystemPage(pageNo) || freeSpace.IsPageUsed(pageNo)) lastUsed = pageNo;
    if (header.lastUsedPageNo != lastUsed)
        Problem("the header's LastUsedPageNo is " + std::to_string(header.lastUsedPageNo) +
                ", the maps say " + std::to_string(lastUsed));
    if (header.fileState != 2)
        Problem("the file was not closed cleanly (FileState " + std::to_string(header.fileState) + ")");
}

std::vector<std::string> TQORDatabaseChecker::Run() {
    for (std::int32_t pageNo = 0; pageNo < db_.TotalPageCount(); ++pageNo)
        if (pm_.FreeSpace().IsSystemPage(pageNo))
            owners_[static_cast<std::size_t>(pageNo)] = "the free-space maps";
    TQORDiskSystemFiles& files = db_.SystemFiles();
    ClaimChain(TQORSystemDirectory::kFirstPageNo, QOR_PAGE_DIRECTORY, "the system directory");
    ClaimChain(files.ActiveSessions().FirstPageNo(), QOR_PAGE_ACTIVE_SESSIONS, "the active sessions file");
    ClaimChain(files.TableList().FirstPageNo(), QOR_PAGE_TABLE_LIST, "the table list");
    for (const TQORExploredTable& table : db_.Tables())
        CheckTable(table);
    CheckFreeSpace();
    return problems_;
}

int QORCheckDatabase(const TQORToolCommandLine& line, std::ostream& out) {
    TQORDatabaseExplorer db(line.fileName);
    const std::vector<std::string> problems = TQORDatabaseChecker(db).Run();
    for (const std::string& problem : problems)
        out << problem << "\n";
    if (problems.empty()) {
        out << line.fileName << ": no problems found (" << db.Tables().size() << " tables, "
            << db.TotalPageCount() << " pages)\n";
        return 0;
    }
    out << line.fileName << ": " << problems.size() << " problem" << (problems.size() == 1 ? "" : "s")
        << " found\n";
    return 1;
}
