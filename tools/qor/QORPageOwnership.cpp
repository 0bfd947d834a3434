/*
 * Gives every page of the file at most one owner by walking outward from the roots: system pages
 * go to the free-space maps, then the directory, sessions and table list chains, then for each
 * table its metadata, header and locks chains, its page index trees, its index trees, its record
 * pages with the BLOBs they name, and its shared BLOB pages. pageOwners_ maps each page to an
 * entry in owners_, and currentTable_ ties new owners and problems to the table being walked. A
 * second claim on a page is reported and refused, which also stops chains and trees that loop.
 * After the walk, each claimed page is counted for the database or for its table and use.
 */
#include "tools/qor/QORPageOwnership.h"

#include <algorithm>
#include <numeric>

#include "engine/btree/QORBTreePage.h"
#include "engine/btree/QORKeyPath.h"
#include "engine/btree/QORPageKeyRef.h"
#include "engine/core/QORDataTypes.h"
#include "engine/core/QORException.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/disk/QORBlobHeader.h"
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

// Sums the per-use page counts tallied at the end of the constructor.
std::int64_t TQOROwnedTable::TotalPages() const {
    return std::accumulate(pages.begin(), pages.end(), std::int64_t{0});
}

TQORPageOwnership::TQORPageOwnership(TQORDatabaseExplorer& db)
    : db_(db), pm_(db.PageManager()), pageOwners_(static_cast<std::size_t>(db.TotalPageCount()), -1) {
    // System pages are claimed first, so a chain or tree that reaches one is reported as using a
    // page the maps already own.
    const int maps = NewOwner("the free-space maps", TQORPageUse::Database);
    for (std::int32_t pageNo = 0; pageNo < db_.TotalPageCount(); ++pageNo)
        if (pm_.FreeSpace().IsSystemPage(pageNo)) Claim(pageNo, maps);
    TQORDiskSystemFiles& files = db_.SystemFiles();
    ClaimChain(TQORSystemDirectory::kFirstPageNo, QOR_PAGE_DIRECTORY,
               NewOwner("the system directory", TQORPageUse::Database));
    ClaimChain(files.ActiveSessions().FirstPageNo(), QOR_PAGE_ACTIVE_SESSIONS,
               NewOwner("the active sessions file", TQORPageUse::Database));
    ClaimChain(files.TableList().FirstPageNo(), QOR_PAGE_TABLE_LIST,
               NewOwner("the table list", TQORPageUse::Database));
    // Sized before the walks because they index tables_ by currentTable_, which is incremented
    // before each table, in the order of db_.Tables().
    tables_.resize(db_.Tables().size());
    for (const TQORExploredTable& table : db_.Tables()) {
        ++currentTable_;
        WalkTable(table);
    }
    // Pages whose owner has table -1 count toward the database; the rest count toward their table
    // under the owner's use.
    for (const std::int32_t owner : pageOwners_) {
        if (owner == -1) continue;
        const TOwner& o = owners_[static_cast<std::size_t>(owner)];
        if (o.table == -1)
            ++databasePages_;
        else
            ++tables_[static_cast<std::size_t>(o.table)].pages[static_cast<std::size_t>(o.use)];
    }
}

// A non-system page marked used in the maps that no walk claimed.
bool TQORPageOwnership::UsedButUnreferenced(std::int32_t pageNo) const {
    return !pm_.FreeSpace().IsSystemPage(pageNo) && pm_.FreeSpace().IsPageUsed(pageNo) &&
           OwnerName(pageNo).empty();
}

const std::string& TQORPageOwnership::OwnerName(std::int32_t pageNo) const {
    // A static empty string lets an unowned page return a reference like an owned one.
    static const std::string nobody;
    const std::int32_t owner = pageOwners_[static_cast<std::size_t>(pageNo)];
    return owner == -1 ? nobody : owners_[static_cast<std::size_t>(owner)].name;
}

int TQORPageOwnership::NewOwner(std::string name, TQORPageUse use) {
    // Database-wide owners get table -1 whatever table is being walked, so they never count toward
    // a table.
    owners_.push_back({std::move(name), use == TQORPageUse::Database ? -1 : currentTable_, use});
    return static_cast<int>(owners_.size()) - 1;
}

