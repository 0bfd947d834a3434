#pragma once
// String ordering for everything the engine sorts or compares: one ICU collator of a fixed locale
// (the root locale), never the environment's, because index order is kept in database files and
// must not change with a user's LANG. UTF-8 and UTF-16 strings go through the same collator and
// therefore sort alike. The collators are built once and only read afterwards, so concurrent
// comparisons are safe.
#include <optional>
#include <string>
#include <string_view>

class TQORCollation {
public:
    // Compares the first maxChars characters (code points) of each string, or the whole strings
    // when maxChars is negative. Case-insensitive comparison ignores case differences only (accents
    // still count). Gives <0, 0 or >0; nothing when the collator fails.
    static std::optional<int> Compare(std::string_view a, std::string_view b, bool caseInsensitive,
                                      int maxChars = -1);
    static std::optional<int> Compare(std::u16string_view a, std::u16string_view b, bool caseInsensitive,
                                      int maxChars = -1);

    // Orders two strings of which only prefixes may be known: a prefix marked cut stands for every
    // string that begins with it, one not marked is the whole string. Gives -1 or 1 only when every
    // such pair of whole strings orders that way under Compare (case-sensitive and -insensitive
    // alike), and 0 when the prefixes cannot tell (equal prefixes among them).
    static int ComparePrefixes(std::string_view a, bool aCut, std::string_view b, bool bCut);
    static int ComparePrefixes(std::u16string_view a, bool aCut, std::u16string_view b, bool bCut);

    // Whether c may combine with a neighbouring character into collation elements other than
    // the two characters' own (a combining mark, a character that decomposes into one, or a
    // character of a contraction other than its last).
    static bool MayCombine(char32_t c);

    // Bounds for "the first characters compare equal to prefix" (Compare with maxChars the
    // prefix's length, either case rule): lower <= s < upper in collation order for every such s.
    // The range may hold other strings too, so a caller walking it still tests each one. The
    // bounds rest on primary weights, which come first in every comparison: s's begin with those
    // of the prefix without the characters at its end that may combine with a following one, and
    // U+FFFF, the greatest, ends the upper bound. A string holding U+FFFF itself may lie outside.
    static void PrefixRange(std::string_view prefix, std::string& lower, std::string& upper);
    static void PrefixRange(std::u16string_view prefix, std::u16string& lower, std::u16string& upper);
};
