/*
 * Checks dataset editing. It covers the order of events and internal calls around each operation,
 * the errors raised on misuse, the choices a post-error handler has, and how posting interacts
 * with a filter. It also covers the automatic post or cancel on scroll, calculated and lookup
 * fields, and a field data link that edits through a data source. The helpers attach a logging
 * handler to every before/after event, turn an EDatabaseError into its message, and read the
 * posted Name column back by index. MakePeople(n) gives records whose Id runs 1..n and whose Name
 * is "Name1".."Namen", in a dataset named "People" unless a name is passed.
 */
#include <gtest/gtest.h>

#include <functional>

#include "QORDataSetTestSupport.h"
#include "platform/dataset/QORAbort.h"
#include "platform/dataset/QORNumericFields.h"
#include "platform/dataset/QORStringFields.h"

namespace {

// A table of pointers to members lets one loop attach all eighteen before/after handlers. Each
// handler captures log by reference, so log must outlive every event the dataset fires.
void RecordEvents(TDataSet& dataSet, std::vector<std::string>& log) {
    const std::vector<std::pair<TDataSetNotifyEvent TDataSet::*, const char*>> events = {
        {&TDataSet::BeforeInsert, "BeforeInsert"},   {&TDataSet::AfterInsert, "AfterInsert"},
        {&TDataSet::BeforeEdit, "BeforeEdit"},       {&TDataSet::AfterEdit, "AfterEdit"},
        {&TDataSet::BeforePost, "BeforePost"},       {&TDataSet::AfterPost, "AfterPost"},
        {&TDataSet::BeforeCancel, "BeforeCancel"},   {&TDataSet::AfterCancel, "AfterCancel"},
        {&TDataSet::BeforeDelete, "BeforeDelete"},   {&TDataSet::AfterDelete, "AfterDelete"},
        {&TDataSet::BeforeScroll, "BeforeScroll"},   {&TDataSet::AfterScroll, "AfterScroll"},
        {&TDataSet::BeforeOpen, "BeforeOpen"},       {&TDataSet::AfterOpen, "AfterOpen"},
        {&TDataSet::BeforeClose, "BeforeClose"},     {&TDataSet::AfterClose, "AfterClose"},
        {&TDataSet::BeforeRefresh, "BeforeRefresh"}, {&TDataSet::AfterRefresh, "AfterRefresh"},
    };
    for (const auto& [member, name] : events)
        dataSet.*member = [&log, name = std::string(name)](TDataSet&) { log.push_back(name); };
    // OnNewRecord writes "New" into Name. That is the fourth stored name after "append and post",
    // and the value that the abort scenario expects to survive.
    dataSet.OnNewRecord = [&log](TDataSet& d) {
        log.push_back("OnNewRecord");
        d.FieldByName("Name").SetAsString("New");
    };
}

// The message of the EDatabaseError that action raises; "" when it raises none.
std::string DatabaseErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    return {};
}

// Rows are read by index from 0 to StoredCount without moving the cursor, so the result shows what
// was actually posted; a null Name appears as "<null>".
std::vector<std::string> StoredNames(TTestDataSet& dataSet) {
    std::vector<std::string> names;
    for (int i = 0; i < dataSet.StoredCount(); ++i)
        names.push_back(dataSet.StoredValue(i, "Name").value_or("<null>"));
    return names;
}

} // namespace

