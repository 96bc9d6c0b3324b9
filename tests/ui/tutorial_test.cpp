// The tutorial overlays on the virtual clock: dark frames by size, the spotlight letting touches
// through only inside its window and only while it shows, the message bubble and the
// tap-to-continue layer (including removal in the middle of their animations), and the tutorial
// hand's taps, press and walks over the tiles of a 5 x 5 grid.
#include <gtest/gtest.h>

#include "board/board_grid.h"
#include "board/grid.h"
#include "core/comm/comm_device.h"
#include "engine/shapes.h"
#include "engine/transition.h"
#include "kit_fixture.h"
#include "ui/ContinueScreen.h"
#include "ui/DarkExcept.h"
#include "ui/DarkFrame.h"
#include "ui/GameMessage.h"
#include "ui/HowToPlay.h"

namespace vendrix::test {
namespace {

using engine::Runtime;

class TutorialTest : public KitTest {
  protected:
    // HowToPlay keeps its hand in static state that outlives a test, so it is reset before and
    // after each one. The base fixture comes first because it provides the stage that beneath is
    // placed on.
    void SetUp() override {
        KitTest::SetUp();
        HowToPlay::reset();
        // Whatever lies beneath the overlays: it counts the touches and taps that reach it.
        beneath = engine::Rect::create(540, 960, 1080, 1920, stage.get());
        beneath->name = "beneath";
        // Only the "began" phase counts, so a touch with its release adds one and not two.
        beneath->addEventListener("touch", [this](engine::Event& e) {
            if (e.phase == "began") ++touchesBeneath;
            return true;
        });
        // Taps are counted apart from touches because an overlay may let the touch through and
        // still swallow the tap, as a clickable message bubble does.
        beneath->addEventListener("tap", [this](engine::Event&) {
            ++tapsBeneath;
            return true;
        });
    }
    void TearDown() override {
        HowToPlay::reset();
        KitTest::TearDown();
    }
    // A tap at a content point; true when it reached the object beneath.
    bool tapReaches(double x, double y) {
        // The answer depends on the touch count only; whether the tap arrived too is read from
        // tapsBeneath. This is more than a query: overlays at that point react to the tap, and
        // beneath keeps what it counted.
        int before = touchesBeneath;
        auto& rt = Runtime::get();
        rt.injectTouch("began", x, y);
        rt.injectTouch("ended", x, y);
        return touchesBeneath > before;
    }

    engine::GroupPtr layer() { return engine::Group::create(stage.get()); }

    std::shared_ptr<engine::Rect> beneath;
    int touchesBeneath = 0, tapsBeneath = 0;
};

// ---- dark frames ----

TEST_F(TutorialTest, DarkFramesKeepTheirCornersAndStretchOnlyWhatFits) {
    struct Case {
        double w, h;
        bool edgesAcross, edgesDown, centre;
        double cornerX, cornerY; // the top-right corner's centre
    };
    // The corners are 32 x 32 pieces, so a corner's centre lies 16 inside the edge: 200 / 2 - 16 =
    // 84 and 300 / 2 - 16 = 134. Edge pieces exist only where a side is longer than the 64 taken
    // by two corners, and the centre only where both sides are.
    const Case cases[] = {
        {64, 64, false, false, false, 16, -16},  {200, 64, true, false, false, 84, -16},
        {64, 300, false, true, false, 16, -134}, {200, 300, true, true, true, 84, -134},
        {40, 20, false, false, false, 16, -16}, // narrower than two corners: drawn 64 x 64
    };
    for (auto usage : {DarkFrame::Usage::fillBg, DarkFrame::Usage::HintBg}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << c.w << " x " << c.h << " usage " << static_cast<int>(usage));
            auto f = DarkFrame::create(stage.get(), c.w, c.h, usage);
            ASSERT_TRUE(f->tl && f->tr && f->bl && f->br);
            EXPECT_EQ(bool(f->top), c.edgesAcross);
            EXPECT_EQ(bool(f->bottom), c.edgesAcross);
            EXPECT_EQ(bool(f->left), c.edgesDown);
            EXPECT_EQ(bool(f->right), c.edgesDown);
            EXPECT_EQ(bool(f->center), c.centre);
            EXPECT_DOUBLE_EQ(f->tr->x, c.cornerX);
            EXPECT_DOUBLE_EQ(f->tr->y, c.cornerY);
            auto b = f->contentBounds();
            EXPECT_NEAR(b.width(), std::max(64.0, c.w), 1e-6);
            EXPECT_NEAR(b.height(), std::max(64.0, c.h), 1e-6);
            if (f->top) {
                auto tb = f->top->contentBounds();
                // The edge fills what the corners leave: 200 - 64 = 136.
                EXPECT_NEAR(tb.width(), c.w - 64, 1e-6);
                EXPECT_NEAR(tb.height(), 32, 1e-6);
            }
            if (f->left) {
                // Turned on end in one look, upright in the other: it covers 32 x (h - 64).
                auto lb = f->left->contentBounds();
                EXPECT_NEAR(lb.width(), 32, 1e-6);
                EXPECT_NEAR(lb.height(), c.h - 64, 1e-6);
            }
            // Takes the frame off the stage so that frames from earlier cases don't pile up.
            f->removeSelf();
        }
    }
}

// ---- the spotlight ----

