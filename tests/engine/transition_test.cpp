// Transitions on the virtual clock: timing, from/delta, several at once, cancel, pause, proxies
// and targets that go away.
#include <gtest/gtest.h>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/transition.h"

using namespace vendrix::engine;

namespace {

// Starts transitions on a rectangle, steps the virtual clock to chosen moments and compares the
// object's properties with values worked out by hand. The until() helper takes absolute clock
// times, not durations, so the times within a test must rise. Each test begins with a reset engine
// and a fresh 100 by 100 rectangle at the origin, and those figures are the start values behind
// the expected numbers.
class TransitionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetEngine();
        rect = Rect::create(0, 0, 100, 100, root.get());
    }
    void TearDown() override { resetEngine(); }
    // Runs virtual frames until the clock reads at least ms.
    void until(double ms) {
        // The slack keeps a clock that reads a hair under ms from costing an extra frame. A time
        // between frames stops at the next one: 120 is reached at about 133.3, on frame 8.
        while (Clock::get().nowMs() < ms - 1e-6)
            rt.stepVirtual();
    }
    Runtime& rt = Runtime::get();
    GroupPtr root = Group::create();
    std::shared_ptr<Rect> rect;
};

} // namespace

TEST_F(TransitionTest, ToRunsOverItsTimeAfterItsDelay) {
    std::vector<std::string> calls;
    transition::to(
        rect,
        {.props = {{"x", 300}, {"alpha", 0}},
         .delay = 100,
         .onStart = [&] { calls.push_back("start@" + std::to_string(int(Clock::get().nowMs()))); },
         .onComplete = [&] { calls.push_back("complete"); }});
    until(50);
    EXPECT_EQ(rect->x, 0);
    EXPECT_TRUE(calls.empty());
    until(100);
    EXPECT_EQ(calls, std::vector<std::string>{"start@100"});
    until(350); // half of the default 500 ms, linear
    EXPECT_NEAR(rect->x, 150, 1e-6);
    EXPECT_NEAR(rect->alpha, 0.5, 1e-6);
    until(600);
    // Compared exactly, because the last step must land on the target itself and not on a rounded
    // curve value.
    EXPECT_EQ(rect->x, 300);
    EXPECT_EQ(rect->alpha, 0);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], "complete");
    EXPECT_EQ(transition::count(), 0u);
}

TEST_F(TransitionTest, StartValuesAreReadWhenTheDelayEnds) {
    transition::to(rect, {.props = {{"x", 100}}, .time = 200, .delay = 200});
    rect->x = 50; // moved by something else during the delay
    until(300);
    // Halfway from 50 to 100 is 75. Had the start been read at the call, when x was 0, this would
    // be 50.
    EXPECT_NEAR(rect->x, 75, 1e-6);
}

TEST_F(TransitionTest, FromShowsTheStartAtOnceAlsoDuringTheDelay) {
    rect->x = 500;
    rect->xScale = 1;
    transition::from(rect, {.props = {{"x", 100}, {"xScale", 0.2}}, .time = 400, .delay = 300});
    EXPECT_EQ(rect->x, 100); // before any frame
    EXPECT_DOUBLE_EQ(rect->xScale, 0.2);
    until(250);
    EXPECT_EQ(rect->x, 100);
    until(500);
    // The run goes from the given 100 to the 500 the object had at the call. At 500 ms, 200 of its
    // 400 ms have passed, so x is 100 + 400 / 2 = 300.
    EXPECT_NEAR(rect->x, 300, 1e-6);
    until(700);
    EXPECT_EQ(rect->x, 500);
    EXPECT_DOUBLE_EQ(rect->xScale, 1);
}

TEST_F(TransitionTest, DeltaMovesByTheGivenAmounts) {
    rect->y = 10;
    rect->xScale = 0.8;
    // With delta the values are added to the current ones: y goes from 10 to 10 + 65 = 75 and
    // xScale from 0.8 to 0.85.
    transition::to(rect, {.props = {{"y", 65}, {"xScale", 0.05}}, .time = 100, .delta = true});
    until(120);
    EXPECT_DOUBLE_EQ(rect->y, 75);
    EXPECT_DOUBLE_EQ(rect->xScale, 0.85);
    transition::from(rect, {.props = {{"y", -50}}, .time = 100, .delta = true});
    EXPECT_DOUBLE_EQ(rect->y, 25); // starts 50 above, ends where it stood
    until(300);
    EXPECT_DOUBLE_EQ(rect->y, 75);
}

TEST_F(TransitionTest, SeveralAtOnceEachOnItsOwnProperties) {
    transition::to(rect, {.props = {{"xScale", 2}}, .time = 400, .easing = "inSine"});
    transition::to(rect, {.props = {{"y", 100}}, .time = 200, .easing = easing::outQuad});
    until(100);
    // The curve takes elapsed time, duration, start value and change. Below, xScale goes from 1 to
    // 2, so its start and its change are both 1.
    EXPECT_NEAR(rect->y, easing::outQuad(100, 200, 0, 100), 1e-6);
    EXPECT_NEAR(rect->xScale, easing::inSine(100, 400, 1, 1), 1e-6);
    until(200);
    EXPECT_EQ(rect->y, 100);
    EXPECT_EQ(transition::count(), 1u);
    until(400);
    EXPECT_EQ(rect->xScale, 2);
}