// Each scenario runs on a fresh three-record dataset. Its expected log mixes the event names with
// the Internal* entries that the dataset writes through Trace.
TEST(DataSetEditing, OperationsFireTheirEventsAroundTheRecordSourceInOrder) {
    struct TScenario {
        const char* name;
        std::function<void(TTestDataSet&)> run;
        std::vector<std::string> log;
        std::vector<std::string> stored;
    };
    // In "append and post", Append fires BeforeInsert and then BeforeScroll, because the cursor
    // leaves the current record, before the internal calls. Post stores Id 4 with the Name "New"
    // from OnNewRecord at the end.
    const std::vector<TScenario> scenarios = {
        {"append and post",
         [](TTestDataSet& d) {
             d.Append();
             d.FieldByName("Id").SetAsInteger(4);
             d.Post();
         },
         {"BeforeInsert", "BeforeScroll", "InternalInitRecord", "InternalInsert", "OnNewRecord",
          "AfterInsert", "AfterScroll", "BeforePost", "InternalPost", "AfterPost"},
         {"Name1", "Name2", "Name3", "New"}},
        {"insert before the second record and post",
         [](TTestDataSet& d) {
             // Next scrolls to Name2 (one BeforeScroll/AfterScroll pair), so Insert puts "Between"
             // in front of it, giving Name1, Between, Name2, Name3.
             d.Next();
             d.Insert();
             d.FieldByName("Name").SetAsString("Between");
             d.Post();
         },
         {"BeforeScroll", "AfterScroll", "BeforeInsert", "BeforeScroll", "InternalInitRecord",
          "InternalInsert", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforePost", "InternalPost",
          "AfterPost"},
         {"Name1", "Between", "Name2", "Name3"}},
        {"edit and post",
         [](TTestDataSet& d) {
             d.Edit();
             d.FieldByName("Name").SetAsString("Edited");
             d.Post();
         },
         {"BeforeEdit", "InternalEdit", "AfterEdit", "BeforePost", "InternalPost", "AfterPost"},
         {"Edited", "Name2", "Name3"}},
        {"edit and cancel",
         [](TTestDataSet& d) {
             d.Edit();
             d.FieldByName("Name").SetAsString("Edited");
             d.Cancel();
         },
         {"BeforeEdit", "InternalEdit", "AfterEdit", "BeforeCancel", "InternalCancel", "AfterCancel"},
         {"Name1", "Name2", "Name3"}},
        {"append and cancel",
         [](TTestDataSet& d) {
             // Cancelling an appended record leaves no trace in storage, although the whole insert
             // sequence was still logged.
             d.Append();
             d.Cancel();
         },
         {"BeforeInsert", "BeforeScroll", "InternalInitRecord", "InternalInsert", "OnNewRecord",
          "AfterInsert", "AfterScroll", "BeforeCancel", "InternalCancel", "AfterCancel"},
         {"Name1", "Name2", "Name3"}},
        {"delete",
         [](TTestDataSet& d) { d.Delete(); },
         {"BeforeDelete", "BeforeScroll", "InternalDelete", "AfterDelete", "AfterScroll"},
         {"Name2", "Name3"}},
        {"before-post aborts",
         [](TTestDataSet& d) {
             // The abort stops Post before InternalPost, so no post event is logged, the state
             // stays Insert and the OnNewRecord value is kept.
             d.BeforePost = [](TDataSet&) { QORAbort(); };
             d.Append();
             EXPECT_THROW(d.Post(), EAbort);
             EXPECT_EQ(d.State(), TDataSetState::Insert);
             EXPECT_EQ(d.FieldByName("Name").AsString(), "New");
         },
         {"BeforeInsert", "BeforeScroll", "InternalInitRecord", "InternalInsert", "OnNewRecord",
          "AfterInsert", "AfterScroll"},
         {"Name1", "Name2", "Name3"}},
        {"refresh, close and open",
         [](TTestDataSet& d) {
             // Refresh logs no internal call, and reopening ends with AfterScroll but no
             // BeforeScroll.
             d.Refresh();
             d.Close();
             d.Open();
         },
         {"BeforeRefresh", "AfterRefresh", "BeforeClose", "InternalClose", "AfterClose", "BeforeOpen",
          "InternalOpen", "AfterOpen", "AfterScroll"},
         {"Name1", "Name2", "Name3"}},
    };
    for (const TScenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        std::vector<std::string> log; // outlives the dataset, whose closing still fires events
        auto people = MakePeople(3);
        RecordEvents(*people, log);
        // Pointing Trace at the same log interleaves the internal calls with the events in one
        // sequence.
        people->Trace = &log;
        scenario.run(*people);
        EXPECT_EQ(log, scenario.log);
        EXPECT_EQ(StoredNames(*people), scenario.stored);
    }
}

