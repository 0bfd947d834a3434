/*
 * Walks the tree breadth-first from the root, one level at a time, and notes every problem found
 * while also counting levels, pages and leaf entries. Each level is a list of expected pages in
 * chain order, built from the children of the level above, so each page's sibling links can be
 * checked against its neighbours in that list. Nodes pass each child the first key its subtree
 * must start with, and leaves check it against their first key. The last leaf entry is carried
 * across leaves, so order is checked along the whole leaf level. A page that cannot be read, or
 * that is met twice, ends the walk.
 */
#include "engine/btree/QORBTreeChecker.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "engine/btree/QORBTreePage.h"
#include "engine/btree/QORKeyPath.h"
#include "engine/core/QORException.h"
#include "engine/core/QORFormat.h"
#include "engine/core/QORMemoryManager.h"

namespace {
// A page expected on a level, with the first key its subtree must start with (none for the
// subtrees along the left edge of the tree).
struct TExpectedPage {
    std::int32_t pageNo;
    // Shared because child 0 of a node inherits its parent's expected key, so one key can be
    // shared by every page down the left side of a subtree.
    std::shared_ptr<const TQORBuffer> firstKey;
};

template <typename... Args>
void Note(std::vector<std::string>& problems, std::string_view format, Args... args) {
    // If the arguments cannot be formatted, the raw format string is recorded instead.
    problems.push_back(QORTryFormat(format, {TQORFormatArg(args)...}).value_or(std::string(format)));
}
} // namespace

int TQORBTreeChecker::CompareEntries(const std::uint8_t* a, const std::uint8_t* b) const {
    const int keySize = keyRef_.KeySize();
    bool truncatedTie = false;
    // truncatedTie is set when the keys compare equal only because stored parts are truncated.
    int result = keyRef_.CompareKeys(a, b, keyRef_.PartCount(), truncatedTie);
    if (result != 0) return result;
    const bool recordIDs = keyRef_.ValuesAreRecordIDs();
    if (truncatedTie) {
        // Uses entry a as a search key, with its record ID when the values are record IDs, so the
        // tie is ordered by full values as the tree orders it.
        TQORBTreeSearchKey search{a, keyRef_.PartCount(), recordIDs ? a + keySize : nullptr, true};
        result = keyRef_.ResolveTruncatedTie(search, b, b + keySize);
        if (result != 0) return result;
    }
    // Without record IDs, two equal entries compare as 0, so they are reported as out of order.
    return recordIDs ? QORCompareRecordIDs(a + keySize, b + keySize) : 0;
}