TEST_F(TransitionTest, CancelByHandleObjectAndTag) {
    auto other = Rect::create(0, 0, 10, 10, root.get());
    int completed = 0;
    auto done = [&] { ++completed; };
    auto h = transition::to(rect, {.props = {{"x", 100}}, .onComplete = done});
    transition::to(rect, {.props = {{"y", 100}}, .onComplete = done});
    transition::to(other, {.props = {{"x", 100}}, .tag = "beat", .onComplete = done});
    transition::to(other, {.props = {{"y", 100}}, .tag = "beat", .onComplete = done});
    transition::to(other, {.props = {{"alpha", 0}}, .tag = "fade", .onComplete = done});
    until(100);
    transition::cancel(h);
    EXPECT_FALSE(transition::isRunning(h));
    transition::cancelTag("beat");
    // Of the five started, the handle took one and the tag two. Cancelling by object then takes
    // the rectangle's remaining one and leaves "fade".
    EXPECT_EQ(transition::count(), 2u);
    transition::cancel(rect);
    EXPECT_EQ(transition::count(), 1u);
    double xAtCancel = rect->x;
    until(1000);
    EXPECT_EQ(rect->x, xAtCancel); // stays where it was cancelled
    EXPECT_EQ(completed, 1);       // only "fade" ran out
    EXPECT_EQ(other->alpha, 0);
}

TEST_F(TransitionTest, PauseAndResumeShiftTheTimeline) {
    auto h = transition::to(rect, {.props = {{"x", 100}}, .time = 200});
    transition::to(rect, {.props = {{"y", 100}}, .time = 200, .tag = "t"});
    until(100);
    transition::pause(h);
    transition::pauseTag("t");
    until(1000);
    EXPECT_NEAR(rect->x, 50, 1e-6);
    EXPECT_NEAR(rect->y, 50, 1e-6);
    // Half of the 200 ms was left at the pause, so from 1000 both need 100 ms more: x is 75 at
    // 1050 and arrives at 1100.
    transition::resume(rect); // both, by object
    until(1050);
    EXPECT_NEAR(rect->x, 75, 1e-6);
    until(1100);
    EXPECT_EQ(rect->x, 100);
    EXPECT_EQ(rect->y, 100);
}

TEST_F(TransitionTest, RemovedTargetCancelsWithoutOnComplete) {
    bool completed = false;
    transition::to(rect, {.props = {{"x", 100}}, .onComplete = [&] { completed = true; }});
    // Also an ancestor's removal, and an owner token that ends.
    auto child = Rect::create(0, 0, 1, 1);
    // The child itself is never removed; taking its group away has to end the transition too.
    auto g = Group::create(root.get());
    g->insert(child);
    transition::to(child, {.props = {{"x", 100}}, .onComplete = [&] { completed = true; }});
    Liveness screen;
    // This rectangle stays on the stage, so nothing but the end of its owner token can stop the
    // transition.
    auto free = Rect::create(0, 0, 1, 1, root.get());
    transition::to(
        free, {.props = {{"x", 100}}, .onComplete = [&] { completed = true; }, .owner = screen});
    until(100);
    rect->removeSelf();
    g->removeSelf();
    screen.end();
    until(1000);
    EXPECT_FALSE(completed);
    EXPECT_EQ(transition::count(), 0u);
    EXPECT_LT(free->x, 100);
}

TEST_F(TransitionTest, ProxyCallsBackOnEveryStep) {
    std::vector<double> seen;
    auto proxy =
        TweenProxy::create({{"p", 0}}, [&](const TweenProxy& p) { seen.push_back(p.get("p")); });
    bool completed = false;
    transition::to(proxy,
                   {.props = {{"p", 1}}, .time = 100, .onComplete = [&] { completed = true; }});
    until(200);
    // A run of 100 ms spans six frames, each calling back once. The first value is one frame's
    // share, about 0.167, so the starting 0 is not reported.
    ASSERT_GE(seen.size(), 6u);
    EXPECT_NEAR(seen[0], Clock::kVirtualFrameMs / 100, 1e-6);
    EXPECT_EQ(seen.back(), 1);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(TransitionTest, NamedAndUnknownEasings) {
    // Ignores the time and gives the midpoint throughout, so x reads 50 a quarter of the way
    // through, where a linear run would read 25.
    registerEasing("half", [](double, double, double b, double c) { return b + c / 2; });
    std::string logged;
    auto prev = setLogSink([&](std::string_view l) { logged += std::string(l); });
    transition::to(rect, {.props = {{"x", 100}}, .time = 400, .easing = "half"});
    transition::to(rect, {.props = {{"y", 100}}, .time = 400, .easing = "noSuchCurve"});
    // The sink writes into a local string, so the previous one is put back before that string goes
    // away. The unknown name must have been reported by now, before any frame has run.
    setLogSink(prev);
    EXPECT_NE(logged.find("noSuchCurve"), std::string::npos);
    until(100);
    EXPECT_NEAR(rect->x, 50, 1e-6);
    EXPECT_NEAR(rect->y, 25, 1e-6); // linear
}

TEST_F(TransitionTest, OvershootingAlphaIsKeptButDrawnClamped) {
    // This curve first moves away from its target, so a fade from 1 down to 0.5 begins by rising
    // above 1.
    transition::to(rect, {.props = {{"alpha", 0.5}}, .time = 300, .easing = "inBack"});
    until(50);
    EXPECT_GT(rect->alpha, 1); // the object keeps the curve's value
    // (the renderer clamps alpha to 0..1 when drawing)
}
