// The popup container on the virtual clock: how each way of closing reports and when it finishes,
// what refuses a close, what the back key does to the newest popup, and that no back handler
// outlives its popup, however the popup went.
#include <gtest/gtest.h>

#include "../ui/kit_fixture.h"
#include "app/back_key.h"
#include "core/comm/PopupContainer.h"
#include "engine/audio.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/shapes.h"

using namespace vendrix;
using namespace vendrix::engine;
using namespace vendrix::comm_utils;

namespace {

class PopupContainerTest : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        app::installBackKey();
    }
    // A 400 x 300 content, optionally with a close icon at its top right.
    PopupContentPtr content(bool withIcon = false) {
        auto c = PopupContent::create();
        Rect::create(0, 0, 400, 300, c.get())->name = "panel";
        if (withIcon) {
            auto icon = Rect::create(180, -130, 60, 60, c.get());
            icon->name = "icon";
            c->closeIcon = icon;
        }
        return c;
    }
    // The popup records what it reports, with the clock time of each report.
    PopupContainerPtr show(const PopupContentPtr& c, ShowPopupOptions o = {}) {
        o.onClosed = [this](CloseArg a) {
            closedArgs.push_back(a);
            closedAt = Clock::get().nowMs();
        };
        o.onTotallyClosed = [this] {
            ++totallyClosed;
            goneAt = Clock::get().nowMs();
        };
        return showPopup(c, o);
    }
    static void back() { Runtime::get().injectKey("back", "down"); }
    static void tapAt(double x, double y) {
        Runtime::get().injectTouch("began", x, y);
        Runtime::get().injectTouch("ended", x, y);
    }
    static size_t handlers() { return Composer::get().popupBack.size(); }
    // Frame-clock times at which the sound was played.
    static std::vector<double> playsOf(const Sounds::Entry& sound) {
        std::vector<double> at;
        for (const auto& p : audio::plays())
            if (p.file.ends_with(sound.files.front())) at.push_back(p.timeMs);
        return at;
    }

    std::vector<CloseArg> closedArgs;
    double closedAt = -1, goneAt = -1;
    int totallyClosed = 0;
};

TEST_F(PopupContainerTest, BackKeyClosesTheElasticPopupWhichIsDestroyedAfterTheOverlayFades) {
    auto c = content();
    c->closeable = true;
    bool destroyed = false;
    c->addEventListener("finalize", [&](Event&) { return destroyed = true; });
    auto popup = show(c);
    EXPECT_EQ(handlers(), 1u);
    runTo(600); // the opening is over
    EXPECT_NEAR(popup->contentGroup->xScale, 1, 1e-9);
    EXPECT_NEAR(popup->contentGroup->y, display.contentCenterY(), 1e-9);

    const double t0 = Clock::get().nowMs();
    back();
    ASSERT_EQ(closedArgs.size(), 1u);
    EXPECT_FALSE(closedArgs[0].has_value()) << "the back key passes no argument";
    EXPECT_TRUE(popup->closing);
    EXPECT_EQ(handlers(), 0u) << "the handler goes as closing starts";
    // The exit ends at 470 ms, but the overlay's fade (480 + 330) finishes the popup.
    runTo(t0 + 700);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(totallyClosed, 0);
    runTo(t0 + 830);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(totallyClosed, 1);
    EXPECT_NEAR(goneAt - t0, 810, 1000.0 / 60 + 1e-6);
    // The open sound at once, the close sound 180 ms into the elastic exit.
    EXPECT_EQ(playsOf(Sounds::popupOpen), std::vector<double>{0});
    auto closes = playsOf(Sounds::popupClose);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_NEAR(closes[0] - t0, 180, 1000.0 / 60 + 1e-6);
    EXPECT_TRUE(popup->isRemoved());
    EXPECT_EQ(c->getPopup(), nullptr);
}

