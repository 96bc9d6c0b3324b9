#include <gtest/gtest.h>

#include "board/cell.h"
#include "board/level_check.h"
#include "board/level_layout.h"
#include "board/puzzles.h"
#include "core/stringUtils.h"
#include "engine/files.h"

using namespace vendrix;

namespace {
std::vector<PuzzleRecord> parse(const std::string& text) {
    std::vector<PuzzleRecord> out;
    std::string error;
    EXPECT_TRUE(puzzles::parseList(text, out, error)) << error;
    return out;
}
// A good level on a full 3 x 4 grid; each case below breaks one thing.
const char* kGood = R"({"id": "r1", "gName": "g1_3_4", "clues": [
    {"q": "سؤال", "a": "باب", "p": [1, 2, 3]}, {"q": "سؤال", "a": "تل", "p": [5, 6]}]})";
} // namespace

TEST(LevelCheck, ShippedListIsWellFormed) {
    auto text = engine::readFile(std::string(VENDRIX_SOURCE_DIR) + "/assets/levels/levels.json");
    ASSERT_TRUE(text);
    auto levels = parse(*text);
    ASSERT_GE(levels.size(), 12u);
    for (const auto& v : level_check::checkLevels(levels))
        ADD_FAILURE() << level_check::format(v);
    // The tutorial levels keep their shapes and what the walkthroughs rely on.
    EXPECT_EQ(levels[0]["id"], "r1");
    EXPECT_EQ(levels[0]["gName"], "g8_4_5");
    EXPECT_EQ(levels[0]["clues"].size(), 4u);
    EXPECT_EQ(levels[1]["gName"], "g6_5_5");
    EXPECT_EQ(levels[2]["gName"], "g7_4_7");
    EXPECT_EQ(levels[3]["gName"], "g6_5_5");
    EXPECT_EQ(stringUtils::strLen(levels[2]["clues"][0]["a"].get<std::string>()), 5u);
    EXPECT_EQ(levels[3]["clues"][1]["a"], "إشاعة");
    EXPECT_EQ(levels[3]["clues"][2]["a"], "لتر");
    EXPECT_TRUE(levels[3]["clues"][3].contains("img"));
    EXPECT_EQ(levels[3]["clues"][3]["a"], "وداع");
    std::set<int> kinds;
    int special = 0;
    for (const auto& r : levels) {
        kinds.insert(static_cast<int>(Puzzle::typeOf(r)));
        special += Puzzle::isSpecialId(r["id"]) ? 1 : 0;
    }
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4, 5, 6}));

    // Level 1: four cards, a short first answer and a second one for the walkthrough.
    int cards = 0;
    for (const auto& e : levels[0]["clues"])
        cards += e.contains("q") || e.contains("img") ? 1 : 0;
    EXPECT_EQ(cards, 4);
    EXPECT_LE(stringUtils::strLen(levels[0]["clues"][0]["a"].get<std::string>()), 4u);
    // Level 4: the free paint pick colours the first letter of card 1 (one answer) and the second
    // letters of "إشاعة" and "لتر". The notes about "ش" and "ت" stand one cell right of the grid's
    // middle and half a cell left of it one row lower, so the two letters sit there.
    const auto& l4 = levels[3]["clues"];
    EXPECT_TRUE(l4[1].contains("q") || l4[1].contains("img")); // card 1 holds one answer
    auto cellOf = [](const nlohmann::json& e, int k) {
        return indexToCell(e["p"][static_cast<size_t>(k)].get<int>(), 5);
    };
    EXPECT_EQ(stringUtils::strToArr(l4[1]["a"].get<std::string>())[1], "ش");
    EXPECT_EQ(stringUtils::strToArr(l4[2]["a"].get<std::string>())[1], "ت");
    Cell sh = cellOf(l4[1], 1), ta = cellOf(l4[2], 1);
    EXPECT_EQ(sh.col, 4);
    EXPECT_EQ(ta.col, 2);
    EXPECT_EQ(ta.row, sh.row + 1);
    EXPECT_GE(special, 2);
}

