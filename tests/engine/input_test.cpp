// Touch propagation and focus, cancelled touches, taps versus drags, keys, life-cycle and custom
// events through the runtime.
#include <gtest/gtest.h>

#include "engine/clock.h"
#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/shapes.h"

using namespace vendrix::engine;

namespace {

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetEngine();
        Display::setCurrent(&display);
        group = Group::create(display.scenes().get());
        group->name = "group";
        bottom = Rect::create(500, 500, 400, 400, group.get());
        bottom->name = "bottom";
        top = Rect::create(600, 600, 200, 200, group.get());
        top->name = "top";
    }
    void TearDown() override {
        Display::setCurrent(nullptr);
        resetEngine();
    }
    // Records which objects heard which event kind, answering `answer` for the named ones.
    void listen(const DisplayObjectPtr& o, const std::string& kind, bool answer) {
        o->addEventListener(kind, [this, answer, kind](Event& e) {
            log.push_back(kind + ":" + e.target->name + ":" + e.phase);
            return answer;
        });
    }
    void listenGlobal(const std::string& kind) {
        rt.addEventListener(kind, [this, kind](Event& e) {
            log.push_back(kind + ":global:" + e.phase);
            lastGlobal = e;
            return false;
        });
    }
    void tapAt(double x, double y) {
        rt.injectTouch("began", x, y);
        rt.stepVirtual();
        rt.injectTouch("ended", x, y);
        rt.stepVirtual();
    }
    Runtime& rt = Runtime::get();
    Display display{currentDevice()};
    GroupPtr group;
    std::shared_ptr<Rect> bottom, top;
    std::vector<std::string> log;
    Event lastGlobal;
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(InputTest, TouchFallsThroughUntilAListenerTakesIt) {
    listen(top, "touch", false);
    listen(bottom, "touch", true);
    listen(group, "touch", true);
    listenGlobal("touch");
    rt.injectTouch("began", 650, 650);
    EXPECT_EQ(log, (Log{"touch:top:began", "touch:bottom:began"}));

    // Nobody takes it: the group (which receives its children's touches), then global ones.
    log.clear();
    bottom->removeEventListeners("touch");
    listen(bottom, "touch", false);
    group->removeEventListeners("touch");
    listen(group, "touch", false);
    rt.injectTouch("moved", 650, 660);
    EXPECT_EQ(log, (Log{"touch:top:moved", "touch:bottom:moved", "touch:group:moved",
                        "touch:global:moved"}));
    EXPECT_EQ(lastGlobal.xStart, 650);
    EXPECT_EQ(lastGlobal.yStart, 650);
    EXPECT_EQ(lastGlobal.y, 660);
}

TEST_F(InputTest, HiddenObjectsAreSkippedUnlessHitTestable) {
    listen(top, "touch", true);
    listen(bottom, "touch", true);
    struct Case {
        bool visible;
        double alpha;
        bool hitTestable;
        const char* heard;
    };
    for (Case c : {Case{true, 1, false, "top"}, Case{false, 1, false, "bottom"},
                   Case{true, 0, false, "bottom"}, Case{false, 1, true, "top"},
                   Case{true, 0, true, "top"}}) {
        top->isVisible = c.visible;
        top->alpha = c.alpha;
        top->isHitTestable = c.hitTestable;
        log.clear();
        rt.injectTouch("began", 650, 650);
        rt.injectTouch("cancelled", 650, 650);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0], std::string("touch:") + c.heard + ":began")
            << c.visible << " " << c.alpha << " " << c.hitTestable;
    }
}

TEST_F(InputTest, FocusKeepsTheRestOfTheTouch) {
    top->addEventListener("touch", [&](Event& e) {
        log.push_back("top:" + e.phase);
        if (e.phase == "began") rt.setFocus(top);
        return false; // even unanswered, a focused touch goes nowhere else
    });
    listen(bottom, "touch", true);
    listenGlobal("touch");
    rt.injectTouch("began", 650, 650);
    rt.injectTouch("moved", 100, 1500); // far away from top
    rt.injectTouch("ended", 100, 1500);
    EXPECT_EQ(log, (Log{"top:began", "top:moved", "top:ended"}));

    // Released focus, and focus on a removed object, fall back to hit-testing.
    log.clear();
    rt.injectTouch("began", 650, 650);
    rt.setFocus(nullptr);
    rt.injectTouch("moved", 650, 650);
    EXPECT_EQ(log, (Log{"top:began", "top:moved", "touch:bottom:moved"}));
    log.clear();
    rt.setFocus(top);
    top->removeSelf();
    rt.injectTouch("ended", 650, 650);
    EXPECT_EQ(log, (Log{"touch:bottom:ended"}));
    EXPECT_EQ(rt.focus(), nullptr);
}

