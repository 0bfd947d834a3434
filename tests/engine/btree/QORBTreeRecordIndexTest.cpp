// The record index over a memory table: random inserts and deletes with duplicate keys and
// string keys that share a prefix longer than the indexed prefix, checked against an ordered
// model; ordering of truncated ties, nulls and descending columns; uniqueness; errors.
#include <algorithm>
#include <random>

#include "engine/core/QORCompareBuffers.h"
#include "tests/QORExpectError.h"
#include "tests/engine/memory/QORIndexedTableSupport.h"

namespace {
// 25 characters: longer than the 20 bytes a key keeps of a string.
const std::string kPrefix = "shared-prefix-of-25-chars";

// One record of the model. An empty optional stands for a null field, and id is filled once the
// table returns it.
struct TModelRecord {
    TQORRecordID id;
    std::optional<std::int32_t> group;
    std::optional<std::string> name;
};

// Three-way comparison of whole names, case-sensitive. A null is passed as an empty string with
// its null flag set, so CompareBuffers decides where nulls go.
int CompareNames(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return QORThreeWay(CompareBuffers(a ? a->c_str() : "", a ? std::int32_t(a->size()) : 0, bdtString,
                                      b ? b->c_str() : "", b ? std::int32_t(b->size()) : 0, bdtString, false,
                                      -1, !a, !b));
}

// Index order of (Grp, Name): nulls first, full names, then record ID.
bool ModelLess(const TModelRecord& a, const TModelRecord& b) {
    // A null group sorts before any value. a is less if it is null, or if both hold values and a's
    // is smaller.
    if (a.group != b.group) return !a.group || (b.group && *a.group < *b.group);
    // Names compare in full, past the 20 bytes a key keeps, so prefix ties are settled by the rest
    // of the string.
    if (const int c = CompareNames(a.name, b.name); c != 0) return c < 0;
    // Equal values fall back to record-ID order.
    return a.id < b.id;
}

// Model relation of a record to a condition key over `parts` columns.
int CompareToKey(const TModelRecord& r, const TModelRecord& key, int parts) {
    // Same null rule as ModelLess, returned as a three-way result. With one part the name is
    // ignored, so every record of the key's group compares 0.
    if (r.group != key.group) return !r.group || (key.group && *r.group < *key.group) ? -1 : 1;
    return parts < 2 ? 0 : CompareNames(r.name, key.name);
}

class RecordIndexRandom : public testing::Test {
protected:
    // A 60-character name holds the long names whole, at most 27 characters, while they still
    // exceed the key's 20 bytes.
    void SetUp() override {
        TQORFieldDefs fields;
        fields.AddField("Grp", fdtInteger);
        fields.AddField("Name", fdtString, 60);
        TQORIndexDefs indexes;
        indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef("ByGroupName", {{"Grp"}, {"Name"}})));
        table_.Create(fields, indexes);
    }

    TModelRecord RandomValues() {
        TModelRecord r;
        // One group in 20 is null and the rest fall in 0..7, so keys repeat often.
        if (rng_() % 20 != 0) r.group = std::int32_t(rng_() % 8);
        switch (rng_() % 10) {
        case 0:
            break; // null
        case 1:
            // Single letters a-e sort before the long names, which begin with 's'.
            r.name = std::string(1, char('a' + rng_() % 5));
            break;
        default:
            // Most names are the 25-character prefix, one of six letters and an optional x. They
            // are equal in the stored key and differ only after the prefix.
            r.name = kPrefix + std::string(1, char('a' + rng_() % 6)) + (rng_() % 2 ? "x" : "");
        }
        return r;
    }
    std::vector<TTestValue> Values(const TModelRecord& r) {
        // Values are given in field order: Grp, then Name.
        return {r.group ? TTestValue::Int(*r.group) : TTestValue::Null(),
                r.name ? TTestValue::Text(*r.name) : TTestValue::Null()};
    }

    void ExpectOrderMatchesModel() {
        // Sorts a copy of the live records in model order and compares their IDs with the order
        // the index yields.
        std::vector<TModelRecord> sorted = live_;
        std::sort(sorted.begin(), sorted.end(), ModelLess);
        std::vector<TQORRecordID> expected;
        for (const auto& r : sorted)
            expected.push_back(r.id);
        EXPECT_EQ(table_.Order("ByGroupName"), expected);
    }

    // Random ranges through RangeScanStep, both directions, against the model.
    void ExpectRangesMatchModel() {
        TQORBTreeRecordIndex& index = table_.Index("ByGroupName");
        TQORMemoryTestCursor& cursor = table_.Cursor();
        for (int q = 0; q < 12; ++q) {
            // Bounds are random model values, so they may hold nulls and may lie outside the live
            // data.
            const TModelRecord lowKey = RandomValues(), highKey = RandomValues();
            // Each bound covers one or two columns, chosen independently.
            const int lowParts = 1 + int(rng_() % 2), highParts = 1 + int(rng_() % 2);
            const TQORKeyOperation lowOps[] = {kopGreater, kopGreaterEqual, kopEqual};
            const TQORKeyOperation highOps[] = {kopLess, kopLessEqual};
            const TQORKeyOperation lowOp = lowOps[rng_() % 3];
            const TQORKeyOperation highOp = highOps[rng_() % 2];
            TQORBuffer lowBuffer = cursor.AllocRecordBuffer(), highBuffer = cursor.AllocRecordBuffer();
            table_.Fill(cursor, lowBuffer.get(), Values(lowKey));
            table_.Fill(cursor, highBuffer.get(), Values(highKey));
            const auto size = cursor.RecordBufferSize;
            const auto low =
                TQORScanSearchCondition::MakeKey(lowOp, lowBuffer.get(), size, lowParts, 1, false);
            const auto high =
                TQORScanSearchCondition::MakeKey(highOp, highBuffer.get(), size, highParts, 1, false);
            // An equal lower bound never gets a separate upper bound. Otherwise two queries in
            // three also use the high bound.
            const bool useHigh = lowOp != kopEqual && rng_() % 3 != 0;

            // Expected result: the records, in model order, that satisfy the low condition and,
            // when it is used, the high one.
            std::vector<TModelRecord> sorted = live_;
            std::sort(sorted.begin(), sorted.end(), ModelLess);
            std::vector<TQORRecordID> expected;
            for (const auto& r : sorted)
                if (QORKeyOperationHolds(lowOp, CompareToKey(r, lowKey, lowParts)) &&
                    (!useHigh || QORKeyOperationHolds(highOp, CompareToKey(r, highKey, highParts))))
                    expected.push_back(r.id);
            // For an equal search the same condition is passed as the upper bound, so the scan
            // stops after the equal run. Without an upper bound the scan runs to the end.
            const TQORScanSearchCondition* upper = lowOp == kopEqual ? &low : useHigh ? &high : nullptr;
            for (const bool forward : {true, false}) {
                std::vector<TQORRecordID> got;
                // Each direction gets a fresh state; first is true only for the opening step.
                auto state = index.NewRangeState();
                TQORRecordID id;
                for (bool first = true; index.RangeScanStep(0, first, state.get(), id, &low, upper, forward);
                     first = false)
                    got.push_back(id);
                // Backward scans return descending order, so they are reversed before comparing
                // with the ascending model.
                if (!forward) std::reverse(got.begin(), got.end());
                EXPECT_EQ(got, expected) << "query " << q << (forward ? " forward" : " backward");
            }
        }
    }

    TIndexedTable table_;
    std::mt19937 rng_{7};
    std::vector<TModelRecord> live_;
};

