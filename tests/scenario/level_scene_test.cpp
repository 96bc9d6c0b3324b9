// The level scene played headless on the virtual clock: opened from the map page and left by the
// back key (once, however often it is pressed), the three board hints paid from the wallet's
// counts, a hint that reveals nothing left free, an empty count opening the hint shop, the free
// video hint watched and cut short through the ads stand-in, and parameters that name no level.
// The settings ("settings2"), the wallet ("fans") and the level save ("puzzles_stats_file_1")
// are read through the runner's dump after each phase. Pictures at rest on a phone and a tablet.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/runner.h"
#include "board/FillPuzzle.h"
#include "board/Puzzle.h"
#include "board/puzzles.h"
#include "cards/popup_buyHints.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "engine/composer.h"
#include "screens/DrazzPanel.h"
#include "screens/scene_board.h"
#include "screens/scene_page.h"
#include "support/level_play.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

// Drives the real level scene by scripted steps and waits on the virtual clock, then compares the
// live scene object with what dump() reports. A pointer from open() is used only while that level
// is showing: a test that leaves the level opens it again and takes the new pointer.
class LevelScene : public vendrix::testing::LevelPlay {
  protected:
    // The test's name becomes part of the run's name. Tests that need a fresh run in the middle
    // call TearDown() and then this again, with the same name.
    void start(const char* device = "android-phone", int w = 540, int h = 960) {
        LevelPlay::start("level_" + testName(), device, w, h);
    }
    // Flash, bulb and paint come in the order of hint kinds 1, 2 and 3, as in hintButton1 to
    // hintButton3. All four values are set together, so leaving out coins sets 500 and does not
    // keep the former balance.
    static void wallet(long long flash, long long bulb, long long paint, long long coins = 500) {
        coinsManager::setValues({.coins = coins, .flash = flash, .bulb = bulb, .paint = paint});
    }
    // The level's entry in the level save of a dump.
    static json saved(const json& d, const std::string& key, const std::string& id) {
        const json& f = d[FillPuzzle::kStatsFile];
        // value() throws on json that is not an object, so both levels are checked first. An
        // absent section or id comes back as null, which callers test with is_null().
        if (!f.is_object() || !f.contains(key) || !f[key].is_object()) return json();
        return f[key].value(id, json());
    }
};

// Follows one level from the map tap through its settings to the back key, then opens an earlier
// one. lastOpenedLevelKey follows each opening (7, then 3), while lastPlayedLevel only goes up: 5
// becomes 7 and stays 7 after level 3.
TEST_F(LevelScene, OpenedFromTheMapAndLeftByTheBackKeyOnce) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 6);
    app_settings::set(app_settings::lastPlayedLevel, 5);
    SceneOptions o;
    o.params = json::object();
    ASSERT_TRUE(Composer::get().gotoScene("scene_page", o));
    wait(1500);
    auto area = runner->findObject("tapArea_7");
    ASSERT_TRUE(area);
    // The tap point is the middle of the laid-out area, so the test does not depend on where the
    // map places level 7.
    auto b = area->contentBounds();
    run(json::array({{{"tap", {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2}}}}));
    wait(1500);
    auto* s = scene_board::current();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->level, 7);
    EXPECT_EQ(scene_board::lastParams(), json({{"puzzleIndex", 7}}));
    ASSERT_TRUE(s->board);
    // Level 7 has a title of its own: it stands beside the number.
    ASSERT_TRUE(s->puzzle->title);
    EXPECT_EQ(s->levelTitleNum->text(), " - 7");
    EXPECT_EQ(s->subTitle->text(), *s->puzzle->title);
    EXPECT_EQ(s->bookName, "rune");
    auto d = dump("open");
    EXPECT_EQ(d["settings"]["lastOpenedLevelKey"], 7);
    EXPECT_EQ(d["settings"]["lastPlayedLevel"], 7) << "raised to the level opened";
    EXPECT_TRUE(d["scenes"]["onBack"]);
    EXPECT_EQ(d["scenes"]["returnTo"], "scene_page");

    // Pressed twice: one way back, with the map page's parameters.
    run(json::array({{{"key", "back"}}}));
    wait(200);
    run(json::array({{{"key", "back"}}}));
    wait(150);
    run(json::array({{{"key", "back"}}}));
    wait(1200);
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_page");
    EXPECT_EQ(Composer::get().previousSceneName(), "scene_board");
    EXPECT_FALSE(Composer::get().onBack) << "the level's back handler does not stay";
    auto page = scene_page::current();
    ASSERT_TRUE(page);
    d = dump("left");
    // The dump is not const here, so indexing an absent "hidden" gives null, and null counts as
    // empty. The search runs only when the list has entries.
    EXPECT_TRUE(d["scenes"]["hidden"].empty() ||
                std::find(d["scenes"]["hidden"].begin(), d["scenes"]["hidden"].end(),
                          "scene_board") == d["scenes"]["hidden"].end())
        << "the level scene removed itself";
    // Opening an earlier level leaves lastPlayedLevel alone.
    open({{"puzzleIndex", 3}});
    d = dump("reopen3");
    EXPECT_EQ(d["settings"]["lastOpenedLevelKey"], 3);
    EXPECT_EQ(d["settings"]["lastPlayedLevel"], 7);
}

