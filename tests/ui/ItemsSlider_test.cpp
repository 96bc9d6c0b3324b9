// The carousel on the virtual clock, driven through the engine's touch dispatch: its layout and
// scales, snapping after a slow drag, a quick swipe, a fast fling and a tap, the bounds at both
// ends, the edge strips and their nudge, the owner's scrolls and jumps, locking, and removing
// items.
#include <gtest/gtest.h>

#include "engine/shapes.h"
#include "kit_fixture.h"
#include "ui/ItemsSlider.h"

namespace vendrix::test {
namespace {

using engine::Runtime;

// The carousel covers y 600 to 1100, so y(), where the touches land, is 850.
constexpr double kTop = 600, kHeight = 500;

// Makes carousels whose callbacks write into the logs below. A test with two carousels has both
// writing to the same logs, so it must clear them or leave them unread before it judges the
// second.
class ItemsSliderTest : public KitTest {
  protected:
    double sw() const { return display.contentWidth(); }
    // The distance between two neighbouring items: 0.65 of the screen's width.
    double pad() const { return 0.65 * sw(); }
    double y() const { return kTop + kHeight / 2; }

    // Fills in the parent, place, items and callbacks, overwriting what the caller gave for them
    // except that the items are appended; a test passes just the options it is about. One frame
    // runs before the carousel is returned.
    std::shared_ptr<ItemsSlider> make(int n, ItemsSlider::Options o = {}) {
        o.parent = stage.get();
        o.height = kHeight;
        o.top = kTop;
        for (int i = 1; i <= n; ++i) {
            auto item = engine::Rect::create(0, 0, 400, 400);
            item->name = "item" + std::to_string(i);
            item->addEventListener("tap", [this, i](engine::Event&) {
                tappedItems.push_back(i);
                return true;
            });
            o.items.push_back(item);
        }
        o.onItemChanged = [this](int from, int to) { changes.emplace_back(from, to); };
        o.onItemOnFocusChange = [this](int i) { focus.push_back(i); };
        o.onStartMove = [this] { ++startMoves; };
        auto s = ItemsSlider::create(o);
        frames(1);
        return s;
    }
    void frames(int n) { Runtime::get().stepVirtual(n); }
    // A finger from x0 to x1 over ms, one move per frame.
    void drag(double x0, double x1, double ms) {
        auto& rt = Runtime::get();
        rt.injectTouch("began", x0, y());
        // A drag too short for a whole frame still gets one move: 10 ms is 0.6 of a frame, cut to
        // 0 and raised to 1. The clock steps before each move, so the carousel sees the finger's
        // real speed.
        int n = std::max(1, static_cast<int>(ms / (1000.0 / 60)));
        for (int i = 1; i <= n; ++i) {
            frames(1);
            rt.injectTouch("moved", x0 + (x1 - x0) * i / n, y());
        }
        rt.injectTouch("ended", x1, y());
    }
    // Where item i stands on the screen, from the carousel's centre.
    double shownAt(const ItemsSlider& s, int i) const {
        // The item's x is within the scrolled content; adding the scroll offset and the carousel's
        // left edge gives its screen place. 0 is centred, negative is to the left.
        return s.getItemAtIndex(i)->x + s.scrollView->contentX() + s.left - s.center;
    }
    // Longer than a default scroll, which ends between 280 and 320 ms after its start, as the
    // locked carousel's test shows.
    void settle() { runFor(600); }