TEST_F(RecordIndexRandom, HundredThousandInsertsAndDeletesKeepTheTreeSoundAndOrdered) {
    constexpr int kOperations = 100000;
    for (int op = 1; op <= kOperations; ++op) {
        // Inserts outweigh deletes early on, deletes later, so the tree grows, shrinks and merges.
        const bool insert = live_.empty() || rng_() % 100 < (op < kOperations / 2 ? 65u : 35u);
        if (insert) {
            TModelRecord r = RandomValues();
            // The table assigns the record ID, which the model keeps for deletion and ordering.
            r.id = table_.Insert(Values(r));
            live_.push_back(r);
        } else {
            const std::size_t victim = rng_() % live_.size();
            // Moving the last live record into the gap keeps deletion constant-time in the
            // unordered list.
            table_.Delete(live_[victim].id);
            live_[victim] = live_.back();
            live_.pop_back();
        }
        if (op % 10000 == 0) {
            // Every 10000 operations the checker must report nothing; then order and ranges are
            // compared with the model.
            ASSERT_EQ(table_.CheckIndex("ByGroupName"), "") << "after operation " << op;
            ExpectOrderMatchesModel();
            ExpectRangesMatchModel();
        }
    }
    // Deleting everything collapses the tree back into its root page.
    while (!live_.empty()) {
        table_.Delete(live_.back().id);
        live_.pop_back();
    }
    EXPECT_EQ(table_.CheckIndex("ByGroupName"), "");
    // With every record deleted, the table's page manager counts a single page.
    EXPECT_EQ(table_.Table().PageManager()->GetTotalPageCount(), 1);
}