TQORBTreeChecker::TReport TQORBTreeChecker::Check(int session, std::int32_t rootPageNo) const {
    TReport report;
    auto& problems = report.problems;
    const int keySize = keyRef_.KeySize();
    const auto entrySize = static_cast<std::size_t>(keySize + keyRef_.ValueSize());
    if (rootPageNo < 0) {
        Note(problems, "Root page number %d is invalid", rootPageNo);
        return report;
    }
    const TQORBuffer zeroKey = QORAllocateBuffer(static_cast<std::size_t>(keySize), true);
    // Kept across leaf pages so that order is checked along the whole leaf chain and not only
    // within one page.
    TQORBuffer lastEntry = QORAllocateBuffer(entrySize); // the last leaf entry met so far
    bool haveLastEntry = false;
    std::set<std::int32_t> seen;

    std::vector<TExpectedPage> level{{rootPageNo, nullptr}};
    for (int depth = 0; !level.empty(); ++depth) {
        // Depth kMaxLevels would be level kMaxLevels + 1, one more than allowed.
        if (depth == TQORKeyPath::kMaxLevels) {
            Note(problems, "The tree has more than %d levels", TQORKeyPath::kMaxLevels);
            return report;
        }
        report.levels = depth + 1;
        std::vector<TExpectedPage> below;
        bool levelIsLeaf = false;
        for (std::size_t k = 0; k < level.size(); ++k) {
            const std::int32_t pageNo = level[k].pageNo;
            // The set spans all levels, so a cycle or a child shared by two parents stops the walk
            // instead of looping forever.
            if (!seen.insert(pageNo).second) {
                Note(problems, "Page %d is reached twice", pageNo);
                return report;
            }
            TQORPinnedPage pinned;
            try {
                pinned = TQORPinnedPage(pm_, pm_.GetPage(session, pageNo, true, QOR_PAGE_TABLE_INDEX));
                TQORBTreePage(pinned.Get(), keyRef_.ValueSize()).Validate(keySize);
            } catch (const EQORException& e) {
                Note(problems, "Page %d cannot be used: %s", pageNo, e.Message());
                return report;
            }
            ++report.pages;
            const TQORBTreePage page(pinned.Get(), keyRef_.ValueSize());
            const int count = page.EntryCount();
            const bool isRoot = depth == 0;
            // The first page of a level fixes the kind that every later page on that level must
            // match.
            if (k == 0) levelIsLeaf = page.IsLeaf();

            if (page.IsRoot() != isRoot)
                Note(problems, "Page %d has root flag %d on level %d", pageNo, page.IsRoot() ? 1 : 0, depth);
            if (!isRoot && page.CreatedAsRoot())
                Note(problems, "Page %d is marked as created as root below the root", pageNo);
            if (page.IsLeaf() != levelIsLeaf)
                Note(problems, "Page %d on level %d is not of the same kind as the level's first page",
                     pageNo, depth);
            // The expected neighbours are the adjacent pages in the level list; -1 at either end
            // of the chain.
            const std::int32_t wantPrev = k > 0 ? level[k - 1].pageNo : -1;
            const std::int32_t wantNext = k + 1 < level.size() ? level[k + 1].pageNo : -1;
            if (page.PrevPage() != wantPrev)
                Note(problems, "Page %d links back to page %d instead of %d", pageNo, page.PrevPage(),
                     wantPrev);
            if (page.NextPage() != wantNext)
                Note(problems, "Page %d links on to page %d instead of %d", pageNo, page.NextPage(),
                     wantNext);
            // An empty page is skipped, so none of its children are queued.
            if (count == 0 && !(isRoot && page.IsLeaf())) {
                Note(problems, "Page %d holds no entry", pageNo);
                continue;
            }
            if (isRoot && !page.IsLeaf() && count < 2)
                Note(problems, "Root page %d is a node with %d entry", pageNo, count);

            if (!page.IsLeaf()) {
                if (std::memcmp(page.Key(0), zeroKey.get(), static_cast<std::size_t>(keySize)) != 0)
                    Note(problems, "Page %d: entry 0 has a key", pageNo);
                for (int i = 0; i < count; ++i) {
                    bool tie = false;
                    // Starts at 2 because entry 0 carries the zero key. Equal separators are
                    // allowed; only a decrease is reported.
                    if (i >= 2 &&
                        keyRef_.CompareKeys(page.Key(i - 1), page.Key(i), keyRef_.PartCount(), tie) > 0)
                        Note(problems, "Page %d: separator %d is below separator %d", pageNo, i, i - 1);
                    // Example: a root separator K in entry 1 gives child 1 the expected key K, and
                    // that child's entry 0 passes K on, so the leftmost leaf below must start with
                    // K.
                    std::shared_ptr<const TQORBuffer> firstKey = level[k].firstKey;
                    if (i > 0) {
                        auto key = std::make_shared<TQORBuffer>(
                            QORAllocateBuffer(static_cast<std::size_t>(keySize)));
                        std::memcpy(key->get(), page.Key(i), static_cast<std::size_t>(keySize));
                        firstKey = std::move(key);
                    }
                    below.push_back({page.Child(i), std::move(firstKey)});
                }
                continue;
            }

            report.entries += count;
            // Only the key bytes are compared; the value is not.
            if (const auto& firstKey = level[k].firstKey;
                firstKey && std::memcmp(firstKey->get(), page.Key(0), static_cast<std::size_t>(keySize)) != 0)
                Note(problems, "Page %d: its separator differs from its first key", pageNo);
            for (int i = 0; i < count; ++i) {
                if (haveLastEntry && CompareEntries(lastEntry.get(), page.Entry(i)) >= 0)
                    Note(problems, "Page %d: entry %d is not above the entry before it", pageNo, i);
                std::memcpy(lastEntry.get(), page.Entry(i), entrySize);
                haveLastEntry = true;
            }
        }
        level = std::move(below);
    }
    return report;
}