void TQORPageOwnership::Problem(const std::string& text) {
    problems_.push_back(text);
    if (currentTable_ == -1) return;
    TQOROwnedTable& table = tables_[static_cast<std::size_t>(currentTable_)];
    // The post-increment compares the old count, so only the table's first problem is kept as
    // text.
    if (table.problems++ == 0) table.firstProblem = text;
}

// Fails for a page outside the file or one already owned; in the second case the first owner keeps
// the page and both names are reported.
bool TQORPageOwnership::Claim(std::int32_t pageNo, int owner) {
    const std::string& name = owners_[static_cast<std::size_t>(owner)].name;
    if (pageNo < 0 || pageNo >= db_.TotalPageCount()) {
        Problem(name + " references " + PageText(pageNo) + " beyond the end of the file");
        return false;
    }
    std::int32_t& current = pageOwners_[static_cast<std::size_t>(pageNo)];
    if (current != -1) {
        Problem(PageText(pageNo) + " is used by both " + owners_[static_cast<std::size_t>(current)].name +
                " and " + name);
        return false;
    }
    current = owner;
    return true;
}

void TQORPageOwnership::ClaimChain(std::int32_t firstPageNo, int pageType, int owner) {
    // A chain cannot be longer than the file; Claim stops a loop at its first repeated page.
    for (std::int32_t pageNo = firstPageNo; pageNo != -1;) {
        // The page is claimed before its header is read, so even an unreadable or mistyped page is
        // owned by this chain.
        if (!Claim(pageNo, owner)) return;
        const std::string& name = owners_[static_cast<std::size_t>(owner)].name;
        std::uint16_t type = 0;
        std::int32_t pageOwner = -1, next = -1;
        if (!db_.ReadPageHeader(pageNo, type, pageOwner, next)) {
            Problem(name + ": " + PageText(pageNo) + " cannot be read");
            return;
        }
        // The next link is followed only after the type matches, so the chain stops at the first
        // foreign page.
        if (type != pageType) {
            Problem(name + ": " + PageText(pageNo) + " has page type " + std::to_string(type) +
                    ", expected " + std::to_string(pageType));
            return;
        }
        pageNo = next;
    }
}

// Returns true only when every page of the tree was claimed and validated; callers use this to
// decide whether the tree can be checked and its leaves used.
bool TQORPageOwnership::ClaimTree(std::int32_t rootPageNo, int owner, int leafValueSize,
                                  const LeafVisitor& leaf) {
    const std::string& name = owners_[static_cast<std::size_t>(owner)].name;
    // Level by level through the children of the nodes, so that every page is claimed once
    // whatever the sibling links say, and the leaves come in key order.
    std::vector<std::int32_t> level{rootPageNo};
    for (int depth = 0; !level.empty(); ++depth) {
        // Checked before the level is claimed, so levels at depth 0 through kMaxLevels are walked
        // and one more is refused.
        if (depth > TQORKeyPath::kMaxLevels) {
            Problem(name + ": the tree is deeper than " + std::to_string(TQORKeyPath::kMaxLevels) +
                    " levels");
            return false;
        }
        std::vector<std::int32_t> next;
        for (const std::int32_t pageNo : level) {
            // A page claimed twice, for example by a child link that points back into the tree,
            // makes the whole tree count as unreadable.
            if (!Claim(pageNo, owner)) return false;
            try {
                TQORPinnedPage page = TypedPage(pm_, pageNo, QOR_PAGE_TABLE_INDEX);
                TQORBTreePage view(page.Get(), leafValueSize);
                view.Validate(view.KeySize());
                if (!view.IsLeaf())
                    for (int i = 0; i < view.EntryCount(); ++i)
                        next.push_back(view.Child(i));
                else if (leaf)
                    leaf(view);
            } catch (const EQORException& e) {
                Problem(name + ": " + PageText(pageNo) + ": " + e.Message());
                return false;
            }
        }
        level = std::move(next);
    }
    return true;
}

