// The map page played headless on the virtual clock: where it opens for a progress, the spots'
// looks and what a tap on them does, the update asks, the arrows and the page turn with its
// timings, opening spots in place, the player's head walking in, a won level returning to the
// map, and the rule that nothing of the page runs once it has left.
#include <gtest/gtest.h>

#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/effects.h"
#include "engine/sprite.h"
#include "screens/bookData.h"
#include "screens/scene_board.h"
#include "screens/scene_page.h"
#include "support/map_play.h"
#include "ui/colors.h"
#include "ui/popup_scene.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;
using scene_page::ScenePage;

namespace {

// Runs each test once per device name, which SetUp hands to start(). The tests write settings with
// progress(), open the map with enter() and move the virtual clock with wait(), then read the page
// object's fields directly.
class MapPage : public vendrix::testing::MapPlay,
                public ::testing::WithParamInterface<std::string> {
  protected:
    void SetUp() override {
        // The update rule outlives the page and even the remote value it came from, so one left by
        // an earlier test would put asks in front of this test's levels.
        scene_page::forgetUpdateRule();
        start("map/" + testName(), GetParam().c_str(), 0, 0);
    }
    void TearDown() override {
        LevelPlay::TearDown();
        scene_page::forgetUpdateRule();
    }
    // Looks a spot up by its level number over all books, not by the number written on it. Returns
    // null when the level is not on the page shown, so a caller that goes on to use the spot needs
    // a level of this page.
    scene_page::LevelSpotPtr spot(const ScenePage& p, long long level) {
        for (auto& s : p.pageGroup->levels)
            if (s && s->level == level) return s;
        return nullptr;
    }
    // The tap opened the level scene: it shows, or it went straight back because the shipped
    // level list does not reach that level.
    static bool boardOpened() {
        auto& c = Composer::get();
        return c.currentSceneName() == "scene_board" || c.previousSceneName() == "scene_board";
    }
    // Folds the fill and the walking flag into one word, so that a failed comparison names the
    // look. The flag counts only when there is a fill.
    static std::string fillOf(const scene_page::LevelSpot& s) {
        if (!s.pathFill) return "none";
        return s.walking ? "walking" : "still";
    }
};

// Null clears both completion keys. The cases of one test share the settings, and a completion
// kept by one case would otherwise decide where the next one opens.
const json kNoKeys = {{"justCompletePage", nullptr}, {"justCompleteBook", nullptr}};

// A page has 10 spots and a book 10 pages, so the expected place follows from the current level:
// 25 is on page 3 of book 1, and 311 is on page 2 of book 4. Each case sets its progress, opens
// the map, compares every spot with the current level and then taps one.
TEST_P(MapPage, WhereTheMapOpensAndWhatItsSpotsShow) {
    struct Case {
        const char* what;
        json keys;
        json params;
        int book, page;
        // One past the solved count and at most 311. While a completion is still to be shown it
        // stays on the level just solved: 20 solved with page 2 just completed gives 20, not 21.
        long long curLevel;
        long long tapLevel;
        ScenePage::TapResult tap;
        json keysAfter; // the completion keys once the map has opened
    };
    using T = ScenePage::TapResult;
    // A completion key survives only when it fits the solved count. Page 2 stays with 20 solved
    // and goes with 24. At 100 solved, the end of a book, book 1 stays, while page 10 and book 2
    // are cleared and the map opens on level 101.
    const Case cases[] = {
        {"a new player",
         {{"maxSolvedLevelKey", 0}},
         json::object(),
         1,
         1,
         1,
         1,
         T::Board,
         {nullptr, nullptr}},
        {"24 solved: spot 25 is current",
         {{"maxSolvedLevelKey", 24}},
         json::object(),
         1,
         3,
         25,
         24,
         T::Board,
         {nullptr, nullptr}},
        {"every level solved: 311 is coming soon",
         {{"maxSolvedLevelKey", 310}},
         json::object(),
         4,
         2,
         311,
         311,
         T::ComingSoon,
         {nullptr, nullptr}},
        {"an earlier book opens at its last page",
         {{"maxSolvedLevelKey", 150}},
         {{"bookIndex", 1}},
         1,
         10,
         151,
         95,
         T::Board,
         {nullptr, nullptr}},
        {"back from a level in the middle of a page (its secret already found)",
         // Asked for notifications and a rating before: no ask stands over the spots.
         {{"maxSolvedLevelKey", 13},
          {"notiAskPageLastLevel", 8},
          {"rateShownLevel", 11},
          {"secretRevealed", {1}}},
         {{"fromScene", "scene_board"}, {"showingAd", false}},
         1,
         2,
         14,
         14,
         T::Board,
         {nullptr, nullptr}},
        {"a page just completed keeps its last level current",
         {{"maxSolvedLevelKey", 10}, {"justCompletePage", 1}},
         {{"fromScene", "scene_board"}},
         1,
         1,
         10,
         10,
         T::None,
         {1, nullptr}},
        {"a completed page is kept when the shelf opens its own book",
         {{"maxSolvedLevelKey", 20}, {"justCompletePage", 2}},
         {{"bookIndex", 1}},
         1,
         2,
         20,
         20,
         T::None,
         {2, nullptr}},
        {"a book just completed",
         {{"maxSolvedLevelKey", 100}, {"justCompleteBook", 1}},
         json::object(),
         1,
         10,
         100,
         100,
         T::None,
         {nullptr, 1}},
        {"a stale page key is cleared",
         {{"maxSolvedLevelKey", 24}, {"justCompletePage", 2}},
         json::object(),
         1,
         3,
         25,
         25,
         T::Board,
         {nullptr, nullptr}},
        {"a page key on a book's end is cleared",
         {{"maxSolvedLevelKey", 100}, {"justCompletePage", 10}},
         json::object(),
         2,
         1,
         101,
         101,
         T::Board,
         {nullptr, nullptr}},
        {"a book key naming another book is cleared",
         {{"maxSolvedLevelKey", 100}, {"justCompleteBook", 2}},
         json::object(),
         2,
         1,
         101,
         101,
         T::Board,
         {nullptr, nullptr}},
        {"a stale key with bookIndex is cleared",
         {{"maxSolvedLevelKey", 31}, {"justCompletePage", 3}},
         {{"bookIndex", 1}},
         1,
         4,
         32,
         32,
         T::Board,
         {nullptr, nullptr}},
        {"progress past the last level is held at it",
         {{"maxSolvedLevelKey", 5000}},
         json::object(),
         4,
         2,
         311,
         311,
         T::ComingSoon,
         {nullptr, nullptr}},
        {"a book index outside the books is ignored",
         {{"maxSolvedLevelKey", 24}},
         {{"bookIndex", 11}},
         1,
         3,
         25,
         25,
         T::Board,
         {nullptr, nullptr}},
        {"progress that is not a number reads as none",
         {{"maxSolvedLevelKey", "x"}},
         json::object(),
         1,
         1,
         1,
         1,
         T::Board,
         {nullptr, nullptr}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared first and in a call of its own, so that the case's keys, written next, have the
        // last word.
        progress(kNoKeys);
        progress(c.keys);
        // Spots come in 88 ms apart and take 500 ms each, so the tenth is in at 9 * 88 + 500 =
        // 1292 ms; by 1500 ms the whole page can be checked.
        auto p = enter(c.params, 1500);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->myCurrBook, c.book);
        EXPECT_EQ(p->myCurrPage, c.page);
        EXPECT_EQ(p->currPageNumber, c.page);
        EXPECT_EQ(p->curLevel, c.curLevel);
        EXPECT_EQ(app_settings::get("justCompletePage"), c.keysAfter[0]);
        EXPECT_EQ(app_settings::get("justCompleteBook"), c.keysAfter[1]);
        for (const auto& s : p->pageGroup->levels) {
            ASSERT_TRUE(s);
            SCOPED_TRACE("level " + std::to_string(s->level));
            auto state = scene_page::spotState(s->level, p->curLevel);
            // Fill, tap area and number colour all hang on this one condition. On page 10 of book
            // 1 with level 151 current, all ten spots are open and still, and none is walking.
            const bool open = s->level <= p->curLevel;
            EXPECT_EQ(fillOf(*s), !open                                     ? "none"
                                  : state == scene_page::SpotState::Current ? "walking"
                                                                            : "still");
            EXPECT_EQ(s->touchArea != nullptr, open);
            EXPECT_EQ(s->numberHex == scene_page::kClosedColor, !open);
            // Level 311 is open and current here, yet it does not exist; that is why its tap
            // answers with the coming soon popup instead of the board.
            EXPECT_EQ(s->notExist, s->level > 310);
            EXPECT_EQ(s->number->text(), std::to_string(bookData::writtenNumber(s->level)));
        }
        // The pulse stands on the spot of the current level, when it is on this page.
        auto cur = spot(*p, c.curLevel);
        // With the current level on another page both sides are null, so this also checks that
        // nothing pulses there.
        EXPECT_EQ(p->pageGroup->pulsing, cur);
        tapLevel(c.tapLevel);
        EXPECT_EQ(p->lastTap, c.tap);
        // A level opens 200 ms after its tap, so 250 ms is enough to see the board come up.
        wait(250);
        if (c.tap == T::Board) {
            EXPECT_TRUE(boardOpened());
            EXPECT_EQ(scene_board::lastParams(), json({{"puzzleIndex", c.tapLevel}}));
        } else if (c.tap == T::None) {
            // A completion still to be shown: its popup came 500 ms in and holds the page.
            EXPECT_EQ(Composer::get().currentSceneName(), "scene_page");
            EXPECT_TRUE(p->completionPopup);
        } else {
            EXPECT_EQ(Composer::get().currentSceneName(), "scene_page");
            ASSERT_TRUE(p->comingSoon);
            EXPECT_EQ(p->comingSoon->content->titleText->text(), "قريباً");
        }
        // Closed spots take no tap.
        if (c.curLevel % 10 != 0 && c.curLevel < p->pageGroup->layout.lastLevel &&
            Composer::get().currentSceneName() == "scene_page") {
            // Looked for only while the map still shows and the level after the current one can be
            // on this page. With 311 current it asks for tapArea_312, which must not exist.
            EXPECT_FALSE(runner->findObject("tapArea_" + std::to_string(c.curLevel + 1)));
        }
    }
}

TEST_P(MapPage, TheSpotWritten25OnPage3OfBook2OpensLevel125After200Ms) {
    // 130 solved makes 131 current, on page 4 of book 2. Level 125 is the fifth spot of page 3,
    // one turn back, and is written 25 because numbers start again with each book.
    progress({{"maxSolvedLevelKey", 130}});
    auto p = enter({{"bookIndex", 2}}, 800);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->myCurrBook, 2);
    p->prevPage(3);
    wait(1000);
    ASSERT_EQ(p->currPageNumber, 3);
    auto s = spot(*p, 125);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->number->text(), "25");
    tapLevel(125);
    // The two waits stand on either side of the 200 ms delay: at 150 ms the map still shows, at
    // 250 ms the board has been opened.
    wait(150);
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_page") << "the leave waits 200 ms";
    wait(100);
    EXPECT_TRUE(boardOpened());
    EXPECT_EQ(scene_board::lastParams()["puzzleIndex"], 125);
}