// Uses each hint from a count of two and checks the wallet, the puzzle and the level save after
// each. The steps build on one another, since the counts, the exposed letters and the event total
// carry over.
TEST_F(LevelScene, HintsPaidFromTheCountsAndFreeWhenTheyRevealNothing) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 11);
    // Two of each, so that a wrong charge for the second bulb press would show as 0. With a single
    // bulb that press would meet an empty count and open the shop instead.
    wallet(2, 2, 2);
    auto* s = open({{"puzzleIndex", 12}}, 2500);
    ASSERT_TRUE(s && s->board && s->footer);
    const std::string id = s->puzzle->puzzleId;
    for (const char* b : {"hintButton1", "hintButtonVideo", "hintButton2", "hintButton3"}) {
        auto o = runner->findObject(b);
        ASSERT_TRUE(o) << b;
        EXPECT_TRUE(o->isVisible) << b;
    }
    EXPECT_EQ(s->footer->flashTag->shown, "2");

    // Flash: one letter of the showing card, one flash charged.
    tapObject("hintButton1");
    wait(300);
    auto d = dump("flash");
    EXPECT_EQ(d["wallet"]["file"][coinsManager::kFlashKey], 1) << d["wallet"].dump();
    EXPECT_EQ(s->footer->flashTag->shown, "1");
    // The deck's card index is not the clue number that getExposed() takes, so it has to be
    // translated first. The result is optional, and 0 stands in when the card has no clue number.
    const int card =
        s->board->cardsManager->getCardIndex2ClueIndex(s->board->cardsManager->getCurCardIndex())
            .value_or(0);
    EXPECT_EQ(s->puzzle->getExposed(card).second.size(), 1u);
    EXPECT_FALSE(saved(d, "exposeLetCount", id).is_null()) << d[FillPuzzle::kStatsFile].dump();

    // Bulb twice: the second press shows nothing new and costs nothing.
    tapObject("hintButton2");
    wait(300);
    EXPECT_TRUE(s->puzzle->isLenExposed());
    tapObject("hintButton2");
    wait(300);
    d = dump("bulb");
    EXPECT_EQ(d["wallet"]["file"][coinsManager::kBulbKey], 1);

    // Paint: three letters in their cards' colours; the button and the back key come back.
    tapObject("hintButton3");
    wait(100);
    // Checked 100 ms after the tap, while the painting still runs. The long wait that follows lets
    // it finish before the count, the letters and the released back key are read.
    EXPECT_TRUE(Composer::get().backDisabled);
    wait(4000);
    d = dump("paint");
    EXPECT_EQ(d["wallet"]["file"][coinsManager::kPaintKey], 1);
    // Painted positions are kept per clue entry, and the three letters may fall on one card or on
    // several, so the entries are summed.
    size_t painted = 0;
    for (const auto& [written, entry] : s->puzzle->cluePaint)
        painted += entry.positions.size();
    EXPECT_EQ(painted, 3u);
    EXPECT_FALSE(saved(d, "puzzlePaintState", id).is_null()) << d[FillPuzzle::kStatsFile].dump();
    EXPECT_FALSE(Composer::get().backDisabled);

    // The hint analytics carry the counts left.
    int used = 0;
    // Four hint taps were made, but only three revealed something: flash, the first bulb and
    // paint. The expected total of 3 therefore also shows that the free bulb press logs no event.
    for (const auto& e : d["analytics"]["events"])
        if (e.value("name", "") == "hint_used") ++used;
    EXPECT_EQ(used, 3) << d["analytics"].dump();
}

