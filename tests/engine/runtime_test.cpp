// The frame step's order and the unhandled-error report.
#include <gtest/gtest.h>

#include "engine/clock.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/timer.h"
#include "engine/transition.h"

using namespace vendrix::engine;

TEST(Runtime, AFrameRunsTimersThenTransitionsThenEnterFrame) {
    resetEngine();
    auto& rt = Runtime::get();
    auto r = Rect::create(0, 0, 1, 1);
    std::vector<std::string> order;
    rt.addEventListener("enterFrame", [&](Event& e) {
        if (e.time > 0 && order.size() < 3) order.push_back("enterFrame");
        return false;
    });
    performWithDelay(0, [&] { order.push_back("timer"); });
    transition::to(
        r, {.props = {{"x", 1}}, .time = 0, .onComplete = [&] { order.push_back("transition"); }});
    rt.stepVirtual();
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "transition", "enterFrame"}));
    EXPECT_NEAR(Clock::get().nowMs(), Clock::kVirtualFrameMs, 1e-9);
    resetEngine();
}

TEST(Runtime, AnsweredErrorsAreNotKeptAndListenersCannotLoop) {
    resetEngine();
    auto& rt = Runtime::get();
    int heard = 0;
    ListenerId id = rt.addEventListener("unhandledError", [&](Event&) {
        ++heard;
        return true;
    });
    rt.guard([] { throw std::runtime_error("handled"); });
    EXPECT_TRUE(rt.takeUnhandledErrors().empty());
    rt.removeEventListener("unhandledError", id);

    // A listener that itself fails: its error is kept, not sent round again.
    rt.addEventListener("unhandledError", [&](Event&) -> bool {
        ++heard;
        throw std::runtime_error("in the listener");
    });
    rt.guard([] { throw std::runtime_error("first"); });
    auto errs = rt.takeUnhandledErrors();
    EXPECT_EQ(heard, 2);
    ASSERT_EQ(errs.size(), 2u);
    EXPECT_EQ(errs[0].message, "in the listener");
    EXPECT_EQ(errs[1].message, "first");
    EXPECT_NE(errs[1].trace.find("tests/engine/runtime_test.cpp:"), std::string::npos);
    resetEngine();
}
