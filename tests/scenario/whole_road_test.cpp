// The whole road of a session, played by one script from the game's entry: the main menu, Start to
// the book shelf, the first book to its map page, the next level's spot to the level scene, the
// level played to its win, the level-done popup's button back to the map, and the back key to the
// shelf and on to the menu. A step of the test's own notes at each stop which scene shows, what it
// was given and what the stores hold; a picture is taken at each stop.
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/runner.h"
#include "board/FillPuzzle.h"
#include "core/app_settings.h"
#include "engine/composer.h"
#include "screens/scene_board.h"
#include "screens/scene_board_win.h"
#include "screens/scene_main_menu.h"
#include "screens/scene_page.h"
#include "support/remote_values.h"
#include "support/scenario.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

// What a stop of the road shows: the scene, where it came from and the way back, what it was
// opened with, and the progress keys.
json stopState() {
    auto& c = Composer::get();
    json s = {{"scene", c.currentSceneName()},
              {"previous", c.previousSceneName()},
              {"changing", c.isChanging()},
              {"returnTo", c.returnTo ? json(*c.returnTo) : json()}};
    if (auto* b = scene_board::current()) {
        s["params"] = scene_board::lastParams();
        s["level"] = b->level;
    } else if (auto p = scene_page::current()) {
        s["params"] = p->params;
        s["curLevel"] = p->curLevel;
    } else if (auto m = std::dynamic_pointer_cast<scene_main_menu::Menu>(
                   c.getScene(scene_main_menu::kName))) {
        s["gameEntry"] = m->gameEntry;
    }
    for (auto key : {app_settings::maxSolvedLevelKey, app_settings::mapShowProg,
                     app_settings::justCompletePage, app_settings::justCompleteBook,
                     app_settings::lastOpenedLevelKey})
        s["settings"][std::string(key)] = app_settings::get(key);
    // What the level save holds of level 12, and the outside calls the win made.
    const json& save = FillPuzzle::saver().data();
    s["level12Found"] = save.contains("foundwords") && save["foundwords"].is_object()
                            ? save["foundwords"].value("r7", json())
                            : json();
    s["winCalls"] = scene_board::winCalls();
    return s;
}