    std::vector<std::pair<int, int>> changes;
    std::vector<int> focus, tappedItems;
    int startMoves = 0;
};

TEST_F(ItemsSliderTest, ItemsStandRightToLeftAndShrinkAwayFromTheCentre) {
    auto s = make(3);
    EXPECT_EQ(s->getCurrentItemIndex(), 1);
    EXPECT_DOUBLE_EQ(shownAt(*s, 1), 0);
    EXPECT_DOUBLE_EQ(shownAt(*s, 2), -pad()) << "item 2 stands one pad to the left";
    EXPECT_DOUBLE_EQ(shownAt(*s, 3), -2 * pad());
    EXPECT_DOUBLE_EQ(s->getItemAtIndex(1)->xScale, 1);
    // The scale falls evenly from 1 at the centre to 0.7 at 0.76 of the screen's width. Item 2
    // stands 0.65 away: 0.7 + 0.3 * 0.11 / 0.76 is about 0.743. Item 3, at 1.3, is past the end of
    // the slope and keeps 0.7.
    EXPECT_NEAR(s->getItemAtIndex(2)->xScale, 0.7 + 0.3 * (0.76 - 0.65) / 0.76, 1e-9);
    EXPECT_NEAR(s->getItemAtIndex(2)->xScale, 0.743, 1e-3);
    EXPECT_DOUBLE_EQ(s->getItemAtIndex(3)->xScale, 0.7);
    EXPECT_EQ(s->getItemAtIndex(2)->yScale, s->getItemAtIndex(2)->xScale);
    EXPECT_EQ(focus, std::vector<int>{1});
    EXPECT_DOUBLE_EQ(s->getItemAtIndex(1)->y, kHeight / 2);

    // baseScale multiplies every scale.
    auto half = make(2, {.baseScale = 0.5});
    EXPECT_DOUBLE_EQ(half->getItemAtIndex(1)->xScale, 0.5);
    EXPECT_NEAR(half->getItemAtIndex(2)->xScale, 0.5 * 0.743, 1e-3);
}

TEST_F(ItemsSliderTest, DragsSnapToTheNearestItemAndQuickSwipesStepOne) {
    struct Case {
        const char* what;
        int start;
        double dx, ms;
        int expected;
    };
    const double p = 0.65 * display.contentWidth();
    // Items run right to left, so a drag to the right leads to higher indexes. A slow 0.6 p leaves
    // item 1 0.6 p from the centre and item 2 0.4 p, so item 2 wins; after 0.4 p it is the other
    // way round. A quick swipe steps on even though 31 pixels is far from half a pad, while 20 is
    // too short to count.
    const Case cases[] = {
        {"a short quick swipe right steps to the next", 1, 31, 250, 2},
        {"a short quick swipe left at item 1 snaps back", 1, -31, 250, 1},
        {"a quick swipe left steps back", 2, -60, 200, 1},
        {"a slow drag past half a pad snaps to the next", 1, 0.6 * p, 1200, 2},
        {"a slow drag short of half a pad snaps back", 1, 0.4 * p, 1200, 1},
        {"a slow drag of two pads", 1, 1.9 * p, 1500, 3},
        {"a twitch of a finger under the swipe length stays", 2, 20, 100, 2},
        {"a fast fling over half the screen takes the nearest", 1, 0.9 * display.contentWidth(),
         150, 2},
        {"a quick swipe right at the last item snaps back", 3, 31, 250, 3},
        {"a long drag past the last item comes back to it", 3, 1.5 * p, 1000, 3},
        {"a long drag past item 1 comes back to it", 1, -1.5 * p, 1000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = make(3);
        // The jump to the starting item is not what is tested; the log is cleared after it so that
        // it holds the drag's changes alone.
        s->moveToItemIndex(c.start);
        frames(1);
        changes.clear();
        // The finger starts near the edge it moves away from, to have room for the drag.
        const double x0 = c.dx > 0 ? 100 : sw() - 100;
        drag(x0, x0 + c.dx, c.ms);
        EXPECT_EQ(s->getCurrentItemIndex(), c.expected) << "current at once, before the scroll";
        settle();
        EXPECT_NEAR(shownAt(*s, c.expected), 0, 1e-6) << "centred after the snap";
        EXPECT_NEAR(s->getCurrentItem()->xScale, 1, 1e-9);
        if (c.expected != c.start) {
            EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{c.start, c.expected}}));
        } else {
            EXPECT_TRUE(changes.empty());
        }
        // The next case puts its carousel in the same place, so this one is stopped and taken off
        // the stage first.
        s->destroy();
        s->removeSelf();
    }
}

TEST_F(ItemsSliderTest, TheFingerStopsAtTheEndsWithoutBounce) {
    // With bounce off the content must stay pinned while the finger is still down. Both checks
    // therefore come before the "ended" touch, since a release snaps to an item and would hide an
    // overshoot.
    auto s = make(3, {.isBounceEnabled = false});
    auto& rt = Runtime::get();
    rt.injectTouch("began", sw() - 100, y());
    for (int i = 1; i <= 30; ++i) {
        frames(1);
        rt.injectTouch("moved", sw() - 100 - 20 * i, y());
    }
    EXPECT_NEAR(shownAt(*s, 1), 0, 1e-6) << "item 1 is as far right as it goes";
    rt.injectTouch("ended", sw() - 700, y());
    // The jump follows the release with no settling in between, so it must also override whatever
    // the release began.
    s->moveToItemIndex(3);
    rt.injectTouch("began", 100, y());
    for (int i = 1; i <= 30; ++i) {
        frames(1);
        rt.injectTouch("moved", 100 + 20 * i, y());
    }
    EXPECT_NEAR(shownAt(*s, 3), 0, 1e-6) << "and the last as far left";
    rt.injectTouch("ended", 700, y());
}

