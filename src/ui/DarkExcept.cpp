/*
 * Darkens the screen around a clear window with up to four panels, each a group holding a black
 * rectangle and a gradient strip. create works out the window's edges once, builds a panel on each
 * side that has room and starts the slides; the overlay keeps the panels, the darkness and the
 * window's height and centre for later calls. moveToX, hide and extendLeft work on those panels
 * and skip null ones. The end of a shift or a hide is taken from the bottom panel or its strip, or
 * from a timer of the same length without one.
 */
#include "ui/DarkExcept.h"

#include "engine/display.h"
#include "engine/timer.h"
#include "engine/transition.h"

namespace vendrix::DarkExcept {

using namespace engine;

namespace {

constexpr double kWindowMargin = 20;
constexpr double kTopStripH = 8, kSideStripW = 20;
constexpr double kSlideMs = 350, kFadeMs = 500, kStripFadeMs = 100;
constexpr double kHideSideMs = 450, kHideTopMs = 450, kHideBottomMs = 650;

// The darkness sits in the fill colour, so an object's own alpha stays free for the fades.
Color black(double a) {
    return {0, 0, 0, static_cast<float>(a)};
}

// Swallows every touch and tap on it, also while it is still clear (fading in).
void blockTouches(const std::shared_ptr<DisplayObject>& o) {
    o->isHitTestable = true;
    o->addEventListener("touch", [](Event&) { return true; });
    o->addEventListener("tap", [](Event&) { return true; });
}

std::shared_ptr<Rect> darkRect(Group& panel, double xMin, double yMin, double xMax, double yMax,
                               double alpha) {
    auto r = Rect::create((xMin + xMax) / 2, (yMin + yMax) / 2, xMax - xMin, yMax - yMin, &panel);
    r->setFillColor(black(alpha));
    blockTouches(r);
    return r;
}

// A strip shading from `dark` on its panel's side to clear towards the window; `direction` runs
// from the panel's side.
std::shared_ptr<Rect> softStrip(Group& panel, double xMin, double yMin, double xMax, double yMax,
                                double dark, const char* direction) {
    auto s = Rect::create((xMin + xMax) / 2, (yMin + yMax) / 2, xMax - xMin, yMax - yMin, &panel);
    s->setFillGradient(black(dark), black(0), direction);
    blockTouches(s);
    return s;
}

std::shared_ptr<Panel> newPanel(Overlay& overlay, const char* name) {
    auto p = Panel::make();
    p->name = name;
    blockTouches(p);
    overlay.insert(p);
    return p;
}

// The value is the goal when the result goes to transition::to and the starting point when it goes
// to transition::from.
TransitionParams move(std::string key, double value, double time, double delay) {
    TransitionParams p;
    p.props = {{std::move(key), value}};
    p.time = time;
    p.delay = delay;
    p.easing = "outSine";
    return p;
}

void fadeIn(const std::shared_ptr<DisplayObject>& o, double time, double delay, EasingRef e) {
    TransitionParams p;
    p.props = {{"alpha", 0.0}};
    p.time = time;
    p.delay = delay;
    p.easing = std::move(e);
    transition::from(o, std::move(p));
}

} // namespace

std::shared_ptr<Overlay> create(const Options& o) {
    const auto& d = Display::get();
    const double sw = d.contentWidth(), sh = d.contentHeight();
    // The margin is split over both sides. A thing 100 x 60 at (320, 400) gets W = 120 and H = 80,
    // so the window runs from 260 to 380 across and from 360 to 440 down.
    const double W = o.width + kWindowMargin, H = o.height + kWindowMargin;
    const double yT = o.y - H / 2, yB = o.y + H / 2, xL = o.x - W / 2, xR = o.x + W / 2;
    const double a = o.alpha, delay = o.delay;

    auto ov = Overlay::make();
    ov->name = "darkExcept";
    ov->m_alpha = a;
    ov->m_windowH = H;
    ov->m_windowY = o.y;
    ov->windowLeft = xL;
    ov->windowRight = xR;
    ov->windowTop = yT;
    ov->windowBottom = yB;
    if (o.parent) o.parent->insert(ov);

    // Top and bottom panels span the screen and drop (or rise) into place.
    auto slideVertical = [&](const std::shared_ptr<Panel>& p, double from) {
        transition::from(p, move("y", from, kSlideMs, delay));
        fadeIn(p, kFadeMs, delay + 50, "outSine");
        // The panel's own fade ends at delay + 50 + 500, so the strip starts to show just as its
        // panel reaches full darkness.
        fadeIn(p->strip, kStripFadeMs, delay + 550, {});
    };
    if (yT > 0) {
        ov->top = newPanel(*ov, "darkTop");
        ov->top->rect = darkRect(*ov->top, 0, 0, sw, yT, a);
        ov->top->strip = softStrip(*ov->top, xL, yT, xR, yT + kTopStripH, a / 3, "down");
        // Starting at -yT puts the panel just above the screen: with yT = 360, the rectangle from
        // 0 to 360 begins at -360 to 0.
        slideVertical(ov->top, -yT);
    }
    if (yB < sh) {
        ov->bottom = newPanel(*ov, "darkBottom");
        ov->bottom->rect = darkRect(*ov->bottom, 0, yB, sw, sh, a);
        ov->bottom->strip = softStrip(*ov->bottom, xL, yB - kTopStripH, xR, yB, a / 3, "up");
        slideVertical(ov->bottom, sh - yB);
    }
    // The side panels fill the window's height and slide in from their edge a little later.
    auto slideSideways = [&](const std::shared_ptr<Panel>& p, double from) {
        transition::from(p, move("x", from, kSlideMs, delay + 350));
        fadeIn(p, kFadeMs, delay + 50, "outSine");
    };
    if (xL >= 0) {
        ov->left = newPanel(*ov, "darkLeft");
        ov->left->rect = darkRect(*ov->left, 0, yT, xL, yB, a);
        ov->left->strip = softStrip(*ov->left, xL, yT, xL + kSideStripW, yB, a, "right");
        slideSideways(ov->left, -xL);
    }
    if (xR < sw) {
        ov->right = newPanel(*ov, "darkRight");
        ov->right->rect = darkRect(*ov->right, xR, yT, sw, yB, a);
        ov->right->strip = softStrip(*ov->right, xR - kSideStripW, yT, xR, yB, a, "left");
        slideSideways(ov->right, sw - xR);
    }
    // The side panels arrive last: they start at delay + 350 and slide for 350 ms, which makes
    // 700. The timer keeps that moment even when no side panel was made.
    if (o.onComplete) performWithDelay(delay + 700, o.onComplete, 1, Owner(ov));
    return ov;
}

void Overlay::moveToX(double dx, double delay, std::function<void()> onComplete) {
    auto self = std::static_pointer_cast<Overlay>(shared_from_this());
    auto shift = [&](const std::shared_ptr<DisplayObject>& o, std::function<void()> done = {}) {
        if (!o) return;
        auto p = move("x", dx, kSlideMs, delay);
        // Makes dx an offset from each part's present x. The top and bottom rectangles span the
        // screen, so just their strips have to follow the window.
        p.delta = true;
        p.onComplete = std::move(done);
        transition::to(o, std::move(p));
    };
    shift(left);
    shift(tg());
    shift(right);
    // The bottom strip's move ends the shift; a spotlight without one is timed the same.
    if (bg())
        shift(bg(), std::move(onComplete));
    else if (onComplete)
        performWithDelay(delay + kSlideMs, std::move(onComplete), 1, Owner(self));
    // The dip starts at once and does not wait for delay. With delay 0 each half takes 250 ms;
    // with delay 500 each takes 500 ms, and the shift runs from 500 to 850 within it.
    const double half = (500 + delay) / 2;
    const double rest = alpha;
    transition::to(self, {.props = {{"alpha", rest - 0.1}}, .time = half});
    transition::to(self, {.props = {{"alpha", rest}}, .time = half, .delay = half});
}

void Overlay::hide(double delay, std::function<void()> onComplete) {
    auto self = std::static_pointer_cast<Overlay>(shared_from_this());
    const auto& d = Display::get();
    const double sw = d.contentWidth(), sh = d.contentHeight();
    if (left) transition::to(left, move("x", -left->width() - 20, kHideSideMs, delay));
    if (right) transition::to(right, move("x", sw + right->width() / 2 + 20, kHideSideMs, delay));
    if (top) transition::to(top, move("y", -top->height(), kHideTopMs, delay + 200));
    std::weak_ptr<Overlay> weak = self;
    auto done = [weak, onComplete = std::move(onComplete)] {
        auto ov = weak.lock();
        // An overlay removed by other means in the meantime is left alone, and onComplete is then
        // not called.
        if (!ov || ov->isRemoved()) return;
        ov->removeSelf();
        if (onComplete) onComplete();
    };
    // The overlay goes when the bottom panel's slide ends, or when it would, without one.
    if (bottom) {
        // This slide ends last, at delay + 850, after the sides at delay + 450 and the top at
        // delay + 650, so the removal cuts none of them short.
        auto p = move("y", sh + bottom->height(), kHideBottomMs, delay + 200);
        p.onComplete = std::move(done);
        transition::to(bottom, std::move(p));
    } else {
        performWithDelay(delay + 200 + kHideBottomMs, std::move(done), 1, Owner(self));
    }
}

void Overlay::extendLeft(double w) {
    const double v = w + 20;
    if (left) left->removeSelf();
    left = newPanel(*this, "darkLeft");
    const double yT = m_windowY - m_windowH / 2, yB = m_windowY + m_windowH / 2;
    // With w = 100, v is 120: the rectangle runs from -350 to -110 and the strip from -110 to -90.
    // Being twice v wide, the rectangle still reaches past the screen's left edge after a shift of
    // 120, when it runs from -230 to 10.
    left->rect = darkRect(*left, -3 * v + 10, yT, -v + 10, yB, m_alpha);
    left->strip = softStrip(*left, -v + 10, yT, -v + 30, yB, m_alpha, "right");
    for (const auto& s : {tg(), bg()}) {
        if (!s) continue;
        s->setWidth(s->width() + w);
        // Strips are placed by their centre, so this keeps the right end still: 120 wide at 320
        // with w = 100 becomes 220 wide at 270, and both end at 380.
        s->x -= w / 2;
    }
}

} // namespace vendrix::DarkExcept
