#pragma once
// A temporary catalogue for the window tests: a few hundred Details entries whose titles, categories
// and marks follow from their number, in a private folder that also holds the program's settings
// ($XDG_CONFIG_HOME points there while the catalogue lives).
#include <cstdlib>
#include <string>
#include <vector>

#include "components/QORCatalogueDatabase.h"
#include "components/QORDatabase.h"
#include "components/QORQuery.h"
#include "platform/dataset/QORParams.h"
#include "tests/support/QORTestProcess.h"

struct TMarqueeTestEntry {
    std::string title;
    std::string category;
    bool marked;
};

class TMarqueeTestCatalogue {
public:
    static constexpr int kEntries = 300;

    TMarqueeTestCatalogue() {
        setenv("XDG_CONFIG_HOME", dir_.File("config").c_str(), 1);
        QORCreateCatalogueDatabase(Path());
        TQORDatabase database;
        database.SetDatabaseName("marquee-test-fill");
        database.SetDatabaseFileName(Path());
        database.Open();
        TQORQuery insert;
        insert.SetDatabaseName("marquee-test-fill");
        insert.SetSQL({"insert into details (Title, Category, Marked) values (:title, :category, :marked)"});
        database.StartTransaction();
        for (int i = 0; i < kEntries; ++i) {
            const TMarqueeTestEntry entry = Entry(i);
            insert.Params().ParamByName("title").SetAsString(entry.title);
            insert.Params().ParamByName("category").SetAsString(entry.category);
            insert.Params().ParamByName("marked").SetAsBoolean(entry.marked);
            insert.ExecSQL();
            entries_.push_back(entry);
        }
        database.Commit(false);
        database.Close();
    }

    std::string Path() const { return dir_.File("videos.QOR"); }
    std::string Folder() const { return dir_.File(""); }
    // Entries in storage (insertion) order.
    const std::vector<TMarqueeTestEntry>& Entries() const { return entries_; }

    // Entry i: titles mix capitals and small letters so that title order ignores case; the
    // categories cycle through five of the six defaults ("Fiction" stays empty); every seventh
    // entry is marked.
    static TMarqueeTestEntry Entry(int i) {
        static const char* const kCategories[] = {"Action", "Action-Adventure", "Comedy", "Drama",
                                                  "Science Fiction"};
        static const char* const kWords[] = {"alpha", "Bravo", "charlie", "Delta", "echo", "Foxtrot"};
        std::string title = std::string(kWords[(i / 6) % 6]) + " " + kWords[i % 6] + " " + std::to_string(1000 + i);
        return {title, kCategories[i % 5], i % 7 == 0};
    }

private:
    TQORTempDir dir_;
    std::vector<TMarqueeTestEntry> entries_;
};
