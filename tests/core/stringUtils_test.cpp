/*
 * Checks how text is cut into letter units, where a unit is one character together with the
 * diacritics that follow it. Length, character access and shuffling are then tested in terms of
 * those units, not bytes or code points. Broken UTF-8 must come out as replacement characters, so
 * that each unit is valid text on its own. The tests share only the named letters and the UTF-8
 * check below.
 */
#include "core/stringUtils.h"

#include <algorithm>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/clock.h"

namespace vendrix::test {
namespace {

using stringUtils::strToArr;
using Units = std::vector<std::string>;

// Letters and marks by name keep the cases readable.
const std::string kaf = "\u0643", teh = "\u062A", beh = "\u0628", alef = "\u0627", lam = "\u0644",
                  fatha = "\u064E", shadda = "\u0651", sukun = "\u0652", tatweel = "\u0640",
                  zwnj = "\u200C";

// Borrows the JSON parser, which refuses malformed UTF-8 inside a string. The text must hold no
// quote, backslash or control character, since those would also make the JSON invalid.
bool validUtf8(const std::string& s) {
    return !nlohmann::json::parse("\"" + s + "\"", nullptr, false).is_discarded();
}

TEST(StringUtilsTest, LetterUnits) {
    const std::string kataba = kaf + fatha + teh + fatha + beh;
    struct Case {
        const char* what;
        std::string text;
        bool keepSpaces;
        Units units;
    };
    // Spaces matter for marks as well: a dropped space lets a following diacritic join the letter
    // before it, while a kept space takes the mark itself. Invalid input is replaced byte by byte
    // here, so the two bytes C0 AF give two units of U+FFFD.
    const Case cases[] = {
        {"empty", "", false, {}},
        {"letters with diacritics", kataba, false, {kaf + fatha, teh + fatha, beh}},
        {"a space dropped",
         kaf + fatha + " " + teh + fatha + beh,
         false,
         {kaf + fatha, teh + fatha, beh}},
        {"a space kept",
         kaf + fatha + " " + teh + fatha + beh,
         true,
         {kaf + fatha, " ", teh + fatha, beh}},
        {"only spaces", "   ", false, {}},
        {"only spaces kept", "  ", true, {" ", " "}},
        {"stacked diacritics in order",
         beh + shadda + fatha + lam,
         false,
         {beh + shadda + fatha, lam}},
        {"tatweel on its own", kaf + tatweel + beh, false, {kaf, tatweel, beh}},
        {"diacritic after a dropped space joins the letter before",
         kaf + " " + fatha,
         false,
         {kaf + fatha}},
        {"diacritic after a kept space joins the space",
         kaf + " " + fatha,
         true,
         {kaf, " " + fatha}},
        {"diacritic with nothing before stands alone", " " + sukun + kaf, false, {sukun, kaf}},
        {"multi-word answer",
         alef + lam + " " + kaf + teh + beh,
         false,
         {alef, lam, kaf, teh, beh}},
        {"a three-byte character is whole", kaf + zwnj + beh, false, {kaf, zwnj, beh}},
        {"ASCII letters are their own units", "ab " + kaf, false, {"a", "b", kaf}},
        {"a cut character becomes U+FFFD", kaf + std::string("\xD9"), false, {kaf, "\xEF\xBF\xBD"}},
        {"stray bytes become U+FFFD",
         std::string("\x80\xFF") + beh,
         false,
         {"\xEF\xBF\xBD", "\xEF\xBF\xBD", beh}},
        {"overlong slash is refused",
         std::string("\xC0\xAF"),
         false,
         {"\xEF\xBF\xBD", "\xEF\xBF\xBD"}},
    };
    for (auto& c : cases) {
        auto units = strToArr(c.text, c.keepSpaces);
        EXPECT_EQ(units, c.units) << c.what;
        // Units are checked one at a time because a character split across two units would still
        // look valid in the joined text.
        for (auto& u : units)
            EXPECT_TRUE(validUtf8(u)) << c.what;
    }
}

TEST(StringUtilsTest, LengthAndCharAt) {
    const std::string word = kaf + fatha + " " + teh + fatha + beh;
    // The word is 11 bytes and 6 code points, but it counts as 3 units: two letters with their
    // fatha and a bare beh. The space is not counted.
    EXPECT_EQ(stringUtils::strLen(word), 3u);
    EXPECT_EQ(stringUtils::strLen(""), 0u);
    // Positions start at 1 and skip the space, so 2 is the teh with its mark although it follows
    // the space.
    EXPECT_EQ(stringUtils::charAt(word, 2), teh + fatha);
    EXPECT_EQ(stringUtils::charAt(word, 3), beh);
    // Zero, a negative position and one past the length of 3 give an empty result.
    for (long long i : {0LL, -1LL, 4LL})
        EXPECT_FALSE(stringUtils::charAt(word, i)) << i;
}

TEST(StringUtilsTest, DiacriticIsExactlyOneMark) {
    const std::string kasratan = "\u064D", superscriptAlef = "\u0670";
    // U+064B and sukun, U+0652, are the two ends of the accepted range; U+0653 in the list below
    // lies one past it.
    for (const auto& yes : {fatha, shadda, sukun, kasratan, std::string("\u064B")})
        EXPECT_TRUE(stringUtils::isDiacritic(yes)) << yes;
    // A letter, the marks just outside the range, a mark with more after it, a cut mark.
    for (const auto& no : {kaf, tatweel, superscriptAlef, std::string("\u0653"), fatha + fatha,
                           fatha.substr(0, 1), std::string(), std::string(" ")})
        EXPECT_FALSE(stringUtils::isDiacritic(no)) << no;
}

TEST(StringUtilsTest, ShuffleKeepsTheUnitsAndCoversEveryOrder) {
    // A fixed seed keeps the counts below from changing between runs.
    engine::Clock::get().seed(42);
    const std::string word = kaf + teh + beh;
    std::map<Units, int> seen;
    for (int i = 0; i < 600; ++i) {
        auto s = stringUtils::shuffle(word);
        auto sorted = s;
        std::sort(sorted.begin(), sorted.end());
        Units expected{kaf, teh, beh};
        std::sort(expected.begin(), expected.end());
        // Both sides are sorted, so this compares the letters whatever their order: none lost,
        // none doubled.
        ASSERT_EQ(sorted, expected);
        ++seen[s];
    }
    // Three different letters have 3! = 6 orders. Of 600 shuffles each order should get about 100,
    // and the limit of 50 leaves room for chance.
    EXPECT_EQ(seen.size(), 6u);
    for (auto& [order, n] : seen)
        EXPECT_GT(n, 50); // about 100 each
}

} // namespace
} // namespace vendrix::test
