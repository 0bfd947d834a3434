#pragma once
// Seeded catalogue entries of the Details schema, the same for every engine under test. An entry
// is a pure function of (seed, index), so a benchmark can regenerate any entry (to look up its
// title, say) without keeping the data set in memory.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The catalogue's columns are those of QORCatalogueFields (components/QORCatalogueDatabase.h), in
// its order: how many, and where the ones the works use stand.
constexpr int kCatalogueColumns = 32;
constexpr int kTitleColumn = 0;
constexpr int kCategoryColumn = 1;
constexpr int kRatingColumn = 11;
constexpr int kSummaryColumn = 12;
constexpr int kStar1Column = 13;
constexpr int kMarkedColumn = 23;

struct TQORCatalogueEntry {
    // Text of every column; the Boolean column holds "1" or "0".
    std::array<std::string, kCatalogueColumns> columns;
    bool Marked() const { return columns[kMarkedColumn] == "1"; }
};

class TQORCatalogueData {
public:
    explicit TQORCatalogueData(std::uint64_t seed = 20261213) : seed_(seed) {}

    TQORCatalogueEntry Entry(std::int64_t index) const;
    // Titles are unique: a short phrase followed by the entry's index in base 36.
    std::string Title(std::int64_t index) const;
    static const std::vector<std::string>& Categories();
    // A two-letter text found in some but not most star names.
    static std::string_view StarProbe() { return "ar"; }

private:
    std::uint64_t seed_;
};
