// Whole shipped levels of several kinds played in the board harness by the game binary: a wrong
// drag, every answer dragged over its cells, a drag over an answer already found, a touch taken
// away mid-drag, an answer recorded by the model while its drag is under way, leaving mid-level
// and coming back to the saved state, and the finish reported once. After every step a dump is
// written; the level's entry in "puzzles_stats_file_1" is checked in each. Pictures of the board
// mid-play (found answers in their colours, a selection under the finger) are kept for a look.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Level {
    int number;
    const char* id;
    int answers;
    const char* kind;
};

// Shipped levels: regular, group (one card of four answers), fill, ordered group with an
// answers table, proverb.
const Level kLevels[] = {
    {2, "r2", 4, "regular"},  {6, "g1", 4, "group"},    {11, "f1", 4, "fill"},
    {15, "g3", 4, "ordered"}, {18, "p1", 3, "proverb"},
};

struct Step {
    std::string dump;    // name of the dump written after it
    const Level* level;  // the level showing (nullptr after leaving)
    json expectFound;    // foundwords of the level after it
    int expectWordFound; // wordFound calls of the board now showing; -1 unchecked
    bool typedEmpty;     // nothing typed on the current card
};

class BoardHarnessScenario : public ::testing::Test {
  protected:
    fs::path root;
    std::vector<Step> checks;
    json script = json::array();

    void add(json step) { script.push_back(std::move(step)); }
    void check(const std::string& dump, const Level* lv, json found, int wordFound,
               bool typedEmpty = false) {
        script.push_back({{"dump", (root / (dump + ".json")).string()}});
        checks.push_back({dump, lv, std::move(found), wordFound, typedEmpty});
    }
    void shot(const std::string& name) {
        script.push_back({{"shot", (root / (name + ".png")).string()}});
    }
    static json upTo(int k) {
        json out = json::array();
        for (int i = 1; i <= k; ++i)
            out.push_back(i);
        return out;
    }
    static json open(int level) {
        return {{"goto", "board_harness"}, {"params", {{"puzzleIndex", level}}}};
    }
    // The first answer of a shipped level as [row, col] cells (its shape is gN_rows_cols).
    static json firstAnswerCells(int level) {
        auto list =
            vendrix::testing::readJson(fs::path(VENDRIX_SOURCE_DIR) / "assets/levels/levels.json");
        const auto& rec = list.at(static_cast<size_t>(level - 1));
        const std::string shape = rec["gName"];
        const int cols = std::stoi(shape.substr(shape.rfind('_') + 1));
        json cells = json::array();
        for (int p : rec["clues"][0]["p"])
            cells.push_back({(p - 1) / cols + 1, (p - 1) % cols + 1});
        return cells;
    }
};

