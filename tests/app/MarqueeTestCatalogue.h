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
    std::string director;
    std::string producer;
    std::string id;
    std::string stars[4];
    std::string user[4];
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
        insert.SetSQL(
            {"insert into details (Title, Category, Marked, Director, Producer, ID, Star1, Star2, Star3, "
             "Star4, User1, User2, User3, User4) values (:title, :category, :marked, :director, :producer, "
             ":id, :star1, :star2, :star3, :star4, :user1, :user2, :user3, :user4)"});
        database.StartTransaction();
        for (int i = 0; i < kEntries; ++i) {
            const TMarqueeTestEntry entry = Entry(i);
            insert.Params().ParamByName("title").SetAsString(entry.title);
            insert.Params().ParamByName("category").SetAsString(entry.category);
            insert.Params().ParamByName("marked").SetAsBoolean(entry.marked);
            insert.Params().ParamByName("director").SetAsString(entry.director);
            insert.Params().ParamByName("producer").SetAsString(entry.producer);
            insert.Params().ParamByName("id").SetAsString(entry.id);
            for (int k = 0; k < 4; ++k) {
                insert.Params().ParamByName("star" + std::to_string(k + 1)).SetAsString(entry.stars[k]);
                insert.Params().ParamByName("user" + std::to_string(k + 1)).SetAsString(entry.user[k]);
            }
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
    // entry is marked. People's names repeat across entries and columns; some star and custom
    // columns stay empty.
    static TMarqueeTestEntry Entry(int i) {
        static const char* const kNames[] = {"Ada Varga",   "Bruno Okafor", "Clara Moreau",  "Dmitri Tanaka",
                                             "Elena Silva", "Farid Novak",  "Greta Brennan", "Hugo Haddad",
                                             "Ines Rossi",  "Jonas Keller", "Kiri Quinn"};
        static const char* const kCategories[] = {"Action", "Action-Adventure", "Comedy", "Drama",
                                                  "Science Fiction"};
        static const char* const kWords[] = {"alpha", "Bravo", "charlie", "Delta", "echo", "Foxtrot"};
        std::string title =
            std::string(kWords[(i / 6) % 6]) + " " + kWords[i % 6] + " " + std::to_string(1000 + i);
        TMarqueeTestEntry entry;
        entry.title = title;
        entry.category = kCategories[i % 5];
        entry.marked = i % 7 == 0;
        entry.director = kNames[(i * 3) % 11];
        entry.producer = kNames[(i * 5 + 2) % 11];
        entry.id = "ID-" + std::to_string(5000 - i);
        for (int k = 0; k < 4; ++k) {
            entry.stars[k] = (i + k) % 4 == 3 ? "" : kNames[(i * (k + 2) + k) % 11];
            entry.user[k] =
                (i + k) % 3 == 0 ? "" : std::string(k % 2 ? "shelf " : "Box ") + std::to_string(i % 17);
        }
        return entry;
    }

private:
    TQORTempDir dir_;
    std::vector<TMarqueeTestEntry> entries_;
};
