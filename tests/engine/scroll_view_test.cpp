// The horizontal scroll view on the virtual clock, driven through the engine's touch dispatch:
// drags with the rubber band and bounce back, flings, timed scrolls and their cancelling, the
// lock, touches that pass through its empty background, and a changed height.
#include <functional>

#include <gtest/gtest.h>

#include "support/engine_stage.h"

#include "engine/clock.h"
#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/scroll_view.h"
#include "engine/shapes.h"
#include "engine/transition.h"

using namespace vendrix::engine;

namespace {

// Five 400-wide cards 500 apart: the content spans 0..2400, the view is 1080 wide with 150 of
// room after the last card, so the offset rests between -1470 and 0.
constexpr double kTop = 500, kHeight = 400, kMinX = 1080 - 150 - 2400;

class ScrollViewTest : public vendrix::testing::EngineStageTest {
  protected:
    ScrollViewPtr makeView(bool bounce = true) {
        ScrollViewOptions o;
        o.top = kTop;
        o.width = 1080;
        o.height = kHeight;
        o.isBounceEnabled = bounce;
        o.rightPadding = 150;
        o.listener = [this](Event& e) {
            heard.push_back(e.phase + " " + std::to_string(int(e.x)) + " " +
                            std::to_string(int(e.xStart)));
            return false;
        };
        auto v = ScrollView::create(o, m_display->scenes().get());
        for (int i = 0; i < 5; ++i)
            v->insertContent(Rect::create(200 + i * 500, kHeight / 2, 400, 300));
        return v;
    }

    void frames(int n) { Runtime::get().stepVirtual(n); }
    void waitMs(double ms) { Runtime::get().runVirtualFor(ms); }
    // A finger from x0 to x1 at the view's middle height, one move per frame.
    void drag(double x0, double x1, int moveFrames, bool lift = true) {
        double y = kTop + kHeight / 2;
        Runtime::get().injectTouch("began", x0, y);
        for (int i = 1; i <= moveFrames; ++i) {
            frames(1);
            Runtime::get().injectTouch("moved", x0 + (x1 - x0) * i / moveFrames, y);
        }
        if (lift) {
            frames(1);
            Runtime::get().injectTouch("ended", x1, y);
        }
    }

    std::vector<std::string> heard;
};

TEST_F(ScrollViewTest, SlowDragFollowsTheFingerAndStops) {
    auto v = makeView();
    EXPECT_DOUBLE_EQ(v->maxContentX(), 0);
    EXPECT_DOUBLE_EQ(v->minContentX(), kMinX);
    drag(800, 500, 30, false);
    EXPECT_NEAR(v->contentX(), -300, 1e-6);
    frames(20); // the finger rests: no speed left when it lifts
    Runtime::get().injectTouch("ended", 500, kTop + kHeight / 2);
    waitMs(1000);
    EXPECT_NEAR(v->contentX(), -300, 1e-6);
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front(), "began 800 800");
    EXPECT_EQ(heard[1].substr(0, 5), "moved");
    EXPECT_EQ(heard.back(), "ended 500 800");
}

TEST_F(ScrollViewTest, SwipePastTheStartStretchesThenBouncesBack) {
    auto v = makeView();
    drag(300, 500, 10, false);
    EXPECT_NEAR(v->contentX(), 100, 1e-6); // half of the finger's way past the limit
    Runtime::get().injectTouch("ended", 500, kTop + kHeight / 2);
    frames(3);
    EXPECT_GT(v->contentX(), 0);
    EXPECT_TRUE(v->isScrolling());
    waitMs(ScrollView::kBounceMs);
    EXPECT_NEAR(v->contentX(), 0, 1e-6);
    EXPECT_FALSE(v->isScrolling());

    // Without bounce the content never leaves its limits.
    auto stiff = makeView(false);
    stiff->y = kTop; // same place, drawn above the first view
    drag(300, 500, 10);
    EXPECT_DOUBLE_EQ(stiff->contentX(), 0);
}

TEST_F(ScrollViewTest, FlingGlidesOnAndBouncesOffTheFarEnd) {
    auto v = makeView();
    drag(900, 600, 5); // 300 in 5 frames: fast
    double atLift = v->contentX();
    waitMs(200);
    EXPECT_LT(v->contentX(), atLift - 50); // still gliding leftwards
    waitMs(3000);
    double rest = v->contentX();
    EXPECT_LE(rest, 0);
    EXPECT_GE(rest, kMinX);

    // A hard fling towards the end overshoots it, then comes back to rest exactly on it.
    v->setContentX(-900);
    drag(1000, 700, 3);
    EXPECT_NEAR(v->contentX(), -1200, 1e-6); // lifted inside the limits, at 6 units per ms
    double least = 0;
    for (int i = 0; i < 240; ++i) {
        frames(1);
        least = std::min(least, v->contentX());
    }
    EXPECT_LT(least, kMinX - 1);
    EXPECT_GE(least, kMinX - 1080 * 0.15 - 1e-6);
    EXPECT_NEAR(v->contentX(), kMinX, 1e-6);
}

