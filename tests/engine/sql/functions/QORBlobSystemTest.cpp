/*
 * Exercises two expression nodes: the MIMETOBIN blob node, which base64-decodes its string
 * argument into a string value, and the system node, which serves ROWNUM and LASTAUTOINC. Decoded
 * is the shared check for every MIMETOBIN case. The LASTAUTOINC test builds a real table in the
 * MEMORY database. It then swaps the node's static table opener for one that logs each open and
 * returns a fresh cursor on the same session, and it restores the component layer's opener on
 * exit.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "components/QORLocalEngine.h"
#include "components/QORLocalTableOpener.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/sql/functions/QORExprNodeBlob.h"
#include "engine/sql/functions/QORExprNodeSystem.h"
#include "tests/QORExpectError.h"
#include "tests/engine/sql/expr/QORExprTestNodes.h"

using namespace qortest;

namespace {

// The decoded bytes of MIMETOBIN(text), "NULL" for NULL.
std::string Decoded(std::string_view text) {
    TQORExprNodeBlob node(C(Str(text)));
    const auto& v = node.GetValue();
    EXPECT_EQ(v.DataType(), bdtString);
    if (v.IsNull()) return "NULL";
    // The value's data holds one byte past the decoded content, so both the node's size and the
    // copy drop it. Copying by length keeps embedded zero bytes, as in the four-byte case below.
    EXPECT_EQ(node.GetDataSize(), v.DataSize() - 1);
    return std::string(reinterpret_cast<const char*>(v.Data()), std::size_t(v.DataSize() - 1));
}

} // namespace

TEST(QORBlobSystemTest, MimeToBin) {
    EXPECT_EQ(Decoded("SGVsbG8="), "Hello");
    EXPECT_EQ(Decoded("SGVs\r\nbG8gd29y bGQ="), "Hello world"); // line breaks and blanks are skipped
    // Six characters give 36 bits, which is four whole bytes; the last four bits are dropped.
    EXPECT_EQ(Decoded("SGVsbA"), "Hell");                       // padding may be missing
    EXPECT_EQ(Decoded("AAEC/w=="), std::string("\x00\x01\x02\xff", 4));
    EXPECT_EQ(Decoded("SGk=SGk="), "Hi"); // decoding stops at the padding
    EXPECT_EQ(Decoded("S"), "NULL");      // one character carries no whole byte
    EXPECT_EQ(Decoded("!!!***"), "NULL");
    // Bytes outside the base64 alphabet are skipped wherever they sit, which leaves the same text
    // as the first case.
    EXPECT_EQ(Decoded("\xff\xfe\x80S\xc3\xa9GVsbG8"), "Hello");
    EXPECT_TRUE(TQORExprNodeBlob(C(Null(bdtString))).GetValue().IsNull());
    EXPECT_EQ(TQORExprNodeBlob(C(Str("SGVsbG8="))).GetDataType(), fdtString);
}

TEST(QORBlobSystemTest, RowNum) {
    TQORExprNodeSystem rowNum(ekRowNum);
    EXPECT_EQ(rowNum.GetDataType(), fdtInteger);
    // Each evaluation advances the counter, so three calls read 1, 2 and 3.
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(rowNum.GetValue().AsInteger(), row);
    // A system node built with a kind it does not serve fails only when it is evaluated.
    EXPECT_QOR_ERROR(30338, TQORExprNodeSystem(ekUpper).GetValue());
}

// LASTAUTOINC opens a real table of the in-memory database through the installed opener.
TEST(QORBlobSystemTest, LastAutoinc) {
    TQORLocalSession session;
    session.DatabaseName = "MEMORY";
    const std::string table = "AutoincNumbers";
    {
        // The creating cursor lives in its own scope, so it is gone before the writer opens the
        // table.
        TQORLocalCursor creator(session, table);
        TQORFieldDefs fields;
        fields.AddField("ID", fdtAutoinc);
        fields.AddField("Name", fdtString, 20);
        creator.CreateTable(fields, {}, {});
    }
    TQORLocalCursor writer(session, table);
    writer.OpenTable(nullptr, nullptr, nullptr);
    // An ASSERT inside the lambda leaves only the lambda, so a failed Post is reported but the
    // test carries on.
    const auto insert = [&] {
        writer.InitRecordBuffer(writer.RecordBuffer.get(), true);
        SetFieldData(1, writer.FieldDefs, "x", writer.RecordBuffer.get());
        ASSERT_EQ(writer.Post(true), 0) << writer.LastErrorText();
    };

    // The component layer's opener comes back whatever happens here.
    struct RestoreOpener {
        ~RestoreOpener() { TQORExprNodeSystem::SetTableOpener(QOROpenLocalTableForReading); }
    } restore;
    // The opener is static state shared by every system node; with none installed, even building a
    // LASTAUTOINC node throws.
    TQORExprNodeSystem::SetTableOpener({});
    EXPECT_QOR_ERROR(30040, TQORExprNodeSystem("MEMORY", table, false, "ID"));
    std::vector<std::string> opened;
    TQORExprNodeSystem::SetTableOpener(
        [&](const std::string& database, const std::string& name, bool inMemory) {
            opened.push_back(database + "." + name + (inMemory ? " memory" : ""));
            auto cursor = std::make_unique<TQORLocalCursor>(session, name);
            cursor->InMemory = inMemory;
            cursor->OpenTable(nullptr, nullptr, nullptr);
            return cursor;
        });
    for (int i = 0; i < 3; ++i)
        insert();
    {
        // The table is opened once, at construction, with the in-memory flag passed through; the
        // field name matches despite its different case.
        TQORExprNodeSystem last("MEMORY", table, true, "id");
        EXPECT_EQ(opened, std::vector<std::string>{"MEMORY.AutoincNumbers memory"});
        EXPECT_EQ(last.GetDataType(), fdtAutoinc);
        EXPECT_EQ(last.GetValue().DataType(), bdtInteger);
        EXPECT_EQ(last.GetValue().AsInteger(), 3);
        insert();
        // The value is read again on each evaluation, so the row posted after construction shows
        // up.
        EXPECT_EQ(last.GetValue().AsInteger(), 4);
    }
    // An unknown field fails at construction.
    EXPECT_QOR_ERROR(30337, TQORExprNodeSystem("MEMORY", table, false, "Missing"));
    writer.CloseTable();
    session.SetConnected(false);
}