class RecordIndexOrder : public testing::Test {
protected:
    // Name STRING(100) indexed by its first 20 bytes; Year indexed ascending and descending.
    void SetUp() override {
        TQORFieldDefs fields;
        fields.AddField("Name", fdtString, 100);
        fields.AddField("Year", fdtInteger);
        TQORIndexDefs indexes;
        indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef("ByName", {{"Name"}})));
        indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef("ByYear", {{"Year"}})));
        // A true second member marks a column descending, as the expected ByYearDesc order shows.
        indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef("ByYearDesc", {{"Year", true}})));
        indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef("ByNameDesc", {{"Name", true}})));
        table_.Create(fields, indexes);
    }
    TIndexedTable table_;
};

TEST_F(RecordIndexOrder, TruncatedTiesAreOrderedByFullValueThenRecordID) {
    // Inserted out of order so that the index, not insertion order, must sort them; a1 and a2 hold
    // the same name.
    const auto c = table_.Insert({TTestValue::Text(kPrefix + "c"), TTestValue::Int(1)});
    const auto a1 = table_.Insert({TTestValue::Text(kPrefix + "a"), TTestValue::Int(2)});
    const auto b = table_.Insert({TTestValue::Text(kPrefix + "b"), TTestValue::Int(3)});
    const auto a2 = table_.Insert({TTestValue::Text(kPrefix + "a"), TTestValue::Int(4)});
    const auto shortB = table_.Insert({TTestValue::Text("b"), TTestValue::Int(5)});
    // exact is the prefix's first 20 characters, the same bytes that the long names' keys keep.
    const auto exact = table_.Insert({TTestValue::Text(kPrefix.substr(0, 20)), TTestValue::Int(6)});

    // The stored keys of the long names are equal: only the full values tell them apart.
    TQORBTreeRecordIndex& index = table_.Index("ByName");
    TQORMemoryTestCursor& cursor = table_.Cursor();
    // Both buffers have the index's key size. BuildKey fills them from records read back by ID.
    std::vector<std::uint8_t> keyA(std::size_t(index.KeySize())), keyC(std::size_t(index.KeySize()));
    ASSERT_TRUE(table_.Table().ReadRecord(0, a1, cursor.RecordBuffer.get()));
    index.KeyRef().BuildKey(cursor.RecordBuffer.get(), keyA.data());
    ASSERT_TRUE(table_.Table().ReadRecord(0, c, cursor.RecordBuffer.get()));
    index.KeyRef().BuildKey(cursor.RecordBuffer.get(), keyC.data());
    bool tie = false;
    // The keys of a1 and c compare 0 with tie set, while distinct keys leave it false. This shows
    // only the full values can decide their order.
    EXPECT_EQ(index.KeyRef().CompareKeys(keyA.data(), keyC.data(), 1, tie), 0);
    EXPECT_TRUE(tie);

    // The 20-byte name is a prefix of the longer ones and sorts first among them.
    EXPECT_EQ(table_.Order("ByName"), (std::vector<TQORRecordID>{shortB, exact, a1, a2, b, c}));
    EXPECT_EQ(table_.Order("ByNameDesc"), (std::vector<TQORRecordID>{c, b, a1, a2, exact, shortB}))
        << "descending reverses the values; equal values stay in record-ID order";
    EXPECT_EQ(index.GetPosition(0, b, cursor.RecordBuffer.get()), -1) << "the buffer holds record c, not b";
    ASSERT_TRUE(table_.Table().ReadRecord(0, b, cursor.RecordBuffer.get()));
    // Positions are 1-based: shortB, exact, a1 and a2 come first, so b is 5.
    EXPECT_EQ(index.GetPosition(0, b, cursor.RecordBuffer.get()), 5);
    // SetPosition reverses GetPosition, returning b's record ID for position 5.
    EXPECT_EQ(index.SetPosition(0, 5), b);

    // A key search for one full value finds exactly its records.
    table_.Fill(cursor, cursor.RecordBuffer.get(), {TTestValue::Text(kPrefix + "a")});
    const auto equal = TQORScanSearchCondition::MakeKey(
        kopEqual, cursor.RecordBuffer.get(), cursor.RecordBufferSize, 1, index.IndexDef().ObjectID, false);
    // The estimate spans the paths of the first and the last match: adjacent entries of one leaf.
    EXPECT_EQ(index.EstimateRange(0, &equal, &equal, 6), 1);
    auto state = index.NewRangeState();
    std::vector<TQORRecordID> found;
    TQORRecordID id;
    // Both bounds are the same equal condition. exact shares the stored key but not the full
    // value, so the scan leaves it out.
    for (bool first = true; index.RangeScanStep(0, first, state.get(), id, &equal, &equal, true);
         first = false)
        found.push_back(id);
    EXPECT_EQ(found, (std::vector<TQORRecordID>{a1, a2}));
}

