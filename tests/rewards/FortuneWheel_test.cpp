// The fortune wheel's rules and its turn on the virtual clock: the winner pick (the fixed first
// spin, r = 0, weights under 100), the stop range inside a segment, the pointer's sector borders
// and colours, the segment layout, an 8 s turn that ticks every 60 degrees, and the glow group
// made once.
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "core/comm/utils.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/shapes.h"
#include "rewards/FortuneWheel.h"
#include "rewards/miniwheel.h"
#include "core/Sounds.h"
#include "ui/kit_fixture.h"

namespace vendrix::test {
namespace {

using PrizePtr = FortuneWheel::PrizePtr;

// The default seven: Spins 2, Flash 1, Paint 1, Coins 20, Bulb 1, Box, None.
std::vector<PrizePtr> defaults() {
    std::vector<PrizePtr> out;
    // Each row is type, count and weight. The weights add up to 100, so with this set no draw
    // falls past the last prize.
    const int table[7][3] = {{1, 2, 5},  {2, 1, 15}, {3, 1, 10}, {4, 20, 35},
                             {5, 1, 20}, {6, 1, 5},  {0, 0, 10}};
    for (auto& row : table)
        out.push_back(std::make_shared<Prize>(
            Prize::Options{.type = row[0], .count = row[1], .prob = static_cast<double>(row[2])}));
    return out;
}

// Prizes that differ in weight alone, since the pick must depend on nothing else.
std::vector<PrizePtr> weighted(std::vector<double> probs) {
    std::vector<PrizePtr> out;
    for (double p : probs)
        out.push_back(std::make_shared<Prize>(Prize::Options{.type = Prize::Coins, .prob = p}));
    return out;
}

class WheelTest : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        comm_utils::init();
        Sounds::load();
    }
    // Counts the tick sounds in the whole list of plays, so a test that wants one turn takes the
    // count before it and subtracts.
    int ticks() const {
        int n = 0;
        for (const auto& p : engine::audio::plays())
            if (p.file.find("tick_wheel") != std::string::npos) ++n;
        return n;
    }
};