TEST_F(BoardHarnessScenario, WholeLevelsOfSeveralKinds) {
    root = vendrix::testing::outDir("board_harness");
    for (const auto& level : kLevels) {
        const Level* lv = &level;
        const std::string p = "L" + std::to_string(lv->number) + "_";
        // The harness is left between levels (a scene is not opened over itself).
        add({{"goto", "board_harness_away"}});
        add({{"wait", 300}});
        add(open(lv->number));
        add({{"wait", 2500}});
        check(p + "open", lv, json::array(), 0, true);
        if (lv->number == 6) shot(p + "open");
        // Two cells of the first answer spell no answer: a miss.
        add({{"drag_answer", 1}, {"cells", 2}});
        add({{"wait", 400}});
        check(p + "wrong", lv, json::array(), 0, true);
        // A touch taken away mid-drag.
        add({{"drag_answer", 1}, {"end", "none"}});
        add({{"board", {{"lift", "cancelled"}}}});
        add({{"wait", 400}});
        check(p + "cancelled", lv, json::array(), 0, true);
        if (lv->number == 2)
            add({{"drag_cells", firstAnswerCells(2)}});
        else
            add({{"drag_answer", 1}});
        check(p + "found1", lv, upTo(1), 1);
        add({{"wait", 1200}});
        // The found answer's cells take no drag.
        add({{"drag_answer", 1}});
        check(p + "drag_found", lv, upTo(1), 1);
        // An answer that the model records (as a hint does) while a drag over it is under way:
        // the drag's end does not find it again.
        add({{"drag_answer", 2}, {"end", "none"}});
        add({{"wait", 100}});
        if (lv->number == 6) shot(p + "selecting");
        add({{"board", {{"recordAnswer", 2}}}});
        add({{"board", {{"lift", "ended"}}}});
        add({{"wait", 400}});
        check(p + "recorded_mid_drag", lv, upTo(2), 1, true);
        // Leave mid-level and come back.
        add({{"goto", "board_harness_away"}});
        add({{"wait", 600}});
        check(p + "left", nullptr, nullptr, -1);
        add(open(lv->number));
        add({{"wait", 2500}});
        check(p + "back", lv, upTo(2), 0);
        if (lv->number == 6 || lv->number == 18) shot(p + "restored");
        for (int k = 3; k <= lv->answers; ++k) {
            add({{"drag_answer", k}});
            check(p + "found" + std::to_string(k), lv, upTo(k), k - 2);
            add({{"wait", 1200}});
            if (lv->number == 18 && k == 3) shot(p + "last_answer");
        }
        add({{"wait", 2500}});
        check(p + "finished", lv, upTo(lv->answers), lv->answers - 2);
    }

    std::ofstream(root / "script.json") << script.dump(1);
    auto dumpFile = root / "dump.json";
    std::string cmd = std::string(VENDRIX_BIN) + " --headless --data-dir " +
                      (root / "docs").string() + " --script " + (root / "script.json").string() +
                      " --dump " + dumpFile.string() + " > " + (root / "log.txt").string() +
                      " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0)
        << cmd << "\n"
        << vendrix::engine::readFile(root / "log.txt").value_or("");

    for (const auto& s : checks) {
        SCOPED_TRACE(s.dump);
        auto d = vendrix::testing::readJson(root / (s.dump + ".json"));
        ASSERT_TRUE(d.is_object());
        const auto& stats = d["puzzles_stats_file_1"];
        ASSERT_TRUE(stats.is_object());
        EXPECT_TRUE(d["hint_status"].is_object());
        const auto& h = d["board_harness"];
        if (!s.level) {
            EXPECT_TRUE(h.is_null()) << "the board is gone with its scene";
            continue;
        }
        const Level& lv = *s.level;
        ASSERT_TRUE(h.is_object()) << "the harness shows";
        EXPECT_EQ(h["board"]["puzzleId"], std::string(lv.id));
        json found = stats.contains("foundwords") && stats["foundwords"].contains(lv.id)
                         ? stats["foundwords"][lv.id]
                         : json::array();
        EXPECT_EQ(found, s.expectFound) << lv.kind;
        EXPECT_TRUE(stats["startColor"].contains(lv.id)) << "the colours are kept";
        EXPECT_EQ(h["board"]["found"].size(), s.expectFound.size());

        int words = 0, finished = 0;
        for (const auto& c : h["calls"]) {
            words += c["call"] == "wordFound";
            if (c["call"] == "puzzleFinished") {
                ++finished;
                EXPECT_EQ(c["delayMs"], lv.number == 18 ? 1700 : 500);
            }
        }
        EXPECT_EQ(words, s.expectWordFound);
        const bool end = s.dump.find("finished") != std::string::npos;
        EXPECT_EQ(finished, end ? 1 : 0) << "the finish is reported once, at the end";
        if (s.typedEmpty) {
            EXPECT_TRUE(h["board"]["typed"].empty()) << h["board"].dump();
        }
        EXPECT_EQ(h["board"]["lastinputupdateSize"], 0);
        EXPECT_TRUE(h["board"]["selection"].empty());
        if (s.dump.find("found") == std::string::npos) {
            EXPECT_FALSE(h["backDisabled"]) << "no deck animation is running";
        }

        if (s.dump.find("_wrong") != std::string::npos) {
            int misses = 0;
            for (const auto& snd : d["sounds"])
                misses += snd.value("name", "") == "wrongWord";
            EXPECT_GE(misses, 1);
        }
        if (s.dump.find("_back") != std::string::npos) {
            int restored = 0;
            for (const auto& c : h["deck"])
                restored += c["call"] == "setFoundWord";
            EXPECT_EQ(restored, 2) << "the deck shows the saved answers";
        }
    }
    for (auto name : {"L6_open.png", "L6_selecting.png", "L6_restored.png", "L18_restored.png",
                      "L18_last_answer.png"})
        EXPECT_TRUE(fs::exists(root / name)) << name;
}

} // namespace
