/*
 * Tests the base field manager's auto-increment sequences and constant defaults, each time on a
 * manager rebuilt from field definitions saved to and loaded from a byte stream. A fake session
 * holds the per-session sequence values, so the tests can see which value a fill records and how a
 * session that demands a value reacts when none is stored. Sequence state is also written into a
 * buffer at an offset and read into a second manager, with the exact bytes checked and each size
 * and count error provoked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "engine/core/QORBaseFieldManager.h"
#include "engine/core/QORException.h"
#include "engine/core/QORRecordBuffer.h"
#include "tests/QORExpectError.h"
#include "tests/engine/core/QORTestByteStream.h"

namespace {

// Keeps sequence values in a map keyed by the column's object ID; strictMode turns
// RequiresSequenceValue on, so reading a value this session never set can be made to fail.
class FakeSession : public TQORSequenceSession {
public:
    void SetSequenceValue(std::int32_t id, std::int64_t v) override { values[id] = v; }
    std::optional<std::int64_t> SequenceValue(std::int32_t id) const override {
        const auto it = values.find(id);
        // An ID that was never set gives an empty optional rather than 0.
        return it == values.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
    }
    bool RequiresSequenceValue() const override { return strictMode; }
    std::map<std::int32_t, std::int64_t> values;
    bool strictMode = false;
};

// A manager with one auto-increment column of the given type loaded through the stream, as a
// table open does.
TQORBaseFieldManager Manager(TQORFieldDataType type, std::int64_t increment, std::int64_t initial,
                             std::int64_t max = INT64_MAX, bool cycled = false, std::int64_t min = 0) {
    // The auto-increment column sits at index 0 and a plain string at index 1; the tests rely on
    // these positions when they pass field numbers.
    TQORFieldDefs defs;
    auto& f = defs.AddField("ID", type);
    // The session stores this column's value under object ID 9.
    f.ObjectID = 9;
    f.AutoincIncrement = increment;
    f.AutoincInitialValue = initial;
    f.AutoincMaxValue = max;
    f.AutoincCycled = cycled;
    f.AutoincMinValue = min;
    defs.AddField("Name", fdtString, 8);
    TQORTestByteStream stream;
    defs.SaveToStream(stream);
    // Saving leaves the position at the end, where Read returns nothing, so the stream must be
    // rewound before loading.
    stream.Rewind();
    TQORBaseFieldManager manager;
    manager.LoadFromStream(stream);
    return manager;
}

} // namespace

TEST(QORFieldManagerTest, AutoincSequences) {
    struct Case {
        const char* what;
        TQORFieldDataType type;
        std::int64_t increment, initial, max;
        bool cycled;
        std::int64_t min;
        std::vector<std::int64_t> expected; // -1 marks error 20160
    };
    // Each row traces successive values. With step 5 from 100 and maximum 110, the third call
    // would give 115, which is over the maximum, so it raises 20160; when cycled with minimum 1,
    // it wraps to 1 and then 6. A maximum of 0 does not cap the BYTE and LARGEINT rows, where the
    // type's range ends the run: 200 + 100 = 300 passes 255 and wraps to 1.
    const Case cases[] = {
        {"step 5 from 100", fdtAutoinc, 5, 100, INT64_MAX, false, 0, {105, 110, 115}},
        {"maximum 110", fdtAutoinc, 5, 100, 110, false, 0, {105, 110, -1}},
        {"cycled to 1", fdtAutoinc, 5, 100, 110, true, 1, {105, 110, 1, 6}},
        {"increment 0 counts 1", fdtAutoinc, 0, 0, 0, false, 0, {1, 2}},
        {"SHORTINT stops at 127", fdtAutoincShortInt, 1, 125, INT64_MAX, false, 0, {126, 127, -1}},
        {"BYTE cycles at 255", fdtAutoincByte, 100, 0, 0, true, 1, {100, 200, 1}},
        {"LARGEINT at the end", fdtAutoincLargeInt, 1, INT64_MAX - 1, 0, false, 0, {INT64_MAX, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh manager per case keeps the sequences from carrying over.
        auto m = Manager(c.type, c.increment, c.initial, c.max, c.cycled, c.min);
        for (const auto e : c.expected) {
            if (e == -1)
                EXPECT_EQ(QORErrorCode([&] { m.NextAutoincValue(0); }), 20160);
            else
                EXPECT_EQ(m.NextAutoincValue(0), e);
        }
    }
    // Field 2 lies past the two defined fields, which gives 30402 instead of a value.
    auto m = Manager(fdtAutoinc, 1, 0);
    EXPECT_EQ(QORErrorCode([&] { m.NextAutoincValue(2); }), 30402);
}

TEST(QORFieldManagerTest, FillAutoincFields) {
    auto m = Manager(fdtAutoinc, 1, 110);
    FakeSession session;
    const auto& defs = m.FieldDefs();
    std::vector<std::uint8_t> record(static_cast<std::size_t>(defs.MemoryRecordSize()), 0);
    // The auto-increment field must be null for the fill to assign it; starting from initial value
    // 110 it receives 111, and the session records 111 under object ID 9.
    SetFieldNull(true, 0, record.data());
    m.FillAutoincFields(&session, record.data());
    std::int32_t id = 0;
    ASSERT_TRUE(GetFieldData(0, defs, &id, record.data()));
    EXPECT_EQ(id, 111);
    EXPECT_EQ(session.values[9], 111);

    // An explicit 500 moves the sequence on; an explicit -1 leaves it alone.
    for (const std::int32_t explicitValue : {500, -1}) {
        SetFieldData(0, defs, &explicitValue, record.data());
        m.FillAutoincFields(&session, record.data());
    }
    // After the explicit 500 and then -1, the last value is still 500 and the next one continues
    // at 501; field 1 has no sequence and reports 0.
    EXPECT_EQ(m.LastAutoincValue(nullptr, 0), 500);
    EXPECT_EQ(m.NextAutoincValue(0), 501);
    EXPECT_EQ(m.LastAutoincValue(nullptr, 1), 0);

    // A strict session with no stored value makes LastAutoincValue fail with 30012; drawing the
    // next value through that session advances the shared sequence to 502 and records it there, so
    // the following read succeeds.
    FakeSession strict;
    strict.strictMode = true;
    EXPECT_EQ(QORErrorCode([&] { m.LastAutoincValue(&strict, 0); }), 30012);
    EXPECT_EQ(m.NextAutoincValueForSession(&strict, 0), 502);
    EXPECT_EQ(m.LastAutoincValue(&strict, 0), 502);
}

TEST(QORFieldManagerTest, AutoincStateTravelsWithTheHeader) {
    auto m = Manager(fdtAutoinc, 1, 41);
    m.NextAutoincValue(0);
    // The two spare 0xEE bytes before the state show that writing starts at the given position and
    // leaves earlier bytes alone.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(m.AutoincStateSize()) + 2, 0xEE);
    std::int32_t position = 2;
    m.WriteAutoincState(buffer.data(), static_cast<std::int32_t>(buffer.size()), position);
    // The state takes 20 bytes: a four-byte little-endian count of 2, then 16 bytes whose first
    // eight hold the last value 42 and the rest zero.
    EXPECT_EQ(position, 2 + 4 + 16);
    const std::vector<std::uint8_t> expected = {0xEE, 0xEE, 2, 0, 0, 0, 42, 0, 0, 0, 0,
                                                0,    0,    0, 0, 0, 0, 0,  0, 0, 0, 0};
    EXPECT_EQ(buffer, expected);

    auto other = Manager(fdtAutoinc, 1, 0);
    position = 2;
    // Reading the state into a manager that started at 0 makes its next value 43, one past the
    // restored 42.
    other.ReadAutoincState(buffer.data(), static_cast<std::int32_t>(buffer.size()), position);
    EXPECT_EQ(other.NextAutoincValue(0), 43);

    position = 2;
    // A length of 10 is shorter than 2 + 20, so the read fails with 30413; position is set back to
    // 2 before each call because every call takes it by reference.
    EXPECT_EQ(QORErrorCode([&] { other.ReadAutoincState(buffer.data(), 10, position); }), 30413);
    buffer[2] = 0xFF; // count -254..: does not match the fields
    position = 2;
    EXPECT_EQ(QORErrorCode([&] {
                  other.ReadAutoincState(buffer.data(), static_cast<std::int32_t>(buffer.size()), position);
              }),
              30412);
    position = 2;
    // A length of 8 cannot hold the state, so the write fails with 30409.
    EXPECT_EQ(QORErrorCode([&] { m.WriteAutoincState(buffer.data(), 8, position); }), 30409);
}

TEST(QORFieldManagerTest, ConstantDefaults) {
    TQORFieldDefs defs;
    TQORVariant text, number, date;
    text.SetAsString("Grüße aus Köln"); // longer than the column: cut at a character boundary
    number.SetAsString("42");
    date.SetAsString("2004-02-29");
    defs.AddField("Category", fdtString, 5).SetDefaultValue(text);
    defs.AddField("Tapes", fdtSmallInt).SetDefaultValue(number);
    defs.AddField("Added", fdtDate).SetDefaultValue(date);
    defs.AddField("Summary", fdtMemo).SetDefaultValue(text);
    defs.AddField("Plain", fdtInteger);
    TQORTestByteStream stream;
    defs.SaveToStream(stream);
    stream.Rewind();
    TQORBaseFieldManager m;
    m.LoadFromStream(stream);
    // The memo column counts as a BLOB field.
    EXPECT_TRUE(m.HasBlobFields());

    std::vector<std::uint8_t> record(static_cast<std::size_t>(m.FieldDefs().MemoryRecordSize()), 0);
    record[0] = 0xFF; // all null
    m.ApplyDefaults(nullptr, record.data());
    char category[6];
    ASSERT_TRUE(GetFieldData(0, m.FieldDefs(), category, record.data()));
    // In UTF-8 "Grü" takes four bytes; adding "ß" would need six, more than the column's five, so
    // the default stops there.
    EXPECT_STREQ(category, "Grü");
    std::int16_t tapes = 0;
    ASSERT_TRUE(GetFieldData(1, m.FieldDefs(), &tapes, record.data()));
    EXPECT_EQ(tapes, 42);
    std::int32_t added = 0;
    ASSERT_TRUE(GetFieldData(2, m.FieldDefs(), &added, record.data()));
    EXPECT_EQ(added, 731640);
    EXPECT_TRUE(IsFieldNull(3, record.data())); // a BLOB gets no default in its reference slot
    // "Plain" has no default, so it keeps the null it started with.
    EXPECT_TRUE(IsFieldNull(4, record.data()));
    EXPECT_EQ(m.FieldDefs().Field(0).DefaultExpression(), nullptr); // no expression parser installed

    // A default that cannot take the field's type fails when applied.
    TQORVariant bad;
    bad.SetAsString("many");
    m.FieldDefs().Field(1).SetDefaultValue(bad);
    // Setting "many" on the SMALLINT succeeds; the failure, 30051, comes only when ApplyDefaults
    // converts it.
    EXPECT_EQ(QORErrorCode([&] { m.ApplyDefaults(nullptr, record.data()); }), 30051);
}
