/*
 * Produces catalogue entries that depend only on a seed and an entry index: each call seeds a
 * fresh Mersenne Twister from the pair through std::seed_seq and draws every column from it in a
 * fixed order, so the same (seed, index) always gives the same entry. Title draws from its own
 * generator, seeded from the seed mixed with a constant, so Entry can call it without disturbing
 * its own stream. The fixed word and name tables feed titles, people, optional word columns and
 * the summary text.
 */
#include "bench/QORCatalogueData.h"

#include <random>

namespace {

// Shared by titles, the four optional word columns and the summary, so changing it changes all
// three.
const char* const kWords[] = {
    "Silent", "River",  "Night",    "Heat",    "Empire", "Shadow", "Last",    "Summer",  "Iron",   "Garden",
    "Storm",  "Glass",  "Winter",   "Return",  "Lost",   "City",   "Blue",    "Harbor",  "Secret", "Kingdom",
    "Wild",   "Echo",   "Golden",   "Road",    "Falcon", "Mirror", "Distant", "Thunder", "Broken", "Crown",
    "Hidden", "Valley", "Midnight", "Express", "Paper",  "Moon",   "Fire",    "Ocean",   "Dream",  "Station",
};
const char* const kFirstNames[] = {
    "Anna",  "Marco",  "Helen", "Victor", "Grace", "Tomas", "Lena",  "Oscar",
    "Maria", "Pavel",  "Clara", "Hugo",   "Irene", "Felix", "Nora",  "Bruno",
    "Alice", "Dmitri", "Rosa",  "Karl",   "Emma",  "Luis",  "Sofia", "Jonas",
};
const char* const kLastNames[] = {
    "Berg",   "Castell", "Dunmore", "Ferris", "Gould", "Hale",  "Ivers",  "Jansen",
    "Keller", "Lind",    "Moreau",  "Novak",  "Olsen", "Price", "Quinn",  "Reyes",
    "Stone",  "Tanaka",  "Ulrich",  "Vance",  "Weiss", "Young", "Zimmer", "Abbott",
};
const char* const kFormats[] = {"DVD",  "VCD", "VHS", "SVHS", "Laser Disc",
                                "BETA", "8mm", "Hi8", "File", "Other"};
// Every text fits its column (Rated holds 20 bytes): an engine that keeps the declared sizes must
// store the same values as one that does not.
const char* const kRated[] = {"G - All ages", "PG - Guidance", "PG-13 - Guidance", "R - Restricted",
                              "NC-17 - Adults only"};
const char* const kRatings[] = {"* * * * * Excellent", "* * * * Good", "* * * Fair", "* * Bad",
                                "* Burn this"};
const char* const kContent[] = {"Movie", "Televsion", "Video Clip", "Home Movie"};

// Picks by modulo of one draw; with the 40 words, rng() % 40 selects the word.
template <std::size_t N> const char* Pick(std::mt19937_64& rng, const char* const (&items)[N]) {
    return items[rng() % N];
}

// Builds digits least significant first by prepending; 100 gives 100 % 36 = 28 ('s'), then 2, so
// "2s", and 0 gives "0" because the loop body runs once.
std::string Base36(std::int64_t n) {
    std::string text;
    do {
        text.insert(text.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36]);
        n /= 36;
    } while (n > 0);
    return text;
}

// Seeding from both values gives each index its own stream, so any entry can be rebuilt alone
// without generating the ones before it.
std::mt19937_64 RngFor(std::uint64_t seed, std::int64_t index) {
    std::seed_seq sequence{seed, static_cast<std::uint64_t>(index)};
    return std::mt19937_64(sequence);
}

} // namespace

const std::vector<std::string>& TQORCatalogueData::Categories() {
    static const std::vector<std::string> categories = {
        "Action",      "Action-Adventure", "Comedy", "Drama",   "Fiction",  "Science Fiction",
        "Documentary", "Family",           "Horror", "Musical", "Thriller", "Western",
    };
    return categories;
}

std::string TQORCatalogueData::Title(std::int64_t index) const {
    auto rng = RngFor(seed_ ^ 0x5A5A5A5Aull, index);
    // One draw in three starts the title with "The ".
    std::string title = rng() % 3 == 0 ? "The " : "";
    title += Pick(rng, kWords);
    title += ' ';
    title += Pick(rng, kWords);
    // The base-36 index suffix is what keeps titles unique, since distinct indexes give distinct
    // suffixes.
    return title + ' ' + Base36(index);
}

TQORCatalogueEntry TQORCatalogueData::Entry(std::int64_t index) const {
    // Every column after the first draw depends on how many draws came before it, so reordering,
    // adding or removing a draw changes the later columns of every entry.
    auto rng = RngFor(seed_, index);
    TQORCatalogueEntry e;
    auto& c = e.columns;
    auto person = [&] { return std::string(Pick(rng, kFirstNames)) + ' ' + Pick(rng, kLastNames); };
    c[0] = Title(index);
    c[1] = Categories()[rng() % Categories().size()];
    c[2] = person();
    c[3] = person();
    c[4] = Pick(rng, kFormats);
    // Running time between 80 and 179.
    c[5] = std::to_string(80 + rng() % 100);
    for (int i = 6; i <= 9; ++i)
        c[i] = rng() % 2 ? std::string(Pick(rng, kWords)) : std::string();
    c[10] = Pick(rng, kRated);
    c[11] = Pick(rng, kRatings);
    std::string summary;
    // Target length 200 to 499 characters; the loop stops only once it is reached, so the text
    // runs past it by up to one word and separator.
    const std::size_t length = 200 + rng() % 300;
    while (summary.size() < length) {
        summary += Pick(rng, kWords);
        summary += rng() % 9 == 0 ? ". " : " ";
    }
    c[12] = summary;
    for (int i = 13; i <= 16; ++i)
        c[i] = person();
    // Year between 1940 and 2024.
    c[17] = std::to_string(1940 + rng() % 85);
    c[18] = "SP";
    c[19] = rng() % 2 ? "Stereo" : "Mono";
    c[20] = rng() % 2 ? "True" : "False";
    c[21] = Pick(rng, kContent);
    // Price from 5.99 to 34.99; a draw of 4 gives "9.99".
    c[22] = std::to_string(5 + rng() % 30) + ".99";
    // About one entry in ten is marked; "1" is what TQORCatalogueEntry::Marked tests for.
    c[23] = rng() % 10 == 0 ? "1" : "0";
    c[24] = rng() % 5 == 0 ? "True" : "False";
    c[25] = std::to_string(1 + rng() % 3);
    c[26] = rng() % 2 ? "Video" : "Audio";
    c[27] = "";
    c[28] = rng() % 2 ? "True" : "False";
    c[29] = rng() % 4 == 0 ? "/home/videos/clips/" + Base36(index) + ".mp4" : "";
    c[30] = rng() % 2 ? "Standard" : "Wide Screen";
    // Index 1 gives 7919, which is "63z" in base 36, so the ID reads "ID-63z".
    c[31] = "ID-" + Base36(index * 7919);
    return e;
}