TEST_P(MapPage, UpdateAsksBlockOrDelayALevel) {
    // Gives an empty text when there is no overlay, when the overlay is not a popup or when it has
    // no title, so a missing ask fails as a plain comparison of texts.
    auto popupTitle = []() -> std::string {
        auto ps = std::dynamic_pointer_cast<popup::PopupScene>(Composer::get().overlay());
        if (!ps || !ps->params().p.title) return "";
        return *ps->params().p.title;
    };
    // Waits before the back key so that the popup has come up, and after it so that it has gone.
    // An overlay left standing would spoil the taps that follow.
    auto closePopup = [&] {
        run(json::parse(R"([{"wait": 400}, {"key": "back"}, {"wait": 500}])"));
        EXPECT_EQ(Composer::get().overlay(), nullptr);
    };

    // A forced level, written as a text, never opens.
    remote->set("updateOnLevel", {{"forceLevels", {"20"}}, {"msg", "الإصدار الجديد"}});
    progress({{"maxSolvedLevelKey", 25}});
    auto p = enter({}, 900);
    // With 25 solved the map opens on page 3; levels 19 and 20 are on page 2.
    p->prevPage();
    wait(1000);
    // Tapped twice because a forced ask is never used up, unlike the optional one further down.
    for (int i = 0; i < 2; ++i) {
        tapLevel(20);
        wait(300);
        EXPECT_EQ(popupTitle(), "تحديث !");
        auto ps = std::dynamic_pointer_cast<popup::PopupScene>(Composer::get().overlay());
        ASSERT_TRUE(ps);
        EXPECT_EQ(*ps->params().p.text, "يجب عليك تحديث اللعبة لمتابعة اللعب\nالإصدار الجديد");
        closePopup();
        EXPECT_EQ(Composer::get().currentSceneName(), "scene_page");
    }
    tapLevel(19);
    wait(300);
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_board") << "other levels open";

    // An optional level asks once, then opens; a higher optional level asks again; the rule
    // stays when the remote value goes away.
    remote->set("updateOnLevel", {{"optLevels", {20, 30}}});
    // Sets the last asked level back to 0 and makes 20 the current level, so its first tap has to
    // ask.
    progress({{"updatePopupShown", 0}, {"maxSolvedLevelKey", 19}});
    p = enter({}, 900);
    tapLevel(20);
    wait(300);
    EXPECT_EQ(popupTitle(), "متوفر تحديث");
    // Stores the level that was asked for. The next tap on 20 finds it and opens the level, while
    // 30 is higher than the stored 20 and asks again.
    EXPECT_EQ(app_settings::get("updatePopupShown"), 20);
    closePopup();
    tapLevel(20);
    wait(300);
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_board");

    // Only the remote value goes; the page keeps using the rule it read before, so level 30 still
    // asks.
    remote->set("updateOnLevel", nullptr);
    progress({{"maxSolvedLevelKey", 29}});
    p = enter({}, 900);
    tapLevel(30);
    wait(300);
    EXPECT_EQ(popupTitle(), "متوفر تحديث");
    EXPECT_EQ(app_settings::get("updatePopupShown"), 30);
    closePopup();
    tapLevel(30);
    wait(300);
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_board") << "asked once, then it opens";
}