TEST_F(RecordIndexOrder, NullsComeFirstAscendingAndLastDescending) {
    const auto y3 = table_.Insert({TTestValue::Text("x"), TTestValue::Int(3)});
    const auto none = table_.Insert({TTestValue::Text("y"), TTestValue::Null()});
    const auto y1 = table_.Insert({TTestValue::Text("z"), TTestValue::Int(1)});
    // A null Year sorts before 1 and 3 ascending and after them descending.
    EXPECT_EQ(table_.Order("ByYear"), (std::vector<TQORRecordID>{none, y1, y3}));
    EXPECT_EQ(table_.Order("ByYearDesc"), (std::vector<TQORRecordID>{y3, y1, none}));

    // Navigation from a record that another cursor deleted continues from its key.
    TQORMemoryTestCursor& cursor = table_.Cursor();
    // The cursor reads through ByYear and sits on y1.
    cursor.SetIndexName("ByYear");
    table_.Position(cursor, y1);
    auto other = table_.OpenCursor();
    table_.Position(*other, y1);
    ASSERT_EQ(other->Delete(), 0);
    // Although y1 is gone, Next from it finds y3, the next key after 1.
    ASSERT_EQ(cursor.GetRecord(grmNext), grrFound);
    EXPECT_EQ(cursor.RecordID, y3);
}