TEST_F(ItemsSliderTest, ATapOnAnItemIsATapAndADragIsNot) {
    auto s = make(3);
    auto& rt = Runtime::get();
    rt.injectTouch("began", s->center, y());
    frames(3);
    // 5 pixels of wobble still make a tap.
    rt.injectTouch("moved", s->center + 5, y());
    rt.injectTouch("ended", s->center + 5, y());
    EXPECT_EQ(tappedItems, std::vector<int>{1});
    settle();
    EXPECT_EQ(s->getCurrentItemIndex(), 1);
    EXPECT_NEAR(shownAt(*s, 1), 0, 1e-6) << "a tap leaves the carousel where it was";

    drag(s->center, s->center + 100, 800);
    EXPECT_EQ(tappedItems, std::vector<int>{1}) << "no tap after a drag";
    settle();
    EXPECT_EQ(s->getCurrentItemIndex(), 1);
    // The count is 1 after a tap and a drag, so the tap's 5 pixels did not count as a start of
    // movement.
    EXPECT_EQ(startMoves, 1) << "once per drag, when the content starts to move";
    drag(s->center, s->center + 100, 800);
    EXPECT_EQ(startMoves, 2);
}

TEST_F(ItemsSliderTest, EdgeStripsStepOneItemAndNudgeAtTheEnds) {
    auto s = make(3);
    auto& rt = Runtime::get();
    auto tap = [&](double x) {
        rt.injectTouch("began", x, y());
        rt.injectTouch("ended", x, y());
    };
    // Points 5% of the width in from either edge. Item 2 stands to the left of item 1, so the left
    // strip goes to the next item and the right strip to the previous one.
    const double rightStrip = sw() - 0.05 * sw(), leftStrip = 0.05 * sw();
    const double rest = s->scrollView->contentX();
    tap(rightStrip);
    // 150 ms is the far point of the nudge: the content is the full 35 away here and back at rest
    // once settled.
    runFor(150);
    EXPECT_NEAR(s->scrollView->contentX(), rest - 35, 1e-6) << "nudged 35 to the left";
    EXPECT_EQ(s->getCurrentItemIndex(), 1);
    settle();
    EXPECT_NEAR(s->scrollView->contentX(), rest, 1e-6) << "and back";
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(tappedItems.empty()) << "the strip swallows its tap";

    s->setLocked(true); // the strips still work when locked
    tap(leftStrip);
    EXPECT_EQ(s->getCurrentItemIndex(), 2);
    // Tapped again while the first scroll is still under way: the index already stands at 2, so
    // this one goes on to 3.
    tap(leftStrip);
    settle();
    EXPECT_EQ(s->getCurrentItemIndex(), 3);
    tap(leftStrip);
    runFor(150);
    EXPECT_NEAR(shownAt(*s, 3), 35, 1e-6) << "at the last item the nudge goes the other way";
    settle();
    EXPECT_NEAR(shownAt(*s, 3), 0, 1e-6);
    tap(rightStrip);
    settle();
    // Three real steps; the two nudges at the ends left no entry.
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 2}}));
}

TEST_F(ItemsSliderTest, ALockedCarouselIgnoresDragsButNotItsOwner) {
    auto s = make(3);
    s->setLocked(true);
    drag(100, 400, 200);
    settle();
    EXPECT_NEAR(shownAt(*s, 1), 0, 1e-6);
    EXPECT_EQ(startMoves, 0);
    bool done = false;
    s->scrollToItemIndex(3, [&] { done = true; });
    // The index changes at the call, while the item is still on its way and the completion
    // callback has yet to come.
    EXPECT_EQ(s->getCurrentItemIndex(), 3);
    runFor(280);
    EXPECT_FALSE(done);
    EXPECT_NE(shownAt(*s, 3), 0);
    runFor(40);
    EXPECT_TRUE(done);
    EXPECT_NEAR(shownAt(*s, 3), 0, 1e-6);
    EXPECT_EQ(focus.back(), 3) << "the largest item is reported as it changes";
    s->setLocked(false);
    // From item 3 a quick swipe to the left steps back by one, which shows that unlocking brings
    // drags back.
    drag(sw() - 100, sw() - 300, 200);
    EXPECT_EQ(s->getCurrentItemIndex(), 2);
}

TEST_F(ItemsSliderTest, JumpsAreSilentAndScrollsReport) {
    auto s = make(3, {.reportAllChanges = false});
    s->moveToItemIndex(3);
    EXPECT_EQ(s->getCurrentItemIndex(), 3);
    EXPECT_NEAR(shownAt(*s, 3), 0, 1e-6);
    s->scrollToItemIndex(1);
    // The single entry starts from 3: the jump moved the index without a report, and the scroll
    // reported at once, before a frame ran.
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{3, 1}}));

    // The second argument is an offset from the centre: item 2 comes to rest 50 to the right of
    // it.
    s->moveToItemIndex(2, 50);
    EXPECT_NEAR(shownAt(*s, 2), 50, 1e-6);
    s->scrollToItemIndexOptions(3, {.time = 1000, .skipCallback = true});
    EXPECT_EQ(changes.size(), 1u);
    // Halfway through the 1000 ms scroll. The wait after stopScrolling is long enough for it to
    // have finished had it gone on. The index stays at the target although the item never reached
    // the centre.
    runFor(500);
    s->stopScrolling();
    const double stoodAt = shownAt(*s, 3);
    runFor(1000);
    EXPECT_DOUBLE_EQ(shownAt(*s, 3), stoodAt) << "stopped where it stood";
    EXPECT_EQ(s->getCurrentItemIndex(), 3);

    auto all = make(2, {.reportAllChanges = true});
    changes.clear();
    // With reportAllChanges on, setting the index it already has is reported too, as 1 to 1.
    all->setCurItemIndex(1);
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 1}}));
}