TEST(DataSetEditing, MisuseRaisesTheDatabaseErrorNamedAfterTheDataSet) {
    auto people = MakePeople(2);
    // The second argument names the dataset, and that name prefixes each message below.
    auto empty = MakePeople(0, "Empty");
    auto closed = MakePeople(1, "Closed");
    closed->Close();
    auto readOnly = MakePeople(1, "Locked");
    readOnly->SetReadOnly(true);
    // Each action runs through DatabaseErrorOf. The expected text is "DatasetName: message"; a
    // field write or UpdateRecord in Browse state is treated like a Post outside editing.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { people->Post(); }, "People: Dataset not in edit or insert mode"},
        {[&] { people->FieldByName("Name").SetAsString("x"); }, "People: Dataset not in edit or insert mode"},
        {[&] { people->FieldByName("Missing"); }, "People: Field 'Missing' not found"},
        {[&] { people->UpdateRecord(); }, "People: Dataset not in edit or insert mode"},
        {[&] { empty->Delete(); }, "Empty: Cannot perform this operation on an empty dataset"},
        {[&] { closed->First(); }, "Closed: Cannot perform this operation on a closed dataset"},
        {[&] { closed->Edit(); }, "Closed: Cannot perform this operation on a closed dataset"},
        {[&] { readOnly->Edit(); }, "Locked: Cannot modify a read-only dataset"},
        {[&] { readOnly->Append(); }, "Locked: Cannot modify a read-only dataset"},
        {[&] { readOnly->Delete(); }, "Locked: Cannot modify a read-only dataset"},
    };
    for (const auto& [action, message] : cases)
        EXPECT_EQ(DatabaseErrorOf(action), message);
    // Cancel outside editing has nothing to give up.
    EXPECT_EQ(DatabaseErrorOf([&] { people->Cancel(); }), "");
    // A Cancel in Browse state raises nothing and leaves the state at Browse.
    EXPECT_EQ(people->State(), TDataSetState::Browse);
}

// The three blocks cover a required field left empty: with no handler, with a handler that repairs
// and retries, and with a handler that aborts.
TEST(DataSetEditing, PostErrorHandlerRetriesAbortsOrFails) {
    auto required = [] {
        auto dataSet = std::make_unique<TTestDataSet>(
            std::vector<TTestColumn>{{"Id", ftInteger}, {"Title", ftString, 10, /*Required*/ true}});
        dataSet->SetName("Titles");
        dataSet->Open();
        dataSet->Append();
        return dataSet;
    };
    {
        auto titles = required();
        // This message carries no "Titles: " prefix. The failed post leaves the record in Insert
        // state so that it can still be completed.
        EXPECT_EQ(DatabaseErrorOf([&] { titles->Post(); }), "Field 'Title' must have a value");
        EXPECT_EQ(titles->State(), TDataSetState::Insert);
    }
    {
        auto titles = required();
        int calls = 0;
        // The handler fills Title and asks for Retry, so the second attempt succeeds and the
        // handler runs exactly once.
        titles->OnPostError = [&](TDataSet& d, const EDatabaseError& error, TDataAction& action) {
            ++calls;
            d.FieldByName("Title").SetAsString("Fixed");
            action = TDataAction::Retry;
        };
        titles->Post();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(titles->StoredValue(0, "Title"), "Fixed");
    }
    {
        auto titles = required();
        // Choosing Abort turns the failure into EAbort, and nothing reaches storage.
        titles->OnPostError = [](TDataSet&, const EDatabaseError&, TDataAction& action) {
            action = TDataAction::Abort;
        };
        EXPECT_THROW(titles->Post(), EAbort);
        EXPECT_EQ(titles->StoredCount(), 0);
    }
}

// Five records pass the filter until one is renamed "Gone". MoveBy(2) from Id 1 lands on Id 3;
// hiding it moves the cursor on to Id 4 and leaves 4 visible. Hiding Id 5, the last, leaves no
// next record, so the cursor goes back to Id 4, since Id 3 is already hidden.
TEST(DataSetEditing, PostedRecordThatLeavesTheFilterGivesWayToTheNextOne) {
    auto people = MakePeople(5);
    people->SetOnFilterRecord(
        [](TDataSet& d, bool& accept) { accept = d.FieldByName("Name").AsString() != "Gone"; });
    people->SetFiltered(true);
    people->First();
    people->MoveBy(2);
    people->Edit();
    people->FieldByName("Name").SetAsString("Gone");
    people->Post();
    EXPECT_EQ(people->FieldByName("Id").AsInteger(), 4);
    EXPECT_EQ(people->RecordCount(), 4);
    people->Last();
    people->Edit();
    people->FieldByName("Name").SetAsString("Gone");
    people->Post();
    EXPECT_EQ(people->FieldByName("Id").AsInteger(), 4);
}

