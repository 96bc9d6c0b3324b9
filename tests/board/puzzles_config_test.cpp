/*
 * Follows a player's place in the level list from start-up to a loaded list. The solved count
 * picks an order version at start-up; for version 1, a special level behind the counter is paired
 * with an already played level ahead, and loading swaps the two and stores the pairing for later
 * runs. These values pass through the settings, so a TempDocs has to exist before the calls that
 * read them. The last tests cover the loading of the list from its file and the progress saved per
 * level number.
 */
#include <gtest/gtest.h>

#include <set>

#include "board/Progress.h"
#include "board/level_layout.h"
#include "board/puzzles.h"
#include "board/puzzlesUpdateManager.h"
#include "board/puzzles_config.h"
#include "core/app_settings.h"
#include "engine/files.h"
#include "engine/log.h"
#include "test_docs.h"

using namespace vendrix;
using vendrix::testing_support::TempDocs;

namespace {
PuzzleRecord rec(const std::string& id, int type = 1) {
    PuzzleRecord r{{"id", id}, {"rows", 3}, {"cols", 4}, {"clues", nlohmann::json::array()}};
    // The type is written only when it differs from 1, so a record without the key counts as kind
    // 1.
    if (type != 1) r["type"] = type;
    return r;
}
std::vector<std::string> ids(const std::vector<PuzzleRecord>& list) {
    std::vector<std::string> out;
    for (const auto& r : list)
        out.push_back(r["id"]);
    return out;
}
} // namespace

TEST(PuzzlesConfig, VersionOneKindCounts) {
    using C = puzzlesUpdateManager::TypeCounts;
    // Slot k - 1 holds the count of kind k, and the slots add up to the argument: 9 + 1 + 1 + 3 =
    // 14.
    EXPECT_EQ(puzzlesUpdateManager::getPuzzleTypeCounts(14), (C{9, 1, 1, 3, 0, 0}));
    EXPECT_EQ(puzzlesUpdateManager::getPuzzleTypeCounts(45), (C{24, 4, 4, 8, 2, 3}));
    EXPECT_EQ(puzzlesUpdateManager::getPuzzleTypeCounts(310), (C{156, 31, 31, 61, 15, 16}));
    EXPECT_EQ(puzzlesUpdateManager::getPuzzleTypeCounts(0), (C{}));
}

TEST(PuzzlesConfig, StartUpPlacesThePlayerOnAnOrder) {
    struct Case {
        nlohmann::json solved;
        int version;
    };
    // The edge lies between 13 and 14 solved levels, and a null value is placed like zero.
    for (auto c : {Case{nullptr, 2}, Case{0, 2}, Case{13, 2}, Case{14, 1}, Case{200, 1}}) {
        TempDocs docs;
        app_settings::set("maxSolvedLevelKey", c.solved);
        puzzles_config::onStartUp();
        EXPECT_EQ(app_settings::get("currPuzzVersion"), c.version) << c.solved;
        EXPECT_EQ(app_settings::get("firstPuzzVersion"), c.version) << c.solved;
        app_settings::set("maxSolvedLevelKey", 0);
        puzzles_config::onStartUp(); // once set, never changed
        EXPECT_EQ(app_settings::get("currPuzzVersion"), c.version);
    }
}

