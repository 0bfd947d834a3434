/*
 * Checks dataset navigation. It covers First/Next/Prior/Last/MoveBy under several record-buffer
 * ring sizes, Open held back until loading ends, and an empty dataset. It also covers the window
 * of records that each data link sees and the scroll distances it is told about, bookmarks, and
 * Locate/Lookup/Find*. Filtering is checked too, including a filter that throws. IdsForward and
 * IdsBackward walk the whole dataset and leave it at Eof on the last record or at Bof on the
 * first.
 */
#include <gtest/gtest.h>

#include "QORDataSetTestSupport.h"

namespace {

std::vector<int> IdsForward(TDataSet& dataSet) {
    std::vector<int> ids;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        ids.push_back(dataSet.FieldByName("Id").AsInteger());
    return ids;
}

std::vector<int> IdsBackward(TDataSet& dataSet) {
    std::vector<int> ids;
    for (dataSet.Last(); !dataSet.Bof(); dataSet.Prior())
        ids.push_back(dataSet.FieldByName("Id").AsInteger());
    return ids;
}

} // namespace

TEST(DataSetNavigation, BrowsesEveryRecordBothWaysWhateverTheRingSize) {
    std::vector<int> expected;
    for (int i = 1; i <= 12; ++i)
        expected.push_back(i);
    const std::vector<int> reversed(expected.rbegin(), expected.rend());
    // The ring sizes cover one buffer, fewer than, exactly and more than the 12 records, and the
    // result must not depend on any of them.
    for (int ringSize : {1, 3, 5, 12, 20}) {
        SCOPED_TRACE("ring of " + std::to_string(ringSize));
        auto people = MakePeople(12);
        TDataSource source;
        source.SetDataSet(people.get());
        TDataLink link;
        link.SetDataSource(&source);
        // The link's buffer count sets the size of the dataset's ring.
        link.SetBufferCount(ringSize);
        EXPECT_EQ(IdsForward(*people), expected);
        EXPECT_TRUE(people->Eof());
        EXPECT_EQ(people->FieldByName("Id").AsInteger(), 12);
        EXPECT_EQ(IdsBackward(*people), reversed);
        EXPECT_TRUE(people->Bof());
        EXPECT_EQ(people->FieldByName("Id").AsInteger(), 1);
        // MoveBy returns how far it actually moved. From Id 1, +7 reaches Id 8; -20 can only go
        // back 7 and sets Bof; +50 can only go forward 11, to Id 12, and sets Eof.
        EXPECT_EQ(people->MoveBy(7), 7);
        EXPECT_EQ(people->FieldByName("Id").AsInteger(), 8);
        EXPECT_EQ(people->MoveBy(-20), -7);
        EXPECT_TRUE(people->Bof());
        EXPECT_EQ(people->MoveBy(50), 11);
        EXPECT_TRUE(people->Eof());
    }
}

TEST(DataSetNavigation, OpeningWhileLoadingWaitsForLoaded) {
    TTestDataSet dataSet({{"Id", ftInteger}});
    dataSet.BeginLoading();
    // While loading, Open only records the request; Loaded completes it.
    dataSet.Open();
    EXPECT_FALSE(dataSet.Active());
    dataSet.Loaded();
    EXPECT_TRUE(dataSet.Active());
    EXPECT_EQ(dataSet.State(), TDataSetState::Browse);
}

TEST(DataSetNavigation, EmptyDataSetIsAtBothEnds) {
    auto people = MakePeople(0);
    EXPECT_TRUE(people->IsEmpty());
    EXPECT_TRUE(people->Bof());
    EXPECT_TRUE(people->Eof());
    // On an empty dataset MoveBy moves 0, fields read as null, and the bookmark is empty.
    EXPECT_EQ(people->MoveBy(1), 0);
    EXPECT_TRUE(people->FieldByName("Id").IsNull());
    EXPECT_TRUE(people->GetBookmark().empty());
}