TEST(LevelCheck, BrokenRecordsEachGetTheirOwnRule) {
    struct Case {
        const char* name;
        std::string record;
        const char* rule;
    };
    auto with = [](const char* from, const char* to) {
        std::string s = kGood;
        auto pos = s.find(from);
        EXPECT_NE(pos, std::string::npos) << from;
        return s.replace(pos, std::string(from).size(), to);
    };
    const Case cases[] = {
        {"cell outside the grid", with("[5, 6]", "[5, 13]"), "cell outside the grid"},
        {"hole cell", with("\"g1_3_4\"", "\"g2_3_4\""), "hole cell"},
        {"shared cell", with("[5, 6]", "[3, 4]"), "shared cell"},
        {"non-neighbour step", with("[5, 6]", "[5, 7]"), "non-neighbour step"},
        {"letter/cell count", with("[5, 6]", "[5, 6, 7]"), "letter/cell count mismatch"},
        {"duplicate normalised answer", with("\"تل\", \"p\": [5, 6]", "\"با ب\", \"p\": [5, 6, 7]"),
         "duplicate normalised answer"},
        {"alef forms count as the same answer",
         with("\"تل\", \"p\": [5, 6]", "\"بآب\", \"p\": [5, 6, 7]"), "duplicate normalised answer"},
        {"first entry without question or picture",
         with("{\"q\": \"سؤال\", \"a\": \"باب\"", "{\"a\": \"باب\""),
         "first entry without question or picture"},
        {"unknown shape", with("g1_3_4", "g4_3_4"), "unknown shape"},
        {"bad id", with("\"r1\"", "\"x1\""), "bad id"},
        {"id of another kind", with("\"id\": \"r1\"", "\"id\": \"g1\""), "bad id"},
        {"answer without cells", with(", \"p\": [5, 6]", ""), "answer without cells"},
        {"Latin letters", with("\"تل\"", "\"ab\""), "bad answer"},
        {"tatweel", with("\"تل\"", "\"تـ\""), "bad answer"},
        {"picture outside its folder",
         with("{\"q\": \"سؤال\", \"a\": \"تل\"", "{\"img\": \"../x.png\", \"a\": \"تل\""),
         "bad picture"},
        {"a flag that is not true or false", with("\"id\": \"r1\"", "\"id\": \"r1\", \"thel\": 1"),
         "bad flag"},
        {"an entry flag that is not true or false",
         with("\"a\": \"تل\"", "\"ml\": \"x\", \"a\": \"تل\""), "bad flag"},
        {"timer on an empty cell",
         with("\"id\": \"r1\"", "\"id\": \"r1\", \"timers\": {\"12\": 30}"), "bad timers"},
        // Numbers past the range of an int are never read as their low 32 bits (6, 1, 5).
        {"a cell past the range of an int", with("[5, 6]", "[5, 4294967302]"),
         "cell outside the grid"},
        {"a cell at the bottom of the int range", with("[5, 6]", "[5, -2147483648]"),
         "cell outside the grid"},
        {"a type past the range of an int",
         with("\"id\": \"r1\"", "\"id\": \"r1\", \"type\": 4294967297"), "unknown type"},
        {"timer seconds past the range of an int",
         with("\"id\": \"r1\"", "\"id\": \"r1\", \"timers\": {\"5\": 4294967301}"), "bad timers"},
        {"a timer cell past the range of an int",
         with("\"id\": \"r1\"", "\"id\": \"r1\", \"timers\": {\"4294967301\": 30}"), "bad timers"},
    };
    for (const auto& c : cases) {
        auto levels = parse("[" + c.record + "]");
        auto v = level_check::checkLevels(levels);
        bool seen = false;
        for (const auto& x : v)
            seen = seen || x.rule == c.rule;
        EXPECT_TRUE(seen) << c.name << ": "
                          << (v.empty() ? "no violation" : level_check::format(v[0]));
    }
    EXPECT_TRUE(level_check::checkLevels(parse(std::string("[") + kGood + "]")).empty());
}