TEST_F(TutorialTest, TheSpotlightLetsTouchesThroughOnlyInItsWindowWhileItShows) {
    bool completed = false;
    DarkExcept::Options o;
    o.parent = stage.get();
    o.x = 540;
    o.y = 960;
    o.width = 300;
    o.height = 200; // window 320 x 220: x 380..700, y 850..1070
    o.alpha = 0.7;
    o.delay = 100;
    o.onComplete = [&] { completed = true; };
    auto spot = DarkExcept::create(o);
    // The window stands clear of all four screen edges, so there is something to darken on every
    // side.
    ASSERT_TRUE(spot->top && spot->bottom && spot->left && spot->right);

    // Already while the panels slide in (still clear), the dark parts take the touches.
    struct Probe {
        double x, y;
        bool passes;
    };
    // The soft edges lie inside the window's box and block as well. At x 390, 10 past the left
    // edge at 380, the touch is taken; at 410, 30 past it, the touch goes through. The same holds
    // for y 854 and 870 against the top edge at 850.
    const Probe probes[] = {
        {540, 960, true},   // the window's middle
        {410, 870, true},   // inside its top-left corner, past the soft edges
        {670, 1050, true},  // inside its bottom-right corner
        {390, 960, false},  // on the left soft edge, inside the window's box
        {540, 854, false},  // on the top soft edge
        {540, 100, false},  // top panel
        {540, 1800, false}, // bottom panel
        {100, 960, false},  // left panel
        {display.contentWidth() - 20, 960, false}, // right panel
        {100, 100, false},                         // a corner of the screen
    };
    // While they slide in, the panels still stand off their places: the parts that are already
    // over the screen take touches even before they darken.
    runTo(100 + 20);
    EXPECT_FALSE(tapReaches(540, 10));
    // The touch above was taken although the panel is still fully clear, so blocking must not
    // depend on the panel being visible.
    EXPECT_DOUBLE_EQ(spot->top->alpha, 0);
    // 30 ms short of the finish at 100 + 700 = 800.
    runTo(770);
    EXPECT_FALSE(completed);
    runTo(900);
    for (const auto& p : probes)
        EXPECT_EQ(tapReaches(p.x, p.y), p.passes) << p.x << ", " << p.y;
    // Three of the ten probes lie in the free part. The count also covers the tap made during the
    // entrance, which must not have arrived.
    EXPECT_EQ(tapsBeneath, 3) << "taps on the dark parts are swallowed too";

    EXPECT_TRUE(completed) << "onComplete at delay + 700";
    EXPECT_DOUBLE_EQ(spot->top->y, 0);
    EXPECT_DOUBLE_EQ(spot->left->x, 0);
    // A panel's own alpha is its entrance fade and ends at 1, although the darkness asked for is
    // 0.7.
    EXPECT_DOUBLE_EQ(spot->top->alpha, 1);

    bool hidden = false;
    spot->hide(0, [&] { hidden = true; });
    runFor(150);
    EXPECT_FALSE(tapReaches(540, 1800)) << "still there while it slides away";
    EXPECT_FALSE(tapReaches(540, 100));
    // 500 ms into the exit. The left panel covers x 0 to 380, so once it has moved by more than
    // 380 it is off the screen.
    runFor(350);
    EXPECT_LT(spot->left->x, -380);
    runFor(400);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(spot->isRemoved());
    for (const auto& p : probes)
        EXPECT_TRUE(tapReaches(p.x, p.y)) << "nothing blocks once it is gone";
}

TEST_F(TutorialTest, ASpotlightRemovedMidEntranceLeavesNothingThatTakesTouches) {
    bool completed = false;
    auto spot = DarkExcept::create(
        {.parent = stage.get(), .x = 540, .y = 960, .width = 300, .height = 200, .onComplete = [&] {
             completed = true;
         }});
    // In the middle of the entrance, so panels are in place to block and their movements are still
    // running.
    runTo(200);
    EXPECT_FALSE(tapReaches(100, 100));
    // Removal must free the screen at once, without waiting for a frame, and must also cancel the
    // pending onComplete, which would otherwise come before 2000.
    spot->removeSelf();
    EXPECT_TRUE(tapReaches(100, 100));
    runTo(2000);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(Runtime::get().hasUnhandledErrors());
}