TEST(DataSetNavigation, LinkWithFiveBuffersFollowsScrolls) {
    auto people = MakePeople(20);
    TDataSource source;
    source.SetDataSet(people.get());
    TRecordingLink link;
    link.SetDataSource(&source);
    link.SetBufferCount(5);
    ASSERT_TRUE(link.Active());

    struct TStep {
        const char* action;
        std::function<void()> run;
        int activeRecord;
        std::vector<int> window;
        int lastScroll; // -100: no scroll notification expected
    };
    // Steps run in order on one 20-record dataset, each starting where the last one stopped. For
    // example, at Id 3 (index 2 of window 1..5), MoveBy(4) goes to Id 7, two records past the
    // window's end, so the window shifts by 2 to 3..7 and the active index becomes 4. MoveBy(-5)
    // from Id 6 reaches Id 1, and the window shifts by -2. Locate centres its record when it can,
    // and otherwise pins the window to the nearer end.
    const std::vector<TStep> steps = {
        {"First", [&] { people->First(); }, 0, {1, 2, 3, 4, 5}, -100},
        {"MoveBy 2 inside the window", [&] { people->MoveBy(2); }, 2, {1, 2, 3, 4, 5}, 0},
        {"MoveBy 4 past the window", [&] { people->MoveBy(4); }, 4, {3, 4, 5, 6, 7}, 2},
        {"Prior inside the window", [&] { people->Prior(); }, 3, {3, 4, 5, 6, 7}, 0},
        {"MoveBy -5 past the window", [&] { people->MoveBy(-5); }, 0, {1, 2, 3, 4, 5}, -2},
        {"Last", [&] { people->Last(); }, 4, {16, 17, 18, 19, 20}, -100},
        {"Locate centres the record", [&] { people->Locate("Id", 10, {}); }, 2, {8, 9, 10, 11, 12}, -100},
        {"Locate near the start", [&] { people->Locate("Id", 2, {}); }, 1, {1, 2, 3, 4, 5}, -100},
        {"Locate near the end", [&] { people->Locate("Name", "Name19", {}); }, 3, {16, 17, 18, 19, 20}, -100},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.action);
        link.Scrolls.clear();
        link.Heard.clear();
        step.run();
        EXPECT_EQ(link.ActiveRecord(), step.activeRecord);
        EXPECT_EQ(link.RecordCount(), 5);
        EXPECT_EQ(WindowIds(link), step.window);
        // Jumps such as First, Last and Locate report only one DataSetChanged; relative moves
        // report a single scroll of the window's shift.
        if (step.lastScroll == -100) {
            EXPECT_EQ(link.Heard, std::vector<std::string>{"DataSetChanged"});
        } else {
            ASSERT_EQ(link.Scrolls.size(), 1u);
            EXPECT_EQ(link.Scrolls.back(), step.lastScroll);
        }
    }
}

TEST(DataSetNavigation, SmallLinkSeesAWindowOfALargerRing) {
    auto people = MakePeople(20);
    TDataSource source;
    source.SetDataSet(people.get());
    TDataLink grid;
    TRecordingLink small;
    grid.SetDataSource(&source);
    small.SetDataSource(&source);
    // The ring takes the largest buffer count among the links, here 6; the small link sees a
    // 2-record window inside it.
    grid.SetBufferCount(6);
    small.SetBufferCount(2);
    people->MoveBy(4); // record 5; the grid's window (the whole ring) still shows 1..6
    EXPECT_EQ(grid.ActiveRecord(), 4);
    EXPECT_EQ(WindowIds(small), (std::vector<int>{4, 5}));
    EXPECT_EQ(small.ActiveRecord(), 1);
    people->MoveBy(-3); // record 2
    EXPECT_EQ(WindowIds(small), (std::vector<int>{2, 3}));
    EXPECT_EQ(small.ActiveRecord(), 0);
    // The small window moved although the ring did not.
    EXPECT_EQ(small.Scrolls, (std::vector<int>{3, -2}));
    // Shrinking the largest link shrinks the ring around the active record.
    people->MoveBy(3); // record 5, ring index 4
    grid.SetBufferCount(1);
    EXPECT_EQ(people->FieldByName("Id").AsInteger(), 5);
    // After the ring shrinks, the cursor stays on Id 5 and the small link still ends its window
    // there.
    EXPECT_EQ(WindowIds(small), (std::vector<int>{4, 5}));
    EXPECT_EQ(small.ActiveRecord(), 1);
    people->Next();
    EXPECT_EQ(WindowIds(small), (std::vector<int>{5, 6}));
    // Shrinking the ring does not lose records: a full forward pass still sees all 20.
    EXPECT_EQ(IdsForward(*people).size(), 20u);
}