TEST_F(ScrollViewTest, TimedScrollEasesAndATouchCancelsIt) {
    auto v = makeView();
    int completed = 0;
    TransitionHandle h = v->scrollToPosition(
        {.x = -1000, .time = 600, .delay = 100, .onComplete = [&] { ++completed; }});
    ASSERT_TRUE(h);
    waitMs(100);
    EXPECT_DOUBLE_EQ(v->contentX(), 0); // still in its delay
    waitMs(300);
    EXPECT_NEAR(v->contentX(), -500, 1e-6); // in-out quad at half time: half way
    EXPECT_TRUE(v->isScrolling());

    Runtime::get().injectTouch("began", 600, kTop + 100);
    double held = v->contentX();
    waitMs(600);
    EXPECT_DOUBLE_EQ(v->contentX(), held);
    EXPECT_FALSE(transition::isRunning(h));
    EXPECT_EQ(completed, 0);
    Runtime::get().injectTouch("ended", 600, kTop + 100);

    // Run to its end, a scroll completes once; cancelling by handle stops it without a call.
    v->scrollToPosition({.x = -200, .time = 300, .onComplete = [&] { ++completed; }});
    waitMs(320);
    EXPECT_DOUBLE_EQ(v->contentX(), -200);
    EXPECT_EQ(completed, 1);
    auto h2 = v->scrollToPosition(
        {.x = 100, .time = 300, .onComplete = [&] { ++completed; }, .delta = true});
    waitMs(150);
    transition::cancel(h2);
    double stopped = v->contentX();
    waitMs(300);
    EXPECT_DOUBLE_EQ(v->contentX(), stopped);
    EXPECT_GT(stopped, -200);
    EXPECT_LT(stopped, -100);
    EXPECT_EQ(completed, 1);
}