TEST_F(PopupContainerTest, TheElasticOpeningAndExitFollowTheirTimelines) {
    auto popup = show(content(), {.delay = 100});
    auto g = popup->contentGroup;
    const double y0 = display.contentCenterY();
    struct Key {
        double at, xScale, yScale, dy;
    };
    // Counted from the popup's delay of 100 ms.
    const Key opening[] = {
        {0, 0.02, 0.0001, -37}, {200, 0.5, 0.65, -134}, {400, 1.12, 0.97, 19}, {480, 1, 1, 0}};
    for (const auto& k : opening) {
        SCOPED_TRACE(k.at);
        runTo(100 + k.at);
        EXPECT_NEAR(g->xScale, k.xScale, 1e-9);
        EXPECT_NEAR(g->yScale, k.yScale, 1e-9);
        EXPECT_NEAR(g->y, y0 + k.dy, 1e-9);
    }
    // The exit squashes and drops 16 in 200 ms, then leaves above the top edge.
    const double t0 = Clock::get().nowMs();
    popup->close();
    runTo(t0 + 200);
    EXPECT_NEAR(g->xScale, 1.055, 1e-9);
    EXPECT_NEAR(g->yScale, 0.945, 1e-9);
    EXPECT_NEAR(g->y, y0 + 16, 1e-9);
    runTo(t0 + 470);
    EXPECT_NEAR(g->xScale, 0.9, 1e-9);
    EXPECT_NEAR(g->yScale, 1.1, 1e-9);
    EXPECT_NEAR(g->y, -display.contentHeight() / 2, 1e-9);
}

TEST_F(PopupContainerTest, WithoutAnOverlayThePopupIsGoneWhenTheExitEnds) {
    auto popup = show(content(), {.overlayAlpha = 0, .closeOnTapOverlay = true});
    EXPECT_EQ(popup->overlay, nullptr);
    runTo(600);
    const double t0 = Clock::get().nowMs();
    popup->close();
    runTo(t0 + 500);
    EXPECT_EQ(totallyClosed, 1);
    EXPECT_NEAR(goneAt - t0, 470, 1000.0 / 60 + 1e-6);
}

TEST_F(PopupContainerTest, CloseIconTapPassesTrueAndTheOverlayTapCountsOnlyAfterASecond) {
    // The close icon: lifted into the container, shown once its entrance starts.
    auto c = content(true);
    auto popup = show(c, {.showAnim = popupAnim::simplePopup});
    EXPECT_EQ(c->closeIcon->parent(), popup.get());
    EXPECT_FALSE(c->closeIcon->isVisible);
    runTo(700);
    EXPECT_TRUE(c->closeIcon->isVisible);
    auto at = c->closeIcon->localToContent(0, 0);
    tapAt(at.x, at.y);
    ASSERT_EQ(closedArgs.size(), 1u);
    EXPECT_EQ(closedArgs[0], CloseArg(true));

    // The overlay: a tap at exactly 1000 ms after the build is refused, a later one closes.
    closedArgs.clear();
    auto start = Clock::get().nowMs();
    auto other = show(content(), {.closeOnTapOverlay = true});
    runTo(start + 1000);
    other->buildTime = Clock::get().nowMs() - 1000;
    tapAt(20, 20);
    EXPECT_TRUE(closedArgs.empty());
    other->buildTime = Clock::get().nowMs() - 1001;
    tapAt(20, 20);
    ASSERT_EQ(closedArgs.size(), 1u);
    EXPECT_FALSE(closedArgs[0].has_value());
}

TEST_F(PopupContainerTest, TheBackKeyReachesOnlyTheNewestPopup) {
    auto a = content(), b = content();
    a->closeable = b->closeable = true;
    auto first = show(a);
    auto second = show(b);
    EXPECT_EQ(handlers(), 2u);
    back();
    EXPECT_TRUE(second->closing);
    EXPECT_FALSE(first->closing);
    back();
    EXPECT_TRUE(first->closing);
    EXPECT_EQ(handlers(), 0u);

    // Closing the older one first leaves the newer one's handler in place.
    auto c = content(), d = content();
    d->closeable = true;
    auto older = show(c);
    auto newer = show(d);
    older->close();
    ASSERT_EQ(handlers(), 1u);
    back();
    EXPECT_TRUE(newer->closing);
}