// Each leaf entry becomes one listed page: the key is the page number and the value its stored
// count as the index records it. Leaves arrive in key order, so the list is sorted by page number.
bool TQORPageOwnership::ClaimPageIndex(std::int32_t rootPageNo, int owner,
                                       std::vector<TQORListedPage>& entries) {
    return ClaimTree(rootPageNo, owner, TQORPageKeyRef::kValueSize, [&entries](const TQORBTreePage& page) {
        // Checked against the page index key size, which is stricter than the page's own key size.
        page.Validate(TQORPageKeyRef::kKeySize);
        for (int i = 0; i < page.EntryCount(); ++i)
            entries.push_back(
                {QORReadLE<std::int32_t>(page.Key(i)), QORReadLE<std::uint16_t>(page.Value(i))});
    });
}

// An invalid address is ignored. The large slot reads a large BLOB and any other slot reads a
// shared page, except the ambiguous slot, which tries large first and falls back to shared. An
// error in the fallback reaches the outer catch and becomes one problem.
void TQORPageOwnership::ClaimBlob(const std::string& where, const std::uint8_t* addressBytes) {
    const TQORBlobAddress address = TQORBlobAddress::Decode(addressBytes);
    if (!address.IsValid()) return;
    const std::string what = where + " BLOB at " + PageText(address.pageNo);
    TQOROwnedTable& table = tables_[static_cast<std::size_t>(currentTable_)];
    const auto readLarge = [&] {
        const TQORLargeBlob::Pages pages = TQORLargeBlob(pm_, kSession).Inspect(address.pageNo);
        // The owner is created only after Inspect succeeds, so a BLOB that cannot be read adds no
        // owner.
        const int owner = NewOwner(what, TQORPageUse::Blob);
        for (const auto& list : {pages.data, pages.listPages})
            for (const std::int32_t pageNo : list)
                Claim(pageNo, owner);
    };
    // A shared page is claimed by the BLOB page index that lists it; here it is only named.
    const auto readSmall = [&] {
        TQORPinnedPage page = TypedPage(pm_, address.pageNo, QOR_PAGE_TABLE_BLOB);
        // A slot not found on the page is raised and reported through the outer catch like any
        // read error.
        if (TQORSmallBlobPage(page.Get()).FindEntry(address.slot) == -1)
            throw EQORException(20171);
        table.referencedSharedPages.push_back(address.pageNo);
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

void TQORPageOwnership::WalkRecords(const TQORExploredTable& table) {
    TQOROwnedTable& owned = tables_[static_cast<std::size_t>(currentTable_)];
    const TQORTableMetadata& metadata = owned.metadata;
    const std::string& name = table.entry.name;
    // Record pages are split into as many fixed-size slots as fit; perPage 0 means even one record
    // does not fit.
    const int recordSize = metadata.fields.StoredRecordSize();
    const int perPage = TQORSmallRecordPage::RecordsPerPage(pm_.DataSize(), recordSize);
    if (perPage == 0) {
        Problem("table " + name + ": records of " + std::to_string(recordSize) + " bytes do not fit a page");
        return;
    }
    std::vector<const TQORFieldDef*> blobFields;
    for (std::int32_t i = 0; i < metadata.fields.Count(); ++i)
        if (QORIsBlobType(metadata.fields.Field(i).BaseType)) blobFields.push_back(&metadata.fields.Field(i));

    const int owner = NewOwner("table " + name + " records", TQORPageUse::Record);
    for (TQORListedPage& listed : owned.recordPages) {
        // A page claimed elsewhere is skipped, so its stored count is never set here and
        // CheckRecords skips it.
        if (!Claim(listed.pageNo, owner)) continue;
        const std::string where = "table " + name + " record " + PageText(listed.pageNo);
        try {
            TQORPinnedPage page = TypedPage(pm_, listed.pageNo, QOR_PAGE_TABLE_RECORD);
            listed.ownerField = page->Owner();
            const TQORSmallRecordPage view(page.Get(), recordSize, perPage);
            listed.stored = view.RecordCount();
            // The !blobFields.empty() test skips the slot walk entirely for tables without BLOB
            // fields.
            for (int slot = view.First(); slot != -1 && !blobFields.empty(); slot = view.NextAfter(slot))
                for (const TQORFieldDef* field : blobFields)
                    if (!IsFieldNull(field->TableFieldNo, view.SlotData(slot)))
                        ClaimBlob(where + " slot " + std::to_string(slot),
                                  view.SlotData(slot) + field->StoredOffset);
        } catch (const EQORException& e) {
            Problem(where + ": " + e.Message());
        }
    }
    std::vector<std::int32_t>& shared = owned.referencedSharedPages;
    // Sorted and without duplicates so CheckSharedBlobs can binary_search it and report each
    // missing page once, however many records share it.
    std::sort(shared.begin(), shared.end());
    shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
}

void TQORPageOwnership::WalkSharedBlobs(const TQORExploredTable& table) {
    TQOROwnedTable& owned = tables_[static_cast<std::size_t>(currentTable_)];
    const int owner = NewOwner("table " + table.entry.name + " shared BLOBs", TQORPageUse::Blob);
    for (TQORListedPage& listed : owned.sharedBlobPages) {
        if (!Claim(listed.pageNo, owner)) continue;
        try {
            TQORPinnedPage page = TypedPage(pm_, listed.pageNo, QOR_PAGE_TABLE_BLOB);
            // Bytes used past the entries offset, compared in CheckSharedBlobs with the count in
            // the BLOB page index.
            listed.stored = TQORSmallBlobPage(page.Get()).UsedBytes() - TQORSmallBlobPage::kEntriesOffset;
        } catch (const EQORException& e) {
            Problem("table " + table.entry.name + " shared BLOB " + PageText(listed.pageNo) + ": " +
                    e.Message());
        }
    }
}

void TQORPageOwnership::WalkTable(const TQORExploredTable& table) {
    TQOROwnedTable& owned = tables_[static_cast<std::size_t>(currentTable_)];
    const std::string name = "table " + table.entry.name;
    // The three chains are claimed before the metadata is read, so they stay owned even when the
    // metadata fails.
    ClaimChain(table.entry.metadataPageNo, QOR_PAGE_TABLE_METADATA,
               NewOwner(name + " metadata", TQORPageUse::TableSystem));
    ClaimChain(table.entry.mostUpdatedPageNo, QOR_PAGE_TABLE_MOST_UPDATED,
               NewOwner(name + " header", TQORPageUse::TableSystem));
    ClaimChain(table.entry.locksPageNo, QOR_PAGE_TABLE_LOCKS,
               NewOwner(name + " locks", TQORPageUse::TableSystem));
    try {
        TQORDiskTableFiles files(pm_, db_.SystemFiles().ActiveSessions().Connections());
        files.Open(table.entry);
        files.ReadMetadata(kSession, owned.metadata);
    } catch (const EQORException& e) {
        owned.metadataError = e.Message();
        Problem(name + " metadata: " + e.Message());
        // Nothing else of the table is walked, so indexWalked stays empty and every walked flag
        // stays false.
        return;
    }
    const TQORTableMetadata& metadata = owned.metadata;
    if (metadata.recordPageIndexRoot == -1)
        Problem(name + " has no record page index");
    else
        owned.recordIndexWalked =
            ClaimPageIndex(metadata.recordPageIndexRoot,
                           NewOwner(name + " record page index", TQORPageUse::Index), owned.recordPages);
    if (metadata.blobPageIndexRoot != -1)
        owned.blobIndexWalked =
            ClaimPageIndex(metadata.blobPageIndexRoot,
                           NewOwner(name + " BLOB page index", TQORPageUse::Index), owned.sharedBlobPages);
    for (std::int32_t i = 0; i < metadata.indexes.Count(); ++i) {
        const auto& index = static_cast<const TQORIndexDef&>(metadata.indexes.Items(i));
        // An index with no root gets a false flag and no owner, so its position in indexWalked
        // still matches its position in the metadata.
        owned.indexWalked.push_back(index.RootPageNo != -1 &&
                                    ClaimTree(index.RootPageNo,
                                              NewOwner(name + " index " + index.Name, TQORPageUse::Index),
                                              QOR_RECORD_ID_SIZE, nullptr));
    }
    // Records are found through the record page index only when all of it could be read.
    if (owned.recordIndexWalked) WalkRecords(table);
    // Shared BLOB pages are walked after the records, which have already filled
    // referencedSharedPages.
    if (owned.blobIndexWalked) WalkSharedBlobs(table);
}