TEST_F(ScrollViewTest, ASupersededTimedScrollReportsOnceAndACompletedOneNever) {
    auto v = makeView();
    std::vector<std::string> log;
    auto scroll = [&](const std::string& name, double x) {
        return v->scrollToPosition({.x = x,
                                    .time = 300,
                                    .onComplete = [&log, name] { log.push_back(name + " done"); },
                                    .onCancel = [&log, name] { log.push_back(name + " cut"); }});
    };
    struct Case {
        const char* what;
        std::function<void()> supersede;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases{
        {"a touch on the view",
         [&] { Runtime::get().injectTouch("began", 600, kTop + 100); },
         {"first cut"}},
        {"a newer scroll", [&] { scroll("newer", -300); }, {"first cut", "newer done"}},
        {"a jump", [&] { v->setContentX(-50); }, {"first cut"}},
        {"a stop", [&] { v->stopScrolling(); }, {"first cut"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        scroll("first", -1000);
        waitMs(100);
        c.supersede();
        waitMs(400);
        Runtime::get().injectTouch("ended", 600, kTop + 100);
        waitMs(400);
        EXPECT_EQ(log, c.log);
    }

    // The report of a superseded scroll may start a scroll of its own: the newest one wins and
    // every superseded one still reports once.
    log.clear();
    v->scrollToPosition({.x = -900, .time = 300, .onCancel = [&] {
                             log.push_back("a cut");
                             scroll("b", -700);
                         }});
    waitMs(50);
    scroll("c", -100);
    waitMs(400);
    EXPECT_EQ(log, (std::vector<std::string>{"a cut", "b cut", "c done"}));
    EXPECT_DOUBLE_EQ(v->contentX(), -100);

    // A view that goes away ends its scroll without any report.
    log.clear();
    scroll("gone", -600);
    waitMs(50);
    v->removeSelf();
    waitMs(400);
    EXPECT_TRUE(log.empty());
}

TEST_F(ScrollViewTest, LockStopsTheFingerButNotTheOwner) {
    auto v = makeView();
    v->setIsLocked(true);
    drag(800, 300, 10);
    EXPECT_DOUBLE_EQ(v->contentX(), 0);
    ASSERT_FALSE(heard.empty()); // the listener still hears every phase
    EXPECT_EQ(heard.front(), "began 800 800");
    EXPECT_EQ(heard.back(), "ended 300 800");

    int done = 0;
    v->scrollToPosition({.x = -700, .time = 300, .onComplete = [&] { ++done; }});
    drag(800, 300, 5); // a touch while locked does not stop the owner's scroll
    waitMs(300);
    EXPECT_DOUBLE_EQ(v->contentX(), -700);
    EXPECT_EQ(done, 1);

    v->setIsLocked(false);
    drag(800, 700, 20);
    EXPECT_NEAR(v->contentX(), -800, 1);
}

TEST_F(ScrollViewTest, TouchOnEmptyBackgroundPassesOnUntilItDrags) {
    std::vector<std::string> below;
    auto under =
        Rect::create(540, kTop + kHeight / 2, 1080, kHeight, m_display->background().get());
    under->addEventListener("touch", [&](Event& e) {
        below.push_back(e.phase);
        return true;
    });
    auto v = makeView();
    double y = kTop + kHeight / 2;
    Runtime::get().injectTouch("began", 100, y); // no card there
    EXPECT_EQ(below, std::vector<std::string>{"began"});
    frames(1);
    Runtime::get().injectTouch("moved", 60, y);
    frames(1);
    Runtime::get().injectTouch("moved", 20, kTop - 300); // off the view: it keeps the touch
    frames(1);
    Runtime::get().injectTouch("ended", 20, kTop - 300);
    EXPECT_EQ(below, std::vector<std::string>{"began"});
    EXPECT_LT(v->contentX(), -70);
}

TEST_F(ScrollViewTest, ChildHandsItsTouchToTheView) {
    auto v = makeView();
    auto card = std::static_pointer_cast<Rect>(v->content().child(2));
    // A card that takes touches but gives a horizontal drag to the view.
    card->addEventListener("touch", [&](Event& e) {
        if (e.phase == "moved" && std::abs(e.x - e.xStart) > 10) v->takeFocus(e);
        return true;
    });
    double y = kTop + kHeight / 2;
    Runtime::get().injectTouch("began", 700, y); // on card 2 (500..900)
    frames(1);
    Runtime::get().injectTouch("moved", 680, y);
    frames(1);
    Runtime::get().injectTouch("moved", 580, y);
    EXPECT_NEAR(v->contentX(), -100, 1e-6);
    frames(10);
    Runtime::get().injectTouch("ended", 580, y);
}

TEST_F(ScrollViewTest, HeightCanChangeLater) {
    auto v = makeView();
    v->setHeight(kHeight * 1.2);
    EXPECT_DOUBLE_EQ(v->height(), kHeight * 1.2);
    Bounds b = v->contentBounds();
    EXPECT_DOUBLE_EQ(b.yMin, kTop);
    EXPECT_DOUBLE_EQ(b.yMax, kTop + kHeight * 1.2);
    // The taller box takes touches in its new lower strip.
    drag(800, 600, 20, false);
    double y = kTop + kHeight * 1.1;
    Runtime::get().injectTouch("ended", 600, kTop + kHeight / 2);
    Runtime::get().injectTouch("began", 600, y);
    frames(1);
    Runtime::get().injectTouch("moved", 500, y);
    EXPECT_NEAR(v->contentX(), -300, 1e-6);
    Runtime::get().injectTouch("ended", 500, y);
    v->setHeight(kHeight);
    EXPECT_DOUBLE_EQ(v->contentBounds().yMax, kTop + kHeight);
}

TEST_F(ScrollViewTest, RemovingTheViewEndsItsScrollsAndItsTouch) {
    // A timed scroll, and a fling left gliding: both stop with the view, without onComplete.
    for (bool fling : {false, true}) {
        SCOPED_TRACE(fling ? "fling" : "timed scroll");
        auto v = makeView();
        int completed = 0;
        if (fling)
            drag(900, 500, 5);
        else
            v->scrollToPosition({.x = -800, .time = 400, .onComplete = [&] { ++completed; }});
        frames(3);
        ASSERT_TRUE(v->isScrolling());
        EXPECT_GT(transition::count(), 0u);
        v->removeSelf();
        frames(1);
        EXPECT_EQ(transition::count(), 0u);
        double x = v->contentX();
        waitMs(1000);
        EXPECT_EQ(v->contentX(), x);
        EXPECT_EQ(completed, 0);
    }

    // Mid-drag: the view held the touch's focus; the rest of the touch goes nowhere near it.
    auto v = makeView();
    drag(800, 700, 5, false);
    ASSERT_EQ(Runtime::get().focus(), v);
    v->removeSelf();
    EXPECT_EQ(Runtime::get().focus(), nullptr);
    heard.clear();
    Runtime::get().injectTouch("moved", 600, kTop + kHeight / 2);
    Runtime::get().injectTouch("ended", 600, kTop + kHeight / 2);
    EXPECT_TRUE(heard.empty());
    EXPECT_NEAR(v->contentX(), -100, 1e-6);
}

} // namespace

namespace {

TEST_F(ScrollViewTest, LimitsSetByTheOwnerReplaceTheContentsExtent) {
    auto v = makeView();
    v->setScrollLimits(-100, -500); // either order
    EXPECT_DOUBLE_EQ(v->minContentX(), -500);
    EXPECT_DOUBLE_EQ(v->maxContentX(), -100);
    v->setContentX(-100);
    drag(300, 500, 20, false);
    EXPECT_NEAR(v->contentX(), -100 + 200 * 0.5, 1e-6) << "the band starts at the owner's limit";
    frames(20);
    Runtime::get().injectTouch("ended", 500, kTop + kHeight / 2);
    waitMs(1000);
    EXPECT_NEAR(v->contentX(), -100, 1e-6);

    drag(800, 200, 20, false); // 600 to the left: past -500 by 200
    EXPECT_NEAR(v->contentX(), -500 - 200 * 0.5, 1e-6);
    frames(20);
    Runtime::get().injectTouch("ended", 200, kTop + kHeight / 2);
    waitMs(1000);
    EXPECT_NEAR(v->contentX(), -500, 1e-6);

    v->clearScrollLimits();
    EXPECT_DOUBLE_EQ(v->minContentX(), kMinX);
    EXPECT_DOUBLE_EQ(v->maxContentX(), 0);
}

} // namespace