TEST(WholeRoad, MenuShelfMapLevelWinMapShelfMenu) {
    auto dir = vendrix::testing::outDir("whole_road");
    app::App game(vendrix::testing::headlessOptions(dir, 540, 960));
    ASSERT_TRUE(game.init());
    testing_support::RemoteValues remote;
    // A player who has solved eleven levels, has seen every explanation and was asked for
    // notifications before.
    const json settings = json::parse(R"({"maxSolvedLevelKey": 11, "mapShowProg": 11,
        "notiAsked": 1, "lastPlayedLevel": 11, "allBooksShown": 1, "gameExplained": true,
        "hintExplained": [true, true, true, true], "paintShExp": true, "cardScaleExp": true,
        "proverbExp": true})");
    for (const auto& [k, v] : settings.items())
        app_settings::set(k, v);
    static std::map<std::string, json> stops;
    stops.clear();
    app::registerStep("note", [](app::Runner&, const json& s) {
        stops[s["note"].get<std::string>()] = stopState();
        return app::StepResult{};
    });
    app::Runner runner(game);
    ASSERT_TRUE(game.enterGame());

    json script = json::array();
    auto stop = [&](const std::string& name) {
        script.push_back({{"note", name}});
        script.push_back({{"shot", (dir / (name + ".png")).string()}});
    };
    auto arrive = [&](const std::string& scene, double settleMs) {
        script.push_back({{"wait_until", {{"scene", scene}}}, {"timeout", 8000}});
        script.push_back({{"wait", settleMs}});
    };
    script.push_back({{"wait", 3500}});
    stop("menu");
    script.push_back({{"tap", "startButton"}});
    arrive("scene_books", 3000);
    stop("shelf");
    script.push_back({{"tap", "bookTap1"}});
    arrive("scene_page", 2500);
    stop("map");
    script.push_back({{"tap", "tapArea_12"}});
    arrive("scene_board", 1500);
    stop("level");
    script.push_back({{"play_level", {{"answers", 3}}}});
    stop("three_answers");
    script.push_back({{"play_level", json::object()}});
    stop("won");
    // The level-done popup, its button in; the back key leaves it open.
    script.push_back({{"wait_until", {{"object", "levelDoneNext"}}}, {"timeout", 4000}});
    script.push_back({{"wait", 3000}});
    script.push_back({{"key", "back"}});
    script.push_back({{"wait", 300}});
    stop("popup");
    script.push_back({{"tap", "levelDoneNext"}});
    arrive("scene_page", 3000);
    stop("map_again");
    script.push_back({{"key", "back"}});
    arrive("scene_books", 3000);
    stop("shelf_again");
    script.push_back({{"key", "back"}});
    arrive("scene_main_menu", 3000);
    stop("menu_again");
    std::ofstream(dir / "script.json") << script.dump(1);
    ASSERT_TRUE(runner.run(script)) << runner.error();

    SCOPED_TRACE(json(stops).dump(1));
    const json& menu = stops["menu"];
    EXPECT_EQ(menu["scene"], scene_main_menu::kName);
    EXPECT_EQ(menu["gameEntry"], true);

    const json& shelf = stops["shelf"];
    EXPECT_EQ(shelf["scene"], "scene_books");
    EXPECT_EQ(shelf["previous"], scene_main_menu::kName);
    EXPECT_EQ(shelf["returnTo"], scene_main_menu::kName);

    const json& map = stops["map"];
    EXPECT_EQ(map["scene"], "scene_page");
    EXPECT_EQ(map["params"], json({{"bookIndex", 1}}));
    EXPECT_EQ(map["curLevel"], 12);
    EXPECT_EQ(map["returnTo"], "scene_books");

    const json& level = stops["level"];
    EXPECT_EQ(level["scene"], "scene_board");
    EXPECT_EQ(level["params"], json({{"puzzleIndex", 12}}));
    EXPECT_EQ(level["level"], 12);
    EXPECT_EQ(level["settings"]["lastOpenedLevelKey"], 12);
    EXPECT_EQ(level["settings"]["maxSolvedLevelKey"], 11);

    // The win is recorded as the last answer's card is done.
    const json& won = stops["won"];
    EXPECT_EQ(won["scene"], "scene_board");
    EXPECT_EQ(won["settings"]["maxSolvedLevelKey"], 12);
    EXPECT_EQ(won["settings"]["mapShowProg"], 12);
    EXPECT_TRUE(won["settings"]["justCompletePage"].is_null());
    EXPECT_TRUE(won["settings"]["justCompleteBook"].is_null());
    EXPECT_EQ(stops["three_answers"]["level12Found"].size(), 3u);
    EXPECT_TRUE(won["level12Found"].is_null()) << "the won level's save is cleared";
    EXPECT_TRUE(stops["level"]["winCalls"].empty());
    bool movedOn = false, solved = false;
    for (const auto& c : won["winCalls"]) {
        movedOn = movedOn || (c["call"] == "updateUserScore" && c["level"] == 13);
        solved = solved || (c["call"] == "levelSolved" && c["index"] == 12);
    }
    EXPECT_TRUE(movedOn) << "the friends board has the player on level 13";
    EXPECT_TRUE(solved) << "the achievements heard of the win";
    EXPECT_EQ(stops["popup"]["scene"], "scene_board") << "the popup holds the level";

    // Back on the map, which walks the player's head on to the next spot.
    const json& again = stops["map_again"];
    EXPECT_EQ(again["scene"], "scene_page");
    EXPECT_EQ(again["previous"], "scene_board");
    EXPECT_EQ(again["params"].value("fromScene", ""), "scene_board");
    EXPECT_TRUE(again["params"].contains("showingAd"));
    EXPECT_EQ(again["curLevel"], 13);
    EXPECT_EQ(again["returnTo"], "scene_books");
    EXPECT_EQ(again["settings"]["maxSolvedLevelKey"], 12);
    EXPECT_EQ(again["settings"]["mapShowProg"], 13);

    const json& shelf2 = stops["shelf_again"];
    EXPECT_EQ(shelf2["scene"], "scene_books");
    EXPECT_EQ(shelf2["previous"], "scene_page");

    const json& menu2 = stops["menu_again"];
    EXPECT_EQ(menu2["scene"], scene_main_menu::kName);
    EXPECT_EQ(menu2["previous"], "scene_books");
    EXPECT_EQ(menu2["gameEntry"], false) << "a return build";
    for (const auto& [name, s] : stops)
        EXPECT_FALSE(s["changing"]) << name << ": the scene has settled";
}

} // namespace