TEST_F(TutorialTest, SpotlightsAtTheScreenEdgeLackPanelsButStillMoveAndFinish) {
    struct Case {
        const char* what;
        double x, y, w, h;
        bool top, bottom, left, right;
    };
    // A side gets a panel only if screen is left beyond the window's box, which is 10 larger all
    // round. With x 100 and width 200 the box runs from -10 to 210, so nothing remains on the
    // left; with width 1080 it runs from -10 to 1090 and both sides are missing.
    const Case cases[] = {
        {"window at the left edge", 100, 960, 200, 200, true, true, false, true},
        {"window at the top", 540, 50, 200, 100, false, true, true, true},
        {"window at the bottom", 540, 1880, 200, 100, true, false, true, true},
        {"window across the screen", 540, 960, 1080, 400, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The clock runs on from case to case, so every time is measured from here.
        const double t0 = engine::Clock::get().nowMs();
        auto group = layer();
        std::vector<double> calls;
        // One callback serves the entrance, the move and the exit in turn, so the size of calls
        // tells how many have finished and the index tells which one a time belongs to.
        auto stamp = [&] { calls.push_back(engine::Clock::get().nowMs()); };
        auto spot = DarkExcept::create({.parent = group.get(),
                                        .x = c.x,
                                        .y = c.y,
                                        .width = c.w,
                                        .height = c.h,
                                        .delay = 300,
                                        .onComplete = stamp});
        EXPECT_EQ(bool(spot->top), c.top);
        EXPECT_EQ(bool(spot->bottom), c.bottom);
        EXPECT_EQ(bool(spot->left), c.left);
        EXPECT_EQ(bool(spot->right), c.right);
        runTo(t0 + 1100);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_NEAR(calls[0] - t0, 1000, 17) << "delay + 700 whichever panels exist";

        // The window moves by 50: the side panels and the strips go along, the full-width
        // rectangles stay.
        double rightX = spot->right ? spot->right->x : 0;
        double tgX = spot->tg() ? spot->tg()->x : 0;
        double topRectX = spot->top ? spot->top->rect->x : 0;
        // The first argument is a distance, not a target, and the second a delay: the move ends at
        // 100 + 350 = 450 ms.
        spot->moveToX(50, 100, stamp);
        runFor(600);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_NEAR(calls[1] - t0 - 1100, 450, 17) << "after delay + 350";
        if (spot->right) {
            EXPECT_NEAR(spot->right->x, rightX + 50, 1e-6);
        }
        if (spot->tg()) {
            EXPECT_NEAR(spot->tg()->x, tgX + 50, 1e-6);
        }
        if (spot->top) {
            EXPECT_NEAR(spot->top->rect->x, topRectX, 1e-6);
        }
        EXPECT_NEAR(spot->alpha, 1, 1e-6) << "the dip is over";

        // Starts at t0 + 1100 + 600 = 1700 and lasts its delay of 100 plus 850. The case with the
        // window at the bottom has no bottom panel to time this by, yet must call back at the same
        // moment.
        spot->hide(100, stamp);
        runFor(1000);
        ASSERT_EQ(calls.size(), 3u) << "hidden even without a bottom panel";
        EXPECT_NEAR(calls[2] - t0 - 1700, 950, 17) << "when the bottom panel's slide ends";
        EXPECT_TRUE(spot->isRemoved());
        EXPECT_TRUE(tapReaches(540, 960));
        EXPECT_TRUE(tapReaches(5, 5));
    }
}

TEST_F(TutorialTest, ExtendingLeftAddsAPanelFurtherOutAndLengthensTheStrips) {
    auto spot = DarkExcept::create(
        {.parent = stage.get(), .x = 100, .y = 960, .width = 200, .height = 200});
    ASSERT_FALSE(spot->left) << "the window starts at the screen's left edge";
    runTo(800);
    // Taken after the entrance has settled, since positions are still changing before that.
    const double tgW = spot->tg()->width(), tgLeft = spot->tg()->contentBounds().xMin;
    const double bgLeft = spot->bg()->contentBounds().xMin;
    // The window's box starts at -10, so a panel 150 further out ends at -160, off the screen. The
    // strips grow by 150 to the left: they are 150 wider and their left ends lie 150 further out,
    // so their right ends stay put.
    spot->extendLeft(150);
    ASSERT_TRUE(spot->left);
    auto rb = spot->left->rect->contentBounds();
    EXPECT_NEAR(rb.xMax, -(150 + 10), 1e-6);
    EXPECT_NEAR(rb.width(), 2 * 170, 1e-6);
    EXPECT_NEAR(rb.height(), 220, 1e-6);
    EXPECT_NEAR(spot->left->strip->contentBounds().xMin, -160, 1e-6);
    EXPECT_NEAR(spot->tg()->width(), tgW + 150, 1e-6);
    EXPECT_NEAR(spot->tg()->contentBounds().xMin, tgLeft - 150, 1e-6);
    EXPECT_NEAR(spot->bg()->contentBounds().xMin, bgLeft - 150, 1e-6);
    EXPECT_DOUBLE_EQ(spot->left->alpha, 1) << "no entrance animation";

    // The owner brings it into view: it then darkens the screen's left edge again.
    spot->moveToX(170);
    runFor(400);
    EXPECT_NEAR(spot->left->rect->contentBounds().xMax, 10, 1e-6);
    EXPECT_FALSE(tapReaches(5, 960));
}

// ---- the message bubble ----

std::shared_ptr<GameMessage::Bubble> bubbleAt(engine::Group* parent, GameMessage::Options o) {
    o.parent = parent;
    if (o.text.empty()) o.text = "اسحب إصبعك فوق الحروف";
    auto b = GameMessage::create(o);
    b->x = 540;
    b->y = 960;
    return b;
}

TEST_F(TutorialTest, ABubblePopsInAfterItsDelayOrShowsAtOnce) {
    auto plain = bubbleAt(stage.get(), {.noAnim = true});
    EXPECT_DOUBLE_EQ(plain->alpha, 1);
    EXPECT_DOUBLE_EQ(plain->xScale, 1);
    ASSERT_TRUE(plain->darkFrame);
    EXPECT_NEAR(plain->darkFrame->contentWidth(), 300, 1e-6);
    EXPECT_EQ(plain->text->size(), comm_device::isTall() ? 54 : 60) << "smaller on tall screens";
    EXPECT_EQ(plain->text->width(), 280);

    auto bare = GameMessage::create({.text = "x", .noBg = true, .noAnim = true});
    EXPECT_FALSE(bare->darkFrame);
    EXPECT_DOUBLE_EQ(bare->y, -100) << "until the owner places it";

    auto late = bubbleAt(stage.get(), {.delay = 2000});
    // Just before the delay ends the bubble is invisible and at a tenth of its size, which is
    // where the pop-in starts from; by 360 ms after the delay it has reached full size.
    runTo(1970);
    EXPECT_DOUBLE_EQ(late->alpha, 0);
    EXPECT_NEAR(late->xScale, 0.1, 1e-9);
    runTo(2200);
    EXPECT_GT(late->alpha, 0);
    EXPECT_LT(late->alpha, 1);
    runTo(2360);
    EXPECT_DOUBLE_EQ(late->alpha, 1);
    EXPECT_DOUBLE_EQ(late->xScale, 1);
}

TEST_F(TutorialTest, OnlyTheFirstTapOnABubbleCounts) {
    int clicked = 0, completed = 0;
    auto asked = bubbleAt(stage.get(), {.noAnim = true,
                                        .clickToContinue = true,
                                        .onClicked = [&] { ++clicked; },
                                        .onComplete = [&] { ++completed; }});
    EXPECT_TRUE(tapReaches(540, 960)) << "the touch passes, the tap does not";
    EXPECT_EQ(tapsBeneath, 0);
    EXPECT_EQ(clicked, 1);
    // A direct click and then a second tap: both have to be ignored, so the once-only rule holds
    // whichever way the click comes in.
    asked->doClick();
    tapReaches(540, 960);
    runFor(1000);
    EXPECT_EQ(clicked, 1);
    EXPECT_FALSE(asked->isRemoved()) << "onClicked keeps the bubble";
    EXPECT_EQ(completed, 0);

    // Without onClicked a click hides the bubble, and onComplete follows when it is gone.
    auto closing = bubbleAt(
        stage.get(), {.noAnim = true, .clickToContinue = true, .onComplete = [&] { ++completed; }});
    // A count of -1 beats without end, so the click has to take over from a beat that is still
    // running.
    closing->beat(-1);
    // Called directly, because the first bubble still lies at the same spot.
    closing->doClick();
    EXPECT_TRUE(closing->clicked);
    runFor(100);
    EXPECT_TRUE(closing->hiding);
    runFor(400);
    EXPECT_TRUE(closing->isRemoved());
    EXPECT_EQ(completed, 1);
}

TEST_F(TutorialTest, HidingSlidesOrShrinksTheBubbleAndRemovesIt) {
    struct Case {
        const char* what;
        GameMessage::HideOptions options;
        double ms;
        int xSign; // where it went: -1 left, 1 right, 0 stays
    };
    // ms is the length of the exit without its delay: 400 for a slide, 320 for shrinking in place,
    // or the time given in the options.
    const Case cases[] = {
        {"to the left", {}, 400, -1},
        {"to the right", {.toRight = true}, 400, 1},
        {"in place", {.onPlace = true}, 320, 0},
        {"slower", {.time = 1000}, 1000, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto b = bubbleAt(stage.get(), {.noAnim = true});
        std::vector<std::string> order;
        // Registered on the bubble itself, apart from the callbacks of a single hide call; it runs
        // between that call's start and complete.
        b->onHide([&] { order.push_back("onHide"); });
        auto o = c.options;
        o.delay = 100;
        o.onStart = [&] { order.push_back("start"); };
        o.onComplete = [&] { order.push_back("complete"); };
        const double t0 = engine::Clock::get().nowMs();
        b->hide(o);
        // The first hide begins at 100, before this one's delay of 150 is over, and the one that
        // begins first wins. If this one took over, the bubble would stay for 5 seconds and the
        // removal check would fail.
        b->hide({.onPlace = true, .delay = 150, .time = 5000}); // starts later: ignored
        runTo(t0 + 120);
        EXPECT_TRUE(b->hiding);
        b->hide({.toRight = true}); // a hide is running: ignored
        // The two checks stand 30 ms either side of the expected end, which leaves room for the
        // frame in which it falls.
        runTo(t0 + 100 + c.ms - 30);
        EXPECT_FALSE(b->isRemoved());
        if (c.xSign < 0) {
            EXPECT_LT(b->x, 540);
        }
        if (c.xSign > 0) {
            EXPECT_GT(b->x, 540);
        }
        runTo(t0 + 100 + c.ms + 30);
        EXPECT_TRUE(b->isRemoved());
        EXPECT_EQ(order, (std::vector<std::string>{"start", "onHide", "complete"}));
        if (c.xSign == 0) {
            EXPECT_DOUBLE_EQ(b->x, 540);
            EXPECT_NEAR(b->xScale, 0.1, 1e-9);
        }
    }
}

TEST_F(TutorialTest, ABubbleRemovedOrHiddenMidAnimationLeavesNoTouchBlocker) {
    int completed = 0;
    auto anywhere = bubbleAt(stage.get(),
                             {.touchAnyWhereToContinue = true, .onComplete = [&] { ++completed; }});
    // The bubble is still popping in, so its touch layer must already work during the entrance.
    runTo(200);
    EXPECT_TRUE(tapReaches(540, 1300)) << "its touch layer hides it and lets the touch through";
    EXPECT_TRUE(anywhere->hiding);
    runTo(700);
    EXPECT_TRUE(anywhere->isRemoved());
    EXPECT_EQ(completed, 1);
    // Read afresh, so the check below doesn't depend on whether the tap that closed the bubble
    // also reached beneath.
    int taps = tapsBeneath;
    tapReaches(540, 1300);
    EXPECT_EQ(tapsBeneath, taps + 1) << "taps reach beneath once it is gone";

    // Removed by its owner halfway through its entrance, then while beating.
    auto popping =
        bubbleAt(stage.get(), {.clickToContinue = true, .touchAnyWhereToContinue = true});
    runFor(150);
    popping->removeSelf();
    auto beating = bubbleAt(stage.get(), {.noAnim = true, .touchAnyWhereToContinue = true});
    // Endless beating, so a movement is certain to be running when the owner removes the bubble.
    beating->beat(-1, 0, 100);
    runFor(500);
    beating->removeSelf();
    taps = tapsBeneath;
    // The popping bubble was removed too, so this one tap shows that neither has left a touch
    // layer behind.
    EXPECT_TRUE(tapReaches(540, 960));
    EXPECT_EQ(tapsBeneath, taps + 1);

    // Hidden in place while still popping in: the exit wins and the bubble goes.
    auto shrinking = bubbleAt(stage.get(), {});
    runFor(100);
    shrinking->hide({.onPlace = true});
    // Shrinking takes 320 ms; the other 20 leave room for a frame.
    runFor(340);
    EXPECT_TRUE(shrinking->isRemoved());
    // Waits past the point where the pop-in would have ended, so a leftover movement from it would
    // have shown itself.
    runFor(1000);
    EXPECT_EQ(engine::transition::count(), 0u) << "nothing animates a removed bubble";
    EXPECT_FALSE(Runtime::get().hasUnhandledErrors());
}

TEST_F(TutorialTest, ChangingTheTextSqueezesAndCallsBackOnce) {
    for (bool animMessage : {false, true}) {
        SCOPED_TRACE(animMessage ? "with the frame" : "text only");
        auto b = bubbleAt(stage.get(), {.noAnim = true});
        int done = 0;
        const double t0 = engine::Clock::get().nowMs();
        // After the delay the bubble is squeezed for 250 ms, the text is swapped while it is at
        // its thinnest, and it opens again for 250 ms. The swap is thus due at t0 + 550 and
        // onComplete at t0 + 800; the checks stand on either side of both.
        b->changeText({.text = "إضغط هنا",
                       .animMessage = animMessage,
                       .delay = 300,
                       .newScaleX = 0.8,
                       .newScaleY = 0.9,
                       .textSize = 50,
                       .onComplete = [&] { ++done; }});
        runTo(t0 + 300 + 250 - 30);
        EXPECT_NE(b->text->text(), "إضغط هنا");
        if (animMessage) {
            EXPECT_LT(b->text->xScale, 0.2);
            EXPECT_LT(b->darkFrame->xScale, 0.2);
        } else {
            // Alone, the text is squeezed in height and the frame stays as it is; together with
            // the frame it is squeezed in width.
            EXPECT_LT(b->text->yScale, 0.2);
            EXPECT_DOUBLE_EQ(b->darkFrame->xScale, 1);
        }
        runTo(t0 + 300 + 260);
        EXPECT_EQ(b->text->text(), "إضغط هنا");
        EXPECT_EQ(b->text->size(), 50);
        runTo(t0 + 300 + 470);
        EXPECT_EQ(done, 0);
        runTo(t0 + 300 + 530);
        EXPECT_EQ(done, 1);
        EXPECT_DOUBLE_EQ(b->text->xScale, 1);
        EXPECT_DOUBLE_EQ(b->text->alpha, 1);
        // The new scales apply to the frame only, and only when it takes part; the text returns to
        // 1 in both cases.
        EXPECT_DOUBLE_EQ(b->darkFrame->xScale, animMessage ? 0.8 : 1);
        EXPECT_DOUBLE_EQ(b->darkFrame->yScale, animMessage ? 0.9 : 1);
        runFor(1000);
        EXPECT_EQ(done, 1);
        b->removeSelf();
    }
}

TEST_F(TutorialTest, ABubbleBeatsItsCountAroundItsScale) {
    auto b = bubbleAt(stage.get(), {.noAnim = true});
    // Set before beat, which takes the current scale as the one to swing around and return to.
    b->xScale = b->yScale = 0.8;
    b->beat(2, 100, 300, true);
    double peak = 0;
    // The beats end at 100 + 2 * 900 + 300 = 2200 ms, so the loop sees both of them and the rest
    // that follows.
    for (double t = 0; t < 2500; t += 1000.0 / 60) {
        runFor(1000.0 / 60);
        peak = std::max(peak, b->xScale);
    }
    // The swing is relative: 5 percent of 0.8 gives a peak of 0.84, not 0.85.
    EXPECT_NEAR(peak, 0.8 * 1.05, 0.02);
    EXPECT_NEAR(b->xScale, 0.8, 1e-9) << "two beats of 900 ms, 300 apart, then it rests";
}

// ---- the tap-to-continue layer ----

TEST_F(TutorialTest, TheContinueLayerTakesEveryTouchUntilItsTapFadesItAway) {
    int completed = 0;
    auto l = ContinueScreen::show({.parent = stage.get(), .onComplete = [&] { ++completed; }});
    EXPECT_EQ(l->text->text(), ContinueScreen::kText);
    EXPECT_NEAR(l->text->y, display.contentHeight() - display.safeAreaBottom - 100, 1e-6);
    // By now the dimming has reached its full 0.3, so the layer is tapped in its settled state.
    runTo(600);
    EXPECT_NEAR(l->dim->alpha, 0.3, 1e-9);
    EXPECT_FALSE(tapReaches(540, 300)) << "the first tap is taken";
    EXPECT_EQ(tapsBeneath, 0);
    runFor(250);
    // This second tap lands in the fade begun by the first. It has to be taken, but must neither
    // start the fade again nor call back.
    EXPECT_FALSE(tapReaches(540, 300)) << "still blocking while it fades";
    runFor(300);
    EXPECT_TRUE(l->isRemoved());
    EXPECT_EQ(completed, 1) << "a second tap does not call back again";
    EXPECT_TRUE(tapReaches(540, 300));

    auto early = ContinueScreen::show({.parent = stage.get(), .onComplete = [&] { ++completed; }});
    runFor(250);
    // Removed by its owner while it is still appearing: the screen is free at once, and the 2000
    // ms that follow show that onComplete does not come afterwards.
    early->removeSelf();
    EXPECT_TRUE(tapReaches(540, 300));
    runFor(2000);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(Runtime::get().hasUnhandledErrors());
}

// ---- the tutorial hand ----

// Frame-clock times at which the hand started a sequence, sampled every frame.
struct PlayLog {
    std::vector<std::pair<std::string, double>> starts;
    std::string lastSeq;
    bool wasPlaying = false;
    // Kept only for comparison and never followed, since the hand may be gone by the next sample.
    engine::Sprite* lastHand = nullptr;
    // A start is noted when the hand plays and was still before, plays another sequence, or is
    // another hand. The same sequence begun again between two samples, with no still frame seen,
    // does not count as a new start.
    void sample() {
        auto h = HowToPlay::finger();
        if (!h) {
            // With no hand the state falls back to still, so the next hand's first sequence counts
            // even if it has the same name.
            wasPlaying = false;
            return;
        }
        bool playing = h->isPlaying();
        if (playing && (!wasPlaying || h->sequence() != lastSeq || h.get() != lastHand))
            starts.emplace_back(h->sequence(), engine::Clock::get().nowMs());
        wasPlaying = playing;
        lastSeq = h->sequence();
        lastHand = h.get();
    }
    std::vector<double> of(const std::string& seq) const {
        std::vector<double> out;
        for (const auto& [s, t] : starts)
            if (s == seq) out.push_back(t);
        return out;
    }
};

class HandTest : public TutorialTest {
  protected:
    // Runs frame by frame to `ms`, noting what the hand plays.
    void playTo(double ms) {
        // Goes in whole frames and may end up to one frame past ms. Use it instead of runFor
        // wherever the log matters, since time run in any other way is not sampled.
        while (engine::Clock::get().nowMs() < ms) {
            runFor(1000.0 / 60);
            log.sample();
        }
    }
    // A 5 x 5 grid of stand-in tiles 100 x 90, centred on the screen.
    std::shared_ptr<grid::Grid> makeGrid() {
        grid::GridLayout::Options opts;
        // Keeps the tiles at 100 x 90, so the grid does not fit them to its cells.
        opts.dontResizeChild = true;
        auto g = grid::Grid::create(540, 1100, 5, 5, 100, 90, 0, 0, opts, stage.get());
        for (int i = 1; i <= 25; ++i) {
            auto tile = engine::Rect::create(0, 0, 100, 90);
            tile->name = "tile" + std::to_string(i);
            g->addTileAtIndex(tile, i);
        }
        g->layoutCells();
        return g;
    }
    // Where the hand stands for a tile, in the grid's coordinates: 35 to the right of the tile's x
    // and 58.5 below its y for a 100 x 90 tile.
    static engine::Point tip(const grid::Grid& g, Cell c) {
        auto t = g.getTileAt(c);
        return {t->x + 0.35 * t->width(), t->y + 0.65 * t->height()};
    }
    PlayLog log;
};

void expectTimes(const std::vector<double>& got, const std::vector<double>& want) {
    // Must stop here on a mismatch, as the loop reads got at every index of want.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1000.0 / 60 + 1e-6) << "play " << i + 1;
}

TEST_F(HandTest, TapsComeEveryIntervalAndTheHandFadesAfterTheLast) {
    auto g = layer();
    // Ten taps, the first at 1500 and then every 2000 ms, with the hand appearing from 1000. The
    // last tap comes at 19500, and the hand stays one more interval before fading at 1500 + 10 *
    // 2000 = 21500.
    HowToPlay::tapPlace(g.get(), 300, 400, 10, 1500, 2000, 1000);
    auto hand = HowToPlay::finger();
    ASSERT_TRUE(hand);
    EXPECT_DOUBLE_EQ(hand->alpha, 0) << "hidden until it appears";
    EXPECT_DOUBLE_EQ(hand->xScale, 0.5);
    playTo(1300);
    EXPECT_DOUBLE_EQ(hand->alpha, 1);
    EXPECT_DOUBLE_EQ(hand->xScale, 1);
    playTo(21480);
    EXPECT_DOUBLE_EQ(hand->alpha, 1);
    playTo(21600);
    EXPECT_DOUBLE_EQ(hand->alpha, 0) << "faded at delay + 10 intervals";
    EXPECT_EQ(HowToPlay::finger(), hand) << "it stays, invisible, for the next movement";
    expectTimes(log.of("allWay"),
                {1500, 3500, 5500, 7500, 9500, 11500, 13500, 15500, 17500, 19500});
}

TEST_F(HandTest, ASecondTapPlaceTakesOverTheSameHand) {
    auto first = layer(), second = layer();
    HowToPlay::tapPlace(first.get(), 300, 400, 10, 1500, 2000);
    auto hand = HowToPlay::finger();
    playTo(4000);
    HowToPlay::tapPlace(second.get(), 700, 800, 2, 700, 1000);
    EXPECT_EQ(HowToPlay::finger(), hand);
    EXPECT_EQ(hand->parent(), second.get());
    EXPECT_DOUBLE_EQ(hand->x, 700);
    playTo(8000);
    // The second call at 4000 cancels what was left of the first, whose next tap was due at 5500.
    // Its own taps come at 4000 + 700 = 4700 and 1000 later.
    expectTimes(log.of("allWay"), {1500, 3500, 4700, 5700});
    EXPECT_DOUBLE_EQ(hand->alpha, 0);
}

TEST_F(HandTest, APressHoldsThenTheHandGoesAndTheNextMovementMakesANewOne) {
    auto g = layer();
    int done = 0;
    auto hand = HowToPlay::oneLongTap(g.get(), 500, 500, 0, 300, 1000, 200, [&] { ++done; });
    ASSERT_TRUE(hand);
    // The press comes at 300 and lifts 1000 later; the end lies between this check and the one at
    // 1630.
    playTo(1570);
    expectTimes(log.of("down"), {300});
    expectTimes(log.of("up"), {1300});
    EXPECT_EQ(done, 0);
    playTo(1630);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(HowToPlay::finger());
    EXPECT_TRUE(hand->isRemoved());
    EXPECT_TRUE(HowToPlay::isStopped());

    // Unlike a walk, this call works in the stopped state and ends it. The old hand is still held
    // by this test, so the new one cannot have the same address and the comparison is sound.
    HowToPlay::tapPlace(g.get(), 0, 0, 1, 100, 100);
    ASSERT_TRUE(HowToPlay::finger());
    EXPECT_NE(HowToPlay::finger(), hand);
    EXPECT_FALSE(HowToPlay::isStopped());
}

TEST_F(HandTest, AWalkPressesOnTheFirstTileStepsOverEachAndLiftsOnTheLast) {
    auto g = makeGrid();
    const std::vector<Cell> path = {{1, 1}, {1, 2}, {2, 3}, {2, 4}};
    HowToPlay::moveFingerAlongPath(path, *g);
    auto hand = HowToPlay::finger();
    ASSERT_TRUE(hand);
    // The hand joins the grid so that tile positions can be used for it unchanged.
    EXPECT_EQ(hand->parent(), g.get());
    // playTo samples only after a frame, so this notes a press that begins within the call itself.
    log.sample();
    // Down at 0; moves 500-1000, 1050-1550, 1600-2100; up at 2100; fades 2500-2580.
    struct At {
        double ms;
        int from, to; // path positions it stands between (the same when resting)
        double share; // how far along
    };
    // Each move takes 500 ms with a rest of 50 between moves. 750 is the middle of the first move
    // and 1300 the middle of the second, which runs from 1050 to 1550; 1020 and 1575 fall in the
    // rests.
    const At marks[] = {{400, 0, 0, 0},    {750, 0, 1, 0.5}, {1020, 1, 1, 0},
                        {1300, 1, 2, 0.5}, {1575, 2, 2, 0},  {2200, 3, 3, 0}};
    for (const auto& m : marks) {
        playTo(m.ms);
        auto a = tip(*g, path[m.from]), b = tip(*g, path[m.to]);
        EXPECT_NEAR(hand->x, a.x + (b.x - a.x) * m.share, 1) << "at " << m.ms;
        EXPECT_NEAR(hand->y, a.y + (b.y - a.y) * m.share, 1) << "at " << m.ms;
    }
    expectTimes(log.of("down"), {0});
    expectTimes(log.of("up"), {2100});
    EXPECT_DOUBLE_EQ(hand->alpha, 1);
    playTo(2600);
    EXPECT_DOUBLE_EQ(hand->alpha, 0);

    // A later walk of the faded hand runs unseen.
    HowToPlay::moveFingerAlongPath({{5, 5}, {4, 5}}, *g);
    playTo(3500);
    EXPECT_DOUBLE_EQ(hand->alpha, 0);
    EXPECT_NEAR(hand->x, tip(*g, {4, 5}).x, 1);
}

TEST_F(HandTest, StopEndsAWalkAndASecondStopDoesNothing) {
    auto g = makeGrid();
    HowToPlay::moveFingerAlongPath({{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}}, *g);
    auto hand = HowToPlay::finger();
    // In the second step of the walk, with two tiles still to come.
    playTo(1200);
    HowToPlay::stop();
    EXPECT_FALSE(HowToPlay::finger());
    EXPECT_TRUE(hand->isRemoved());
    HowToPlay::stop();
    // Stopping is a lasting state: a walk does not end it, so this call makes no hand. The log
    // shows that the stopped walk never reached its lift either.
    HowToPlay::moveFingerAlongPath({{1, 1}, {1, 2}}, *g);
    EXPECT_FALSE(HowToPlay::finger()) << "no walk while stopped";
    playTo(5000);
    EXPECT_TRUE(log.of("up").empty());
    EXPECT_FALSE(Runtime::get().hasUnhandledErrors());
}

TEST_F(HandTest, TheFirstLevelHelpDarkensRaisesTheAnswerAndWalksFiveTimes) {
    auto g = makeGrid();
    const std::vector<Cell> answer = {{2, 2}, {2, 3}, {3, 3}};
    HowToPlay::showHelpForLevel(answer, *g, 2000);
    auto hand = HowToPlay::finger();
    ASSERT_TRUE(hand);
    // Hidden by isVisible while it waits; its alpha is a separate matter and has to be 1 once the
    // walk starts.
    EXPECT_FALSE(hand->isVisible);
    auto ov = HowToPlay::backgroundOverlay();
    ASSERT_TRUE(ov);
    EXPECT_EQ(ov->parent(), g.get());
    // The grid's origin is not the screen's centre, so the overlay's place inside the grid has to
    // make up for the difference.
    EXPECT_NEAR(ov->localToContent(0, 0).y, display.contentHeight() / 2, 1e-6);
    // The answer's tiles and the hand above the darkening, the rest beneath it.
    const int overlayAt = g->indexOf(ov.get());
    for (const auto& c : answer)
        EXPECT_GT(g->indexOf(g->getTileAt(c).get()), overlayAt);
    EXPECT_LT(g->indexOf(g->getTileAt({1, 1}).get()), overlayAt);
    // Children count from 1 and later ones are drawn above, so an index equal to the count means
    // topmost.
    EXPECT_EQ(g->indexOf(hand.get()), g->numChildren());
    // The overlay can cover only what is drawn before its grid, so the grid itself moves to the
    // front of the stage.
    EXPECT_EQ(stage->indexOf(g.get()), stage->numChildren());

    // The darkening has not begun here and is complete by 1500, well before the first walk at
    // 2000.
    playTo(1190);
    EXPECT_DOUBLE_EQ(ov->alpha, 0);
    playTo(1500);
    EXPECT_NEAR(ov->alpha, 0.3, 1e-9);
    playTo(2000 + 1000);
    EXPECT_TRUE(hand->isVisible);
    EXPECT_DOUBLE_EQ(hand->alpha, 1) << "the first walk of a fresh hand is seen";
    playTo(25000);
    // A walk starts every 4500 ms from the delay on. Five of them end at 2000 + 5 * 4500 = 24500,
    // when the hand is hidden.
    expectTimes(log.of("down"), {2000, 6500, 11000, 15500, 20000});
    EXPECT_FALSE(hand->isVisible) << "hidden at delay + 22.5 s";

    // HowToPlay lets go of the overlay at once, while the object itself stays in the grid until
    // its fade ends; ov keeps it within reach for the checks.
    HowToPlay::stop();
    EXPECT_FALSE(HowToPlay::backgroundOverlay());
    playTo(25150);
    EXPECT_GT(ov->alpha, 0);
    EXPECT_FALSE(ov->isRemoved());
    playTo(25320);
    EXPECT_TRUE(ov->isRemoved()) << "faded out in 300 ms";
}

TEST_F(HandTest, WithoutDarkeningStopHasNothingToFade) {
    auto g = makeGrid();
    // The last argument leaves out the darkening, so the hand is the only thing added to the 25
    // tiles.
    HowToPlay::showHelpForLevel({{1, 1}, {2, 1}}, *g, 500, true);
    EXPECT_FALSE(HowToPlay::backgroundOverlay());
    const int children = g->numChildren();
    EXPECT_EQ(children, 25 + 1) << "the tiles and the hand only";
    playTo(1000);
    HowToPlay::stop();
    playTo(2000);
    // The hand is gone from the grid as well, and the tiles raised for the help are all still
    // there.
    EXPECT_EQ(g->numChildren(), 25);
}

TEST_F(HandTest, TheHandWalksOverTheBoardsLetterTiles) {
    board_grid::GridOptions o;
    o.rows = o.cols = 5;
    o.gridName = "g1_5_5";
    for (int i = 1; i <= 25; ++i)
        o.letters[i] = "ب";
    o.puzzleIndex = 1;
    o.width = 0.96 * display.contentWidth();
    auto g = board_grid::buildGrid(*stage, o, 900, 1700);
    const std::vector<Cell> answer = {{3, 1}, {3, 2}, {3, 3}};
    HowToPlay::showHelpForLevel(answer, *g, 2000);
    auto hand = HowToPlay::finger();
    ASSERT_TRUE(hand);
    const int overlayAt = g->indexOf(HowToPlay::backgroundOverlay().get());
    for (const auto& c : answer)
        EXPECT_GT(g->indexOf(g->getTileAt(c).get()), overlayAt);
    // The walk begins at 2000, so the three times fall in the press on the first tile, in the rest
    // on the second (3000 to 3050) and after the arrival on the third at 3550.
    for (const auto& [at, k] : {std::pair{2400.0, 0}, std::pair{3030.0, 1}, std::pair{3600.0, 2}}) {
        playTo(at);
        auto tile = g->getTileAt(answer[k]);
        // A board tile need not match its cell exactly, so the hand's place is worked out from the
        // tile's own size and not from the cell's.
        EXPECT_NEAR(tile->width(), g->getCellWidth(), 0.15 * g->getCellWidth());
        EXPECT_NEAR(hand->x, tile->x + 0.35 * tile->width(), 1) << "at " << at;
        EXPECT_NEAR(hand->y, tile->y + 0.65 * tile->height(), 1) << "at " << at;
    }
    // 500 of press before leaving, two moves of 500 and the one rest of 50 between them: 3550.
    expectTimes(log.of("up"), {2000 + 500 + 2 * 500 + 50});
}

TEST_F(HandTest, TheHelpIsCancelledWithItsGrid) {
    auto g = makeGrid();
    HowToPlay::showHelpForLevel({{4, 1}, {4, 2}, {4, 3}}, *g, 2000);
    // In the middle of the first move, which runs from 2500 to 3000.
    playTo(2700);
    g->myRemove();
    // Runs past 3550, when the hand would have lifted, and past 6500, when the second walk would
    // have begun.
    playTo(12000);
    EXPECT_FALSE(HowToPlay::finger());
    expectTimes(log.of("down"), {2000});
    EXPECT_TRUE(log.of("up").empty()) << "the walk went no further";
    EXPECT_FALSE(Runtime::get().hasUnhandledErrors());

    // A new screen gets a new hand.
    auto other = layer();
    // The hand that went with the grid must not be used again, so this call has to make one in the
    // new layer.
    HowToPlay::tapPlace(other.get(), 10, 10, 1, 100, 100);
    ASSERT_TRUE(HowToPlay::finger());
    EXPECT_EQ(HowToPlay::finger()->parent(), other.get());
}

} // namespace
} // namespace vendrix::test