TEST(PuzzlesConfig, PairingSwapsSpecialLevelsOutOfTheSolvedRange) {
    TempDocs docs;
    std::vector<PuzzleRecord> list;
    for (int pos = 1; pos <= 20; ++pos)
        list.push_back(rec("r" + std::to_string(100 + pos)));
    // With 14 solved, sp1 at 3 and sp2 at 9 lie behind the counter and sp3 at 15 does not. Ahead,
    // r10 is beyond the 9 played levels of kind 1, r8 is within them, and g2 is within the 3 of
    // kind 4, so 17 pairs with 3 and 18 with 9.
    list[2] = rec("sp1");
    list[8] = rec("sp2");
    list[14] = rec("sp3");
    list[15] = rec("r10");
    list[16] = rec("r8");
    list[17] = rec("g2", 4);
    auto pairing = puzzlesUpdateManager::buildPuzzleMapping(list, 14);
    EXPECT_EQ(pairing, (std::map<int, int>{{17, 3}, {18, 9}}));
    EXPECT_EQ(app_settings::get("puzzVer1TypeCount"), nlohmann::json({9, 1, 1, 3, 0, 0}));

    // Version 1 makes the load build and apply the pairing; afterwards the version reads 2, and
    // later loads work from the stored pairing.
    app_settings::set("currPuzzVersion", 1);
    app_settings::set("maxSolvedLevelKey", 14);
    auto shipped = list;
    puzzles_config::onPuzzleLoad(list);
    EXPECT_EQ(list[2]["id"], "r8");
    EXPECT_EQ(list[8]["id"], "g2");
    EXPECT_EQ(list[16]["id"], "sp1");
    EXPECT_EQ(list[17]["id"], "sp2");
    EXPECT_EQ(app_settings::get("currPuzzVersion"), 2);
    EXPECT_EQ(app_settings::get("puzzleMapping"), nlohmann::json({{"17", 3}, {"18", 9}}));

    // The next run reads the pairing back with text keys and swaps the same records.
    auto again = shipped;
    puzzles_config::onPuzzleLoad(again);
    EXPECT_EQ(ids(again), ids(list));

    // Mode 0 leaves the shipped order alone.
    docs.remote.set("puzzleVerMapMode", 0);
    auto off = shipped;
    puzzles_config::onPuzzleLoad(off);
    EXPECT_EQ(ids(off), ids(shipped));
}

TEST(PuzzlesConfig, TooFewPlayedLevelsAheadLeavesSomeSpecialLevels) {
    TempDocs docs;
    // With 3 solved, sp1 and sp2 are behind, but only r2 ahead counts as played, so sp1 gets it
    // and sp2 stays where it is.
    std::vector<PuzzleRecord> list = {rec("sp1"), rec("sp2"), rec("r1"), rec("r2"), rec("r1000")};
    std::vector<std::string> lines;
    auto old = engine::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    auto pairing = puzzlesUpdateManager::buildPuzzleMapping(list, 3);
    // The sink holds a reference to the local lines, so the old one goes back before they go out
    // of scope.
    engine::setLogSink(old);
    EXPECT_EQ(pairing, (std::map<int, int>{{4, 1}}));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Not all sp levels mapped"), lines.end());
    EXPECT_TRUE(puzzlesUpdateManager::buildPuzzleMapping({rec("r1"), rec("r2")}, 1).empty());
}

// A player of the first order who stops anywhere in the shipped book: every special level behind
// the counter finds an already played level ahead to swap with.
TEST(PuzzlesConfig, ShippedBookPairsEverySpecialLevelBehindTheCounter) {
    auto text = engine::readFile(std::string(VENDRIX_SOURCE_DIR) + "/assets/levels/levels.json");
    ASSERT_TRUE(text);
    std::vector<PuzzleRecord> list;
    std::string error;
    ASSERT_TRUE(puzzles::parseList(*text, list, error)) << error;
    ASSERT_GE(list.size(), 100u);
    for (int solved : {14, 30, 47, 60, 75, 90}) {
        TempDocs docs;
        int behind = 0;
        for (int pos = 1; pos <= solved; ++pos)
            behind += Puzzle::isSpecialId(list[static_cast<size_t>(pos - 1)]["id"]) ? 1 : 0;
        auto pairing = puzzlesUpdateManager::buildPuzzleMapping(list, solved);
        EXPECT_EQ(static_cast<int>(pairing.size()), behind) << "solved " << solved;
        for (const auto& [ahead, special] : pairing) {
            EXPECT_GT(ahead, solved);
            EXPECT_TRUE(Puzzle::isSpecialId(list[static_cast<size_t>(special - 1)]["id"]));
        }
    }
}