TEST(RecordIndexUnique, RejectsDuplicatesAndAllNullKeysButNotSharedPrefixes) {
    TIndexedTable table;
    TQORFieldDefs fields;
    fields.AddField("Code", fdtString, 40);
    fields.AddField("Part", fdtInteger);
    TQORIndexDefs indexes;
    // The third member makes Code case-insensitive and the final true makes the index unique, as
    // the refusals below show.
    indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef("Key", {{"Code", false, true}, {"Part"}}, true)));
    table.Create(fields, indexes);
    TQORBTreeRecordIndex& index = table.Index("Key");
    TQORMemoryTestCursor& cursor = table.Cursor();
    // Asks the index whether a record with these values could be inserted, without inserting it;
    // each call fills a fresh buffer.
    auto canInsert = [&](const std::vector<TTestValue>& values) {
        TQORBuffer buffer = cursor.AllocRecordBuffer();
        table.Fill(cursor, buffer.get(), values);
        return index.CanInsert(0, buffer.get());
    };
    const auto first = table.Insert({TTestValue::Text(kPrefix + "-one"), TTestValue::Int(1)});
    table.Insert({TTestValue::Null(), TTestValue::Null()});
    // Existing rows: a long code with Part 1, an all-null row, and abc with a null Part.
    table.Insert({TTestValue::Text("abc"), TTestValue::Null()});

    EXPECT_FALSE(canInsert({TTestValue::Text(kPrefix + "-ONE"), TTestValue::Int(1)})) << "case-insensitive";
    // -two differs from -one only after the 20 stored bytes. The full values decide, so it is no
    // duplicate.
    EXPECT_TRUE(canInsert({TTestValue::Text(kPrefix + "-two"), TTestValue::Int(1)}))
        << "equal only in the indexed prefix";
    // Same code with another Part: the second column makes the key distinct.
    EXPECT_TRUE(canInsert({TTestValue::Text(kPrefix + "-one"), TTestValue::Int(2)}));
    EXPECT_FALSE(canInsert({TTestValue::Null(), TTestValue::Null()})) << "all-null keys are duplicates";
    // ABC with a null Part matches abc with a null Part once case is ignored, so a key that is
    // only partly null repeats as well.
    EXPECT_FALSE(canInsert({TTestValue::Text("ABC"), TTestValue::Null()}));

    // An update that keeps its own key is no duplicate of itself.
    TQORBuffer old = cursor.AllocRecordBuffer(), changed = cursor.AllocRecordBuffer();
    ASSERT_TRUE(table.Table().ReadRecord(0, first, old.get()));
    // Changing only the case of its own code keeps first's key equal to its old one, and CanUpdate
    // does not count that against it.
    table.Fill(cursor, changed.get(), {TTestValue::Text(kPrefix + "-One"), TTestValue::Int(1)});
    EXPECT_TRUE(index.CanUpdate(0, old.get(), changed.get()));
    table.Fill(cursor, changed.get(), {TTestValue::Text("abc"), TTestValue::Null()});
    // Moving to abc with a null Part collides with another row and is refused.
    EXPECT_FALSE(index.CanUpdate(0, old.get(), changed.get()));
}

TEST(RecordIndexErrors, AUniqueIndexIsNotBuiltOverRepeatedKeys) {
    TIndexedTable table;
    TQORFieldDefs fields;
    fields.AddField("Name", fdtString, 30);
    table.Create(fields, {});
    // Two rows that are equal when case is ignored.
    table.Insert({TTestValue::Text("twice")});
    table.Insert({TTestValue::Text("TWICE")});
    TQORTableData& data = table.Table();
    // Building a unique case-insensitive index over them fails.
    EXPECT_QOR_ERROR(20355,
                     data.AddIndex(MakeIndexDef("ByName", {{"Name", false, true}}, true), &table.Cursor()));
    EXPECT_EQ(data.IndexManager().IndexDefs().Count(), 0) << "the failed definition is removed again";
    // A case-sensitive unique index over the same rows succeeds, since the values differ in case.
    data.AddIndex(MakeIndexDef("ByCasedName", {{"Name"}}, true), &table.Cursor());
    EXPECT_EQ(data.IndexManager().IndexDefs().Count(), 1);
}

