// Timers on the virtual clock: exact firing frames, repeats, pause/resume, owners and errors.
#include <gtest/gtest.h>

#include "engine/clock.h"
#include "engine/error.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/timer.h"

using namespace vendrix::engine;

namespace {

// Creates timers and then advances the runtime by hand, by frames or by milliseconds, so that
// nothing depends on real time. Callbacks fire inside those steps and leave a count, frame or time
// in local variables, which are checked afterwards. The engine is reset around each test, which
// drops pending timers and starts the frame count from zero.
class TimerTest : public ::testing::Test {
  protected:
    void SetUp() override { resetEngine(); }
    void TearDown() override { resetEngine(); }
    Runtime& rt = Runtime::get();
};

} // namespace

TEST_F(TimerTest, FiresOnTheFrameItFallsDue) {
    // Frames fall at n * 1000/60 ms; a timer fires on the first frame at or after its time.
    struct Case {
        double delayMs;
        int frame;
    };
    // A frame lasts about 16.67 ms, so 17 ms has to wait for frame 2 at 33.3 while 16.5 ms is met
    // by frame 1. The delays 50, 100 and 1000 fall exactly on frames 3, 6 and 60, where a rounding
    // error could make them one frame late.
    for (Case c : {Case{100, 6}, Case{50, 3}, Case{1000, 60}, Case{17, 2}, Case{16.5, 1}}) {
        resetEngine();
        int firedOn = -1;
        performWithDelay(c.delayMs, [&] { firedOn = static_cast<int>(rt.frameCount()); });
        rt.stepVirtual(120);
        EXPECT_EQ(firedOn, c.frame) << "delay " << c.delayMs;
    }
}

TEST_F(TimerTest, ZeroDelayWaitsForALaterFrame) {
    int calls = 0;
    performWithDelay(0, [&] { ++calls; });
    EXPECT_EQ(calls, 0); // never inside the call
    rt.stepVirtual();
    EXPECT_EQ(calls, 1);

    // One made inside a frame runs on the next frame, not the same one.
    uint64_t innerFrame = 0;
    // The inner timer is already due when it is made, so the frame must not pick up timers added
    // while it runs. The outer one fires on frame 2 and the inner on frame 3; until then
    // innerFrame keeps its 0.
    performWithDelay(0, [&] { performWithDelay(0, [&] { innerFrame = rt.frameCount(); }); });
    rt.stepVirtual();
    uint64_t outerFrame = rt.frameCount();
    EXPECT_EQ(innerFrame, 0u);
    rt.stepVirtual();
    EXPECT_EQ(innerFrame, outerFrame + 1);
}

TEST_F(TimerTest, IterationsAndCounts) {
    std::vector<std::pair<int, double>> fired;
    performWithDelay(
        1000,
        [&](const TimerEvent& e) {
            fired.push_back({e.count, e.time});
        },
        3);
    // Long enough for five firings, so a count of three shows that the timer stopped by itself.
    rt.runVirtualFor(5000);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].first, 1);
    EXPECT_EQ(fired[2].first, 3);
    EXPECT_NEAR(fired[0].second, 1000, 1e-6);
    EXPECT_NEAR(fired[1].second, 2000, 1e-6);
    EXPECT_NEAR(fired[2].second, 3000, 1e-6);

    // 0 iterations repeats until cancelled, also from inside its own callback.
    int n = 0;
    // Declared first and captured by reference, because the callback needs the handle that the
    // call has yet to return. It is set in time, as no timer fires inside the call.
    TimerHandle h;
    h = performWithDelay(
        100,
        [&] {
            if (++n == 4) cancel(h);
        },
        0);
    rt.runVirtualFor(2000);
    EXPECT_EQ(n, 4);
    EXPECT_FALSE(isPending(h));
}

TEST_F(TimerTest, PauseKeepsTheRemainingTime) {
    double firedAt = -1;
    auto h = performWithDelay(1000, [&] { firedAt = Clock::get().nowMs(); });
    rt.runVirtualFor(400);
    EXPECT_NEAR(pause(h), 600, 1e-6);
    rt.runVirtualFor(5000);
    EXPECT_LT(firedAt, 0);
    double resumedAt = Clock::get().nowMs();
    EXPECT_NEAR(resume(h), 600, 1e-6);
    rt.runVirtualFor(2000);
    // The rest of the delay runs from the moment of resuming, and the firing waits for the next
    // frame, hence one frame of tolerance.
    EXPECT_NEAR(firedAt, resumedAt + 600, Clock::kVirtualFrameMs);
    EXPECT_FALSE(cancel(h)); // already done
}

TEST_F(TimerTest, GoneOwnerCancelsIt) {
    auto rect = Rect::create(0, 0, 10, 10);
    int byObject = 0, byToken = 0, free = 0;
    performWithDelay(
        100, [&] { ++byObject; }, 1, rect);
    // Held by pointer so the token can be destroyed before the timer falls due. The timer without
    // an owner is the control that shows the others would have fired.
    auto screen = std::make_unique<Liveness>();
    performWithDelay(
        100, [&] { ++byToken; }, 1, *screen);
    performWithDelay(100, [&] { ++free; });
    rect->removeSelf();
    screen.reset();
    rt.runVirtualFor(500);
    EXPECT_EQ(byObject, 0);
    EXPECT_EQ(byToken, 0);
    EXPECT_EQ(free, 1);
}

TEST_F(TimerTest, AnEscapingErrorIsReportedWithItsTrace) {
    Event seen;
    rt.addEventListener("unhandledError", [&](Event& e) {
        seen = e;
        return false; // default report still runs
    });
    performWithDelay(10, [] { throw ScriptError("boom"); });
    int later = 0;
    performWithDelay(20, [&] { ++later; });
    rt.runVirtualFor(100);
    EXPECT_EQ(seen.errorMessage, "boom");
    // The trace holds the source path, so moving or renaming this file changes what must be
    // matched.
    EXPECT_NE(seen.stackTrace.find("tests/engine/timer_test.cpp:"), std::string::npos);
    EXPECT_NE(seen.stackTrace.find(": in function '"), std::string::npos);
    EXPECT_EQ(later, 1); // the frame goes on
    auto errs = rt.takeUnhandledErrors();
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].message, "boom");
}
