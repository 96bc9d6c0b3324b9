#include <map>
#include <set>

#include <gtest/gtest.h>

#include "ui/cell.h"
#include "board/level_check.h"
#include "board/level_layout.h"
#include "board/puzzles.h"
#include "board/puzzlesUpdateManager.h"
#include "core/app_consts.h"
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
    {"q": "سؤال", "a": "باب", "p": [1, 2, 3]}, {"q": "سؤال", "a": "تل", "p": [5, 6]},
    {"q": "سؤال", "a": "نهر", "p": [9, 10, 11]}]})";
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

TEST(LevelCheck, ShippedListCoversEveryKindCardAndFlag) {
    auto text = engine::readFile(std::string(VENDRIX_SOURCE_DIR) + "/assets/levels/levels.json");
    ASSERT_TRUE(text);
    auto levels = parse(*text);
    EXPECT_GE(levels.size(), 40u);
    // Every rule holds and no grid is sparse enough to warn.
    for (const auto& v : level_check::checkLevels(levels))
        ADD_FAILURE() << (v.warning ? "warning: " : "") << level_check::format(v);

    // What each card kind and flag needs to be built and tried on: record flags, entry flags, the
    // answers table's fields, star timers, special levels and the smallest and largest shapes.
    std::map<std::string, int> seen;
    std::set<std::pair<int, int>> sizes;
    for (const auto& r : levels) {
        for (const char* k : {"bo", "thel", "timers", "title"})
            if (r.contains(k)) ++seen[k];
        if (r.value("listAns", false) && r.value("byOrder", false)) ++seen["listAns+byOrder"];
        if (r.value("listAns", false)) ++seen["listAns"];
        if (Puzzle::isSpecialId(r["id"])) ++seen["sp"];
        auto grid = Puzzle::resolveGrid(r);
        ASSERT_TRUE(grid);
        sizes.insert({grid->rows, grid->cols});
        for (const auto& e : r["clues"]) {
            for (const char* k : {"comp", "img2", "thel", "ml", "plus", "conn", "diff"})
                if (e.contains(k)) ++seen[k];
            if (e.contains("f2") && e.contains("c")) ++seen["f2+c"];
            if (e.contains("img") && e["img"].is_array() && e["img"].size() == 2 &&
                e.value("ml", false))
                ++seen["ml of two"];
            if (e.contains("ex"))
                for (const auto& [k, _] : e["ex"].items())
                    ++seen["ex." + k];
        }
    }
    for (const char* k : {"bo", "thel", "timers", "title", "listAns", "listAns+byOrder", "comp",
                          "img2", "ml", "ml of two", "plus", "conn", "diff", "f2+c", "ex.two",
                          "ex.img", "ex.val", "ex.aUnit", "ex.footer"})
        EXPECT_GT(seen[k], 0) << k;
    EXPECT_GE(seen["sp"], 3);
    EXPECT_TRUE(sizes.count({3, 4}));
    EXPECT_TRUE(sizes.count({7, 9}));
}

