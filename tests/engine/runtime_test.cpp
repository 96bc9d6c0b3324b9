// The frame step's order and the unhandled-error report, from every kind of callback.
#include <gtest/gtest.h>

#include "engine/clock.h"
#include "engine/display.h"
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
    // The listener is registered first but expected last, so the result can't come from the order
    // of registration. Leaving out events at time zero and stopping at three entries keeps other
    // enterFrame events from upsetting the comparison.
    rt.addEventListener("enterFrame", [&](Event& e) {
        if (e.time > 0 && order.size() < 3) order.push_back("enterFrame");
        return false;
    });
    // With no delay here and no duration on the transition, both are due in the first step, so one
    // step has to show all three kinds of callback.
    performWithDelay(0, [&] { order.push_back("timer"); });
    transition::to(
        r, {.props = {{"x", 1}}, .time = 0, .onComplete = [&] { order.push_back("transition"); }});
    rt.stepVirtual();
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "transition", "enterFrame"}));
    EXPECT_NEAR(Clock::get().nowMs(), Clock::kVirtualFrameMs, 1e-9);
    resetEngine();
}

TEST(Runtime, AListenerKeepsTheStateOfItsOwnClosureFromEventToEvent) {
    resetEngine();
    auto& rt = Runtime::get();
    std::vector<int> seen;
    // The counter lives inside the closure, while the results go out by reference. Calling a fresh
    // copy of the listener for each event would give 1, 1, 1 here.
    rt.addEventListener("tick", [&seen, calls = 0](Event&) mutable {
        seen.push_back(++calls);
        return false;
    });
    for (int i = 0; i < 3; ++i)
        rt.dispatchEvent("tick", {});
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    resetEngine();
}

TEST(Runtime, AnsweredErrorsAreNotKeptAndListenersCannotLoop) {
    resetEngine();
    auto& rt = Runtime::get();
    int heard = 0;
    // Returning true answers the error, which is why nothing is left to take after the guarded
    // throw.
    ListenerId id = rt.addEventListener("unhandledError", [&](Event&) {
        ++heard;
        return true;
    });
    rt.guard([] { throw std::runtime_error("handled"); });
    EXPECT_TRUE(rt.takeUnhandledErrors().empty());
    // Without this removal the first listener would still be there to answer the next error, and
    // the kept list could not be tested.
    rt.removeEventListener("unhandledError", id);

    // A listener that itself fails: its error is kept, not sent round again.
    rt.addEventListener("unhandledError", [&](Event&) -> bool {
        // The count goes from 1, left by the answered error, to 2 for "first". Sending this
        // listener's own error round again would push it higher.
        ++heard;
        throw std::runtime_error("in the listener");
    });
    rt.guard([] { throw std::runtime_error("first"); });
    // The listener fails while "first" is still being reported, so its error is stored before the
    // one that set it off.
    auto errs = rt.takeUnhandledErrors();
    EXPECT_EQ(heard, 2);
    ASSERT_EQ(errs.size(), 2u);
    EXPECT_EQ(errs[0].message, "in the listener");
    EXPECT_EQ(errs[1].message, "first");
    EXPECT_NE(errs[1].trace.find("tests/engine/runtime_test.cpp:"), std::string::npos);
    resetEngine();
}

TEST(Runtime, ErrorsOfEveryKindOfCallbackReachUnhandledError) {
    // Each case throws from one kind of game callback; the frame goes on, the error arrives as an
    // "unhandledError" event with a trace, and the engine keeps working afterwards.
    struct Case {
        const char* kind;
        std::function<void(const GroupPtr& root, const std::shared_ptr<Rect>& r)> arm;
    };
    auto boom = [] { throw std::runtime_error("boom"); };
    Case cases[] = {
        {"timer", [&](auto&, auto&) { performWithDelay(10, boom); }},
        {"transition start",
         [&](auto&, auto& r) {
             transition::to(r, {.props = {{"x", 5}}, .time = 30, .onStart = boom});
         }},
        {"transition end",
         [&](auto&, auto& r) {
             transition::to(r, {.props = {{"x", 5}}, .time = 30, .onComplete = boom});
         }},
        {"proxy step",
         [&](auto&, auto&) {
             auto p = TweenProxy::create(
                 {{"v", 0}}, [](const TweenProxy&) { throw std::runtime_error("boom"); });
             transition::to(p, {.props = {{"v", 1}}, .time = 30});
         }},
        {"enterFrame listener",
         [&](auto&, auto&) {
             // The return type is spelled out because a body that only throws would be deduced as
             // void, and a listener must return a bool.
             Runtime::get().addEventListener(
                 "enterFrame", [](Event&) -> bool { throw std::runtime_error("boom"); });
         }},
        {"touch listener",
         [&](auto&, auto& r) {
             r->addEventListener("touch", [](Event&) -> bool { throw std::runtime_error("boom"); });
             // The point lies on r, and the touch comes from a timer so that the listener fails
             // during a frame, not while the case is being armed.
             performWithDelay(10, [] { Runtime::get().injectTouch("began", 0, 0); });
         }},
        {"tap listener",
         [&](auto&, auto& r) {
             r->addEventListener("tap", [](Event&) -> bool { throw std::runtime_error("boom"); });
             // A tap needs both phases, sent here at the same point on r.
             performWithDelay(10, [] {
                 Runtime::get().injectTouch("began", 0, 0);
                 Runtime::get().injectTouch("ended", 0, 0);
             });
         }},
        {"finalize listener",
         [&](auto& root, auto& r) {
             r->addEventListener("finalize",
                                 [](Event&) -> bool { throw std::runtime_error("boom"); });
             // The pointer is captured by value because the timer fires after arm has returned.
             // Removing root takes r with it, which sets off r's finalize listener.
             performWithDelay(10, [root] { root->removeSelf(); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // A listener left from the case before, such as the enterFrame one that throws whenever it
        // is called, would otherwise spoil this one.
        resetEngine();
        Display display{currentDevice()};
        Display::setCurrent(&display);
        auto& rt = Runtime::get();
        auto root = Group::create(display.scenes().get());
        auto r = Rect::create(0, 0, 100, 100, root.get());
        auto sibling = Rect::create(0, 0, 10, 10, root.get());
        std::vector<std::string> heard;
        rt.addEventListener("unhandledError", [&](Event& e) {
            heard.push_back(e.errorMessage + " | " + e.stackTrace);
            return true;
        });
        int later = 0;
        c.arm(root, r);
        // At 100 ms this comes after the 10 ms timers and the 30 ms transitions, and still within
        // the 150 ms run.
        performWithDelay(100, [&] { ++later; });
        rt.runVirtualFor(150);
        // Some callbacks can throw on more than one frame, so the number of reports is left open
        // and the first one is examined.
        ASSERT_FALSE(heard.empty());
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(heard[0].rfind("boom | ", 0), 0u) << heard[0];
        EXPECT_NE(heard[0].find(": in function '"), std::string::npos) << heard[0];
        EXPECT_EQ(later, 1) << "timers after the error still run";
        if (std::string(c.kind) == "finalize listener") {
            // The failing listener did not stop the removal of the rest of the subtree.
            EXPECT_TRUE(r->isRemoved());
            EXPECT_TRUE(sibling->isRemoved());
            EXPECT_TRUE(root->isRemoved());
        }
        // The display is a local of this pass, so the engine must let go of its pointer before the
        // scope ends.
        Display::setCurrent(nullptr);
    }
    resetEngine();
}
