/*
 * Runs the read-only consistency check of a database file and gathers every problem as one line of
 * text. Building the checker builds a TQORPageOwnership, which walks the whole file at once; Run
 * then starts from that walk's problems, adds journal damage, checks each table against the walk's
 * findings for it, and finally compares the free-space maps and header with the pages the walk
 * claimed. Trees are only checked when the walk claimed them whole, and record and shared BLOB
 * counts only when the trees that list those pages pass. QORCheckDatabase prints the problems and
 * turns them into an exit code.
 */
#include "tools/qor/QORDatabaseChecker.h"

#include <algorithm>

#include "engine/btree/QORBTree.h"
#include "engine/btree/QORBTreeChecker.h"
#include "engine/btree/QORPageKeyRef.h"
#include "engine/core/QORException.h"
#include "engine/core/QORIndexDef.h"
#include "engine/core/QORMemoryManager.h"
#include "tools/qor/QORStoredIndexKeyRef.h"
#include "tools/qor/QORToolPassword.h"

namespace {

// Every read the checker makes uses the system session.
constexpr int kSession = QOR_SYSTEM_SESSION;

std::string PageText(std::int32_t pageNo) {
    return "page " + std::to_string(pageNo);
}

// Formats the record's page number and slot, e.g. Number 12, Slot 3 gives "record 12:3".
std::string RecordText(const TQORRecordID& id) {
    return "record " + std::to_string(id.Number) + ":" + std::to_string(id.Slot);
}

// The records on the table's record pages; -1 when some page could not be read.
std::int64_t RecordsOnPages(const TQOROwnedTable& owned) {
    // A walk that stopped early leaves recordPages incomplete, so no total is given. For pages
    // holding 10 and 7 records the result is 17; if either page has a negative stored count, the
    // result is -1.
    if (!owned.recordIndexWalked) return -1;
    std::int64_t total = 0;
    for (const TQORListedPage& page : owned.recordPages) {
        if (page.stored < 0) return -1;
        total += page.stored;
    }
    return total;
}

} // namespace

// Members start in declaration order, so pm_ is bound before ownership_ walks the file inside its
// constructor.
TQORDatabaseChecker::TQORDatabaseChecker(TQORDatabaseExplorer& db)
    : db_(db), pm_(db.PageManager()), ownership_(db) {}

bool TQORDatabaseChecker::CheckTree(std::int32_t rootPageNo, const std::string& owner,
                                    const TQORBTreeKeyRef& keyRef) {
    // A fresh B-tree checker is used for each tree, and each of its problems is prefixed with the
    // owner so the line says which tree it belongs to.
    const TQORBTreeChecker::TReport report = TQORBTreeChecker(pm_, keyRef).Check(kSession, rootPageNo);
    for (const std::string& problem : report.problems)
        Problem(owner + ": " + problem);
    return report.Ok();
}

void TQORDatabaseChecker::CheckIndex(const TQORExploredTable& table, const TQOROwnedTable& owned,
                                     const TQORIndexDef& index) {
    const std::string owner = "table " + table.entry.name + " index " + index.Name;
    // The count from the record pages, used both to size the key reference and for the entry count
    // check at the end; -1 when unknown.
    const std::int64_t records = RecordsOnPages(owned);
    try {
        // An unknown count of -1 is clamped to 0 so the key reference is never given a negative
        // size.
        const TQORStoredIndexKeyRef keyRef(pm_, owned.metadata, index, table.entry.objectID,
                                           std::max<std::int64_t>(records, 0));
        const bool sound = CheckTree(index.RootPageNo, owner, keyRef);
        // These records are reported whether or not the tree is sound, because the checker already
        // tried to read them while ordering the entries.
        for (const TQORRecordID& id : keyRef.Unreadable())
            Problem(owner + ": " + RecordText(id) + ", named by an entry, cannot be read to order it");
        // An unsound tree is not walked further; its problems are already listed.
        if (!sound) return;

        // The order is sound, so the leaves can be followed: every entry must name a record of
        // the table whose key equals the entry's.
        const TQORBTree tree(pm_, keyRef, index.RootPageNo);
        const TQORRecordKeyRef& keys = keyRef.Keys();
        const auto keySize = static_cast<std::size_t>(keys.KeySize());
        const TQORBuffer entryKey = QORAllocateBuffer(keySize);
        const TQORBuffer recordKey = QORAllocateBuffer(keySize);
        const TQORBuffer record = QORAllocateBuffer(static_cast<std::size_t>(keys.RecordSize()), true);
        std::uint8_t value[QOR_RECORD_ID_SIZE];
        std::int64_t entries = 0;
        TQORKeyPath path;
        // Entries are counted only when GotoFirst finds one, so an empty tree gives 0 entries.
        if (tree.GotoFirst(kSession, path)) do {
                tree.ReadEntry(kSession, path, entryKey.get(), value);
                ++entries;
                const TQORRecordID id = TQORRecordID::Read(value);
                if (!keyRef.ReadRecord(id, record.get())) {
                    Problem(owner + ": an entry names " + RecordText(id) + ", which does not exist");
                    // In a do-while, continue jumps to the Next condition, so the walk still moves
                    // on to the following entry.
                    continue;
                }
                keys.BuildKey(record.get(), recordKey.get());
                bool tie = false;
                // All key parts are compared; the tie result is not used, and any nonzero result
                // means the stored key differs from one rebuilt from the record.
                if (keys.CompareKeys(entryKey.get(), recordKey.get(), keys.PartCount(), tie) != 0)
                    Problem(owner + ": the entry of " + RecordText(id) +
                            " holds a key other than the record's");
            } while (tree.Next(kSession, path));
        // Skipped when the record total is unknown. For example, 5 entries against pages holding 6
        // records gives "… has 5 entries, the record pages hold 6 records".
        if (records >= 0 && entries != records)
            Problem(owner + " has " + std::to_string(entries) + " entries, the record pages hold " +
                    std::to_string(records) + " records");
    } catch (const EQORException& e) {
        Problem(owner + ": " + e.Message());
    }
}