// The books: a hundred levels each whose ordinary levels come in the version-1 order of kinds, each
// id the level's ordinal among its kind there, with special levels in between; small grids and
// short answers open the first book, and every full book grows to a 7 x 9 grid at its end. The
// list holds every level the menus offer; the last book has its first page only.
TEST(LevelCheck, ShippedBooksFollowTheVersionOneKindsAndGrow) {
    auto text = engine::readFile(std::string(VENDRIX_SOURCE_DIR) + "/assets/levels/levels.json");
    ASSERT_TRUE(text);
    auto levels = parse(*text);
    ASSERT_EQ(levels.size(), static_cast<size_t>(app_consts::levelsCount));
    int ordinary = 0;
    std::map<int, int> ordinals;
    std::vector<int> cells;
    std::vector<int> specials((levels.size() + 99) / 100, 0);
    for (size_t k = 0; k < levels.size(); ++k) {
        const auto& r = levels[k];
        const std::string id = r["id"];
        auto grid = Puzzle::resolveGrid(r);
        ASSERT_TRUE(grid) << id;
        cells.push_back(grid->rows * grid->cols - static_cast<int>(grid->removed.size()));
        if (Puzzle::isSpecialId(id)) {
            if (k / 100 < specials.size()) ++specials[k / 100];
            continue;
        }
        auto kind = Puzzle::typeOf(r);
        EXPECT_EQ(kind, puzzlesUpdateManager::versionOneType(++ordinary))
            << "level " << k + 1 << " (" << id << ") is ordinary level " << ordinary;
        int n = ++ordinals[static_cast<int>(kind)];
        EXPECT_EQ(id, Puzzle::idLetter(kind) + std::to_string(n)) << "level " << k + 1;
    }
    for (size_t k = 0; k < 10; ++k) {
        EXPECT_LE(cells[k], 25) << "level " << k + 1;
        for (const auto& e : levels[k]["clues"])
            if (e.contains("a")) {
                EXPECT_LE(stringUtils::strLen(e["a"].get<std::string>()), 7u) << "level " << k + 1;
            }
    }
    auto mean = [&](size_t from, size_t to) {
        double sum = 0;
        for (size_t k = from; k < to; ++k)
            sum += cells[k];
        return sum / static_cast<double>(to - from);
    };
    for (size_t book = 0; book < levels.size() / 100; ++book) {
        const size_t first = book * 100;
        // Special levels stay a few, spread through each book.
        EXPECT_GE(specials[book], 5) << "book " << book + 1;
        EXPECT_LE(specials[book], 12) << "book " << book + 1;
        EXPECT_LT(mean(first, first + 20), mean(first + 40, first + 60)) << "book " << book + 1;
        EXPECT_LT(mean(first + 40, first + 60), mean(first + 80, first + 100))
            << "book " << book + 1;
        auto last = Puzzle::resolveGrid(levels[first + 99]);
        ASSERT_TRUE(last);
        EXPECT_EQ(last->rows * 10 + last->cols, 79)
            << "book " << book + 1 << " ends on a 7 x 9 grid";
    }
    // Each later book opens harder than the one before began: bigger grids on its first page than
    // on the first half of the book before; its page holds a special level too.
    for (size_t first = 100; first < levels.size(); first += 100) {
        EXPECT_GT(mean(first, first + 10), mean(first - 100, first - 50)) << "level " << first + 1;
        EXPECT_GE(specials[first / 100], 1) << "level " << first + 1;
    }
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
        // Cells 9 and 10 spell the second answer a second time.
        {"decoy", with("\"نهر\"", "\"تلم\""), "decoy"},
        // Seven letters and two gaps are more than the narrowest phone's row of tiles.
        {"answer too long for its card",
         with("\"نهر\", \"p\": [9, 10, 11]", "\"كم من مال\", \"p\": [4, 8, 12, 11, 7, 10, 9]"),
         "answer too long for its card"},
        {"answer in another card's question",
         with("{\"q\": \"سؤال\", \"a\": \"تل\"", "{\"q\": \"خلف الباب\", \"a\": \"تل\""),
         "answer in a clue"},
        {"answer in the level's title",
         with("\"id\": \"r1\"", "\"id\": \"r1\", \"title\": \"نهر وتل\""), "answer in a clue"},
        {"a sparse grid is a warning",
         with("\"نهر\", \"p\": [9, 10, 11]", "\"نه\", \"p\": [9, 10]"), "sparse grid"},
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
        // Only a sparse grid is a warning; every other rule fails the level.
        for (const auto& x : v)
            seen = seen || (x.rule == c.rule && x.warning == (x.rule == "sparse grid"));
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
        std::erase_if(v, [](const auto& x) { return x.warning; }); // the grid is sparse here
        EXPECT_EQ(v.empty(), c.ok) << c.q << (v.empty() ? "" : ": " + level_check::format(v[0]));
    }
}