// Scrolling away from a modified edit posts it. An appended record holding only OnNewRecord's
// values is not Modified, so First cancels it and StoredCount stays 3.
TEST(DataSetEditing, ScrollingPostsAModifiedRecordAndCancelsAnUntouchedNewOne) {
    auto people = MakePeople(3);
    people->Edit();
    people->FieldByName("Name").SetAsString("Kept");
    EXPECT_TRUE(people->Modified());
    people->Next();
    EXPECT_EQ(people->State(), TDataSetState::Browse);
    EXPECT_EQ(people->StoredValue(0, "Name"), "Kept");
    // OnNewRecord's own values do not make a new record worth keeping.
    people->OnNewRecord = [](TDataSet& d) { d.FieldByName("Name").SetAsString("Default"); };
    people->Append();
    EXPECT_FALSE(people->Modified());
    people->First();
    EXPECT_EQ(people->StoredCount(), 3);
}

// Edit on an empty dataset switches to Insert; RecNo stays -1 until the new record is posted.
TEST(DataSetEditing, EditOfAnEmptyDataSetStartsANewRecord) {
    auto people = MakePeople(0);
    people->Edit();
    EXPECT_EQ(people->State(), TDataSetState::Insert);
    EXPECT_EQ(people->RecNo(), -1);
    people->FieldByName("Id").SetAsInteger(1);
    people->Post();
    EXPECT_EQ(people->RecordCount(), 1);
    EXPECT_FALSE(people->IsEmpty());
}

TEST(DataSetEditing, OldValueIsTheRecordBeforeEditing) {
    auto people = MakePeople(2);
    people->Edit();
    people->FieldByName("Name").SetAsString("Renamed");
    // OldValue keeps the stored value during the edit, while the field shows the typed one.
    EXPECT_EQ(people->FieldByName("Name").OldValue().AsString(), "Name1");
    EXPECT_EQ(people->FieldByName("Name").AsString(), "Renamed");
    EXPECT_EQ(people->State(), TDataSetState::Edit);
}

// The fields are owned by form, not by the dataset, so they are persistent: DefaultFields is false
// and all three survive Close.
TEST(DataSetEditing, CalculatedFieldsFollowTheRecordAndItsEdits) {
    TComponent form;
    auto* dataSet = new TTestDataSet({{"A", ftInteger}, {"B", ftInteger}}, &form);
    dataSet->SetName("Sums");
    for (const char* name : {"A", "B"}) {
        auto* field = new TIntegerField(&form);
        field->SetFieldName(name);
        field->SetDataSet(dataSet);
    }
    // Product is Calculated, so its value is set only inside OnCalcFields, while the state is
    // CalcFields.
    auto* product = new TIntegerField(&form);
    product->SetFieldName("Product");
    product->SetFieldKind(TFieldKind::Calculated);
    product->SetDataSet(dataSet);
    int calculations = 0;
    dataSet->OnCalcFields = [&](TDataSet& d) {
        ++calculations;
        EXPECT_EQ(d.State(), TDataSetState::CalcFields);
        d.FieldByName("Product").SetAsInteger(d.FieldByName("A").AsInteger() *
                                              d.FieldByName("B").AsInteger());
    };
    dataSet->Open();
    EXPECT_FALSE(dataSet->DefaultFields());
    EXPECT_EQ(dataSet->CalcFieldsSize(), 1 + 4);
    // AddStoredRecord takes one string per column, in column order: A then B.
    dataSet->AddStoredRecord({"2", "3"});
    dataSet->AddStoredRecord({"4", "5"});
    dataSet->First();
    // Product is recomputed for each record: 2*3 = 6, then 4*5 = 20 after Next.
    EXPECT_EQ(product->AsInteger(), 6);
    dataSet->Next();
    EXPECT_EQ(product->AsInteger(), 20);
    dataSet->Edit();
    dataSet->FieldByName("A").SetAsInteger(10);
    // Changing A to 10 in Edit recalculates at once: 10*5 = 50.
    EXPECT_EQ(product->AsInteger(), 50);
    // Outside OnCalcFields a calculated field refuses writes, and the message has no dataset
    // prefix.
    EXPECT_EQ(DatabaseErrorOf([&] { product->SetAsInteger(1); }), "Field 'Product' cannot be modified");
    dataSet->Cancel();
    // Cancel restores A = 4, so Product returns to 4*5 = 20.
    EXPECT_EQ(product->AsInteger(), 20);
    EXPECT_GT(calculations, 0);
    dataSet->Close();
    // Persistent fields stay with their owner across closing.
    EXPECT_EQ(dataSet->Fields().size(), 3u);
}

