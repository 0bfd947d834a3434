#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "components/QORLocalEngine.h"
#include "engine/core/QORRecordBuffer.h"
#include "tests/QORExpectError.h"

namespace {

TEST(CatalogueDatabaseTest, DetailsHasItsColumnsARequiredTitleAndCaseInsensitiveTitleOrders) {
    char pattern[] = "/tmp/qor-catalogue-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/" + kQORCatalogueFileName;
    QORCreateCatalogueDatabase(path);
    {
        TQORLocalSession session;
        session.DatabaseName = "videos";
        session.DatabaseFileName = path;
        TQORLocalCursor c(session, "details");
        c.OpenTable(nullptr, nullptr, nullptr);
        ASSERT_EQ(c.FieldDefs.Count(), 32);
        EXPECT_EQ(c.FieldDefs.Field(0).Name, "Title");
        EXPECT_EQ(c.FieldDefs.Field(12).FieldType, fdtMemo);
        EXPECT_EQ(c.FieldDefs.Field(23).FieldType, fdtLogical);
        EXPECT_EQ(c.FieldDefs.Field(29).Name, "Clipfile");
        EXPECT_EQ(c.FieldDefs.Field(31).Name, "ID");

        // Without a title the record is refused by its constraint.
        c.InitRecordBuffer(c.RecordBuffer.get(), true);
        SetFieldData(1, c.FieldDefs, "Drama", c.RecordBuffer.get());
        EXPECT_EQ(c.Post(true), -8);
        EXPECT_FALSE(c.LastErrorText().empty());

        const std::pair<const char*, const char*> entries[] = {
            {"zorro", "Action"}, {"Alien", "Science Fiction"}, {"brazil", "Drama"}, {"Amadeus", "Drama"}};
        for (const auto& [title, category] : entries) {
            c.InitRecordBuffer(c.RecordBuffer.get(), true);
            SetFieldData(0, c.FieldDefs, title, c.RecordBuffer.get());
            SetFieldData(1, c.FieldDefs, category, c.RecordBuffer.get());
            ASSERT_EQ(c.Post(true), 0) << c.LastErrorText();
        }
        const auto titles = [&] {
            std::string all;
            for (c.First(); c.GetRecord(grmNext) == grrFound;) {
                char title[64] = {};
                GetFieldData(0, c.FieldDefs, title, c.RecordBuffer.get());
                all += std::string(title) + ";";
            }
            return all;
        };
        c.SetIndexName("ByTitle");
        EXPECT_EQ(titles(), "Alien;Amadeus;brazil;zorro;");
        c.SetIndexName("ByCategory");
        EXPECT_EQ(titles(), "zorro;Amadeus;brazil;Alien;");
        // A second catalogue cannot be made over an open one.
        EXPECT_QOR_ERROR(20092, QORCreateCatalogueDatabase(path));
    }
    std::filesystem::remove_all(pattern);
}

} // namespace
