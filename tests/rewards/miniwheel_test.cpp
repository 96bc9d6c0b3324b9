// The menu's mini wheel on the virtual clock: the order its elements come in with an intro, the
// end of hide, and detach followed by show.
#include <gtest/gtest.h>

#include "../ui/kit_fixture.h"
#include "core/comm/utils.h"
#include "rewards/miniwheel.h"

#include <cmath>
#include <functional>

namespace {

using namespace vendrix;

class MiniWheelTest : public test::KitTest {
  protected:
    // The kit is set up first and comm_utils after it, so both stand before a test creates its
    // wheel.
    void SetUp() override {
        KitTest::SetUp();
        comm_utils::init();
    }
};

// Times given to runTo are points on the virtual clock, so the start delay of 1000 is part of
// each: 990 is just before the intro and 1600 is 600 ms into it.
TEST_F(MiniWheelTest, AnIntroBringsTheElementsInFromTheStartDelay) {
    auto w = miniwheel::create({.intro = true, .startDelay = 1000}, stage.get());
    // The resting height is the clip's own offset taken back. A larger y is further down, so the
    // waiting disc stands at rest plus discHeight and rising makes y smaller.
    const double rest = -w->clip->y;
    runTo(990);
    EXPECT_DOUBLE_EQ(w->wheel->y, rest + w->discHeight) << "the disc waits one height lower";
    EXPECT_EQ(w->background->alpha, 0);
    EXPECT_EQ(w->pointer->alpha, 0);
    EXPECT_EQ(w->wheel->rotation, 0);
    runTo(1300); // the disc rises and the quick turns began at 1150
    EXPECT_LT(w->wheel->y, rest + w->discHeight);
    EXPECT_GT(w->background->alpha, 0);
    EXPECT_NE(w->wheel->rotation, 0);
    EXPECT_EQ(w->pointer->alpha, 0) << "the pointer comes in at 1600";
    runTo(2200);
    EXPECT_DOUBLE_EQ(w->wheel->y, rest);
    EXPECT_DOUBLE_EQ(w->pointer->alpha, 1);
    EXPECT_DOUBLE_EQ(w->background->alpha, 1);
    // The quick turns are over by now and only the endless turn is left. One turn in 10 s is 36
    // degrees per second, and the tolerance of 1 degree takes up the frame steps.
    runTo(4000);
    const double r = w->wheel->rotation;
    runTo(5000);
    EXPECT_NEAR(w->wheel->rotation - r, 36, 1) << "then one turn every 10 s";

    // Without an intro everything stands in place from the start.
    auto plain = miniwheel::create({.intro = false, .startDelay = 850}, stage.get());
    EXPECT_DOUBLE_EQ(plain->wheel->y, -plain->clip->y);
    EXPECT_DOUBLE_EQ(plain->pointer->alpha, 1);
}

// The other intro test looks at a few moments; this one pins each start to a window of 34 ms
// around its time.
TEST_F(MiniWheelTest, TheIntroStartsEachElementInItsOrder) {
    const double d = 1000;
    auto w = miniwheel::create({.intro = true, .startDelay = d}, stage.get());
    // The wipe is read from maskX, which needs a title with a mask, so the test stops here without
    // one.
    ASSERT_TRUE(w->title && w->title->mask());
    const double W = engine::Display::get().actualContentWidth();
    auto glowX = [&] { return w->pointer->glow ? w->pointer->glow->x : 0.0; };
    // What each element shows before and after its start (ms after the start delay).
    struct Step {
        double at;
        const char* what;
        std::function<bool()> started;
    };
    // The rows must stay in ascending time, since the clock only runs forward. The closest starts
    // are 50 ms apart: the window of 600 closes at 617 and that of 650 opens at 633, so no two
    // windows overlap.
    const Step steps[] = {
        {0, "the disc rises", [&] { return w->wheel->y != w->discHeight; }},
        {100, "the background fades in", [&] { return w->background->alpha > 0; }},
        {150, "the quick turns", [&] { return w->wheel->rotation != 0; }},
        {500, "the title's wipe", [&] { return *w->title->getProperty("maskX") < W / 2 + 200; }},
        {600, "the pointer fades in", [&] { return w->pointer->alpha > 0; }},
        {650, "the endless turns", [&] { return w->spinTrans2->get("r") > 0; }},
        {800, "the shine", [&] { return glowX() > -40 && w->pointer->glow->alpha == 1; }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // A frame is 16.7 ms: checked less than a frame before and at most two frames after.
        runTo(d + s.at - 17);
        EXPECT_FALSE(s.started());
        runTo(d + s.at + 17);
        EXPECT_TRUE(s.started());
    }
    // The title's mask travels 400 units, from W / 2 + 200 to W / 2 - 200, and 1400 ms after the
    // delay it has arrived.
    runTo(d + 1400);
    EXPECT_DOUBLE_EQ(*w->title->getProperty("maskX"), W / 2 - 200) << "the title shows whole";
    EXPECT_DOUBLE_EQ(w->spinTrans1->get("r"), 360) << "one quick turn of the colour tracker";
}

// The colour index is derived from the tracker's angle, not from the disc, so the loop checks two
// links: tracker to pointer, and tracker to disc.
TEST_F(MiniWheelTest, ThePointerFollowsTheSixSectorsAndHideStopsOnlyIt) {
    auto w = miniwheel::create({.intro = false, .startDelay = 0}, stage.get());
    EXPECT_EQ(w->pointer->currColorIndex, 1);
    EXPECT_FALSE(w->pointer->arrow->effect.stage(engine::FilterKind::HueRotate))
        << "the diamond keeps its own colour until the first change";
    runTo(1700); // past the quick turns: the endless turn alone from here
    // 120 steps of 100 ms are 12 s, more than the 10 s of one endless turn, so the tracker passes
    // the whole circle and the index has to wrap round.
    for (int i = 0; i < 120; ++i) {
        runFor(100);
        const double tracked = w->spinTrans2->get("r");
        EXPECT_EQ(w->pointer->currColorIndex, miniwheel::MiniWheel::pointerSector(tracked));
        // Both angles are reduced to one turn because the disc and the tracker may have counted a
        // different number of full turns: 370 and 10 degrees are the same position.
        EXPECT_NEAR(std::fmod(w->wheel->rotation, 360.0), std::fmod(tracked, 360.0), 1e-6)
            << "the disc stands where the tracker says";
        EXPECT_EQ(w->pointer->blackArrow->alpha, w->pointer->currColorIndex == 5 ? 1 : 0);
    }
    bool done = false;
    w->hide(0, [&] { done = true; });
    runFor(600);
    ASSERT_TRUE(done);
    // Both values are taken after hide has reported its end. From here the tracker must keep its
    // angle, while the disc's own rotation may go on growing.
    const double tracked = w->spinTrans2->get("r"), turned = w->wheel->rotation;
    runFor(1000);
    EXPECT_DOUBLE_EQ(w->spinTrans2->get("r"), tracked) << "the trackers stop";
    EXPECT_GT(w->wheel->rotation, turned) << "the disc turns on under the mask";
}

TEST_F(MiniWheelTest, HideEndsAfterItsDelayAndHalfASecond) {
    auto w = miniwheel::create({.intro = false, .startDelay = 0}, stage.get());
    runTo(3000);
    bool done = false;
    // The end is due at 200 + 500 = 700 ms. It is checked at 680, when done must still be false,
    // and at 720, when it must be true.
    w->hide(200, [&] { done = true; });
    runFor(680);
    EXPECT_FALSE(done);
    runFor(40);
    EXPECT_TRUE(done);
    EXPECT_EQ(w->background->alpha, 0);
    EXPECT_EQ(w->pointer->alpha, 0);
}

TEST_F(MiniWheelTest, ADetachedWheelComesBackWithShow) {
    auto w = miniwheel::create({.intro = false, .startDelay = 0}, stage.get());
    const double rest = -w->clip->y;
    runTo(3000);
    w->detach(0);
    runFor(150);
    EXPECT_DOUBLE_EQ(w->xScale, 0.5);
    EXPECT_EQ(w->alpha, 0);
    // Detaching left the whole wheel at half size and invisible. The test puts its scale and alpha
    // back by hand, so what follows checks only what show does to the elements inside.
    w->xScale = w->yScale = 1;
    w->alpha = 1;
    w->show(400);
    // No frame has run since show, so the disc and the background must go back to their waiting
    // state within the call itself. The 1300 ms that follow hold the delay of 400 and 900 ms of
    // intro.
    EXPECT_DOUBLE_EQ(w->wheel->y, rest + w->discHeight);
    EXPECT_EQ(w->background->alpha, 0);
    runFor(1300);
    EXPECT_DOUBLE_EQ(w->wheel->y, rest);
    EXPECT_DOUBLE_EQ(w->pointer->alpha, 1);
    EXPECT_DOUBLE_EQ(w->pointer->xScale, 1);
    EXPECT_DOUBLE_EQ(w->background->alpha, 1);
}

} // namespace