TEST_F(PopupContainerTest, RefusalsAndIgnoredBackKeysLeaveThePopupOpen) {
    struct Case {
        const char* what;
        bool closeable, ignoreBack, blockClose, withIcon;
        bool beforeCloseAnswer; // asked only when set
        bool useBeforeClose;
        bool viaBackKey;
    };
    const Case cases[] = {
        {"neither closeable nor an icon: back does nothing", false, false, false, false, true,
         false, true},
        {"ignoreBack with a close icon", true, true, false, true, true, false, true},
        {"blockClose refuses close", true, false, true, false, true, false, false},
        {"beforeClose answering false refuses close", true, false, false, false, false, true,
         false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto c = content(k.withIcon);
        c->closeable = k.closeable;
        c->ignoreBack = k.ignoreBack;
        c->blockClose = k.blockClose;
        ShowPopupOptions o;
        if (k.useBeforeClose) o.beforeClose = [answer = k.beforeCloseAnswer] { return answer; };
        closedArgs.clear();
        auto popup = show(c, o);
        const size_t before = handlers();
        if (k.viaBackKey)
            back();
        else
            EXPECT_FALSE(popup->close());
        EXPECT_FALSE(popup->closing);
        EXPECT_TRUE(closedArgs.empty());
        EXPECT_EQ(handlers(), before) << "a refused close keeps the handler";
        // Lifting the refusal lets it close.
        c->blockClose = false;
        popup->beforeClose = nullptr;
        EXPECT_TRUE(popup->close());
        EXPECT_EQ(handlers(), before - 1);
    }
}

TEST_F(PopupContainerTest, ClosingWhileOpeningAndTwiceFinishesOnce) {
    auto c = content(true);
    auto popup = show(c);
    runTo(120); // mid-way through the elastic opening and before the icon's entrance ends
    EXPECT_TRUE(popup->close());
    EXPECT_TRUE(popup->close()) << "a second close reports closing under way";
    EXPECT_EQ(closedArgs.size(), 1u);
    runTo(2000);
    EXPECT_EQ(totallyClosed, 1);
    EXPECT_TRUE(popup->gone());
    EXPECT_TRUE(popup->close()) << "a close after the popup is gone does nothing";
    EXPECT_EQ(totallyClosed, 1);
    EXPECT_EQ(handlers(), 0u);

    // The simple grow-in stops when the shrink-away starts, so the popup does not come back
    // while the overlay still fades.
    auto simple =
        show(content(), {.showAnim = popupAnim::simplePopup, .hideAnim = popupAnim::simplePopup});
    const double t0 = Clock::get().nowMs();
    runTo(t0 + 100);
    simple->close();
    runTo(t0 + 400);
    EXPECT_FALSE(simple->gone());
    EXPECT_NEAR(simple->contentGroup->alpha, 0, 1e-9);
    runTo(t0 + 100 + 810 + 20); // the container's own overlay times
    EXPECT_TRUE(simple->gone());
}

TEST_F(PopupContainerTest, ALateSetOnTotallyClosedAndBeforeDestroyRunInOrder) {
    auto popup = show(content());
    runTo(600);
    std::vector<std::string> order;
    popup->close(false, 0, {}, [&] { order.push_back("beforeDestroy"); });
    runTo(900);
    popup->setOnTotallyClosed([&] { order.push_back("replaced"); });
    runTo(1600);
    EXPECT_EQ(order, (std::vector<std::string>{"beforeDestroy", "replaced"}));
    EXPECT_EQ(totallyClosed, 0) << "the replaced callback does not run";
}

TEST_F(PopupContainerTest, RemovingTheOwnerTakesTheBackHandlerAlong) {
    // The popup lives in the current scene's view; the scene's view goes with it.
    auto holder = Group::create(stage.get());
    auto c = content();
    c->closeable = true;
    auto popup = show(c);
    ASSERT_EQ(handlers(), 1u);
    holder->insert(popup);
    holder->removeSelf();
    EXPECT_EQ(handlers(), 0u);
    EXPECT_TRUE(popup->gone());
    back(); // nothing left to reach; no crash
    runTo(1500);
    EXPECT_TRUE(closedArgs.empty());
}

TEST_F(PopupContainerTest, ASkippedOverlayFadeFinishesWithTheSimpleExit) {
    auto popup = show(content(), {.hideAnim = popupAnim::simplePopup});
    runTo(600);
    const double t0 = Clock::get().nowMs();
    popup->close(true, 100);
    // The overlay keeps its opacity until the content's 250 ms dismissal ends.
    runTo(t0 + 200);
    EXPECT_NEAR(popup->overlay->alpha, 0.6, 1e-9);
    runTo(t0 + 300);
    EXPECT_EQ(totallyClosed, 1);
}

} // namespace
