#include <gtest/gtest.h>

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/uset.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/os/QORCaseMapping.h"
#include "platform/os/QORCollation.h"
#include "platform/os/QORTextEncoding.h"

namespace {

// Words whose order differs between languages: Swedish sorts "ä" after "z", German with "a";
// Turkish pairs "i" with "İ" and "ı" with "I"; Lithuanian sorts "y" with "i".
const std::vector<std::string> kWords = {"zebra", "Äpfel",  "apple",   "ärger", "Apple", "İstanbul",
                                         "ısı",   "Ice",    "idea",    "yes",   "b",     "a-b",
                                         "ab",    "Straße", "strasse", "ǅ",     "10",    "9"};

std::vector<std::string> Sorted(bool caseInsensitive, bool wide) {
    auto words = kWords;
    std::stable_sort(words.begin(), words.end(), [&](const std::string& a, const std::string& b) {
        const auto r = wide ? TQORCollation::Compare(TQORTextEncoding::ToUtf16(a),
                                                     TQORTextEncoding::ToUtf16(b), caseInsensitive)
                            : TQORCollation::Compare(a, b, caseInsensitive);
        return r.value() < 0;
    });
    return words;
}

} // namespace

TEST(QORCollationTest, NarrowAndWideSortAlikeWhateverTheEnvironmentLocale) {
    const auto reference = Sorted(false, false);
    const auto referenceNoCase = Sorted(true, false);
    EXPECT_EQ(Sorted(false, true), reference);
    EXPECT_EQ(Sorted(true, true), referenceNoCase);
    // Lower case before upper case, "ä" beside "a", numbers as text.
    EXPECT_LT(std::find(reference.begin(), reference.end(), "apple"),
              std::find(reference.begin(), reference.end(), "Apple"));
    EXPECT_LT(std::find(reference.begin(), reference.end(), "ärger"),
              std::find(reference.begin(), reference.end(), "b"));
    EXPECT_LT(std::find(reference.begin(), reference.end(), "10"),
              std::find(reference.begin(), reference.end(), "9"));

    for (const char* locale : {"sv_SE", "tr_TR", "lt_LT", "de_DE"}) {
        SCOPED_TRACE(locale);
        setenv("LANG", (std::string(locale) + ".UTF-8").c_str(), 1);
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(locale, &status);
        EXPECT_EQ(Sorted(false, false), reference);
        EXPECT_EQ(Sorted(false, true), reference);
        EXPECT_EQ(Sorted(true, false), referenceNoCase);
        EXPECT_EQ(Sorted(true, true), referenceNoCase);
        EXPECT_EQ(TQORCaseMapping::Upper("i"), "I");
        EXPECT_EQ(TQORCaseMapping::Upper(u"i"), u"I");
    }
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("en_US", &status);
}