// The last reachable page is the opening page plus showPagesAhead, held at 10: page 9 with 4 ahead
// stops at 10, not 13. Each case taps forward to that limit, tries once more, then goes back to
// page 1.
TEST_P(MapPage, ArrowsReachShowPagesAheadAndRefuseDuringATurn) {
    struct Case {
        const char* what;
        long long solved;
        json params;
        json ahead; // remote showPagesAhead, null for the default
        int home;
        int lastReachable;
    };
    const Case cases[] = {
        {"new player, default 2", 0, json::object(), nullptr, 1, 3},
        {"page 3, default 2", 24, json::object(), nullptr, 3, 5},
        {"page 9 stops at page 10", 85, json::object(), 4, 9, 10},
        {"no pages ahead", 24, json::object(), 0, 3, 3},
        {"an earlier book at page 10", 150, {{"bookIndex", 1}}, nullptr, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A null value brings back the default of 2, so the setting of one case does not reach the
        // next.
        remote->set("showPagesAhead", c.ahead);
        progress(kNoKeys);
        progress({{"maxSolvedLevelKey", c.solved}});
        auto p = enter(c.params, 1500);
        ASSERT_EQ(p->currPageNumber, c.home);
        EXPECT_EQ(p->arrowPrev->alpha, c.home > 1 ? 1 : 0);
        for (int page = c.home; page < c.lastReachable; ++page) {
            EXPECT_FALSE(p->arrowNext->disabled) << "on page " << page;
            run(json::array({{{"tap", "arrowNext"}}}));
            EXPECT_TRUE(p->turning());
            // A second tap during the turn is dropped.
            run(json::array({{{"tap", "arrowNext"}}}));
            // The page number changes when the turn starts, not when it ends. Had the second tap
            // counted, it would already read page + 2.
            EXPECT_EQ(p->currPageNumber, page + 1);
            // A forward turn ends after about 923 ms; the rest leaves time for the arrows to
            // settle.
            wait(1400);
            EXPECT_FALSE(p->turning());
            EXPECT_DOUBLE_EQ(p->arrowPrev->alpha, 1);
        }
        EXPECT_TRUE(p->arrowNext->disabled);
        run(json::array({{{"tap", "arrowNext"}}}));
        EXPECT_FALSE(p->turning());
        EXPECT_EQ(p->currPageNumber, c.lastReachable);
        // A disabled next arrow stays visible while the book has more pages, and is hidden only on
        // page 10.
        EXPECT_DOUBLE_EQ(p->arrowNext->alpha, c.lastReachable == 10 ? 0 : 1);
        // Back to page 1; there the previous arrow fades out and does nothing.
        while (p->currPageNumber > 1) {
            // Turns by method call instead of by arrow. A backward turn takes about 769 ms, so
            // after 900 ms the next one is accepted.
            ASSERT_TRUE(p->prevPage());
            wait(900);
        }
        wait(500);
        EXPECT_DOUBLE_EQ(p->arrowPrev->alpha, 0);
        EXPECT_FALSE(p->prevPage());
        // The lowest limit in the table is page 3, so from page 1 there is a page to turn to in
        // each case.
        EXPECT_FALSE(p->arrowNext->disabled);
    }
}

// Without a target, nextPage() obeys the arrow, which is disabled here because no pages ahead are
// shown. With a target it passes the arrow but still refuses a running turn, a page beyond 10, the
// page already shown and a target on the wrong side.
TEST_P(MapPage, ATargetTurnsPastADisabledArrow) {
    remote->set("showPagesAhead", 0);
    progress({{"maxSolvedLevelKey", 24}});
    auto p = enter({}, 1500);
    ASSERT_TRUE(p->arrowNext->disabled);
    EXPECT_FALSE(p->nextPage());
    EXPECT_TRUE(p->nextPage(4));
    EXPECT_FALSE(p->nextPage(5)) << "refused while the turn runs";
    wait(1000);
    EXPECT_EQ(p->currPageNumber, 4);
    EXPECT_EQ(p->pageGroup->page, 4);
    EXPECT_FALSE(p->nextPage(11));
    EXPECT_FALSE(p->nextPage(4));
    EXPECT_FALSE(p->prevPage(4));
}

// Steps the clock to moments just before and after each expected change and reads the mask offsets
// of the old and the new page. Positions are compared in page widths, so the same numbers hold on
// every device.
TEST_P(MapPage, PageTurnsRunOnTheirTimes) {
    progress({{"maxSolvedLevelKey", 24}});
    auto p = enter({}, 1500);
    const double pw = p->pageWidth;
    // A page without the property counts as standing at 0, its place at rest.
    auto maskX = [](const DisplayObjectPtr& o) { return o->getProperty("maskX").value_or(0); };
    // Runs whole frames until the given time since t0 is reached, so it stops on the first frame
    // at or after it. The small margin absorbs rounding in the summed frame times.
    auto stepTo = [&](double t0, double at) {
        while (Clock::get().nowMs() - t0 < at - 1e-6)
            ASSERT_TRUE(runner->frame());
    };

    // Forward: the old page waits 192.3 ms, jumps 0.15 page widths and leaves in 707.7 ms; the new
    // one comes in from 1.15 page widths in 769.2 ms after 153.8 ms.
    auto old = p->pageGroup;
    // Taken right before the turn starts, since every time below is counted from it. The pointer
    // to the old page is kept so that it can still be read once the turn has replaced it.
    double t0 = Clock::get().nowMs();
    ASSERT_TRUE(p->nextPage());
    auto fresh = p->pageGroup;
    ASSERT_NE(old, fresh);
    ASSERT_TRUE(old->mask() && fresh->mask());
    EXPECT_EQ(fresh->mask()->file, "res2/map/rect_mask2.png");
    EXPECT_NEAR(fresh->mask()->scaleX * 64, 1.3 * pw, 1e-6);
    stepTo(t0, 150);
    EXPECT_DOUBLE_EQ(maskX(old), 0);
    EXPECT_DOUBLE_EQ(maskX(fresh), 1.15 * pw);
    stepTo(t0, 200);
    // The tolerance leaves room for the way covered since the jump at 192.3 ms.
    EXPECT_NEAR(maskX(old), -0.15 * pw, 0.03 * pw);
    EXPECT_LT(maskX(fresh), 1.15 * pw);
    stepTo(t0, 880);
    EXPECT_GT(maskX(old), -1.15 * pw);
    // The old page is out at 192.3 + 707.7 = 900 ms, but the new one arrives only at 153.8 + 769.2
    // = 923 ms. Between the two the turn still counts as running and the old page is not yet
    // deleted.
    stepTo(t0, 905);
    EXPECT_DOUBLE_EQ(maskX(old), -1.15 * pw);
    EXPECT_TRUE(p->turning());
    EXPECT_FALSE(old->isRemoved());
    stepTo(t0, 940);
    EXPECT_FALSE(p->turning());
    EXPECT_TRUE(old->isRemoved()) << "the covered page is deleted when the new one has arrived";
    EXPECT_FALSE(fresh->isRemoved());

    // Backward: the old page leaves in 730.8 ms at once; the new one comes from the left in
    // 730.8 ms after 38.5 ms.
    old = p->pageGroup;
    // Counted from a new start. The old page is out at 730.8 ms and the new one arrives at 38.5 +
    // 730.8 = 769.3 ms, so 735 falls between the two and 790 after both.
    t0 = Clock::get().nowMs();
    ASSERT_TRUE(p->prevPage());
    fresh = p->pageGroup;
    stepTo(t0, 30);
    EXPECT_DOUBLE_EQ(maskX(fresh), -1.15 * pw);
    EXPECT_GT(maskX(old), 0);
    stepTo(t0, 735);
    EXPECT_DOUBLE_EQ(maskX(old), 1.15 * pw);
    EXPECT_LT(maskX(fresh), 0);
    EXPECT_TRUE(p->turning());
    stepTo(t0, 790);
    EXPECT_FALSE(p->turning());
    EXPECT_TRUE(old->isRemoved());
    // The mask serves the turn only and is taken off when the page has arrived.
    EXPECT_EQ(fresh->mask(), nullptr);
    EXPECT_EQ(p->currPageNumber, 3);
}

TEST_P(MapPage, TheCurrentSpotPulsesInFourStepsWithoutEnd) {
    progress({{"maxSolvedLevelKey", 24}});
    // Taken before the page opens, because the spots' entry times count from there.
    double t0 = Clock::get().nowMs();
    auto p = enter({}, 20);
    auto s = spot(*p, 25);
    ASSERT_TRUE(s);
    auto stepTo = [&](double at) {
        while (Clock::get().nowMs() - t0 < at - 1e-6)
            ASSERT_TRUE(runner->frame());
    };
    auto colorIs = [&](const char* hex) {
        auto want = colors::toRGB(hex);
        auto got = s->number->fillColor;
        return std::abs(got.r - want.r) < 0.01 && std::abs(got.g - want.g) < 0.01 &&
               std::abs(got.b - want.b) < 0.01;
    };
    // Spot 5 pops in from 352 ms for 500 ms; then each step waits 10 ms and runs 900 or 670 ms.
    double start = 4 * 88 + 500;
    // The start is 852 ms, so this looks at 832 ms, while the spot is still coming in.
    stepTo(start - 20);
    EXPECT_EQ(p->pageGroup->pulsing, nullptr) << "no pulse before the spot is in";
    struct Look {
        double rotation, scale;
        const char* color;
    };
    // The look each step ends on, not the one it starts from. The fourth ends at -6 degrees and
    // plain scale, which is where the first begins, so the rounds join without a jump.
    const Look looks[] = {{0, 1.15, scene_page::kPulseColor},
                          {6, 1, scene_page::kNumberColor},
                          {0, 1.15, scene_page::kPulseColor},
                          {-6, 1, scene_page::kNumberColor}};
    const double times[] = {900, 670, 900, 670};
    // Frame by frame: each time the sequence moves on, the step before has reached its look, and
    // it took its 10 ms wait and its time (to within the frames it starts and ends on).
    stepTo(start + 2 * Clock::kVirtualFrameMs);
    ASSERT_EQ(p->pageGroup->pulsing, s);
    auto seq = p->pageGroup->pulse;
    int index = seq->curFuncIndex();
    // Measured from the frame on which the running pulse was first seen, a little after it began;
    // the tolerance on the first step's time covers that.
    double since = Clock::get().nowMs();
    EXPECT_NEAR(s->rotation, -6, 0.5) << "it starts tilted";
    // Twelve steps are three full rounds. A step's end is noticed by the index changing, whatever
    // its new value, so refilling the sequence does not disturb the count.
    for (int n = 0; n < 12; ++n) {
        SCOPED_TRACE("step " + std::to_string(n + 1));
        const int i = n % 4;
        while (seq->curFuncIndex() == index)
            ASSERT_TRUE(runner->frame());
        index = seq->curFuncIndex();
        const double took = Clock::get().nowMs() - since;
        since = Clock::get().nowMs();
        // A step is expected to take 910 or 680 ms. Its start and its end are each seen up to a
        // frame late, hence the two frames of tolerance.
        EXPECT_NEAR(took, 10 + times[i], 2 * Clock::kVirtualFrameMs + 1);
        EXPECT_EQ(p->pageGroup->pulsing, s);
        EXPECT_EQ(p->pageGroup->pulse, seq) << "one sequence, refilled";
        EXPECT_NEAR(s->rotation, looks[i].rotation, 1e-6);
        EXPECT_NEAR(s->xScale, looks[i].scale, 1e-6);
        EXPECT_TRUE(colorIs(looks[i].color));
    }
}

TEST_P(MapPage, JumpLevelsOpensThePassedSpotsInPlace) {
    progress({{"maxSolvedLevelKey", 22}});
    auto p = enter({}, 1500);
    ASSERT_EQ(p->curLevel, 23);
    // Remembers the objects themselves, so that the checks can tell a spot left alone from one
    // rebuilt with the same look.
    std::map<long long, DisplayObjectPtr> fills, areas;
    for (auto& s : p->pageGroup->levels) {
        fills[s->level] = s->pathFill;
        areas[s->level] = s->touchArea;
    }
    // A jump of zero must replace nothing: the current level, every fill and every tap area stay
    // the same.
    p->jumpLevels(0);
    wait(500);
    EXPECT_EQ(p->curLevel, 23);
    for (auto& s : p->pageGroup->levels) {
        EXPECT_EQ(s->pathFill, fills[s->level]) << s->level;
        EXPECT_EQ(s->touchArea, areas[s->level]) << s->level;
    }
    EXPECT_EQ(p->pageGroup->pulsing, spot(*p, 23));

    p->jumpLevels(3);
    // The level counts as current at once, 23 + 3 = 26, while the spots get 1200 ms to follow.
    EXPECT_EQ(p->curLevel, 26);
    wait(1200);
    // Level 23 was pulsing when the jump came, so its colour and its tilt have to be back at rest,
    // not left as the pulse had them.
    for (long long l : {23, 24, 25}) {
        auto s = spot(*p, l);
        EXPECT_EQ(fillOf(*s), "still") << l;
        EXPECT_EQ(s->numberHex, scene_page::kNumberColor) << l;
        EXPECT_DOUBLE_EQ(s->rotation, 0) << l;
    }
    EXPECT_EQ(fillOf(*spot(*p, 26)), "walking");
    EXPECT_EQ(p->pageGroup->pulsing, spot(*p, 26));
    EXPECT_EQ(spot(*p, 23)->touchArea, areas[23]) << "the old current spot keeps its tap area";
    for (long long l : {24, 25, 26})
        EXPECT_TRUE(spot(*p, l)->touchArea) << l;
    EXPECT_FALSE(spot(*p, 27)->touchArea);
    tapLevel(26);
    wait(250);
    EXPECT_EQ(scene_board::lastParams()["puzzleIndex"], 26);
}

TEST_P(MapPage, ThePlayersHeadWalksInOncePerNewLevel) {
    // Level 14 just won: the head comes up on spot 4 and walks to spot 5.
    progress({{"maxSolvedLevelKey", 14}, {"mapShowProg", 14}});
    auto p = enter({}, 20);
    auto layout = p->pageGroup->layout;
    auto heads = p->pageGroup->heads;
    ASSERT_TRUE(heads && heads->getMyHead());
    auto head = heads->getMyHead();
    EXPECT_TRUE(heads->walked());
    EXPECT_EQ(heads->getPlayers(5)->numChildren(), 1);
    EXPECT_DOUBLE_EQ(head->x, layout.headsPos[3].x);
    EXPECT_DOUBLE_EQ(head->y, layout.headsPos[3].y);
    // Stored as the walk starts, not when it ends: the head is still on the old spot here, so a
    // visit cut short does not make it walk again.
    EXPECT_EQ(app_settings::get("mapShowProg"), 15);
    wait(2600);
    EXPECT_NEAR(head->x, layout.headsPos[4].x, 1e-6);
    EXPECT_NEAR(head->y, layout.headsPos[4].y, 1e-6);

    // The next visit pops the head in on its spot without walking.
    p = enter({{"bookIndex", 1}}, 20);
    EXPECT_FALSE(p->pageGroup->heads->walked());
    EXPECT_DOUBLE_EQ(p->pageGroup->heads->getMyHead()->x, layout.headsPos[4].x);

    // The first spot of a page pops in quickly and still counts as reached.
    progress({{"maxSolvedLevelKey", 20}, {"mapShowProg", 20}});
    p = enter({}, 20);
    ASSERT_EQ(p->curLevel, 21);
    EXPECT_TRUE(p->pageGroup->heads->walked());
    EXPECT_EQ(app_settings::get("mapShowProg"), 21);
    wait(120);
    EXPECT_NEAR(p->pageGroup->heads->getMyHead()->alpha, 1, 1e-6);

    // Level 1 never walks; a page without the current level has no own head.
    progress({{"maxSolvedLevelKey", 0}, {"mapShowProg", 0}});
    p = enter({}, 20);
    EXPECT_FALSE(p->pageGroup->heads->walked());
    EXPECT_EQ(app_settings::get("mapShowProg"), 0);
    p->nextPage();
    wait(1000);
    EXPECT_EQ(p->pageGroup->heads->getMyHead(), nullptr);
}

TEST_P(MapPage, AWonLevelReturnsToTheMapWithTheNextSpotCurrent) {
    progress({{"maxSolvedLevelKey", 23}, {"mapShowProg", 23}});
    enter({}, 1500);
    tapLevel(24);
    wait(800);
    ASSERT_EQ(Composer::get().currentSceneName(), "scene_board");
    // The board's writes on a first win of level 24, then its way back.
    progress({{"maxSolvedLevelKey", 24}, {"mapShowProg", 24}});
    run(json::parse(R"([{"key": "back"}, {"wait": 600}])"));
    ASSERT_EQ(Composer::get().currentSceneName(), "scene_page");
    // Returning from the board opens the map anew, so the page is asked for here instead of being
    // kept from the first enter().
    auto p = scene_page::current();
    EXPECT_EQ(p->params.value("fromScene", ""), "scene_board");
    EXPECT_EQ(p->curLevel, 25);
    EXPECT_EQ(fillOf(*spot(*p, 25)), "walking");
    EXPECT_EQ(fillOf(*spot(*p, 24)), "still");
    wait(1500);
    EXPECT_EQ(p->pageGroup->pulsing, spot(*p, 25));
    EXPECT_TRUE(p->pageGroup->heads->walked());
    // The visit took up the stored 24 and moved it on to the new current level.
    EXPECT_EQ(app_settings::get("mapShowProg"), 25);
    EXPECT_EQ(Composer::get().returnTo, "scene_books");
    // Only one map page lives, and the board was discarded.
    EXPECT_EQ(Composer::get().getScene("scene_board"), nullptr);
}

// Leaves the page once with a pending tap and once in the middle of a turn, waiting each time
// until the pending work would have been due.
TEST_P(MapPage, NothingOfThePageRunsAfterItHides) {
    progress({{"maxSolvedLevelKey", 24}});
    auto p = enter({}, 1500);
    std::weak_ptr<ScenePage> weak = p;
    // A tap starts the 200 ms leave; the page is left another way first.
    tapLevel(25);
    ASSERT_TRUE(Composer::get().gotoScene("scene_reference", {.time = 0}));
    wait(50);
    ASSERT_TRUE(p->isHiding);
    // 450 ms after leaving, the 200 ms delay is long over. The test still holds the page object,
    // so its late leave has to be void although the object has not been freed.
    wait(400);
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_reference") << "the late leave is void";

    // A turn cut short by a hide neither finishes nor blocks the next visit's turns.
    p = enter({}, 1500);
    ASSERT_TRUE(p->nextPage());
    // The turn would need about 923 ms, so it is cut off well before its end.
    wait(100);
    ASSERT_TRUE(Composer::get().gotoScene("scene_reference", {.time = 0}));
    wait(30);
    // Dropped so that the test's own pointer does not keep the hidden page alive during the wait.
    p.reset();
    wait(1500);
    EXPECT_EQ(Composer::get().getScene("scene_page"), nullptr);
    p = enter({}, 1500);
    EXPECT_FALSE(p->turning());
    EXPECT_TRUE(p->nextPage());
    p.reset();

    // Passing through the empty scene twice leaves one scene behind: the one showing.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Composer::get().gotoScene("scene_reference", {.time = 0}));
        wait(20);
        enter({}, 20);
    }
    wait(100);
    auto dump = Composer::get().dump();
    EXPECT_EQ(Composer::get().getScene("scene_reference"), nullptr) << dump.dump();
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_page");
}

TEST_P(MapPage, Screenshots) {
    // Each shot is taken when the current spot's pulse is back at its plain colour.
    progress({{"maxSolvedLevelKey", 0}});
    // Level 1 is the first spot and is in at 500 ms. The first two pulse steps take 910 + 680 ms,
    // so the plain colour is back at 2090 ms, just before the shot.
    enter({}, 2100);
    shot("page1_new_player");
    progress({{"maxSolvedLevelKey", 24}, {"mapShowProg", 24}});
    // Level 25 is the fifth spot and is in at 852 ms, so the same two steps end at 2442 ms.
    auto p = enter({}, 2460);
    shot("page3_spot25");
    p->nextPage();
    // At 450 ms both pages are on the move, so the shot shows the old one leaving and the new one
    // coming in.
    wait(450);
    shot("mid_turn");
    progress({{"maxSolvedLevelKey", 310}});
    enter({}, 2000);
    tapLevel(311);
    wait(900);
    shot("coming_soon_311");
}

// The suffix made from the device name keeps the runs of one test apart in the results.
INSTANTIATE_TEST_SUITE_P(EveryDevice, MapPage, ::testing::ValuesIn(vendrix::testing::everyDevice()),
                         vendrix::testing::deviceSuffix);

} // namespace