TEST(DataSetNavigation, DisabledControlsHearOneChangeWhenEnabledAgain) {
    auto people = MakePeople(10);
    TDataSource source;
    source.SetDataSet(people.get());
    TRecordingLink link;
    link.SetDataSource(&source);
    link.Heard.clear();
    // The disables nest, so it takes two EnableControls calls to resume notifications.
    people->DisableControls();
    people->DisableControls();
    people->Next();
    people->Last();
    people->Edit();
    people->FieldByName("Name").SetAsString("Changed");
    people->Post();
    people->EnableControls();
    // The post's UpdateRecord reaches the controls even while disabled: their pending edits
    // must not be lost. Nothing else arrives until the outermost EnableControls.
    EXPECT_EQ(link.Heard, (std::vector<std::string>{"UpdateData"}));
    // The outermost EnableControls sends one DataSetChanged that covers every move and edit made
    // while disabled.
    people->EnableControls();
    EXPECT_EQ(link.Heard, (std::vector<std::string>{"UpdateData", "DataSetChanged"}));
    EXPECT_EQ(people->FieldByName("Name").AsString(), "Changed");
}

TEST(DataSetNavigation, BookmarksReturnToTheirRecordAndCompareByPosition) {
    auto people = MakePeople(10);
    people->MoveBy(2);
    const TBookmark third = people->GetBookmark();
    people->MoveBy(4);
    const TBookmark seventh = people->GetBookmark();
    // A bookmark of a real record has 4 bytes.
    ASSERT_EQ(third.size(), 4u);
    EXPECT_EQ(people->CompareBookmarks(third, seventh), -1);
    EXPECT_EQ(people->CompareBookmarks(seventh, third), 1);
    EXPECT_EQ(people->CompareBookmarks(third, third), 0);
    // An empty bookmark compares greater than any real one, and two empty bookmarks compare equal.
    EXPECT_EQ(people->CompareBookmarks({}, third), 1);
    EXPECT_EQ(people->CompareBookmarks({}, {}), 0);

    TDataSource source;
    source.SetDataSet(people.get());
    TDataLink grid;
    grid.SetDataSource(&source);
    grid.SetBufferCount(5);
    people->GotoBookmark(seventh);
    EXPECT_EQ(WindowIds(grid), (std::vector<int>{5, 6, 7, 8, 9})) << "the bookmarked record is centred";
    people->GotoBookmark(third);
    EXPECT_EQ(people->FieldByName("Id").AsInteger(), 3);
    // RecNo counts from 1, so the third record is RecNo 3.
    EXPECT_EQ(people->RecNo(), 3);
    // Deleting Id 3 invalidates only its own bookmark. Going to it fails with "Record not found",
    // which has no dataset prefix.
    people->Delete();
    EXPECT_FALSE(people->BookmarkValid(third));
    EXPECT_TRUE(people->BookmarkValid(seventh));
    try {
        people->GotoBookmark(third);
        ADD_FAILURE() << "a deleted record's bookmark was accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Record not found");
    }
}