TEST(QORCollationTest, CaseInsensitiveAndPartialComparison) {
    struct Case {
        const char* a;
        const char* b;
        bool caseInsensitive;
        int maxChars;
        int expected; // sign
    };
    const Case cases[] = {
        {"abc", "ABC", true, -1, 0},   {"abc", "ABC", false, -1, -1},    {"Äbc", "äBC", true, -1, 0},
        {"abc", "äbc", true, -1, -1},  {"Godfather", "god", true, 3, 0}, {"Grüße", "GRÜ", true, 3, 0},
        {"Grüße", "GRÜN", true, 4, 1}, {"a", "", false, -1, 1},          {"", "", false, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const auto narrow = TQORCollation::Compare(c.a, c.b, c.caseInsensitive, c.maxChars);
        const auto wide = TQORCollation::Compare(
            TQORTextEncoding::ToUtf16(c.a), TQORTextEncoding::ToUtf16(c.b), c.caseInsensitive, c.maxChars);
        ASSERT_TRUE(narrow && wide);
        EXPECT_EQ((*narrow > 0) - (*narrow < 0), c.expected);
        EXPECT_EQ((*wide > 0) - (*wide < 0), c.expected);
    }
}

TEST(QORCollationTest, CaseMappingAndEncoding) {
    EXPECT_EQ(TQORCaseMapping::Upper("straße"), "STRASSE");
    EXPECT_EQ(TQORCaseMapping::Lower(u"ÄÖÜ"), u"äöü");
    EXPECT_TRUE(TQORCaseMapping::SameText("Title", "TITLE"));
    EXPECT_TRUE(TQORCaseMapping::SameText("Straße", "STRASSE"));
    EXPECT_FALSE(TQORCaseMapping::SameText("Title", "Titles"));
    // ASCII texts and texts whose other characters fold to ASCII letters.
    EXPECT_TRUE(TQORCaseMapping::SameText("details", "DeTaIlS"));
    EXPECT_FALSE(TQORCaseMapping::SameText("Title_1", "Title_2"));
    EXPECT_FALSE(TQORCaseMapping::SameText("a@", "A`"));
    EXPECT_TRUE(TQORCaseMapping::SameText("\u212Aey", "KEY"));
    EXPECT_TRUE(TQORCaseMapping::SameText("ma\u017F", "MAS"));
    EXPECT_FALSE(TQORCaseMapping::SameText("\u00E9t\u00E9", "ete"));

    // A cut never splits a character.
    EXPECT_EQ(TQORTextEncoding::FittingPrefix(std::string_view("aé€"), 2), 1u); // é is 2 bytes
    EXPECT_EQ(TQORTextEncoding::FittingPrefix(std::string_view("aé€"), 3), 3u);
    EXPECT_EQ(TQORTextEncoding::FittingPrefix(std::string_view("aé€"), 5), 3u);
    EXPECT_EQ(TQORTextEncoding::FittingPrefix(std::u16string_view(u"a😀"), 2), 1u);
    EXPECT_EQ(TQORTextEncoding::ToUtf8(u"a😀"), "a😀");
    EXPECT_EQ(TQORTextEncoding::ToUtf16("\xFF"), u"\uFFFD"); // invalid UTF-8
}

namespace {
// Characters that combine or compare across a cut: case and accent pairs (composed and
// decomposed), a letter that a combining breve turns into another letter, multi-byte characters.
const std::vector<std::string> kPieces = {"a",      "A",      "e",      "\u00E9", "E",      "e\u0301",
                                          "\u0301", " ",      "b",      "B",      "\u20AC", "\U0001F600",
                                          "\u0438", "\u0439", "\u0306", "z"};

std::string Piece(std::mt19937& rng) {
    // Mostly "a": strings that agree for long stretches.
    return rng() % 3 == 0 ? kPieces[rng() % kPieces.size()] : "a";
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}
} // namespace

// The prefix order never contradicts the order of whole strings that begin with the prefixes,
// and it decides where base letters differ before the cut.
TEST(QORCollationTest, PrefixesDecideOnlyWhatEveryContinuationKeeps) {
    std::mt19937 rng(2026);
    int decided = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::string> pieces[2];
        std::string whole[2];
        for (int side = 0; side < 2; ++side)
            for (int n = 1 + int(rng() % 8); n > 0; --n) {
                pieces[side].push_back(Piece(rng));
                whole[side] += pieces[side].back();
            }
        // Each side keeps whole pieces (never half a character), or all of it uncut.
        std::string prefix[2];
        bool cut[2];
        for (int side = 0; side < 2; ++side) {
            const std::size_t kept = rng() % (pieces[side].size() + 1);
            cut[side] = kept < pieces[side].size();
            for (std::size_t i = 0; i < kept; ++i)
                prefix[side] += pieces[side][i];
        }
        const int narrow = TQORCollation::ComparePrefixes(prefix[0], cut[0], prefix[1], cut[1]);
        const int wide = TQORCollation::ComparePrefixes(TQORTextEncoding::ToUtf16(prefix[0]), cut[0],
                                                        TQORTextEncoding::ToUtf16(prefix[1]), cut[1]);
        ASSERT_EQ(narrow, wide) << whole[0] << " / " << whole[1];
        if (narrow == 0) continue;
        ++decided;
        for (const bool caseInsensitive : {false, true})
            ASSERT_EQ(Sign(TQORCollation::Compare(whole[0], whole[1], caseInsensitive).value()), narrow)
                << prefix[0] << (cut[0] ? "..." : "") << " / " << prefix[1] << (cut[1] ? "..." : "") << " of "
                << whole[0] << " / " << whole[1];
    }
    EXPECT_GT(decided, 3000);

    struct Case {
        std::string a;
        bool aCut;
        std::string b;
        bool bCut;
        int expected;
    };
    const std::string a19(19, 'a');
    const Case cases[] = {
        {a19 + "a", true, std::string(19, 'A') + "A", true, 0}, // "aaa…B" > "AAA…": case decides nothing
        {a19, true, "b", false, -1},                            // base letters differ where both have one
        {a19 + "a", true, a19, false, 0}, // what follows may change the cut side's last letter
        {a19, false, a19 + "aa", true, -1},
        {"\u00E9" + a19, true, "e" + a19, true, 0}, // accents are outweighed by what follows
        {"\u0438", true, "\u0439", false, 0},       // a breve may follow the cut "и"
        {"x\u0438", true, "x\u0439", false, 0},
        {"bc", true, "c", false, -1},      // "b" and whatever follows it order before "c"
        {"bc", true, "b\uFFFF", false, 0}, // but maybe not before a "b" and U+FFFF, the greatest
        {"ab", true, "abc", false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TQORCollation::ComparePrefixes(c.a, c.aCut, c.b, c.bCut), c.expected)
            << c.a << " / " << c.b;
        EXPECT_EQ(TQORCollation::ComparePrefixes(c.b, c.bCut, c.a, c.aCut), -c.expected)
            << c.b << " / " << c.a;
    }
}

// Characters below U+0300 are answered from their combining classes alone: ICU's own unsafe set of
// the root collation (combining marks and every character of a contraction but its last) must
// hold no other character of that range, and all of those.
TEST(QORCollationTest, CharactersBelowCombiningMarksMayCombineOnlyByTheirCombiningClass) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* root = ucol_open("", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    USet* unsafe = uset_openEmpty();
    ucol_getUnsafeSet(root, unsafe, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    for (char32_t c = 0; c < 0x300; ++c)
        EXPECT_EQ(TQORCollation::MayCombine(c), uset_contains(unsafe, static_cast<UChar32>(c)) != 0)
            << "U+" << std::hex << static_cast<std::uint32_t>(c);
    // Beyond the range the full set answers.
    for (const char32_t c : {U'\u0301', U'\u0438', U'\u0E40', U'\u4E2D'})
        EXPECT_EQ(TQORCollation::MayCombine(c), uset_contains(unsafe, static_cast<UChar32>(c)) != 0);
    uset_close(unsafe);
    ucol_close(root);
}
