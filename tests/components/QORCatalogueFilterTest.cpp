/*
 * Fills a new catalogue with 300 generated entries and checks that filters on the cursor select
 * exactly the entries a hand-written predicate picks from the fixture's own copy. Insert writes
 * each entry to the table, and the constructor also keeps it in entries_. Shown reads the cursor
 * in storage order, and Expected filters the copy in that same order, so the two lists compare
 * element by element. Filters reach the cursor either as filter text or, through Where, as a
 * parsed WHERE condition with one bound string parameter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "components/QORLocalEngine.h"
#include "engine/sql/parser/QORExpressionParser.h"

namespace {

// One entry of the catalogue as the test wrote it.
struct Entry {
    std::string title;
    // Absent values are left NULL in the record rather than written as empty strings.
    std::optional<std::string> category;
    std::optional<bool> marked;
    // One slot for each of Star1 to Star4, in that order.
    std::optional<std::string> stars[4];
};

// The catalogue's filters and searches select the same entries as a check written out by hand.
class CatalogueFilterTest : public ::testing::Test {
protected:
    CatalogueFilterTest() {
        char pattern[] = "/tmp/qor-catalogue-filter-XXXXXX";
        dir_ = mkdtemp(pattern);
        const std::string path = dir_ + "/" + kQORCatalogueFileName;
        QORCreateCatalogueDatabase(path);
        session_.DatabaseName = "videos";
        session_.DatabaseFileName = path;
        cursor_ = std::make_unique<TQORLocalCursor>(session_, "details");
        cursor_->OpenTable(nullptr, nullptr, nullptr);
        // The fixed seed makes the 300 entries the same on every run. Each optional value takes
        // two draws: the first decides whether it is set, the second picks its value. A category
        // is set when the first draw is not a multiple of 5, a mark when it is not a multiple of
        // 4, and a star when it is not a multiple of 3.
        std::mt19937 random(15);
        // The lowercase "drama" and "al pacino" give values that differ from others only in letter
        // case.
        const char* categories[] = {"Drama", "Comedy", "Science Fiction", "drama"};
        const char* stars[] = {"Al Pacino",    "Robert De Niro", "Val Kilmer",
                               "Winona Ryder", "al pacino",      "Sigourney"};
        for (int i = 0; i < 300; ++i) {
            Entry entry;
            entry.title = "Film " + std::to_string(i);
            if (random() % 5) entry.category = categories[random() % 4];
            if (random() % 4) entry.marked = random() % 2 == 0;
            for (auto& star : entry.stars)
                if (random() % 3) star = stars[random() % 6];
            Insert(entry);
            entries_.push_back(entry);
        }
    }
    // Closes the cursor, then disconnects the session, and only then removes the folder that holds
    // the database file.
    ~CatalogueFilterTest() override {
        cursor_.reset();
        session_.SetConnected(false);
        std::filesystem::remove_all(dir_);
    }

    // Position of the named column in the cursor's field definitions.
    std::int32_t Field(const char* name) { return cursor_->FieldDefs.IndexOfName(name); }

    void Insert(const Entry& entry) {
        std::uint8_t* buffer = cursor_->RecordBuffer.get();
        // The buffer is initialised before each entry, and text skips absent values, so whatever
        // an entry leaves out stays NULL.
        cursor_->InitRecordBuffer(buffer, true);
        const auto text = [&](const char* field, const std::optional<std::string>& value) {
            if (!value) return;
            TQORVariant v;
            v.SetAsString(*value);
            cursor_->SetFieldValue(v, Field(field), buffer, true);
        };
        text("Title", entry.title);
        text("Category", entry.category);
        const char* starFields[] = {"Star1", "Star2", "Star3", "Star4"};
        for (int i = 0; i < 4; ++i)
            text(starFields[i], entry.stars[i]);
        if (entry.marked) {
            TQORVariant v;
            v.SetAsBoolean(*entry.marked);
            cursor_->SetFieldValue(v, Field("Marked"), buffer, true);
        }
        ASSERT_EQ(cursor_->Post(true), 0) << cursor_->LastErrorText();
    }

    // The titles the cursor shows with its filter, in storage order.
    std::vector<std::string> Shown() {
        std::vector<std::string> titles;
        for (cursor_->First(); cursor_->GetRecord(grmNext) == grrFound;)
            titles.push_back(cursor_->GetFieldValue(Field("Title"), true).AsString());
        return titles;
    }
    std::vector<std::string> Expected(const std::function<bool(const Entry&)>& selects) {
        std::vector<std::string> titles;
        for (const auto& entry : entries_)
            if (selects(entry)) titles.push_back(entry.title);
        return titles;
    }
    // A statement's WHERE condition with its parameter bound, as the cursor's filter.
    void Where(const std::string& condition, const char* name, const char* value) {
        // The parameter list holds the one named value, and the lexer gets it together with the
        // condition. The lexer is advanced to its first command before the parser reads a search
        // condition from it. Each call hands the cursor a new expression, and the tests call Where
        // repeatedly, each time expecting only the newest condition to apply.
        TQORSQLParams params;
        auto& param = params.AddParam();
        param.Name = name;
        param.SetAsString(value);
        TQORLexer lexer(condition, &params);
        lexer.NextCommand();
        auto expression = std::make_unique<TQORExpression>();
        TQORExpressionParser::ParseSearchCondition(*expression, lexer);
        cursor_->SetFilterExpression(std::move(expression));
    }

    std::string dir_;
    TQORLocalSession session_;
    std::unique_ptr<TQORLocalCursor> cursor_;
    std::vector<Entry> entries_;
};

} // namespace

TEST_F(CatalogueFilterTest, MarkedEntries) {
    // An entry whose mark is NULL counts as not marked.
    const auto marked = Expected([](const Entry& e) { return e.marked.value_or(false); });
    ASSERT_FALSE(marked.empty());
    // All three spellings, one of them a bare field name, must select the same entries, and the
    // record count must follow the filter.
    for (const char* filter : {"Marked = TRUE", "Marked = True", "marked"}) {
        cursor_->SetFilter(filter, false, false);
        EXPECT_EQ(Shown(), marked) << filter;
        EXPECT_EQ(cursor_->GetRecordCount(), std::int64_t(marked.size())) << filter;
    }
    cursor_->ClearFilter();
    EXPECT_EQ(Shown().size(), entries_.size());
}

TEST_F(CatalogueFilterTest, OneCategory) {
    // Western is never generated, so that condition must show no entry.
    for (const char* category : {"Drama", "Science Fiction", "Western"}) {
        Where("Category=:theCat", "theCat", category);
        // The comparison is between an optional and the text, so an entry without a category never
        // matches.
        EXPECT_EQ(Shown(), Expected([&](const Entry& e) { return e.category == category; })) << category;
    }
    // With the dataset's case-insensitive option a filter text finds both spellings.
    cursor_->SetFilter("Category = 'DRAMA'", true, false);
    EXPECT_EQ(Shown(),
              Expected([](const Entry& e) { return e.category == "Drama" || e.category == "drama"; }));
}

TEST_F(CatalogueFilterTest, StarSearches) {
    const std::string search =
        "Star1 LIKE :theTxt OR Star2 LIKE :theTxt OR Star3 LIKE :theTxt OR Star4 LIKE :theTxt";
    // Builds a predicate that accepts an entry when any star that is set passes the test; NULL
    // stars are skipped.
    const auto anyStar = [](const std::function<bool(const std::string&)>& test) {
        return [test](const Entry& e) {
            for (const auto& star : e.stars)
                if (star && test(*star)) return true;
            return false;
        };
    };
    // The find window sends "%text%": a case-sensitive search anywhere in the four stars.
    Where(search, "theTxt", "%Pacino%");
    // The lowercase "al pacino" does not contain "Pacino", so entries whose only match is that
    // spelling stay hidden.
    EXPECT_EQ(Shown(),
              Expected(anyStar([](const std::string& s) { return s.find("Pacino") != std::string::npos; })));
    // An empty search box gives "%%": every entry with a star that is not empty.
    Where(search, "theTxt", "%%");
    EXPECT_EQ(Shown(), Expected(anyStar([](const std::string&) { return true; })));
    // A pattern with only a trailing "%" becomes a prefix comparison.
    Where(search, "theTxt", "Val%");
    // rfind from position 0 checks that the star starts with "Val".
    EXPECT_EQ(Shown(), Expected(anyStar([](const std::string& s) { return s.rfind("Val", 0) == 0; })));
}
