/*
 * Shows clue cards in a sideways scroll view, centres one of them and scales each by its distance
 * from the centre. Swipes, taps on the side zones and calls from code set the scroll view moving,
 * mostly through scrollTo(); onFrame() notices the changed offset and rescales the cards.
 * Positions count from 1 and run from right to left, while items counts from 0. The list belongs
 * to the caller, must outlive its use here and is reordered in place by arrangCards(). Stopping a
 * scroll can run a waiting callback that destroys the carousel, so m_destroyed is tested again
 * after each stopScrolling().
 */
#include "cards/CardSlider.h"

#include <algorithm>

#include "cards/slider_layout.h"
#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/transition.h"

namespace vendrix {

using namespace engine;

namespace {

// onDone wrapped to run at most once, and never after the carousel is destroyed.
std::function<void()> once(const std::weak_ptr<CardSlider>& slider, std::function<void()> fn) {
    // All copies of the wrapper share this holder, so the end or the cancelling of a scroll,
    // whichever comes first, uses it up. It is emptied before the call, so that fn cannot be
    // entered again from within itself.
    auto left = std::make_shared<std::function<void()>>(std::move(fn));
    return [slider, left] {
        auto s = slider.lock();
        if (!s || s->isDestroyed() || !*left) return;
        auto f = std::move(*left);
        *left = nullptr;
        f();
    };
}

} // namespace

double CardSlider::contentWidth() const {
    return Display::get().contentWidth();
}

std::shared_ptr<CardSlider> CardSlider::create(const Options& o) {
    std::shared_ptr<CardSlider> s(new CardSlider());
    s->name = "cardSlider";
    if (o.parent) o.parent->insert(s);
    const double W = s->contentWidth();
    // The listeners hold the carousel weakly, since it holds the objects they are attached to and
    // would otherwise never be freed.
    std::weak_ptr<CardSlider> weak = s;

    ScrollViewOptions v;
    v.top = o.top;
    v.width = W;
    v.height = o.height;
    v.isBounceEnabled = true;
    v.rightPadding = kRightRoom;
    v.hideBackground = true;
    v.listener = [weak](Event& e) {
        auto self = weak.lock();
        return self && !self->m_destroyed && self->onTouch(e);
    };
    s->scrollView = ScrollView::create(v, s.get());
    s->scrollView->name = "cardsScroll";

    static Cards none;
    s->items = o.items ? o.items : &none;
    s->cardsCount = static_cast<int>(s->items->size());
    s->onCardChanged = o.onCardChanged;
    const int n = s->cardsCount;
    // clamp needs its bounds in order, so the upper one is at least 1: card 9 of 5 becomes 5, and
    // an empty list gives 1.
    const int start = std::clamp(o.scrollToCard, 1, std::max(1, n));
    const auto xs = s->cardXs();
    double tallest = 0;
    for (int i = n; i >= 1; --i) {
        const auto& card = (*s->items)[i - 1];
        card->x = xs[i - 1];
        card->y = o.height / 2;
        card->index = i;
        // Set by hand because onFrame() does not rescale while skipUpdate is set.
        if (i != start) card->xScale = card->yScale = slider_layout::kFarScale;
        card->alpha = 0; // the deck's show-up makes them visible
        tallest = std::max(tallest, card->height());
        s->scrollView->insertContent(card);
    }
    if (tallest <= 0) tallest = ClueCard::cardAreaHeight();

    s->currCardIndex = start;
    if (n > 0) {
        s->scrollView->setScrollLimits(s->offsetFor(1), s->offsetFor(n));
        s->scrollView->setContentX(s->offsetFor(start));
    }
    s->scrollViewX = s->scrollView->contentX();

    // The zones are children of the carousel, not of the scrolled content, so they stay put and
    // need o.top added.
    const double zoneW = slider_layout::kTapZoneWidth * W, zoneY = o.height / 2 + o.top;
    s->rightTap = Rect::create(W - zoneW / 2, zoneY, zoneW, tallest, s.get());
    s->rightTap->name = "rightTap";
    s->leftTap = Rect::create(zoneW / 2, zoneY, zoneW, tallest, s.get());
    s->leftTap->name = "leftTap";
    for (const auto& zone : {s->rightTap, s->leftTap}) {
        zone->isVisible = false;
        zone->isHitTestable = true;
    }
    s->rightTap->addEventListener("tap", [weak](Event& e) {
        auto self = weak.lock();
        return self && !self->m_destroyed && self->onRightTap(e);
    });
    s->leftTap->addEventListener("tap", [weak](Event& e) {
        auto self = weak.lock();
        return self && !self->m_destroyed && self->onLeftTap(e);
    });

    s->skipUpdate = true;
    s->m_frameListener = Runtime::get().addEventListener(
        "enterFrame",
        [weak](Event&) {
            if (auto self = weak.lock()) self->onFrame();
            return false;
        },
        Owner(s));
    return s;
}

std::vector<double> CardSlider::cardXs() const {
    std::vector<double> widths;
    for (const auto& card : *items)
        widths.push_back(card && card->cardWidth > 0 ? card->cardWidth : ClueCard::CardWidth());
    return slider_layout::cardXs(widths, contentWidth());
}

// A position outside the row gives the present offset, so scrolling to it moves nothing.
double CardSlider::offsetFor(int position) const {
    const auto xs = cardXs();
    if (position < 1 || position > static_cast<int>(xs.size())) return scrollView->contentX();
    return slider_layout::offsetToCentre(xs[position - 1], contentWidth());
}

std::shared_ptr<ClueCard> CardSlider::getCardAtIndex(int position) const {
    if (position < 1 || position > static_cast<int>(items->size())) return nullptr;
    return (*items)[position - 1];
}

// The index is stored before the call, so onCardChanged already reads the new one.
void CardSlider::setCurCardIndex(int position, std::optional<bool> byCode) {
    const int old = currCardIndex;
    currCardIndex = position;
    if (old != position && onCardChanged) onCardChanged(old, position, byCode);
}

// Announces the new card as the scroll starts, not when it ends, so a further swipe counts from
// the target. onDone runs once: at the end, when the scroll is cut short, or at once for a
// position outside the row. After destroy() it does not run at all.
void CardSlider::scrollTo(int position, std::optional<bool> byCode, std::function<void()> onDone,
                          double delayMs, double timeMs) {
    if (m_destroyed) return;
    std::weak_ptr<CardSlider> weak = std::static_pointer_cast<CardSlider>(shared_from_this());
    auto done = once(weak, std::move(onDone));
    if (position < 1 || position > cardsCount) {
        done();
        return;
    }
    // A scroll still running reports its end now; whoever waited on it may act before this one.
    scrollView->stopScrolling();
    if (m_destroyed) return;
    ScrollToOptions so;
    so.x = offsetFor(position);
    so.time = timeMs;
    so.delay = delayMs;
    so.onComplete = done;
    so.onCancel = done;
    scrollView->scrollToPosition(std::move(so));
    setCurCardIndex(position, byCode);
}

void CardSlider::scrollToCardIndex(int position, std::function<void()> onDone, double delayMs,
                                   double timeMs) {
    scrollTo(position, true, std::move(onDone), delayMs, timeMs);
}

void CardSlider::jumpToCardIndex(int position, std::optional<bool> byCode) {
    if (m_destroyed || position < 1 || position > cardsCount) return;
    scrollView->setContentX(offsetFor(position));
    setCurCardIndex(position, byCode);
}

// Overshoots by the given distance, then scrolls back to the card. There is no onCancel, so
// whatever cuts the overshoot short decides where the row ends up.
void CardSlider::spring(int position, double by) {
    std::weak_ptr<CardSlider> weak = std::static_pointer_cast<CardSlider>(shared_from_this());
    scrollView->stopScrolling();
    if (m_destroyed) return;
    ScrollToOptions so;
    so.x = offsetFor(position) + by;
    so.time = kSpringMs;
    so.onComplete = [weak, position] {
        auto self = weak.lock();
        if (!self || self->m_destroyed) return;
        self->scrollTo(position, std::nullopt, {}, 0, kScrollMs);
    };
    scrollView->scrollToPosition(std::move(so));
}

void CardSlider::animateCards(double delayMs) {
    if (m_destroyed || cardsCount == 0) return;
    std::weak_ptr<CardSlider> weak = std::static_pointer_cast<CardSlider>(shared_from_this());
    scrollView->stopScrolling();
    if (m_destroyed) return;
    ScrollToOptions so;
    so.x = offsetFor(1);
    so.time = kSlideToFirstMs;
    so.delay = delayMs;
    so.onComplete = [weak] {
        // Written directly, so the slide to card 1 is not announced through onCardChanged; a slide
        // cut short leaves the index as it was.
        if (auto self = weak.lock(); self && !self->m_destroyed) self->currCardIndex = 1;
    };
    scrollView->scrollToPosition(std::move(so));
}

void CardSlider::setSwipeLocked(bool lock, std::optional<bool> tapsLocked) {
    scrollView->setIsLocked(lock);
    // Without tapsLocked both locks go together; setSwipeLocked(true, false) locks the scroll view
    // but leaves the tap zones working.
    locked = tapsLocked.value_or(lock);
}

bool CardSlider::onTouch(const Event& e) {
    if (locked || cardsCount == 0) return false;
    if (e.phase == "began") {
        m_touchStart = e.time;
        justMoved = false;
        return false;
    }
    if (e.phase != "ended" && e.phase != "cancelled") return false;
    // No start is stored when the touch began while locked; the end of such a touch is ignored.
    if (!m_touchStart) return false;
    const double elapsed = e.time - *m_touchStart;
    m_touchStart.reset();
    const double travel = e.x - e.xStart;
    if (e.phase == "ended" && slider_layout::isQuickSwipe(elapsed, travel, contentWidth())) {
        justMoved = true;
        // A finger to the right brings the next card (it stands to the left).
        if (travel > 0 && currCardIndex < cardsCount) {
            scrollTo(currCardIndex + 1, std::nullopt, {}, 0, kScrollMs);
            return false;
        }
        if (travel < 0 && currCardIndex > 1) {
            scrollTo(currCardIndex - 1, std::nullopt, {}, 0, kScrollMs);
            return false;
        }
    }
    // Reached by slow drags, cancelled touches and quick swipes past either end of the row; they
    // settle on the nearest card.
    const int nearest =
        slider_layout::nearestPosition(cardXs(), scrollView->contentX(), contentWidth());
    scrollTo(nearest, std::nullopt, {}, 0, kScrollMs);
    return false;
}

bool CardSlider::onRightTap(const Event& e) {
    if (locked || cardsCount == 0) return false;
    // Over the centred card's turn button the tap is the button's.
    if (auto card = getCurrentCard())
        if (auto area = card->getFlipArea(); area && !area->isRemoved()) {
            const Bounds b = area->contentBounds();
            if (!b.empty() && e.x >= b.xMin && e.x <= b.xMax && e.y >= b.yMin && e.y <= b.yMax)
                return false;
        }
    // Positions grow to the left, so the right zone goes down by one, from 3 to 2; on card 1 the
    // row only springs.
    if (currCardIndex > 1)
        scrollTo(currCardIndex - 1, std::nullopt, {}, 0, kScrollMs);
    else
        spring(1, -kSpringPx);
    return true;
}

bool CardSlider::onLeftTap(const Event&) {
    if (locked || cardsCount == 0) return false;
    if (cardScrollLimit && currCardIndex >= *cardScrollLimit) return false;
    if (currCardIndex < cardsCount)
        scrollTo(currCardIndex + 1, std::nullopt, {}, 0, kScrollMs);
    else
        spring(cardsCount, kSpringPx);
    return true;
}

// Moves card p to the end of the row, or with tailSolved leaves the order alone. Of cards 1 to 5,
// p = 2 gives 1 3 4 5 2; with card 4 centred the target becomes 3, which is still the same card.
// keepView leaves the scroll offset as it is and wins over followCard, which goes along with the
// moved card to the last position.
void CardSlider::arrangCards(int p, bool tailSolved, bool keepView, std::function<void()> onDone,
                             bool followCard) {
    std::weak_ptr<CardSlider> weak = std::static_pointer_cast<CardSlider>(shared_from_this());
    auto done = once(weak, std::move(onDone));
    if (m_destroyed) return;
    if (p < 1 || p > cardsCount) return done();
    if (tailSolved) {
        // In the unchanged row the card before p comes to the centre, 3 for p = 4; card 1 has none
        // before it.
        if (followCard || p == 1) return done();
        scrollToCardIndex(p - 1, done);
        return;
    }
    // Taken before the list changes, since afterwards the same number can stand for another card.
    const int c = currCardIndex;
    const auto C = getCurrentCard();
    auto moved = (*items)[p - 1];
    items->erase(items->begin() + (p - 1));
    items->push_back(moved);
    moved->toBack(); // it slides behind the others

    const int n = cardsCount;
    int target = c;
    if (!keepView) {
        if (followCard) {
            target = n;
            moved->toFront();
        } else if (p < c) {
            target = c - 1;
        }
    }
    const auto xs = cardXs();
    for (int i = 1; i <= n; ++i) {
        const auto& card = (*items)[i - 1];
        card->index = i;
        TransitionParams t;
        t.props = {{"x", xs[i - 1]}};
        t.time = kArrangeMs;
        t.delay = card == moved ? 0 : 10;
        t.easing = "inOutSine";
        if (card == moved && !keepView) t.onComplete = done;
        transition::to(card, std::move(t));
    }
    scrollView->setScrollLimits(offsetFor(1), offsetFor(n));
    if (keepView) return done();

    // The view ends on target; when the card there is not the one centred before (or the moved
    // card was the centred one), the change is announced. A touch or a newer scroll that cuts
    // the scroll short ends it here too, so the current position always follows the new order.
    auto end = std::make_shared<bool>(false);
    auto finish = [weak, end, c, target, C, p, followCard] {
        auto self = weak.lock();
        if (!self || self->m_destroyed || *end) return;
        *end = true;
        const auto now = self->getCardAtIndex(target);
        self->currCardIndex = target;
        self->scrollViewX = self->scrollView->contentX();
        // Compares cards, not numbers. With p = 2 and card 4 centred the index turns 3 but the
        // card is the same, so nothing is announced. With p = c = 3 the next card takes over
        // position 3 and the call is onCardChanged(3, 3, true), which setCurCardIndex() would have
        // skipped.
        if ((now != C || (p == c && !followCard)) && self->onCardChanged)
            self->onCardChanged(c, target, true);
    };
    scrollView->stopScrolling();
    if (m_destroyed) return;
    ScrollToOptions so;
    so.x = slider_layout::offsetToCentre(xs[target - 1], contentWidth());
    so.time = kArrangeMs;
    so.transition = "inOutSine";
    so.onComplete = finish;
    so.onCancel = finish;
    scrollView->scrollToPosition(std::move(so));
}

void CardSlider::rescale() {
    const double W = contentWidth(), o = scrollView->contentX();
    for (const auto& card : *items) {
        if (!card) continue;
        // xScale2 is a factor of the card's own, kept apart from xScale because xScale is
        // overwritten here.
        const double f =
            slider_layout::scaleAt(slider_layout::distance(card->x, o, W), W) * card->xScale2;
        if (card->xScale != f) card->xScale = card->yScale = f;
    }
}

void CardSlider::onFrame() {
    if (skipUpdate || m_destroyed || isRemoved()) return;
    const double o = scrollView->contentX();
    // The scales depend on the offset and on each card's x, so a still row needs no work;
    // forceUpdate covers cards that move while the offset stands.
    if (o != scrollViewX || forceUpdate) {
        scrollViewX = o;
        rescale();
    }
}

void CardSlider::destroy() {
    if (m_destroyed) return;
    // Set first, so that callbacks set off by the cancelling below find the carousel destroyed and
    // do nothing.
    m_destroyed = true;
    transition::cancel(scrollView->contentGroup());
    transition::cancel(scrollView);
    Runtime::get().removeEventListener("enterFrame", m_frameListener);
    onCardChanged = nullptr;
}

} // namespace vendrix
