/*
 * Places the items at fixed home positions in a scroll view's content and moves the content, not
 * the items, to bring one to the centre. Touches, edge taps and the owner's calls mostly end in
 * scrollTo, which starts the scroll and records the new current index at once. A frame listener
 * then derives the item scales from the live distances to the centre. The home positions, the item
 * list and the count change together, and the scroll limits are recomputed from the homes.
 */
#include "ui/ItemsSlider.h"

#include <algorithm>
#include <cmath>

#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/timer.h"

namespace vendrix {

using namespace engine;

namespace {
// A release counts as a swipe under 500 ms and beyond 30 units of travel; otherwise the nearest
// item is snapped to the centre.
constexpr double kSwipeMs = 500, kSwipeMinTravel = 30;
constexpr double kNudge = 35, kNudgeMs = 150;
constexpr double kSlideMs = 300;
} // namespace

std::shared_ptr<ItemsSlider> ItemsSlider::create(Options o) {
    const double sw = Display::get().contentWidth();
    std::shared_ptr<ItemsSlider> s(new ItemsSlider());
    s->name = "itemsSlider";
    s->m_width = o.width.value_or(sw);
    s->m_itemPad = o.itemPad.value_or(0.65 * sw);
    s->m_distStartScale = o.distStartScale.value_or(0.76 * sw);
    s->baseScale = o.baseScale;
    s->left = o.left;
    s->center = o.left + s->m_width / 2;
    if (o.parent) o.parent->insert(s);

    // 1. The scroll view and its touches.
    ScrollViewOptions v;
    v.left = o.left;
    v.top = o.top;
    v.width = s->m_width;
    v.height = o.height;
    v.hideBackground = true;
    if (o.isBounceEnabled) v.isBounceEnabled = *o.isBounceEnabled;
    if (o.leftPadding) v.leftPadding = *o.leftPadding;
    if (o.rightPadding) v.rightPadding = *o.rightPadding;
    // The listeners hold the slider weakly: the slider owns the scroll view, so a strong capture
    // in its listener would keep both alive.
    std::weak_ptr<ItemsSlider> weak = s;
    v.listener = [weak](Event& e) {
        auto self = weak.lock();
        if (self && !self->isRemoved()) self->onTouch(e);
        return false;
    };
    s->scrollView = ScrollView::create(v, s.get());

    // 2. Items from the last to the first; item n at the centre of the content's start.
    const int n = static_cast<int>(o.items.size());
    s->items = o.items;
    s->itemsCount = n;
    s->m_homeX.resize(n);
    double tallest = 0;
    for (int i = n; i >= 1; --i) {
        const auto& item = s->items[i - 1];
        // With left 0, width 320, a pad of 208 and three items, the centre is 160 and the homes of
        // items 1, 2 and 3 are 576, 368 and 160.
        s->m_homeX[i - 1] = s->center + (n - i) * s->m_itemPad;
        if (!item) continue;
        item->x = s->m_homeX[i - 1];
        item->y = o.height / 2;
        if (i != 1) item->xScale = item->yScale = o.minScale;
        item->alpha = 1;
        tallest = std::max(tallest, item->contentHeight());
        s->scrollView->insertContent(item);
    }
    // The options are moved here, so the code below must read m_opts and not o.
    s->m_opts = std::move(o);
    s->updateLimits();

    // 3. Item 1 current and centred.
    if (n > 0) s->moveToItemIndex(1);

    // 4. The edge strips step one item on a tap, locked or not.
    auto strip = [&](double w, double cx) {
        auto r = Rect::create(cx, s->m_opts.height / 2 + s->m_opts.top, w, tallest, s.get());
        r->isVisible = false;
        // The strip is not drawn, so it has to be made hit-testable to receive taps.
        r->isHitTestable = true;
        return r;
    };
    const double nextW = s->m_opts.nextTapWidth.value_or(0.1 * sw);
    const double prevW = s->m_opts.prevTapWidth.value_or(0.1 * sw);
    s->nextStrip = strip(nextW, sw - nextW / 2);
    s->nextStrip->name = "sliderNext";
    s->prevStrip = strip(prevW, prevW / 2);
    s->prevStrip->name = "sliderPrev";
    s->nextStrip->addEventListener("tap", [weak](Event&) {
        auto self = weak.lock();
        if (!self || self->itemsCount == 0) return true;
        // This strip is at the right edge, and lower indexes stand to the right, so a tap counts
        // down. At item 1 the content is pushed 35 units left and comes back.
        if (self->currItemIndex > 1)
            self->scrollTo(self->currItemIndex - 1, {});
        else
            self->nudge(1, -kNudge);
        return true;
    });
    s->prevStrip->addEventListener("tap", [weak](Event&) {
        auto self = weak.lock();
        if (!self || self->itemsCount == 0) return true;
        if (self->currItemIndex < self->itemsCount)
            self->scrollTo(self->currItemIndex + 1, {});
        else
            self->nudge(self->itemsCount, kNudge);
        return true;
    });

    // 5. Rescaling, every frame.
    s->m_frameListener = Runtime::get().addEventListener(
        "enterFrame",
        [weak](Event&) {
            if (auto self = weak.lock()) self->onFrame();
            return false;
        },
        Owner(s));
    return s;
}

// With homes 576, 368 and 160, centre 160 and left 0, the offsets are -416, -208 and 0. An index
// out of range yields the present offset, so scrolling to it would move nothing.
double ItemsSlider::offsetFor(int i) const {
    if (i < 1 || i > static_cast<int>(m_homeX.size())) return scrollView->contentX();
    return center - m_homeX[i - 1] - left;
}

// Falls linearly from 1 at the centre to minScale at distance D, then stays there; baseScale
// multiplies the result. With D 200 and minScale 0.7, a distance of 100 gives 0.85. The test for D
// <= 0 avoids a division by zero.
double ItemsSlider::scaleAt(double d) const {
    const double D = m_distStartScale, m = m_opts.minScale;
    double s = (d > D || D <= 0) ? m : m + (D - d) / D * (1 - m);
    return s * baseScale;
}

// Reads the item's live x rather than its home, so scales follow an item while it slides after a
// removal. An empty entry falls back to its home. The index must be within the list.
double ItemsSlider::distanceOf(int i) const {
    const auto& item = items[i - 1];
    double x = item ? item->x : m_homeX[i - 1];
    return std::abs(center - (x + scrollView->contentX() + left));
}

// Call this after changing m_homeX, or the drag range still fits the old layout. With one item
// both limits are equal.
void ItemsSlider::updateLimits() {
    if (m_homeX.empty()) return;
    // The finger may bring either end item to the centre, and no further without the band.
    scrollView->setScrollLimits(offsetFor(1), offsetFor(static_cast<int>(m_homeX.size())));
}

void ItemsSlider::onFrame() {
    if (skipUpdate || isRemoved() || !scrollView) return;
    const double o = scrollView->contentX();
    // Scales depend on the content offset unless items themselves move; that second case needs
    // forceUpdate, since the offset stays the same.
    if (!m_scaledOnce || o != m_scrollViewX || forceUpdate) {
        m_scaledOnce = true;
        m_scrollViewX = o;
        rescale();
    }
    if (!m_opts.onItemOnFocusChange || itemsCount == 0) return;
    // The largest scale marks the item in focus, and a tie goes to the lower index.
    // m_lastMaxScaledItem starts at 0, so the first check reports an item even before anything has
    // moved.
    int best = 1;
    double bestScale = -1;
    for (int i = 1; i <= itemsCount; ++i) {
        const auto& item = items[i - 1];
        double s = item ? item->xScale : 0;
        if (s > bestScale) best = i, bestScale = s;
    }
    if (best != m_lastMaxScaledItem) {
        m_lastMaxScaledItem = best;
        m_opts.onItemOnFocusChange(best);
    }
}

void ItemsSlider::rescale() {
    for (int i = 1; i <= itemsCount; ++i) {
        const auto& item = items[i - 1];
        if (!item) continue;
        double s = scaleAt(distanceOf(i));
        if (item->xScale != s || item->yScale != s) item->xScale = item->yScale = s;
    }
}

// Needs at least one item. On equal distances the lower index wins.
int ItemsSlider::nearestItem() const {
    int best = 1;
    double bestD = distanceOf(1);
    for (int i = 2; i <= itemsCount; ++i) {
        double d = distanceOf(i);
        if (d >= bestD) break; // items stand in order: the rest are farther still
        best = i;
        bestD = d;
    }
    return best;
}

bool ItemsSlider::onTouch(const Event& e) {
    if (isLocked || itemsCount == 0) return false;
    if (e.phase == "began") {
        m_beganTime = e.time;
        m_isNewMove = true;
        m_touchBegan = true;
        return false;
    }
    if (e.phase == "moved") {
        if (!m_opts.onStartMove || !m_isNewMove) return false;
        const double o = scrollView->contentX();
        // The start of a move is reported once per touch, when the content shifts by 1 unit or
        // more between two successive move events. The stored offset advances each time, so slow
        // steps of 0.5 do not add up.
        if (!m_lastScrollX || std::abs(o - *m_lastScrollX) < 1) {
            m_lastScrollX = o;
            return false;
        }
        m_isNewMove = false;
        m_opts.onStartMove();
        return false;
    }
    if (e.phase != "ended" && e.phase != "cancelled") return false;
    if (!m_touchBegan) return false;
    const double dt = e.time - m_beganTime, dx = e.x - e.xStart;
    const double sw = Display::get().contentWidth();
    // 80 units in 200 ms is a swipe on a 320-wide screen; 200 units is too far, and a cancelled
    // touch does not qualify. A swipe beyond the end items falls through to the snap below.
    if (e.phase == "ended" && dt < kSwipeMs && std::abs(dx) > kSwipeMinTravel &&
        std::abs(dx) < sw / 2) {
        // Towards the right brings the next item (it stands to the left) to the centre.
        if (dx > 0 && currItemIndex < itemsCount) {
            scrollTo(currItemIndex + 1, {});
            return false;
        }
        if (dx < 0 && currItemIndex > 1) {
            scrollTo(currItemIndex - 1, {});
            return false;
        }
    }
    scrollTo(nearestItem(), {});
    m_lastScrollX.reset();
    return false;
}

// The index changes when the scroll is requested, not when it arrives, so a second tap during the
// scroll steps on from the target. An index out of range is ignored and its onComplete is dropped.
void ItemsSlider::scrollTo(int i, ScrollOptions o) {
    if (i < 1 || i > itemsCount) return;
    ScrollToOptions p;
    p.x = offsetFor(i);
    p.time = o.time;
    p.delay = o.delay;
    // Without a named or given easing, the scroll view's own default stays in place.
    if (!o.transition.name.empty() || o.transition.fn) p.transition = o.transition;
    p.onComplete = std::move(o.onComplete);
    scrollHandle = scrollView->scrollToPosition(std::move(p));
    setCurItemIndex(i, o.skipCallback);
}

// For item 1 at offset -416, a nudge of -35 goes to -451 in 150 ms and then returns in scrollTo's
// default 300 ms.
void ItemsSlider::nudge(int i, double by) {
    // The first leg moves the content only; the way back is an ordinary scroll to the item.
    std::weak_ptr<ItemsSlider> weak = std::static_pointer_cast<ItemsSlider>(shared_from_this());
    ScrollToOptions p;
    p.x = offsetFor(i) + by;
    p.time = kNudgeMs;
    p.onComplete = [weak, i] {
        if (auto self = weak.lock(); self && !self->isRemoved()) self->scrollTo(i, {});
    };
    scrollView->scrollToPosition(std::move(p));
}

// Stores the index before calling back, so the callback already sees the new one. It neither
// scrolls nor checks the range.
void ItemsSlider::setCurItemIndex(int i, bool silent) {
    const int old = currItemIndex;
    currItemIndex = i;
    if (!silent && m_opts.onItemChanged && (old != i || m_opts.reportAllChanges))
        m_opts.onItemChanged(old, i);
}

void ItemsSlider::scrollToItemIndex(int i, std::function<void()> onComplete, double delay) {
    ScrollOptions o;
    o.onComplete = std::move(onComplete);
    o.delay = delay;
    scrollTo(i, std::move(o));
}

void ItemsSlider::scrollToItemIndexOptions(int i, ScrollOptions options) {
    scrollTo(i, std::move(options));
}

// Jumps without animation and without onItemChanged. The scales follow on the next frame, because
// the content offset has changed.
void ItemsSlider::moveToItemIndex(int i, double offset) {
    if (i < 1 || i > itemsCount) return;
    scrollView->setContentX(offsetFor(i) + offset);
    setCurItemIndex(i, true);
}

// Both flags are needed: isLocked stops the swipe and snap handling here, while the scroll view
// has its own lock. Scrolls requested by the owner still run.
void ItemsSlider::setLocked(bool on) {
    isLocked = on;
    scrollView->setIsLocked(on);
}

DisplayObjectPtr ItemsSlider::getItemAtIndex(int i) const {
    if (i < 1 || i > static_cast<int>(items.size())) return nullptr;
    return items[i - 1];
}

void ItemsSlider::removeAllExceptCurrent() {
    // The kept item is renumbered to 1 below, so focus reports end here for good.
    m_opts.onItemOnFocusChange = nullptr;
    if (itemsCount == 0) return;
    auto keep = getCurrentItem();
    // Keeping the old home leaves the item where it stands: item 2 with home 368 becomes item 1,
    // still with offset -208.
    double keepX = m_homeX[currItemIndex - 1];
    for (const auto& item : items)
        if (item && item != keep) item->removeSelf();
    items = {keep};
    m_homeX = {keepX};
    itemsCount = 1;
    currItemIndex = 1;
    updateLimits();
}

void ItemsSlider::removeCurrent(RemoveOptions o) {
    if (itemsCount == 0) return;
    const int i = currItemIndex;
    const int oldCount = itemsCount;
    auto gone = items[i - 1];
    --itemsCount;

    if (gone) {
        // A given removeAnim takes over the item completely; nothing here removes the object
        // afterwards.
        if (o.removeAnim) {
            o.removeAnim(gone);
        } else {
            std::weak_ptr<DisplayObject> weakGone = gone;
            transition::to(gone, {.props = {{"xScale", 0.2}, {"yScale", 0.2}, {"alpha", 0.0}},
                                  .time = o.time,
                                  .easing = "inBack",
                                  .onComplete = [weakGone] {
                                      if (auto g = weakGone.lock()) g->removeSelf();
                                  }});
        }
    }
    // With the list empty, getCurrentItem returns null although currItemIndex keeps its value.
    if (itemsCount == 0) {
        items.clear();
        m_homeX.clear();
        return;
    }

    // Every later item takes the place of the one before it.
    const std::vector<double> oldX = m_homeX;
    // Positions are copied before the erase below, because later items need the places of their
    // predecessors.
    std::vector<double> oldY(oldCount);
    for (int k = 0; k < oldCount; ++k)
        oldY[k] = items[k] ? items[k]->y : 0;
    items.erase(items.begin() + (i - 1));
    m_homeX.erase(m_homeX.begin() + (i - 1));
    std::weak_ptr<ItemsSlider> weak = std::static_pointer_cast<ItemsSlider>(shared_from_this());
    // The content stays still while the items slide, so onFrame would skip the rescaling without
    // this flag.
    if (i <= itemsCount) forceUpdate = true;
    for (int k = i; k <= itemsCount; ++k) {
        // Removing item 1 from homes 576, 368 and 160 leaves 368 and 160, which this loop turns
        // into 576 and 368. The new item 1 thus lands at the centre without a scroll.
        m_homeX[k - 1] = oldX[k - 1];
        const auto& item = items[k - 1];
        if (!item) continue;
        TransitionParams p;
        p.props = {{"x", oldX[k - 1]}, {"y", oldY[k - 1]}};
        p.time = kSlideMs;
        p.delay = o.itemsMoveDelay;
        p.easing = "inOutSine";
        // One completion is enough, as the slides share delay and duration. The index is
        // unchanged, so onItemChanged runs here only with reportAllChanges.
        if (k == i)
            p.onComplete = [weak, i] {
                auto self = weak.lock();
                if (!self) return;
                // Scaled once more where the items came to rest: with the content still and
                // forceUpdate off, the next frame would leave the last in-between scales.
                self->rescale();
                self->forceUpdate = false;
                self->setCurItemIndex(i);
            };
        transition::to(item, std::move(p));
    }
    updateLimits();
    // When the last item goes, nothing slides into its place. Removing item 3 of 3 scrolls to item
    // 2 and reports the change from 3 to 2.
    if (i > itemsCount) scrollTo(itemsCount, {});
}

void ItemsSlider::removeCurrent() {
    removeCurrent(RemoveOptions{});
}

// Ends the frame listener before the scroll view is removed. The slider group itself is not
// removed here.
void ItemsSlider::destroy() {
    if (m_frameListener) Runtime::get().removeEventListener("enterFrame", m_frameListener);
    m_frameListener = 0;
    if (scrollHandle) transition::cancel(scrollHandle);
    scrollHandle = {};
    if (scrollView) {
        scrollView->stopScrolling();
        scrollView->removeSelf();
    }
}

// The current index already names the scroll's target and is not set back, and no item is snapped
// to the centre.
void ItemsSlider::stopScrolling() {
    if (scrollHandle) transition::cancel(scrollHandle);
    scrollHandle = {};
    if (scrollView) scrollView->stopScrolling();
}

} // namespace vendrix