TEST_F(ItemsSliderTest, RemovingItemsSlidesTheLaterOnesIntoPlace) {
    auto s = make(3);
    auto first = s->getItemAtIndex(1), second = s->getItemAtIndex(2), third = s->getItemAtIndex(3);
    s->moveToItemIndex(2);
    // Places are compared within the content, so a scroll of the carousel would not disturb them.
    const double middleX = second->x;
    s->removeCurrent();
    // The count drops at once, though the item stays on screen for its animation: nothing slides
    // at 190 ms, it has shrunk below half at 290, and by 540 it is removed and the third item has
    // moved one pad to the right.
    EXPECT_EQ(s->itemsCount, 2);
    runFor(190);
    EXPECT_DOUBLE_EQ(third->x, middleX - pad()) << "waits 200 ms";
    runFor(100);
    EXPECT_LT(second->xScale, 0.5);
    runFor(250);
    EXPECT_TRUE(second->isRemoved());
    EXPECT_DOUBLE_EQ(third->x, middleX);
    EXPECT_EQ(s->getCurrentItemIndex(), 2);
    EXPECT_EQ(s->getCurrentItem(), third);
    EXPECT_NEAR(third->xScale, 1, 1e-9);
    EXPECT_TRUE(changes.empty()) << "the index stayed 2";
    EXPECT_FALSE(s->forceUpdate);

    // The last item, current: the carousel goes back to the new last one.
    s->removeCurrent();
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{2, 1}}));
    settle();
    EXPECT_EQ(s->getItems(), std::vector<engine::DisplayObjectPtr>{first});
    EXPECT_NEAR(shownAt(*s, 1), 0, 1e-6);

    std::vector<engine::DisplayObjectPtr> animated;
    // With a removeAnim the carousel lets go of the item and hands it over; taking it off the
    // stage is then up to the caller.
    s->removeCurrent(
        {.removeAnim = [&](const engine::DisplayObjectPtr& o) { animated.push_back(o); }});
    EXPECT_TRUE(s->getItems().empty());
    EXPECT_EQ(animated, std::vector<engine::DisplayObjectPtr>{first});
    EXPECT_FALSE(first->isRemoved()) << "the owner's animation removes it";
    // An empty carousel must put up with another removal and with a drag.
    s->removeCurrent();
    drag(100, 400, 200);
    settle();
    EXPECT_FALSE(Runtime::get().hasUnhandledErrors());
}

TEST_F(ItemsSliderTest, RemovingTheLastOfThreeWhileCurrentScrollsToTheSecond) {
    auto s = make(3);
    s->moveToItemIndex(3);
    s->removeCurrent();
    // The index falls back from 3 to 2 at the call, before the scroll there has run.
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{3, 2}}));
    settle();
    EXPECT_NEAR(shownAt(*s, 2), 0, 1e-6);

    auto keep = make(3);
    keep->moveToItemIndex(2);
    auto middle = keep->getCurrentItem();
    const double x = middle->x;
    keep->removeAllExceptCurrent();
    EXPECT_EQ(keep->getItems(), std::vector<engine::DisplayObjectPtr>{middle});
    EXPECT_EQ(keep->getCurrentItemIndex(), 1);
    // The kept item becomes item 1 without moving in the content at the call; it is centred under
    // its new index once settled.
    EXPECT_DOUBLE_EQ(middle->x, x);
    settle();
    EXPECT_NEAR(shownAt(*keep, 1), 0, 1e-6);
}

TEST_F(ItemsSliderTest, DestroyStopsEverything) {
    auto s = make(3);
    s->scrollToItemIndex(3);
    // A third of the way into the scroll, so destroy meets one in progress.
    runFor(100);
    s->destroy();
    s->removeSelf();
    // The item can still be looked up after destroy, though it has been removed.
    auto item = s->getItemAtIndex(3);
    EXPECT_TRUE(item->isRemoved());
    // A copy, so that a late focus report from the stopped scroll would show as a difference.
    const auto before = focus;
    runFor(1000);
    EXPECT_EQ(focus, before);
    drag(100, 400, 200);
    EXPECT_FALSE(Runtime::get().hasUnhandledErrors());
}

} // namespace
} // namespace vendrix::test