// With no hints left, each button must open the shop whatever the balance is: 5000, 0 and 10 coins
// are tried. The coins stay as they were, and nothing is revealed or painted.
TEST_F(LevelScene, AnEmptyCountOpensTheShopAndChargesNothing) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 11);
    struct Case {
        int kind;
        const char* button;
        long long coins;
    };
    for (const Case c :
         {Case{1, "hintButton1", 5000}, Case{2, "hintButton2", 0}, Case{3, "hintButton3", 10}}) {
        SCOPED_TRACE(c.button);
        wallet(0, 0, 0, c.coins);
        auto* s = open({{"puzzleIndex", 12}}, 2500);
        ASSERT_TRUE(s);
        tapObject(c.button);
        wait(700);
        EXPECT_TRUE(popup_buyHints::busy()) << "the shop is open";
        // The footer is disabled for as long as the shop is open and must be enabled again once it
        // closes, or the player could use no more hints in this level.
        EXPECT_FALSE(s->footer->isEnabled);
        EXPECT_TRUE(s->puzzle->cluePaint.empty());
        EXPECT_FALSE(s->puzzle->isLenExposed());
        auto d = dump(std::string("shop") + std::to_string(c.kind));
        EXPECT_EQ(d["wallet"]["file"][coinsManager::kCoinsKey], c.coins);
        // A second tap while the shop is open does nothing.
        s->hintClicked(c.kind);
        EXPECT_EQ(coinsManager::getHints(c.kind), 0);
        // This back press closes only the shop, so the scene pointer is still good for the footer
        // check below. The second press leaves the level.
        run(json::array({{{"key", "back"}}}));
        wait(800);
        EXPECT_FALSE(popup_buyHints::busy());
        EXPECT_TRUE(s->footer->isEnabled);
        // Leave for the next case.
        run(json::array({{{"key", "back"}}}));
        wait(1200);
    }
}

// Plays the video hint twice in the same level, first broken off and then watched to the end. The
// flag and the "VidwatchedFor" setting outlive the first try and are cleared only by the paid one.
TEST_F(LevelScene, TheFreeVideoHintWatchedAndCutShort) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 11);
    app_settings::set(app_settings::videoExpTimes, 30); // no warning before the video
    wallet(3, 3, 3);
    auto* s = open({{"puzzleIndex", 12}}, 2500);
    ASSERT_TRUE(s);
    // Cut short: no reward, nothing charged, nothing revealed.
    run(json::array({{{"platform", {{"ads", {{"watch", "early"}}}}}}}));
    tapObject("hintButtonVideo");
    wait(1500);
    auto d = dump("early");
    EXPECT_EQ(d["wallet"]["file"][coinsManager::kFlashKey], 3);
    EXPECT_TRUE(s->freeHintVideo) << "the flag waits for a paid video";
    EXPECT_EQ(d["settings"]["VidwatchedFor"], "hint");
    // Watched to the end: one flash paid and spent at once on a letter.
    run(json::array({{{"platform", {{"ads", {{"watch", "end"}}}}}}}));
    wait(1500);
    tapObject("hintButtonVideo");
    wait(1500);
    d = dump("watched");
    // The count goes 3 + 1 - 1 = 3, the same as if nothing had happened, so the wallet's events
    // have to prove that a flash was paid and spent.
    EXPECT_EQ(d["wallet"]["file"][coinsManager::kFlashKey], 3) << d["wallet"].dump();
    // The events are read in order, and a spent flash counts only after the video's payment has
    // been seen. A charge made before the reward would leave spent false.
    bool paid = false, spent = false;
    for (const auto& e : d["wallet"]["events"]) {
        if (e.value("src", "") == "video" && e["change"].value("flash", 0) == 1) paid = true;
        if (paid && e["change"].value("flash", 0) == -1) spent = true;
    }
    EXPECT_TRUE(paid && spent) << d["wallet"]["events"].dump();
    EXPECT_FALSE(s->freeHintVideo);
    EXPECT_TRUE(d["settings"].value("VidwatchedFor", json()).is_null()) << "cleared";
    // get() returns "hint" both when that value is stored and when nothing is, so only the dump
    // above can tell that the setting was cleared.
    EXPECT_EQ(app_settings::get(app_settings::VidwatchedFor), "hint") << "reads its default";
    const int card =
        s->board->cardsManager->getCardIndex2ClueIndex(s->board->cardsManager->getCurCardIndex())
            .value_or(0);
    EXPECT_EQ(s->puzzle->getExposed(card).second.size(), 1u);
}