// Runs only when the record page index passed its tree check. Each page read by the walk must
// carry the table's object ID and hold as many records as its index entry says.
void TQORDatabaseChecker::CheckRecords(const TQORExploredTable& table, const TQOROwnedTable& owned) {
    const std::string& name = table.entry.name;
    for (const TQORListedPage& page : owned.recordPages) {
        if (page.stored < 0) continue; // the walk reported it
        const std::string owner = "table " + name + " record " + PageText(page.pageNo);
        if (page.ownerField != table.entry.objectID)
            Problem(owner + " belongs to object " + std::to_string(page.ownerField));
        if (page.stored != page.indexed)
            Problem(owner + " holds " + std::to_string(page.stored) + " records, the page index says " +
                    std::to_string(page.indexed));
    }
    const std::int64_t total = RecordsOnPages(owned);
    // The header count is compared only when the header was read; otherwise recordCount keeps its
    // default of 0 and its error has already been reported.
    if (total >= 0 && table.mostUpdatedError.empty() && total != table.recordCount)
        Problem("table " + name + ": the record pages hold " + std::to_string(total) +
                " records, its header says " + std::to_string(table.recordCount));
}

// Compares sizes against the BLOB page index, then checks that every shared page named by a record
// appears in that index.
void TQORDatabaseChecker::CheckSharedBlobs(const TQORExploredTable& table, const TQOROwnedTable& owned) {
    const std::string& name = table.entry.name;
    std::vector<std::int32_t> listed;
    for (const TQORListedPage& page : owned.sharedBlobPages) {
        listed.push_back(page.pageNo);
        // Pages that could not be read (negative stored) are skipped; their read error came from
        // the walk.
        if (page.stored >= 0 && page.stored != page.indexed)
            Problem("table " + name + " shared BLOB " + PageText(page.pageNo) + " uses " +
                    std::to_string(page.stored) + " bytes, the BLOB page index says " +
                    std::to_string(page.indexed));
    }
    // Sorted so that binary_search can find each referenced page. The referenced list is already
    // sorted and without duplicates, so each missing page is reported once.
    std::sort(listed.begin(), listed.end());
    for (const std::int32_t pageNo : owned.referencedSharedPages)
        if (!std::binary_search(listed.begin(), listed.end(), pageNo))
            Problem("table " + name + ": shared BLOB " + PageText(pageNo) +
                    " is missing from the BLOB page index");
}

