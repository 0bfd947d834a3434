#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/sql/expr/QORLikeMatcher.h"
#include "platform/os/QORCollation.h"

namespace {

using Escape = std::optional<char32_t>;

bool Match(std::string_view value, std::string_view pattern, Escape escape = std::nullopt,
           bool caseInsensitive = false) {
    return TQORLikeMatcher::Match(value, pattern, escape, caseInsensitive);
}

// The matching rule written as the plain recursion it is defined by: exponential on patterns
// with many "%", used only on small cases as the reference for the matcher.
bool Reference(std::u32string_view v, std::size_t i, std::u32string_view p, std::size_t j, Escape escape,
               bool caseInsensitive) {
    for (;;) {
        if (p.substr(j) == U"%") return true;
        if (i == v.size()) return j == p.size();
        if (j == p.size()) return false;
        if (p[j] == U'%') {
            for (std::size_t k = i; k < v.size(); ++k)
                if (Reference(v, k, p, j + 1, escape, caseInsensitive)) return true;
            return false;
        }
        if (p[j] != U'_') {
            if (escape && p[j] == *escape) {
                ++j;
                if (j == p.size()) return false;
            }
            if (!TQORLikeMatcher::SameChar(v[i], p[j], caseInsensitive)) return false;
        }
        ++i;
        ++j;
    }
}

} // namespace