// A level number that cannot be opened must send the player back without leaving a scene or a back
// handler behind. The table also fixes what happens to the stored level, and the end of the test
// covers the fallback when there is none.
TEST_F(LevelScene, ParametersThatNameNoLevelGoBack) {
    start();
    // Levels count from 1, so count() + 1 is the first number past the end.
    const int pastTheList = puzzles::count() + 1;
    struct Case {
        const char* what;
        json params;
        json lastOpened; // the setting before
        json lastOpenedAfter;
    };
    // Level 0 and 1.5 are refused before anything is stored. A whole number past the list is still
    // written to lastOpenedLevelKey although the scene then goes back. A bad value that was
    // already stored is left as it is.
    const Case cases[] = {
        {"level 0", {{"puzzleIndex", 0}}, nullptr, nullptr},
        {"level 1.5", {{"puzzleIndex", 1.5}}, nullptr, nullptr},
        {"absent, a bad stored level", json::object(), "x", "x"},
        {"past the list", {{"puzzleIndex", pastTheList}}, nullptr, pastTheList},
        {"absent, the stored level past the list", json::object(), pastTheList + 49,
         pastTheList + 49},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins from a neutral scene, which is also set as the place to return to.
        // Ending up there with no current level scene shows that the level went back by itself.
        Composer::get().gotoScene("scene_reference", {.time = 0});
        wait(50);
        Composer::get().returnTo = "scene_reference";
        app_settings::set(app_settings::lastOpenedLevelKey, c.lastOpened);
        open(c.params, 1200);
        EXPECT_EQ(Composer::get().currentSceneName(), "scene_reference");
        EXPECT_FALSE(scene_board::current());
        EXPECT_FALSE(Composer::get().onBack);
        auto d = dump("bad");
        EXPECT_EQ(d["settings"].value("lastOpenedLevelKey", json()), c.lastOpenedAfter);
    }
    // Without parameters and without a stored level: the next level to play.
    app_settings::set(app_settings::lastOpenedLevelKey, nullptr);
    app_settings::set(app_settings::maxSolvedLevelKey, 4);
    auto* s = open(json::object());
    ASSERT_TRUE(s);
    // With 4 levels solved the next one is 5, and opening it also stores 5 as the last opened
    // level.
    EXPECT_EQ(s->level, 5);
    EXPECT_EQ(app_settings::get(app_settings::lastOpenedLevelKey), 5);
}