void TQORDatabaseChecker::CheckTable(const TQORExploredTable& table, const TQOROwnedTable& owned) {
    const std::string owner = "table " + table.entry.name;
    if (!table.mostUpdatedError.empty()) Problem(owner + ": " + table.mostUpdatedError);
    if (!owned.metadataError.empty()) return; // the walk reported it
    const TQORTableMetadata& metadata = owned.metadata;
    const TQORPageKeyRef pageKeys;
    // The && order matters: a tree the walk could not claim whole is never checked and counts as
    // unsound.
    const bool recordIndexSound =
        owned.recordIndexWalked &&
        CheckTree(metadata.recordPageIndexRoot, owner + " record page index", pageKeys);
    const bool blobIndexSound =
        owned.blobIndexWalked && CheckTree(metadata.blobPageIndexRoot, owner + " BLOB page index", pageKeys);
    // indexWalked holds one flag per index whenever metadata was read, which the early return
    // above ensures, so indexing it by i stays in range.
    for (std::int32_t i = 0; i < metadata.indexes.Count(); ++i)
        if (owned.indexWalked[static_cast<std::size_t>(i)])
            CheckIndex(table, owned, static_cast<const TQORIndexDef&>(metadata.indexes.Items(i)));
    if (recordIndexSound) CheckRecords(table, owned);
    // With no BLOB index at all, sharedBlobPages is empty, so every shared page a record
    // references is reported as missing from the index.
    if (recordIndexSound && (blobIndexSound || metadata.blobPageIndexRoot == -1))
        CheckSharedBlobs(table, owned);
}

// Every non-system page must be marked used exactly when the walk gave it an owner; system pages
// are skipped because the walk gives them to the maps.
void TQORDatabaseChecker::CheckFreeSpace() {
    TQORDatabaseFreeSpaceManager& freeSpace = pm_.FreeSpace();
    for (std::int32_t pageNo = 0; pageNo < db_.TotalPageCount(); ++pageNo) {
        if (freeSpace.IsSystemPage(pageNo)) continue;
        const std::string& owner = ownership_.OwnerName(pageNo);
        const bool used = freeSpace.IsPageUsed(pageNo);
        if (used && owner.empty())
            Problem(PageText(pageNo) + " is marked used but nothing references it");
        else if (!used && !owner.empty())
            Problem(PageText(pageNo) + " is marked free but is used by " + owner);
    }
    const TQORHeaderPart1& header = pm_.Header();
    // The last used page is the last data page in use: map pages are used from the moment a
    // growth writes them, whether or not any data page beyond them is.
    std::int32_t lastUsed = -1;
    // Scans down from the last page and stops at the first used data page. For example, with 100
    // pages where 97 is used and 98 and 99 are free, lastUsed is 97; with no used data page it
    // stays -1.
    for (std::int32_t pageNo = db_.TotalPageCount() - 1; pageNo >= 0 && lastUsed == -1; --pageNo)
        if (!freeSpace.IsSystemPage(pageNo) && freeSpace.IsPageUsed(pageNo)) lastUsed = pageNo;
    if (header.lastUsedPageNo != lastUsed)
        Problem("the header's LastUsedPageNo is " + std::to_string(header.lastUsedPageNo) +
                ", the maps say " + std::to_string(lastUsed));
    // Any FileState other than 2 is reported as an unclean close.
    if (header.fileState != 2)
        Problem("the file was not closed cleanly (FileState " + std::to_string(header.fileState) + ")");
}

std::vector<std::string> TQORDatabaseChecker::Run() {
    // Assignment rather than append puts the walk's problems first in the output.
    problems_ = ownership_.Problems();
    if (!pm_.JournalDamage().empty())
        Problem("the commit journal cannot be played back: " + pm_.JournalDamage() +
                "; the file needs repair");
    const std::vector<TQORExploredTable>& tables = db_.Tables();
    // ownership_.Tables() is sized from db_.Tables() and filled in the same order, so entry i of
    // each describes the same table.
    for (std::size_t i = 0; i < tables.size(); ++i)
        CheckTable(tables[i], ownership_.Tables()[i]);
    CheckFreeSpace();
    return problems_;
}

int QORCheckDatabase(const TQORToolCommandLine& line, std::ostream& out) {
    // The explorer opens the file read-only and closes it when the function returns.
    TQORDatabaseExplorer db(line.fileName, QORToolPasswordForFile(line).password);
    const std::vector<std::string> problems = TQORDatabaseChecker(db).Run();
    for (const std::string& problem : problems)
        out << problem << "\n";
    if (problems.empty()) {
        out << line.fileName << ": no problems found (" << db.Tables().size() << " tables, "
            << db.TotalPageCount() << " pages)\n";
        return 0;
    }
    // Gives, e.g., "x.db: 1 problem found" or "x.db: 3 problems found", and exit code 1.
    out << line.fileName << ": " << problems.size() << " problem" << (problems.size() == 1 ? "" : "s")
        << " found\n";
    return 1;
}
