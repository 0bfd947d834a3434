/*
 * Copies index definitions, optionally leaving out temporary ones, and splits a list of names
 * separated by semicolons or commas into items passed through QORTrimBlanks.
 */
#include "components/QORAdvIndexDefs.h"

#include "platform/os/QORLocaleFormat.h"

void TQORAdvIndexDefs::Assign(const TQORAdvIndexDefs& source, bool skipTemporary) {
    if (&source == this) {
        // Copying onto itself only removes the temporary entries in place, since Clear would empty
        // the source.
        if (skipTemporary) std::erase_if(items_, [](const auto& item) { return item->Temporary; });
        return;
    }
    Clear();
    for (int i = 0; i < source.Count(); ++i)
        if (!skipTemporary || !source.Items(i).Temporary) Add().Assign(source.Items(i));
}

std::vector<std::string> QORSplitAdvIndexList(std::string_view list) {
    std::vector<std::string> items;
    if (list.empty()) return items;
    std::size_t start = 0;
    while (true) {
        // For "a;b,,c" the pieces are "a", "b", an empty one and "c". A list without a separator
        // gives one item.
        const std::size_t end = list.find_first_of(";,", start);
        items.emplace_back(
            QORTrimBlanks(list.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos) return items;
        start = end + 1;
    }
}