TEST(QORLikeMatcherTest, PatternRules) {
    struct Case {
        const char* value;
        const char* pattern;
        bool expected;
    };
    const Case cases[] = {
        {"", "%", true},
        {"abc", "%", true},
        {"", "%%", false},
        {"a", "%%", true},
        {"abc", "%%", true},
        {"", "", true},
        {"a", "", false},
        {"", "_", false},
        {"xyz", "x_z", true},
        {"xz", "x_z", false},
        {"xyyz", "x_z", false},
        {"abc", "abc", true},
        {"abcd", "abc", false},
        {"abc", "abcd", false},
        {"xxabcxx", "%abc%", true},
        {"abc", "%abc%", true},
        {"ab", "%abc%", false},
        {"abc", "a%", true},
        {"a", "a%", true},
        {"a", "a%%", false},
        {"ab", "a%%", true},
        {"abc", "%c", true},
        {"abcb", "%b", true},
        {"abc", "%b", false},
        {"abc", "a%c", true},
        {"ac", "a%c", true},
        {"abc ", "abc", false},
        {"ab", "_%", true},
        {"", "_%", false},
        {"a%c", "a%c", true},
        {"Smith", "%smith%", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Match(c.value, c.pattern), c.expected) << "'" << c.value << "' LIKE '" << c.pattern << "'";
}

TEST(QORLikeMatcherTest, EscapeTakesTheNextCharacterLiterally) {
    const Escape backslash = U'\\';
    EXPECT_TRUE(Match("50%", "50\\%", backslash));
    EXPECT_FALSE(Match("500", "50\\%", backslash));
    EXPECT_FALSE(Match("50%x", "50\\%", backslash));
    EXPECT_TRUE(Match("a_b", "a\\_b", backslash));
    EXPECT_FALSE(Match("axb", "a\\_b", backslash));
    EXPECT_TRUE(Match("a\\b", "a\\\\b", backslash));
    EXPECT_TRUE(Match("x50%y", "%50\\%%", backslash));
    // An escape at the end of the pattern has nothing to take and matches nothing.
    EXPECT_FALSE(Match("a", "a\\", backslash));
    EXPECT_FALSE(Match("a\\", "a\\", backslash));
    // Without an escape character the backslash is an ordinary character.
    EXPECT_TRUE(Match("50\\x", "50\\_"));
    // "%" and "_" keep their meaning even when chosen as the escape character.
    EXPECT_TRUE(Match("abc", "a%", Escape(U'%')));
    EXPECT_TRUE(Match("ab", "a_", Escape(U'_')));
    // Any character can escape, a multi-byte one too.
    EXPECT_TRUE(Match("5%", "5é%", Escape(U'é')));
    EXPECT_FALSE(Match("5x", "5é%", Escape(U'é')));
}

TEST(QORLikeMatcherTest, CaseAndCharacters) {
    EXPECT_FALSE(Match("Smith", "%smith%"));
    EXPECT_TRUE(Match("Smith", "%smith%", std::nullopt, true));
    EXPECT_TRUE(Match("JOHN SMITH", "%smith%", std::nullopt, true));
    // Multi-byte characters are single characters for "_" and compare with their case partners.
    EXPECT_TRUE(Match("café", "caf_"));
    EXPECT_FALSE(Match("café", "caf__"));
    EXPECT_TRUE(Match("CAFÉ", "café", std::nullopt, true));
    EXPECT_FALSE(Match("CAFÉ", "café"));
    EXPECT_TRUE(Match("Ωmega", "_mega"));
    EXPECT_TRUE(Match("😀x", "_x")); // four bytes, one character
    // Accents count even when case does not.
    EXPECT_FALSE(Match("cafe", "café", std::nullopt, true));
    // The same rules on wide strings; a surrogate pair is one character.
    EXPECT_TRUE(TQORLikeMatcher::Match(u"Ωmega", u"_MEGA", std::nullopt, true));
    EXPECT_TRUE(TQORLikeMatcher::Match(u"😀x", u"_x", std::nullopt, false));
    EXPECT_FALSE(TQORLikeMatcher::Match(u"😀x", u"__x", std::nullopt, false));
    // A byte that starts no UTF-8 character matches "_" and itself only.
    EXPECT_TRUE(Match("a\xff", "a_"));
    EXPECT_TRUE(Match("a\xff", "a\xff"));
    EXPECT_FALSE(Match("a\xfe", "a\xff"));
}

// The matcher compares printable ASCII characters without the collator, on the premise that the
// collator orders each of them apart from every other, letter cases aside.
TEST(QORLikeMatcherTest, PrintableAsciiCharactersCollateApartButForCase) {
    for (const bool caseInsensitive : {false, true})
        for (char a = 0x20; a < 0x7F; ++a)
            for (char b = 0x20; b < 0x7F; ++b) {
                const bool sameLetter = std::isalpha(static_cast<unsigned char>(a)) &&
                                        std::tolower(static_cast<unsigned char>(a)) ==
                                            std::tolower(static_cast<unsigned char>(b));
                const bool expected = a == b || (caseInsensitive && sameLetter);
                EXPECT_EQ(TQORCollation::Compare(std::string(1, a), std::string(1, b), caseInsensitive) == 0,
                          expected)
                    << "'" << a << "' and '" << b << "'" << (caseInsensitive ? " ignoring case" : "");
                // The matcher agrees wherever b is no wildcard.
                if (b != '%' && b != '_')
                    EXPECT_EQ(Match(std::string(1, a), std::string(1, b), std::nullopt, caseInsensitive), expected)
                        << "'" << a << "' LIKE '" << b << "'";
            }
}

namespace {

// The matcher against the plain recursion on 20000 random cases: values of up to valueLength
// characters of the alphabet, patterns made by pattern from a random text maker, random escapes
// and case rules. Both outcomes must be well represented, so the comparison says something about each.
void ExpectAgreementWithTheRule(const std::vector<std::string>& alphabet, const std::vector<Escape>& escapes,
                                std::size_t valueLength, unsigned seed,
                                const std::function<std::string(const std::function<std::string(std::size_t)>&)>& pattern) {
    std::mt19937 random(seed);
    const std::function<std::string(std::size_t)> text = [&](std::size_t maxLength) {
        std::string s;
        const auto length = random() % (maxLength + 1);
        for (std::size_t i = 0; i < length; ++i)
            s += alphabet[random() % alphabet.size()];
        return s;
    };
    int matches = 0;
    for (int n = 0; n < 20000; ++n) {
        const auto value = text(valueLength), like = pattern(text);
        const Escape escape = escapes[random() % escapes.size()];
        const bool caseInsensitive = random() % 2 == 0;
        const bool expected = Reference(TQORLikeMatcher::Decode(value), 0, TQORLikeMatcher::Decode(like), 0,
                                        escape, caseInsensitive);
        ASSERT_EQ(Match(value, like, escape, caseInsensitive), expected)
            << "'" << value << "' LIKE '" << like << "' escape " << (escape ? int(*escape) : 0)
            << (caseInsensitive ? " case-insensitive" : "");
        matches += expected;
    }
    EXPECT_GT(matches, 1000);
    EXPECT_LT(matches, 19000);
}

} // namespace

// Over an alphabet with the special characters, case partners, a two-byte character and an
// escape candidate.
TEST(QORLikeMatcherTest, AgreesWithTheRecursiveRule) {
    ExpectAgreementWithTheRule({"a", "A", "b", "é", "É", "%", "_", "\\"}, {std::nullopt, U'\\', U'a', U'%'}, 7,
                               20240607, [](const auto& text) { return text(7); });
}

// "%text%" over printable ASCII takes a byte search; other characters, controls, wildcards or the
// escape inside the text must give the same answers as the rule.
TEST(QORLikeMatcherTest, InfixSearchesAgreeWithTheRecursiveRule) {
    ExpectAgreementWithTheRule({"a", "A", "b", "B", " ", "~", "\t", "é", "_", "\\"}, {std::nullopt, U'\\', U'a'},
                               9, 20261213, [](const auto& text) { return "%" + text(3) + "%"; });
}

TEST(QORLikeMatcherTest, PathologicalPatternsFinishFast) {
    const std::string value(4000, 'a');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Match(value, "%a%a%a%a%a%a%a%a%a%a%b"));
    EXPECT_TRUE(Match(value + "b", "%a%a%a%a%a%a%a%a%a%a%b"));
    EXPECT_FALSE(Match(value, "%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%b"));
    EXPECT_FALSE(Match(value, std::string(200, '_') + "%" + std::string(10, 'a') + "b%"));
    EXPECT_FALSE(Match(value, "%a%a%a%a%a%a%a%a%a%a%B", std::nullopt, true));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // A backtracking matcher needs astronomically long here; the product bound is a few million steps.
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}