TEST(WheelRules, PickByRunningSum) {
    struct Case {
        std::vector<double> probs;
        long long r;
        size_t winner;
    };
    // The winner is the first prize at which the running sum reaches r. For 5, 15, 10 the sums are
    // 5, 20, 30: r = 5 stops at index 0, r = 6 at index 1, and r = 31 is never reached and falls
    // to the last.
    const Case cases[] = {
        {{0, 50, 50}, 0, 0}, // r = 0 wins the first prize even at prob 0
        {{5, 15, 10}, 5, 0}, // the sum reaching r wins
        {{5, 15, 10}, 6, 1},   {{5, 15, 10}, 30, 2},
        {{5, 15, 10}, 31, 2}, // weights under 100: the draws above go to the last prize
        {{5, 15, 10}, 100, 2}, {{10, 10, 80}, 20, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FortuneWheel::pickIndex(weighted(c.probs), c.r), c.winner) << c.r;
}

TEST(WheelRules, TheStopLiesInsideTheWonSegment) {
    // n = 7, position 4: offsets -203 .. -163, so the wheel stops at 337 through 0 to 17,
    // inside 336.3 .. 17.7 with the pointer on yellow.
    auto [lo, hi] = FortuneWheel::offsetRange(4, 7);
    EXPECT_EQ(lo, -203);
    EXPECT_EQ(hi, -163);
    for (int o = lo; o <= hi; ++o) {
        // fmod keeps the sign of its first argument, so 360 is added to stay positive: -203 gives
        // 337 and -163 gives 17.
        double end = std::fmod(180.0 + o + 360, 360);
        EXPECT_TRUE(end >= 336.3 || end <= 17.7) << o;
        EXPECT_EQ(FortuneWheel::pointerSector(end), 1) << o;
    }
    // Every position of every common count: the stop stays 2 and 8 degrees inside its edges.
    for (int n : {3, 6, 7, 8, 12})
        for (int i = 1; i <= n; ++i) {
            // With 12 segments of 30 degrees, position 1 runs from -28 to -8, so a range is still
            // left once the margins are taken off.
            auto [a, b] = FortuneWheel::offsetRange(i, n);
            ASSERT_LE(a, b);
            EXPECT_GE(a, -i * 360.0 / n + 2);
            EXPECT_LE(b, -(i - 1) * 360.0 / n - 8);
        }
}

TEST(WheelRules, SectorBordersOfBothPointers) {
    // The big wheel has seven sectors of 360 / 7 degrees and the mini wheel six of 60, with sector
    // 1 centred on rotation 0 in both.
    const double s = 360.0 / 7;
    struct Case {
        double rotation;
        int big, mini;
    };
    // A border belongs to the sector that begins there: at 30 the mini pointer is on 2, at 29.999
    // still on 1. Rotations outside 0 to 360 wrap, so -30 reads like 330 and 810 like 90.
    const Case cases[] = {
        {0, 1, 1},
        {s / 2 - 1e-9, 1, 1},
        {s / 2, 2, 1},
        {360 - s / 2, 1, 1},
        {360 - s / 2 - 1e-6, 7, 1},
        {30, 2, 2},
        {29.999, 2, 1},
        {330, 7, 1},
        {329.999, 7, 6},
        {4 * s, 5, 4},
        {240, 6, 5},
        {-30, 7, 1},
        {720 + 90, 3, 3},
        {210, 5, 5},
        {270, 6, 6},
        {150, 4, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FortuneWheel::pointerSector(c.rotation), c.big) << c.rotation;
        EXPECT_EQ(miniwheel::MiniWheel::pointerSector(c.rotation), c.mini) << c.rotation;
    }
    // The colours: the black sector shows the black diamond, the others turn the diamond's hue.
    const std::optional<double> big[] = {127, 340, 91, 161, std::nullopt, 276, 0};
    const std::optional<double> mini[] = {0, 340, 276, 161, std::nullopt, 91};
    for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(FortuneWheel::sectorColour(k), big[k - 1]) << k;
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(miniwheel::MiniWheel::sectorColour(k), mini[k - 1]) << k;
}

TEST(WheelRules, SegmentsGoClockwiseFromTheBottomWithTheBoxFurtherOut) {
    const double R = 100;
    // Screen y grows downwards, so angle 90 points to the bottom. The middle of segment i lies at
    // 90 + (i - 0.5) * 360 / n, which is about 115.7 degrees for segment 1 of 7, hence y above 0
    // and x below 0.
    auto first = FortuneWheel::segmentPlace(1, 7, R, false);
    EXPECT_GT(first.y, 0) << "segment 1 lies below the centre";
    EXPECT_LT(first.x, 0) << "just clockwise of the bottom";
    EXPECT_NEAR(std::hypot(first.x, first.y), 63, 1e-9);
    EXPECT_NEAR(first.rotation, 90 + 0.5 * 360 / 7.0 + 90, 1e-9);
    // The box sits at 0.756 of the radius instead of 0.63, a fifth further out, and is turned 1.5
    // degrees more.
    auto box = FortuneWheel::segmentPlace(6, 7, R, true);
    EXPECT_NEAR(std::hypot(box.x, box.y), 75.6, 1e-9);
    EXPECT_NEAR(box.rotation, 90 + 5.5 * 360 / 7.0 + 1.5 + 90, 1e-9);
    // Six segments take the given scale, and each one beyond that takes off 5 percent of it: 7
    // give 0.5 * 0.95 = 0.475 and 8 give 0.5 * 0.9 = 0.45. Five segments stay at full size.
    EXPECT_DOUBLE_EQ(FortuneWheel::segmentScale(6, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(FortuneWheel::segmentScale(7, 0.5), 0.475);
    EXPECT_DOUBLE_EQ(FortuneWheel::segmentScale(8, 0.5), 0.45);
    EXPECT_DOUBLE_EQ(FortuneWheel::segmentScale(5, 0.5), 1);
}

// Levels 15 and 16 are the two sides of the limit. The fixed spin must give the same prize for all
// twelve seeds, while the drawn one must vary with them.
TEST_F(WheelTest, TheFirstSpinOfANewPlayerWinsTheThirdPrizeUpToLevel15) {
    for (int level : {15, 16}) {
        SCOPED_TRACE(level);
        app_settings::set(app_settings::maxSolvedLevelKey, level);
        app_settings::set(app_settings::firstSpin, true);
        std::set<size_t> winners;
        for (uint64_t seed = 1; seed <= 12; ++seed) {
            engine::Clock::get().seed(seed);
            // Set again in each pass, because the fixed spin clears it and the second seed would
            // otherwise be drawn by weight.
            app_settings::set(app_settings::firstSpin, true);
            auto w = FortuneWheel::create(defaults(), 0, {.parent = stage.get()});
            w->spin();
            ASSERT_TRUE(w->lastWinner);
            // lastWinner counts from 0, so the third prize is index 2.
            winners.insert(*w->lastWinner);
            EXPECT_EQ(app_settings::get(app_settings::firstSpin), level > 15)
                << "the fixed spin clears the flag; the drawn one leaves it";
            // Runs past the 8000 ms turn, so no wheel is turning when the next one is made.
            runFor(8100);
            w->destroy();
            runFor(400);
        }
        if (level == 15)
            EXPECT_EQ(winners, std::set<size_t>{2}) << "the Paint hint of segment 3";
        else
            EXPECT_GT(winners.size(), 1u) << "drawn by weight";
    }
}

TEST_F(WheelTest, ATurnLastsEightSecondsTicksEvery60DegreesAndTintsThePointer) {
    // Level 40 is above 15, so the fixed first spin cannot take the place of the draw.
    app_settings::set(app_settings::maxSolvedLevelKey, 40);
    engine::Clock::get().seed(7);
    auto icon = engine::Rect::create(0, 0, 10, 10, stage.get());
    PrizePtr won;
    auto w = FortuneWheel::create(defaults(), 0,
                                  {.closeIcon = icon,
                                   .onSpinComplete = [&](const PrizePtr& p) { won = p; },
                                   .parent = stage.get()});
    EXPECT_EQ(w->pointer->currColorIndex, 1) << "set for rotation 0";
    const int before = ticks();
    w->spin();
    EXPECT_TRUE(FortuneWheel::isSpinning());
    runFor(400);
    EXPECT_EQ(icon->alpha, 0) << "the close icon fades out in 300 ms";
    std::set<int> sectorsSeen;
    bool sawBlack = false;
    // 450 frames of 1/60 s are 7500 ms. With the 400 ms before them the turn stands at 7900 ms,
    // just short of its end, so the wheel must still be spinning after the loop.
    for (int i = 0; i < 450; ++i) {
        runFor(1000.0 / 60);
        sectorsSeen.insert(w->pointer->currColorIndex);
        sawBlack |= w->pointer->blackArrow->alpha == 1;
        // Checked in each frame, so the pointer may not lag behind the rotation the wheel has at
        // that moment.
        EXPECT_EQ(w->pointer->currColorIndex, FortuneWheel::pointerSector(w->wheel->rotation));
    }
    EXPECT_EQ(sectorsSeen.size(), 7u);
    EXPECT_TRUE(sawBlack);
    EXPECT_TRUE(FortuneWheel::isSpinning());
    EXPECT_FALSE(won);
    // Adds the remaining 100 ms and 20 ms over, which brings the turn to 8020 ms.
    runFor(8000 - 400 - 450 * 1000.0 / 60 + 20);
    EXPECT_FALSE(FortuneWheel::isSpinning()) << "the turn takes 8000 ms";
    ASSERT_TRUE(won);
    ASSERT_TRUE(w->lastWinner);
    EXPECT_EQ(won, w->prizes[*w->lastWinner]);
    const double end = w->wheel->rotation;
    // The full turns are taken off at the end, so the rotation left behind is within one circle.
    EXPECT_GE(end, 0);
    EXPECT_LT(end, 360);
    // The winner stands under the pointer: its segment's direction is 270 on screen.
    const int n = 7;
    const double dir = 90 + (*w->lastWinner + 0.5) * 360.0 / n + end;
    // Brings the difference into -180 to 180. For index 3 of 7 stopped at 337, dir is 607, the
    // remainder is 337 and off becomes -23, inside half a segment of 25.7.
    double off = std::fmod(dir - 270 + 720, 360);
    if (off > 180) off -= 360;
    EXPECT_LT(std::abs(off), 180.0 / n);
    // 7 to 9 turns plus the way: one tick per 60 degrees turned.
    const int made = ticks() - before;
    // Seven turns and the shortest way make about 2648.6 degrees, or 44 ticks; nine turns and 180
    // degrees make 57. One tick of slack on each side leaves 43 to 58.
    const double turned = 360.0 * 7 + 180 - 360.0 / n; // the least turn there is
    EXPECT_GE(made, static_cast<int>(turned / 60) - 1);
    EXPECT_LE(made, static_cast<int>((360.0 * 9 + 180) / 60) + 1);
    // With the 20 ms already run over, this passes the 1500 ms pause and the 300 ms fade.
    runFor(1900);
    EXPECT_DOUBLE_EQ(icon->alpha, 1) << "back 1500 ms after the end, in 300 ms";
}

TEST_F(WheelTest, TheDiamondBumpsOnlyWhenColoursChangeSlowly) {
    auto w = FortuneWheel::create(defaults(), 0, {.parent = stage.get()});
    auto& p = *w->pointer;
    // Time passes first, so the change to sector 2 counts as a slow one.
    runFor(500);
    // showSector returns whether the sector changed. It says nothing about a bump: the quick
    // change to sector 4 below returns true as well.
    EXPECT_TRUE(p.showSector(2, 340));
    runFor(30);
    EXPECT_LT(p.arrow->xScale, 0.99) << "on its way down to 0.96";
    runFor(100);
    EXPECT_DOUBLE_EQ(p.arrow->xScale, 1);
    EXPECT_FALSE(p.showSector(2, 340)) << "the same sector changes nothing";
    // Comes 130 ms after the last change, slow enough for a bump, while the one to sector 4 comes
    // 40 ms after this.
    EXPECT_TRUE(p.showSector(3, 91));
    runFor(20);
    EXPECT_LT(p.arrow->xScale, 1);
    runFor(20);
    EXPECT_TRUE(p.showSector(4, 161)) << "40 ms later: a change without a bump";
    runFor(20);
    runFor(200);
    EXPECT_DOUBLE_EQ(p.arrow->xScale, 1);
    EXPECT_EQ(*p.arrow->effect.get("hue.angle"), 161);
    // With no hue the black arrow is shown, and the next sector that has a hue must hide it again.
    EXPECT_TRUE(p.showSector(5, std::nullopt));
    EXPECT_EQ(p.blackArrow->alpha, 1);
    EXPECT_TRUE(p.showSector(6, 276));
    EXPECT_EQ(p.blackArrow->alpha, 0);
}

TEST_F(WheelTest, TheGlowGroupIsMadeOnceAndTheDiscFlashes) {
    auto w = FortuneWheel::create(defaults(), 0, {.parent = stage.get()});
    w->glowDiamond(0);
    auto group = w->pointer->glowGroup;
    ASSERT_TRUE(group);
    ASSERT_TRUE(w->pointer->glow);
    EXPECT_TRUE(group->mask());
    runFor(500);
    EXPECT_DOUBLE_EQ(w->pointer->glow->x, 80);
    w->glowDiamond(100);
    // The second call has to reuse the group and its one child; otherwise each glow would add
    // another mask and picture to the pointer.
    EXPECT_EQ(w->pointer->glowGroup, group);
    EXPECT_EQ(group->children().size(), 1u);
    // Read before any time runs, so the call itself must put the glow back to its start.
    EXPECT_DOUBLE_EQ(w->pointer->glow->x, -100);

    w->brightPiece();
    runFor(250);
    auto& disc = *w->wheelImage;
    // The order of the stages is part of what is checked, and the size is asserted before they are
    // indexed.
    ASSERT_EQ(disc.effect.stages.size(), 2u);
    EXPECT_EQ(disc.effect.stages[0].kind, engine::FilterKind::Brightness);
    EXPECT_EQ(disc.effect.stages[1].kind, engine::FilterKind::Saturate);
    EXPECT_NEAR(*disc.effect.get("saturate.intensity"), 1.1, 0.02);
    EXPECT_NEAR(*disc.effect.get("brightness.intensity"), 0.125, 0.02);
    runFor(300);
    EXPECT_NEAR(*disc.effect.get("saturate.intensity"), 1.18, 0.03);
    // 250, 300 and 600 ms make 1150 ms, past the second the flash lasts.
    runFor(600);
    EXPECT_TRUE(disc.effect.empty()) << "the filter goes after a second";
}

// The spinning state is shared by all wheels, not held by one, so a wheel that goes away in
// mid-turn has to release it for the next.
TEST_F(WheelTest, AWheelRemovedMidTurnDoesNotLeaveTheNextOneTurning) {
    {
        // The inner block also drops the test's own pointer, so nothing here keeps the removed
        // wheel alive while time runs on.
        auto w = FortuneWheel::create(defaults(), 0, {.parent = stage.get()});
        w->spin();
        runFor(1000);
        ASSERT_TRUE(FortuneWheel::isSpinning());
        w->removeSelf(); // its screen goes, as when the game leaves the menu
    }
    runFor(100);
    EXPECT_FALSE(FortuneWheel::isSpinning()) << "the next wheel's spin button would never work";
    auto next = FortuneWheel::create(defaults(), 0, {.parent = stage.get()});
    next->spin();
    EXPECT_TRUE(FortuneWheel::isSpinning());
    // The second turn must also end by itself, which shows that the first left nothing behind that
    // holds the state.
    runFor(8100);
    EXPECT_FALSE(FortuneWheel::isSpinning());
}

} // namespace
} // namespace vendrix::test