TEST_F(InputTest, CancelledTouchGivesNoTap) {
    listen(top, "touch", true);
    listen(top, "tap", true);
    rt.injectTouch("began", 650, 650);
    rt.injectTouch("cancelled", 650, 650);
    EXPECT_EQ(log, (Log{"touch:top:began", "touch:top:cancelled"}));
    rt.injectTouch("ended", 650, 650); // the touch is over: a stray phase goes nowhere
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(InputTest, TapsVersusDrags) {
    int taps = 0, lastNumTaps = 0;
    top->addEventListener("tap", [&](Event& e) {
        ++taps;
        lastNumTaps = e.numTaps;
        return true;
    });
    listen(bottom, "tap", true);
    listenGlobal("tap");
    // The tap is separate from touch: taking the touch does not stop the tap.
    listen(top, "touch", true);

    tapAt(650, 650);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(lastNumTaps, 1);
    tapAt(655, 652); // soon after, close by: a double tap
    EXPECT_EQ(lastNumTaps, 2);
    rt.runVirtualFor(1000);
    tapAt(650, 650);
    EXPECT_EQ(lastNumTaps, 1);

    // A drag gives no tap; a finger that slides off gives none either.
    taps = 0;
    log.clear();
    rt.injectTouch("began", 610, 610);
    for (int i = 1; i <= 5; ++i)
        rt.injectTouch("moved", 610 + i * 10, 610);
    rt.injectTouch("ended", 660, 610);
    rt.injectTouch("began", 650, 650);
    rt.injectTouch("moved", 650, 1500);
    rt.injectTouch("ended", 650, 1500);
    EXPECT_EQ(taps, 0);
    for (auto& l : log)
        EXPECT_EQ(l.rfind("tap", 0), std::string::npos) << l;

    // Began on bottom only, ended a little away over top: top was not under began, so the tap
    // goes to bottom (under both points).
    rt.injectTouch("began", 495, 495);
    rt.injectTouch("ended", 505, 505);
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(log.back(), "tap:bottom:");

    // Nothing under the finger takes it: global tap listeners get it.
    tapAt(50, 50);
    EXPECT_EQ(log.back(), "tap:global:");
}

TEST_F(InputTest, LockedInputDropsNewTouchesButFinishesOldOnes) {
    listen(top, "touch", true);
    rt.injectTouch("began", 650, 650);
    rt.lockInput();
    rt.injectTouch("ended", 650, 650);
    rt.injectTouch("began", 650, 650, 1);
    rt.injectTouch("ended", 650, 650, 1);
    rt.unlockInput();
    EXPECT_EQ(log, (Log{"touch:top:began", "touch:top:ended"}));
}

TEST_F(InputTest, KeysLifeCycleAndNamedEvents) {
    std::vector<std::string> heard;
    rt.addEventListener("key", [&](Event& e) {
        heard.push_back(e.keyName + "/" + e.phase);
        return e.keyName == "back";
    });
    EXPECT_TRUE(rt.injectKey("back", "down"));
    EXPECT_FALSE(rt.injectKey("a", "down"));
    rt.addEventListener("system", [&](Event& e) {
        heard.push_back(e.type);
        return false;
    });
    rt.dispatchSystem("applicationSuspend");

    // Custom events carry JSON; a listener with an owner is dropped once the owner is gone, and
    // one removed during dispatch is not called.
    auto liveness = std::make_unique<Liveness>();
    ListenerId second = 0;
    rt.addEventListener("OnCoinsChanged", [&](Event& e) {
        heard.push_back("first " + e.data["coins"].dump());
        rt.removeEventListener("OnCoinsChanged", second);
        return false;
    });
    second = rt.addEventListener("OnCoinsChanged", [&](Event&) {
        heard.push_back("second");
        return false;
    });
    rt.addEventListener(
        "OnCoinsChanged",
        [&](Event&) {
            heard.push_back("owned");
            return false;
        },
        *liveness);
    rt.dispatchEvent("OnCoinsChanged", {{"coins", 95}});
    liveness.reset();
    rt.dispatchEvent("OnCoinsChanged", {{"coins", 0}});
    EXPECT_EQ(heard, (std::vector<std::string>{"back/down", "a/down", "applicationSuspend",
                                               "first 95", "owned", "first 0"}));
}