TEST(LevelCheck, HiddenWordsAreTokensOfTheSentence) {
    struct Case {
        const char* q;
        bool ok;
    };
    // The card cuts at blanks; "-" ends a prefix, "^" starts a suffix; a line break stays inside
    // its token.
    const Case cases[] = {{"العلم نور", true},  {"العلم و-نور", true}, {"العلم نور^ه", true},
                          {"العلم\tنور", true}, {"العلم\nنور", false}, {"العلم منور", false}};
    for (const auto& c : cases) {
        nlohmann::json r = nlohmann::json::parse(R"({"id": "c1", "type": 5, "gName": "g1_3_4",
            "clues": [{"a": "نور", "p": [1, 2, 3]}]})");
        r["clues"][0]["q"] = c.q;
        auto v = level_check::checkLevels({r});
        EXPECT_EQ(v.empty(), c.ok) << c.q << (v.empty() ? "" : ": " + level_check::format(v[0]));
    }
}

TEST(LevelCheck, IdsAreUniqueAndCountEachKindWithoutGaps) {
    std::string two = std::string("[") + kGood + "," + kGood + "]";
    auto v = level_check::checkLevels(parse(two));
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v[0].rule, "duplicate id");
    std::string gap = kGood;
    gap.replace(gap.find("\"r1\""), 4, "\"r2\"");
    v = level_check::checkLevels(parse("[" + gap + "]"));
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].rule, "bad id");
    auto sp = gap;
    sp.replace(sp.find("\"r2\""), 4, "\"sp9\"");
    EXPECT_TRUE(level_check::checkLevels(parse("[" + sp + "]")).empty());
    // The message names the level, the entry and the rule.
    std::string bad = kGood;
    bad.replace(bad.find("[5, 6]"), 6, "[5, 13]");
    v = level_check::checkLevels(parse("[" + bad + "]"));
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(level_check::format(v[0]).substr(0, 32), "r1 entry 2: cell outside the gri");
}

TEST(LevelLayout, SeededLayoutIsReproducibleAndWellFormed) {
    auto levels = parse(R"([{"id": "r1", "gName": "g6_5_5", "clues": [
        {"q": "س", "a": "القاهرة"}, {"q": "س", "a": "موز"}, {"q": "س", "a": "حار"},
        {"q": "س", "a": "ساعة"}]}])");
    auto a = levels, b = levels, c = levels;
    ASSERT_TRUE(level_layout::layoutRecord(a[0], 5, false, nullptr));
    ASSERT_TRUE(level_layout::layoutRecord(b[0], 5, false, nullptr));
    ASSERT_TRUE(level_layout::layoutRecord(c[0], 6, false, nullptr));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_TRUE(level_check::checkLevels(a).empty());
    // Answers that cannot fit are reported, not placed.
    auto tooMany = levels;
    tooMany[0]["clues"].push_back({{"q", "س"}, {"a", "كلمة طويلة جدا"}});
    std::string error;
    EXPECT_FALSE(level_layout::layoutRecord(tooMany[0], 5, false, &error));
    EXPECT_FALSE(error.empty());
}

TEST(LevelLayout, SynthesisedListPassesTheChecker) {
    auto list = level_layout::synthesize(60, 3, {7, 13});
    ASSERT_EQ(list.size(), 60u);
    for (const auto& v : level_check::checkLevels(list))
        ADD_FAILURE() << level_check::format(v);
    EXPECT_EQ(list[6]["id"], "sp1");
    EXPECT_EQ(list[4]["id"], "i1");
    EXPECT_EQ(level_layout::synthesize(60, 3, {7, 13}), list);
}