// Category matches entries' CategoryId against categories' Id and shows that record's Name.
TEST(DataSetEditing, LookupFieldShowsTheMatchingRecordOfAnotherDataSet) {
    auto categories = MakePeople(3, "Categories");
    TComponent form;
    auto* entries = new TTestDataSet({{"Title", ftString, 10}, {"CategoryId", ftInteger}}, &form);
    auto* title = new TStringField(&form, 10);
    title->SetFieldName("Title");
    title->SetDataSet(entries);
    auto* categoryId = new TIntegerField(&form);
    categoryId->SetFieldName("CategoryId");
    categoryId->SetDataSet(entries);
    auto* category = new TStringField(&form, 20);
    category->SetFieldName("Category");
    category->SetFieldKind(TFieldKind::Lookup);
    category->SetDataSet(entries);
    category->SetLookupDataSet(categories.get());
    category->SetKeyFields("CategoryId");
    category->SetLookupKeyFields("Id");
    category->SetLookupResultField("Name");
    entries->Open();
    entries->AddStoredRecord({"A", "2"});
    entries->AddStoredRecord({"B", "9"});
    // std::nullopt stores a null key, which finds no match.
    entries->AddStoredRecord({"C", std::nullopt});
    std::vector<std::string> shown;
    for (entries->First(); !entries->Eof(); entries->Next())
        shown.push_back(category->IsNull() ? "<null>" : category->AsString());
    // Key 2 matches Name2, key 9 matches nothing, and a null key gives null, as an unmatched key
    // does.
    EXPECT_EQ(shown, (std::vector<std::string>{"Name2", "<null>", "<null>"}));
    entries->First();
    entries->Edit();
    // Changing the key during Edit refreshes the lookup at once, without a post.
    categoryId->SetAsInteger(3);
    EXPECT_EQ(category->AsString(), "Name3");
    EXPECT_EQ(categories->FieldByName("Id").AsInteger(), 1) << "the lookup does not move its dataset";
}

TEST(DataSetEditing, FieldDataLinkEditsThroughItsSourceAndWritesOnPost) {
    auto people = MakePeople(3);
    TDataSource source;
    source.SetDataSet(people.get());
    std::vector<std::string> states;
    source.OnStateChange = [&](TDataSource& s) {
        states.push_back(s.State() == TDataSetState::Edit ? "Edit" : "Other");
    };
    TFieldDataLink link;
    std::string controlText;
    int shown = 0;
    link.OnDataChange = [&] {
        ++shown;
        // Field() is null while the link is inactive, so the control then shows empty text.
        controlText = link.Field() ? link.Field()->Text() : "";
    };
    // When the link is modified, the dataset's post calls OnUpdateData, which writes the control's
    // text back into the field.
    link.OnUpdateData = [&] { link.Field()->SetText(controlText); };
    link.SetDataSource(&source);
    link.SetFieldName("Name");
    // Naming the field while the source is active delivers a data change at once, showing the
    // current record.
    EXPECT_EQ(controlText, "Name1");

    // Typing into the control: edit through the source, then the control holds the text.
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(people->State(), TDataSetState::Edit);
    controlText = "Typed";
    // Without SetModified, the post would not call OnUpdateData and "Typed" would never reach the
    // field.
    link.SetModified();
    people->Post();
    EXPECT_EQ(people->StoredValue(0, "Name"), "Typed");
    // The source reports one state change when editing starts and one when Post returns to Browse.
    EXPECT_EQ(states, (std::vector<std::string>{"Edit", "Other"}));

    people->Next();
    EXPECT_EQ(controlText, "Name2");
    source.SetAutoEdit(false);
    // With AutoEdit off, Edit in Browse state fails rather than starting an edit.
    EXPECT_FALSE(link.Edit());
    // Disabling the source deactivates the link, so it loses its Field and hears no scrolls.
    source.SetEnabled(false);
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(link.Field(), nullptr);
    const int shownBefore = shown;
    people->Next();
    EXPECT_EQ(shown, shownBefore);
    source.SetEnabled(true);
    // Re-enabling the source refreshes the control with the record reached while it was disabled.
    EXPECT_EQ(controlText, "Name3");
    // Freeing the dataset closes it and detaches every link, so the link neither stays active nor
    // keeps a dangling dataset pointer.
    people.reset();
    EXPECT_FALSE(link.Active()) << "a freed dataset closed and left its links inactive";
    EXPECT_EQ(link.DataSet(), nullptr);
}