// Buys flashes from the shop that an empty count opens. Pack 2 takes 50 of the 60 coins and gives
// 6 flashes, leaving 10 coins, and the next hint brings the flashes to 5.
TEST_F(LevelScene, AHintPaidFromCoinsThroughTheShopAndTooFewCoins) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 11);
    wallet(0, 0, 0, 60);
    auto* s = open({{"puzzleIndex", 12}}, 2500);
    ASSERT_TRUE(s);
    // confirmGrant appears only after the pack is tapped, so the script waits for the object
    // before going on. The last wait gives the shop time to close, which the enabled footer below
    // relies on.
    run(json::parse(R"([{"tap": "hintButton1"}, {"wait": 1200}, {"tap": "pack2"},
            {"wait_until": {"object": "confirmGrant"}, "timeout": 1000}, {"wait": 1200},
            {"tap": "confirmGrant"}, {"wait": 3000}])"));
    auto d = dump("bought");
    EXPECT_EQ(d["wallet"]["file"][coinsManager::kCoinsKey], 10) << d["wallet"].dump();
    EXPECT_EQ(d["wallet"]["file"][coinsManager::kFlashKey], 6);
    EXPECT_EQ(s->footer->flashTag->shown, "6") << "the coin listener refreshed the badge";
    EXPECT_TRUE(s->footer->isEnabled);
    // The bought flash pays for the next letter.
    tapObject("hintButton1");
    wait(300);
    d = dump("spent");
    EXPECT_EQ(d["wallet"]["file"][coinsManager::kFlashKey], 5);
    const int card =
        s->board->cardsManager->getCardIndex2ClueIndex(s->board->cardsManager->getCurCardIndex())
            .value_or(0);
    EXPECT_EQ(s->puzzle->getExposed(card).second.size(), 1u);

    // Too few coins for any pack: the shop leads to the ways of earning coins, nothing is spent.
    wallet(0, 0, 0, 5);
    tapObject("hintButton2");
    run(json::parse(R"([{"wait": 1200}, {"tap": "pack1"},
            {"wait_until": {"object": "popupButton_negative"}, "timeout": 1000}])"));
    EXPECT_TRUE(popup_buyHints::busy());
    EXPECT_EQ(coinsManager::coins(), 5);
    EXPECT_EQ(coinsManager::bulb(), 0);
    EXPECT_FALSE(s->puzzle->isLenExposed());
}

// Level 15 is open in each case. Progress that did not change keeps the player there even at 20,
// and so does a merge to 14, since 15 is then the next level. A merge to 40 leads to the same
// book's map, and one to 120 to the list of books.
TEST_F(LevelScene, ASignInLeavesOnlyWhenItMovedTheProgress) {
    struct Case {
        const char* what;
        long long before, after; // maxSolvedLevelKey before the sign-in and after its merge
        const char* scene;       // where the player is then
        json params;
    };
    const Case cases[] = {
        {"a replay, nothing merged", 20, 20, "scene_board", nullptr},
        {"merged up to the level in play", 10, 14, "scene_board", nullptr},
        {"merged further in the same book", 14, 40, "scene_page", {{"bookIndex", 1}}},
        {"merged into another book", 14, 120, "scene_books", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        app_settings::set(app_settings::maxSolvedLevelKey, c.before);
        auto* s = open({{"puzzleIndex", 15}});
        ASSERT_TRUE(s);
        // Changing the setting while the level is open plays the part of the merge. The event
        // itself carries only the phase, so the setting must be changed before the event is sent.
        app_settings::set(app_settings::maxSolvedLevelKey, c.after);
        run(json::array({{{"event", "SignEvent"}, {"data", {{"phase", "signedIn"}}}}}));
        wait(600);
        EXPECT_EQ(Composer::get().currentSceneName(), c.scene);
        if (c.params.is_object()) {
            auto page = scene_page::current();
            ASSERT_TRUE(page);
            EXPECT_EQ(page->params.value("bookIndex", 0), 1);
        }
        // A player who stays in the level keeps its back handler, so its absence is checked only
        // for the cases that leave.
        if (std::string(c.scene) != "scene_board") {
            EXPECT_FALSE(Composer::get().onBack) << "no back handler of the level stays";
        }
        // Ends this case's run so that the next start() begins afresh. After the last case the
        // framework calls TearDown() once more, so it has to bear being called twice.
        TearDown();
    }
}

TEST_F(LevelScene, TheSidePanelsBackItemLeavesForTheMap) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 11);
    auto* s = open({{"puzzleIndex", 12}}, 2500);
    ASSERT_TRUE(s);
    tapObject("burgerArea");
    wait(1500);
    auto panel = DrazzPanel::current();
    ASSERT_TRUE(panel && panel->showing);
    auto back = panel->findByName("panelItem_back");
    ASSERT_TRUE(back);
    auto b = back->contentBounds();
    run(json::array({{{"tap", {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2}}}}));
    wait(1500);
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_page");
    auto page = scene_page::current();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->params.value("fromScene", ""), "scene_board");
    // Only the presence of showingAd is checked; its value is left open.
    EXPECT_TRUE(page->params.contains("showingAd"));
}