TEST(DataSetNavigation, LocateLookupAndFindMoveOnlyWhenTheySaySo) {
    auto people = MakePeople(10);
    int afterScrolls = 0;
    people->AfterScroll = [&](TDataSet&) { ++afterScrolls; };
    // Locate moves only on success, so afterScrolls counts the two successful calls and none for
    // the failed one.
    EXPECT_TRUE(people->Locate("Name", "NAME7", {.CaseInsensitive = true}));
    EXPECT_EQ(people->FieldByName("Id").AsInteger(), 7);
    // Several key fields are joined by ';' and take their values as a vector in the same order.
    EXPECT_TRUE(people->Locate("Id;Name", std::vector<TVariant>{4, "Name4"}, {}));
    EXPECT_EQ(people->FieldByName("Id").AsInteger(), 4);
    EXPECT_FALSE(people->Locate("Id;Name", std::vector<TVariant>{4, "Name5"}, {}));
    EXPECT_EQ(people->FieldByName("Id").AsInteger(), 4);
    EXPECT_EQ(afterScrolls, 2);

    // Lookup returns the result field without moving, and returns null when no record matches.
    EXPECT_EQ(people->Lookup("Id", 9, "Name").AsString(), "Name9");
    EXPECT_TRUE(people->Lookup("Id", 99, "Name").IsNull());
    EXPECT_EQ(people->FieldByName("Id").AsInteger(), 4);

    people->SetOnFilterRecord(
        [](TDataSet& d, bool& accept) { accept = d.FieldByName("Id").AsInteger() % 3 == 0; });
    // The Find* calls apply OnFilterRecord even while Filtered is off, stepping to the nearest
    // record that it accepts.
    ASSERT_FALSE(people->Filtered());
    EXPECT_TRUE(people->FindFirst());
    EXPECT_EQ(people->FieldByName("Id").AsInteger(), 3);
    EXPECT_TRUE(people->FindNext());
    EXPECT_EQ(people->FieldByName("Id").AsInteger(), 6);
    EXPECT_TRUE(people->FindLast());
    EXPECT_EQ(people->FieldByName("Id").AsInteger(), 9);
    EXPECT_TRUE(people->FindPrior());
    EXPECT_EQ(people->FieldByName("Id").AsInteger(), 6);
    people->Last();
    // From Id 10 there is no later multiple of 3. FindNext returns false, Found becomes false, and
    // the cursor stays on Id 10.
    EXPECT_FALSE(people->FindNext());
    EXPECT_FALSE(people->Found());
    EXPECT_EQ(people->FieldByName("Id").AsInteger(), 10);
}

TEST(DataSetNavigation, FilterRecordHidesRecordsAndCountsFollow) {
    auto people = MakePeople(10);
    people->SetOnFilterRecord([](TDataSet& d, bool& accept) {
        // The filter runs in Filter state.
        EXPECT_EQ(d.State(), TDataSetState::Filter);
        accept = d.FieldByName("Id").AsInteger() % 2 == 0;
    });
    people->SetFiltered(true);
    EXPECT_EQ(IdsForward(*people), (std::vector<int>{2, 4, 6, 8, 10}));
    EXPECT_EQ(people->RecordCount(), 5);
    people->Locate("Id", 6, {});
    // RecNo counts only the records the filter accepts: Id 6 is the third of 2, 4, 6.
    EXPECT_EQ(people->RecNo(), 3);
    people->SetFiltered(false);
    // After turning the filter off, Refresh brings RecordCount back to all 10.
    people->Refresh();
    EXPECT_EQ(people->RecordCount(), 10);
    EXPECT_EQ(IdsForward(*people).size(), 10u);
}

TEST(DataSetNavigation, ThrowingFilterReachesTheDataSetsHandlerAndTheStateIsRestored) {
    auto people = MakePeople(4);
    // For Id 3 the filter throws before setting accept. For every other Id, accept is true except
    // for Id 2.
    people->SetOnFilterRecord([](TDataSet& d, bool& accept) {
        if (d.FieldByName("Id").AsInteger() == 3) throw std::runtime_error("filter broke");
        accept = d.FieldByName("Id").AsInteger() != 2;
    });
    people->SetFiltered(true);
    // The test dataset, like the engine's, keeps a record whose filter failed.
    EXPECT_EQ(IdsForward(*people), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(people->State(), TDataSetState::Browse);
    // The exception does not escape navigation; the dataset records it in HandledErrors and
    // returns to Browse state.
    ASSERT_FALSE(people->HandledErrors.empty());
    try {
        std::rethrow_exception(people->HandledErrors.front());
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "filter broke");
    }
}