TEST(RecordIndexErrors, DefinitionsAndMisuseFailWithTheirCodes) {
    TIndexedTable table;
    TQORFieldDefs fields;
    fields.AddField("Name", fdtString, 30);
    fields.AddField("Notes", fdtMemo);
    fields.AddField("Wide", fdtString, 3000);
    TQORIndexDefs indexes;
    indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef("ByName", {{"Name"}})));
    table.Create(fields, indexes);
    TQORTableData& data = table.Table();
    TQORMemoryTestCursor& cursor = table.Cursor();

    // A memo field, a missing field, and a 2800-byte prefix of the 3000-character string are each
    // refused with their own code.
    EXPECT_QOR_ERROR(20295, data.AddIndex(MakeIndexDef("ByNotes", {{"Notes"}}), &cursor));
    EXPECT_QOR_ERROR(20043, data.AddIndex(MakeIndexDef("ByNothing", {{"Missing"}}), &cursor));
    EXPECT_QOR_ERROR(20350, data.AddIndex(MakeIndexDef("TooWide", {{"Wide", false, false, 2800}}), &cursor));
    EXPECT_EQ(data.IndexManager().IndexDefs().Count(), 1) << "failed definitions are removed again";

    TQORBTreeRecordIndex& index = table.Index("ByName");
    // An empty index has no position 1; with one row, position 2 is past the end.
    EXPECT_QOR_ERROR(20074, index.SetPosition(0, 1));
    const auto id = table.Insert({TTestValue::Text("one")});
    EXPECT_QOR_ERROR(20075, index.SetPosition(0, 2));
    TQORRecordRequest request;
    request.Mode = grmCurrent;
    // A request for the current record made directly on the index is refused.
    EXPECT_QOR_ERROR(20053, index.GetRecord(0, request, 0, nullptr));
    TQORRecordID scanned;
    // A scan needs a state. A fresh state opens once, and opening the same state again with first
    // set to true is refused.
    EXPECT_QOR_ERROR(20077, index.RangeScanStep(0, true, nullptr, scanned, nullptr, nullptr, true));
    auto state = index.NewRangeState();
    ASSERT_TRUE(index.RangeScanStep(0, true, state.get(), scanned, nullptr, nullptr, true));
    EXPECT_QOR_ERROR(20078, index.RangeScanStep(0, true, state.get(), scanned, nullptr, nullptr, true));
    ASSERT_TRUE(data.ReadRecord(0, id, cursor.RecordBuffer.get()));
    // A record ID one past the real one matches no entry, so the delete fails.
    EXPECT_QOR_ERROR(20027, index.DeleteRecord(0, cursor.RecordBuffer.get(), {id.Number + 1, 0}));
    index.Drop(0);
    // After Drop the index refuses inserts.
    EXPECT_QOR_ERROR(20123, index.InsertRecord(0, cursor.RecordBuffer.get(), id));
}

TEST(RecordIndexKeys, WideStringsCutAtAnOddSizeKeepWholeCharactersAndTheirTerminator) {
    TIndexedTable table;
    TQORFieldDefs fields;
    fields.AddField("Title", fdtWideString, 40);
    TQORIndexDefs indexes;
    // The key keeps 7 bytes of the wide string. The expected key size adds 1 byte before them and
    // 2 after.
    indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef("ByTitle", {{"Title", false, false, 7}})));
    table.Create(fields, indexes);
    TQORBTreeRecordIndex& index = table.Index("ByTitle");
    EXPECT_EQ(index.KeySize(), 1 + 7 + 2);
    TQORMemoryTestCursor& cursor = table.Cursor();
    table.Fill(cursor, cursor.RecordBuffer.get(), {TTestValue::Text("abcdefgh")});
    // Filled with 0xEE first so that any byte BuildKey failed to write would show.
    std::vector<std::uint8_t> key(std::size_t(index.KeySize()), 0xEE);
    index.KeyRef().BuildKey(cursor.RecordBuffer.get(), key.data());
    // Three whole UTF-16 units ("abc"), then zeros: the odd seventh byte is not half a character.
    EXPECT_EQ(key, (std::vector<std::uint8_t>{0, 'a', 0, 'b', 0, 'c', 0, 0, 0, 0}));
    const auto x = table.Insert({TTestValue::Text("abcx")});
    const auto a = table.Insert({TTestValue::Text("abca")});
    const auto shortC = table.Insert({TTestValue::Text("abc")});
    // All three keys store abc, so the full values order them: the shortest first, then a before
    // x.
    EXPECT_EQ(table.Order("ByTitle"), (std::vector<TQORRecordID>{shortC, a, x}));
}
} // namespace

namespace {
// Values whose first 20 bytes order unlike the whole values: case or accent inside the prefix
// outweighed by a base letter after it, a two-byte character cut at byte 20, and a letter that a
// combining breve after the cut turns into another one (canonically equal to its composed form).
const std::vector<std::string> kCutValues = {
    std::string(22, 'a') + "B",
    std::string(22, 'A'),
    std::string(22, 'a'),
    std::string(22, 'A') + "b",
    "\u00E9" + std::string(21, 'e') + "Z",
    std::string(22, 'e'),
    std::string(22, 'E'),
    std::string(19, 'e') + "\u00E9",
    std::string(19, 'e') + "f",
    std::string(20, 'e'),
    "\u0438\u0438\u0438\u0438\u0438\u0438\u0438\u0438\u0438\u0439",       // и×9 й
    "\u0438\u0438\u0438\u0438\u0438\u0438\u0438\u0438\u0438\u0438\u0306", // и×10 and a breve
    "\u0438\u0438\u0438\u0438\u0438\u0438\u0438\u0438\u0438\u0438a",      // и×10 a
};
} // namespace

