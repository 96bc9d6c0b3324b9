// The menu's mini wheel on the virtual clock: the order its elements come in with an intro, the
// end of hide, and detach followed by show.
#include <gtest/gtest.h>

#include "../ui/kit_fixture.h"
#include "core/comm/utils.h"
#include "rewards/miniwheel.h"

namespace {

using namespace vendrix;

class MiniWheelTest : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        comm_utils::init();
    }
};

TEST_F(MiniWheelTest, AnIntroBringsTheElementsInFromTheStartDelay) {
    auto w = miniwheel::create({.intro = true, .startDelay = 1000}, stage.get());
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
    runTo(4000);
    const double r = w->wheel->rotation;
    runTo(5000);
    EXPECT_NEAR(w->wheel->rotation - r, 36, 1) << "then one turn every 10 s";

    // Without an intro everything stands in place from the start.
    auto plain = miniwheel::create({.intro = false, .startDelay = 850}, stage.get());
    EXPECT_DOUBLE_EQ(plain->wheel->y, -plain->clip->y);
    EXPECT_DOUBLE_EQ(plain->pointer->alpha, 1);
}

TEST_F(MiniWheelTest, HideEndsAfterItsDelayAndHalfASecond) {
    auto w = miniwheel::create({.intro = false, .startDelay = 0}, stage.get());
    runTo(3000);
    bool done = false;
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
    w->xScale = w->yScale = 1;
    w->alpha = 1;
    w->show(400);
    EXPECT_DOUBLE_EQ(w->wheel->y, rest + w->discHeight);
    EXPECT_EQ(w->background->alpha, 0);
    runFor(1300);
    EXPECT_DOUBLE_EQ(w->wheel->y, rest);
    EXPECT_DOUBLE_EQ(w->pointer->alpha, 1);
    EXPECT_DOUBLE_EQ(w->pointer->xScale, 1);
    EXPECT_DOUBLE_EQ(w->background->alpha, 1);
}

} // namespace