TEST_F(LevelScene, TheFlashOnAProverbCardWorksOnTheNextCardWithAnAnswer) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 17);
    wallet(2, 0, 0);
    auto* s = open({{"puzzleIndex", 18}}, 2500);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->puzzle->type, Puzzle::Type::Proverb);
    tapObject("hintButton1");
    wait(600);
    EXPECT_EQ(coinsManager::flash(), 1);
    auto& deck = *s->board->cardsManager;
    // The showing card is read after the flash, because the deck may have moved on from the card
    // that was showing at the tap. One flash is charged for the one letter, 2 - 1 = 1.
    auto number = deck.getCardIndex2ClueIndex(deck.getCurCardIndex());
    ASSERT_TRUE(number);
    EXPECT_TRUE(s->puzzle->getCurrentClueAnswer(*number)) << "the showing card has an answer";
    EXPECT_EQ(s->puzzle->getExposed(*number).second.size(), 1u);
}

TEST_F(LevelScene, FooterByLevel) {
    start();
    struct Case {
        int level;
        bool footer, flash, bulb, paint;
    };
    // The footer starts at level 2, flash and the video button together at 3, and bulb at 4. Paint
    // is not there at 4 and is there at 6; level 5 is not tried.
    for (const Case c : {Case{1, false, false, false, false}, Case{2, true, false, false, false},
                         Case{3, true, true, false, false}, Case{4, true, true, true, false},
                         Case{6, true, true, true, true}}) {
        SCOPED_TRACE(c.level);
        Composer::get().gotoScene("scene_reference", {.time = 0});
        wait(50);
        // Before the footer has come in: a hint tutorial then shows its own button.
        auto* s = open({{"puzzleIndex", c.level}}, 1000);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->footer->isVisible, c.footer);
        EXPECT_EQ(s->footer->flashButton->isVisible, c.flash);
        EXPECT_EQ(s->footer->videoButton->isVisible, c.flash);
        EXPECT_EQ(s->footer->bulbButton->isVisible, c.bulb);
        EXPECT_EQ(s->footer->paintButton->isVisible, c.paint);
    }
}

TEST_F(LevelScene, AtRestOnAPhoneAndATablet) {
    struct Profile {
        const char* device;
        int w, h;
    };
    const auto shots = vendrix::testing::outDir("level_scene_rest");
    for (const Profile p : {Profile{"android-phone", 540, 960}, Profile{"ipad", 768, 1024}}) {
        SCOPED_TRACE(p.device);
        // Comes before start(), so on the first pass it runs with nothing started by this test,
        // and on the second it ends the phone's run.
        TearDown();
        start(p.device, p.w, p.h);
        app_settings::set(app_settings::maxSolvedLevelKey, 11);
        // The three counts cover the badge's forms: one digit, two digits, and 0, which shows a
        // plus instead of a number.
        wallet(3, 12, 0, 1250);
        auto* s = open({{"puzzleIndex", 12}}, 3500);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->coinText->text(), "1250");
        EXPECT_EQ(s->footer->bulbTag->shown, "12");
        EXPECT_TRUE(s->footer->paintTag->plus);
        auto shot = shots / (std::string("rest_") + p.device + ".png");
        run(json::array({{{"shot", shot.string()}}}));
        EXPECT_TRUE(std::filesystem::exists(shot));
        // The board stands between the header and the footer; the grid's shadow may reach into the
        // buttons' empty margin, never to their middle.
        auto header = s->m_header->contentBounds();
        auto grid = s->board->grid->contentBounds();
        // y grows downwards, so the grid's top edge must not lie above the header's bottom edge.
        // One unit of overlap is allowed.
        EXPECT_GE(grid.yMin, header.yMax - 1);
        EXPECT_LT(grid.yMax, s->footer->flashButton->y);
    }
}

} // namespace