// Checks four indexes over the same text: ascending, case-insensitive, descending, and descending
// case-insensitive over the wide column.
TEST(RecordIndexKeys, CutKeysOrderAsTheirFullValuesAndSearchesFindThem) {
    TIndexedTable table;
    TQORFieldDefs fields;
    fields.AddField("Title", fdtString, 50);
    fields.AddField("WTitle", fdtWideString, 50);
    TQORIndexDefs indexes;
    std::vector<TTestColumn> columns = {
        {"Title"}, {"Title", false, true}, {"Title", true}, {"WTitle", true, true}};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        names.push_back("I" + std::to_string(i));
        indexes.Add(std::make_unique<TQORIndexDef>(MakeIndexDef(names.back(), {columns[i]})));
    }
    table.Create(fields, indexes);
    std::vector<std::pair<std::string, TQORRecordID>> rows;
    // Each value goes in twice, so equal values must also come out in record-ID order.
    for (int copy = 0; copy < 2; ++copy)
        for (const std::string& value : kCutValues)
            rows.emplace_back(value, table.Insert({TTestValue::Text(value), TTestValue::Text(value)}));
    // A sort's temporary index keeps 20 bytes as well.
    TQORMemoryTestCursor& cursor = table.Cursor();
    bool created = false;
    // Creates a temporary index on WTitle for a sort. It is checked as a fifth index against a
    // case-sensitive ascending model column.
    const std::int32_t sortID =
        table.Table().IndexManager().FindOrCreateIndex(cursor, {"WTitle"}, {"ASC"}, {"CASE"}, created);
    ASSERT_TRUE(created);
    columns.push_back({"WTitle"});
    names.push_back(table.Table().IndexManager().IndexDefs().FindByID(sortID)->Name);

    for (std::size_t i = 0; i < columns.size(); ++i) {
        const TTestColumn& column = columns[i];
        const std::string& name = names[i];
        auto compare = [&](const std::string& a, const std::string& b) {
            // Sizes include the terminator. The column's case rule applies, and descending columns
            // negate the result.
            const int c = QORThreeWay(CompareBuffers(a.c_str(), std::int32_t(a.size() + 1), bdtString,
                                                     b.c_str(), std::int32_t(b.size() + 1), bdtString,
                                                     column.caseInsensitive, -1, false, false));
            return column.descending ? -c : c;
        };
        auto sorted = rows;
        // Ties fall back to record-ID order, as the index breaks them.
        std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
            const int c = compare(a.first, b.first);
            return c != 0 ? c < 0 : a.second < b.second;
        });
        std::vector<TQORRecordID> expected;
        for (const auto& row : sorted)
            expected.push_back(row.second);
        // The index order must match the model, and the checker must report nothing.
        EXPECT_EQ(table.Order(name), expected) << name;
        EXPECT_EQ(table.CheckIndex(name), "") << name;

        // Every value's ">=" range starts at its first equal row and holds all rows from there on.
        TQORBTreeRecordIndex& index = table.Index(name);
        for (const std::string& value : kCutValues) {
            table.Fill(cursor, cursor.RecordBuffer.get(), {TTestValue::Text(value), TTestValue::Text(value)});
            // A one-column ">=" condition built from the value. For descending indexes it selects
            // rows at or after the value in index order, matching compare >= 0 on the negated
            // result.
            const auto bound = TQORScanSearchCondition::MakeKey(kopGreaterEqual, cursor.RecordBuffer.get(),
                                                                cursor.RecordBufferSize, 1,
                                                                index.IndexDef().ObjectID, false);
            std::vector<TQORRecordID> found;
            auto state = index.NewRangeState();
            TQORRecordID id;
            for (bool first = true; index.RangeScanStep(0, first, state.get(), id, &bound, nullptr, true);
                 first = false)
                found.push_back(id);
            std::vector<TQORRecordID> holding;
            for (const auto& row : sorted)
                if (compare(row.first, value) >= 0) holding.push_back(row.second);
            EXPECT_EQ(found, holding) << name << " >= " << value;
        }
    }
}
