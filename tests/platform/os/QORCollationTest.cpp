#include <gtest/gtest.h>

#include <unicode/uloc.h>

#include <algorithm>
#include <cstdlib>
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

    // A cut never splits a character.
    EXPECT_EQ(TQORTextEncoding::FittingPrefix(std::string_view("aé€"), 2), 1u); // é is 2 bytes
    EXPECT_EQ(TQORTextEncoding::FittingPrefix(std::string_view("aé€"), 3), 3u);
    EXPECT_EQ(TQORTextEncoding::FittingPrefix(std::string_view("aé€"), 5), 3u);
    EXPECT_EQ(TQORTextEncoding::FittingPrefix(std::u16string_view(u"a😀"), 2), 1u);
    EXPECT_EQ(TQORTextEncoding::ToUtf8(u"a😀"), "a😀");
    EXPECT_EQ(TQORTextEncoding::ToUtf16("\xFF"), u"\uFFFD"); // invalid UTF-8
}
