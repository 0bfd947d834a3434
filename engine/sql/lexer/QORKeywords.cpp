#include "engine/sql/lexer/QORKeywords.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// The keywords in name order with their numbers, for a binary search.
const std::vector<std::pair<std::string_view, TQORKeywordNumber>>& SortedKeywords() {
    static const auto sorted = [] {
        std::vector<std::pair<std::string_view, TQORKeywordNumber>> list;
        for (std::size_t i = 0; i < kQORKeywords.size(); ++i)
            list.emplace_back(kQORKeywords[i], static_cast<TQORKeywordNumber>(i));
        std::sort(list.begin(), list.end());
        return list;
    }();
    return sorted;
}

} // namespace

TQORKeywordNumber QORFindKeyword(std::string_view word) {
    // Keywords are ASCII: only ASCII letters are upper-cased, so that no other letter's case
    // mapping can turn a word into a keyword.
    std::string upper(word);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const auto& list = SortedKeywords();
    const auto it =
        std::lower_bound(list.begin(), list.end(), std::string_view(upper),
                         [](const auto& entry, std::string_view name) { return entry.first < name; });
    return it != list.end() && it->first == upper ? it->second : kQORNoKeyword;
}