TEST(PuzzlesConfig, RemappingASynthesisedListForAFirstSetPlayer) {
    TempDocs docs;
    // 310 levels in the shipped form, special levels among the early ones.
    const std::vector<int> special = {7, 13, 22, 35, 48, 61};
    auto list = level_layout::synthesize(310, 99, special);
    ASSERT_EQ(list.size(), 310u);
    for (int solved : {14, 30, 60, 100}) {
        TempDocs fresh;
        app_settings::set("maxSolvedLevelKey", solved);
        puzzles_config::onStartUp();
        ASSERT_EQ(app_settings::get("currPuzzVersion"), 1);
        // Start-up has to come first: it sets version 1, and the list then read back through
        // puzzles::list() has the swaps applied.
        puzzles::setListForTests(list);
        const auto& mapped = puzzles::list();
        auto counts = puzzlesUpdateManager::getPuzzleTypeCounts(solved);
        // Every level behind the counter is one the player had played; special levels are ahead.
        int specialsBehind = 0;
        for (int pos = 1; pos <= solved; ++pos) {
            std::string id = mapped[static_cast<size_t>(pos - 1)]["id"];
            ASSERT_FALSE(Puzzle::isSpecialId(id)) << "solved " << solved << " pos " << pos;
            int kind = static_cast<int>(Puzzle::typeOf(mapped[static_cast<size_t>(pos - 1)]));
            // The number after the one-letter prefix is the level's rank within its kind, so r8
            // counts as played when kind 1 has a count of 8 or more.
            EXPECT_LE(std::stoi(id.substr(1)), counts[static_cast<size_t>(kind - 1)]) << id;
        }
        // Counted at the original positions: for 30 solved, 7, 13 and 22 give three pairs.
        for (int p : special)
            if (p <= solved) ++specialsBehind;
        int specialsAhead = 0;
        for (int pos = solved + 1; pos <= 310; ++pos)
            if (Puzzle::isSpecialId(mapped[static_cast<size_t>(pos - 1)]["id"])) ++specialsAhead;
        EXPECT_EQ(specialsAhead, static_cast<int>(special.size())) << solved;
        EXPECT_EQ(app_settings::get("puzzleMapping").size(), static_cast<size_t>(specialsBehind));
    }
    // The list set for the tests outlives this one and would be served to later tests.
    puzzles::resetForTests();
}

TEST(Puzzles, ListLoadsOnceFromTheResourceFolder) {
    TempDocs docs;
    auto res = docs.dir() / "res";
    std::filesystem::create_directories(res / "levels");
    engine::writeFileAtomic(res / puzzles::kLevelsFile, R"([{"id": "r1", "rows": 3, "cols": 4,
        "clues": [{"q": "س", "a": "اب", "p": [1, 2]}]}])");
    auto oldRes = engine::baseDir(engine::BaseDir::Resource);
    engine::setBaseDir(engine::BaseDir::Resource, res);
    // The list is kept once loaded, so a changed folder or file is seen only after a reset.
    puzzles::resetForTests();
    EXPECT_EQ(puzzles::count(), 1);
    ASSERT_NE(puzzles::get(1), nullptr);
    EXPECT_EQ(puzzles::get(2), nullptr);
    EXPECT_EQ(puzzles::get(0), nullptr);
    engine::writeFileAtomic(res / puzzles::kLevelsFile, "not json");
    puzzles::resetForTests();
    EXPECT_EQ(puzzles::count(), 0); // a broken list: no levels, a log line, no crash
    // TempDocs sets the documents folder only, so the resource folder is put back here, and the
    // reset drops the list read from it.
    engine::setBaseDir(engine::BaseDir::Resource, oldRes);
    puzzles::resetForTests();
}

TEST(Progress, LevelValuesAndFoundWordsByLevelNumber) {
    TempDocs docs;
    // TempDocs does not reload this saver, which may still hold the data of an earlier test.
    Progress::reloadSaver();
    EXPECT_FALSE(Progress::loadLevel(3));
    EXPECT_EQ(Progress::getFoundWords(3), nlohmann::json::array());
    Progress::saveLevel(3, {{"stars", 2}});
    Progress::setFoundWords(3, {1, 4});
    Progress::reloadSaver(); // a new run reads the file
    EXPECT_EQ(Progress::loadLevel(3), (nlohmann::json{{"stars", 2}}));
    EXPECT_EQ(Progress::getFoundWords(3), nlohmann::json({1, 4}));
    // JSON object keys are text, so level 3 is stored under "3".
    EXPECT_EQ(docs.readJson(Progress::kFileName)["foundWords"], nlohmann::json({{"3", {1, 4}}}));
    EXPECT_EQ(Progress::getFoundWords(4), nlohmann::json::array());

    std::set<int> seen;
    for (int k = 0; k < 200; ++k) {
        int n = PlayersProgress::getBookPlayers(1);
        EXPECT_GE(n, 3000);
        EXPECT_LE(n, 20000);
        seen.insert(n);
    }
    EXPECT_GT(seen.size(), 1u); // drawn afresh on every call
    EXPECT_EQ(PlayersProgress::getPagePlayers(7), 10);
}