TEST(LevelCheck, NoClueTextGivesAnAnswerAway) {
    struct Case {
        const char* name;
        const char* field; // of entry 2 (answer "تل"), or "title" of the level
        const char* text;
        bool flagged;
    };
    // The words of the text are compared with the answers, article, alef forms, diacritics and
    // punctuation set aside; a sentence that hides its own answers is exempt.
    const Case cases[] = {
        {"its own answer", "q", "صعدنا تل القرية", true},
        {"with the article", "q", "صعدنا التل", true},
        {"with diacritics and punctuation", "q", "هذا تلٌّ، ثم سهل", true},
        {"another card's answer", "t", "باب", true},
        {"in the subtitle", "st", "بابٌ قديم", true},
        {"the back face's question", "f2", "ما هو النهر؟", true},
        {"the level title", "title", "نهر وتلال", true},
        {"a longer word is another word", "q", "صعدنا تلالا ومررنا ببابين", false},
        {"a hidden-words sentence", "comp", "صعدنا تل القرية", false},
    };
    for (const auto& c : cases) {
        auto r = parse(std::string("[") + kGood + "]")[0];
        auto& e = r["clues"][1];
        std::string field = c.field;
        if (field == "title")
            r["title"] = c.text;
        else if (field == "f2")
            e["f2"] = {{"q", c.text}};
        else if (field == "comp")
            e["q"] = c.text, e["comp"] = true;
        else
            e[field] = c.text;
        bool flagged = false;
        for (const auto& v : level_check::checkLevels({r}))
            flagged = flagged || v.rule == "answer in a clue";
        EXPECT_EQ(flagged, c.flagged) << c.name;
    }
}

TEST(LevelCheck, DecoysAreFoundAlongAnyOtherPath) {
    // Row 1: ب ا ب _, row 2: ت ل _ _, row 3: ن ه ر _ (cells 1 to 12).
    auto r = parse(std::string("[") + kGood + "]")[0];
    auto grid = level_check::letterGrid(r);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->letters[6], "ل");
    EXPECT_EQ(grid->letters[4], "");
    struct Case {
        const char* word;
        std::vector<int> own;
        bool decoy;
    };
    const Case cases[] = {
        {"باب", {1, 2, 3}, false}, // a palindrome over its own cells is its own path
        {"باب", {3, 2, 1}, false}, // in either order
        {"اب", {2, 3}, true},      // cells 2 and 1 spell it too
        {"أب", {2, 3}, true},      // the alef form does not matter
        {"بل", {}, true},          // no cells of its own: any path that spells it is a decoy
        {"تلن", {5, 6, 9}, false}, // 6 and 9 do not touch, so no path spells it
        {"نهر", {9, 10, 11}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(level_check::findDecoy(*grid, level_check::answerLetters(c.word), c.own).empty(),
                  !c.decoy)
            << c.word;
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

TEST(LevelLayout, LayoutsLeaveNoDecoy) {
    // Answers with shared letters on a tight grid: placed blind, some seeds let one answer be
    // spelled across another's cells; the layout tool tries again until no decoy is left.
    auto levels = parse(R"([{"id": "r1", "gName": "g6_5_5", "clues": [
        {"q": "س", "a": "القاهرة"}, {"q": "س", "a": "موز"}, {"q": "س", "a": "حار"},
        {"q": "س", "a": "ساعة"}]}])");
    auto hasDecoy = [](const PuzzleRecord& r) {
        for (const auto& v : level_check::checkLevels({r}))
            if (v.rule == "decoy") return true;
        return false;
    };
    int blindDecoys = 0;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        auto blind = levels[0];
        std::vector<int> lengths;
        for (const auto& e : blind["clues"])
            lengths.push_back(static_cast<int>(stringUtils::strLen(e["a"].get<std::string>())));
        auto cells = level_layout::placeAnswers(5, 5, {1, 2, 4, 5, 21, 25}, lengths, seed);
        ASSERT_TRUE(cells);
        for (size_t k = 0; k < cells->size(); ++k)
            blind["clues"][k]["p"] = (*cells)[k];
        blindDecoys += hasDecoy(blind) ? 1 : 0;
        auto laid = levels[0];
        ASSERT_TRUE(level_layout::layoutRecord(laid, seed, true, nullptr)) << seed;
        EXPECT_FALSE(hasDecoy(laid)) << "seed " << seed;
    }
    EXPECT_GT(blindDecoys, 0);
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
