/*
 * Moves a content group sideways inside a clipped box, by finger or by timed scroll. A touch goes
 * through onTouch: began stops any motion and records where the drag starts, moved places the
 * content and collects samples, and ended or cancelled hands over to release, which bounces back,
 * starts momentum or leaves the content at rest. Timed scrolls, momentum and bounces share the
 * single handle m_motion, so stopScrolling ends whichever is running. Only a timed scroll leaves a
 * callback in m_motionCancel.
 */
#include "engine/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/clock.h"
#include "engine/runtime.h"
#include "engine/scroll_box.h"
#include "engine/scroll_motion.h"
#include "engine/shapes.h"

namespace vendrix::engine {

using namespace scroll_motion;

std::shared_ptr<ScrollView> ScrollView::create(const ScrollViewOptions& options, Group* parent) {
    std::shared_ptr<ScrollView> v(new ScrollView());
    v->m_opts = options;
    v->x = options.left;
    v->y = options.top;
    v->m_w = std::max(0.0, options.width);
    v->m_h = std::max(0.0, options.height);
    v->m_locked = options.horizontalScrollDisabled;

    v->m_box = ScrollBox::build(*v, v->m_w, v->m_h, options.backgroundColor, options.hideBackground,
                                "scrollContent");
    v->m_box.content->x = options.leftPadding;

    // The view's own listener holds the view weakly; a strong reference there would keep the view
    // alive through itself.
    std::weak_ptr<ScrollView> weak = v;
    v->addEventListener("touch", [weak](Event& e) {
        auto self = weak.lock();
        return self && !self->isRemoved() && self->onTouch(e);
    });
    if (parent) parent->insert(v);
    return v;
}

void ScrollView::layout() {
    m_box.layout(m_w, m_h);
}

void ScrollView::setWidth(double w) {
    m_w = std::max(0.0, w);
    layout();
}

void ScrollView::setHeight(double h) {
    m_h = std::max(0.0, h);
    layout();
}

void ScrollView::insertContent(const DisplayObjectPtr& child) {
    m_box.content->insert(child);
}

double ScrollView::contentX() const {
    return m_box.content->x;
}

void ScrollView::setContentX(double x) {
    stopScrolling();
    m_box.content->x = x;
}

void ScrollView::setScrollLimits(double minX, double maxX) {
    // Sorted, so the limits may be given in either order.
    m_limits = std::make_pair(std::min(minX, maxX), std::max(minX, maxX));
}

double ScrollView::maxContentX() const {
    if (m_limits) return m_limits->second;
    Bounds b = m_box.content->localBounds();
    // The extent is widened to include 0, so content that starts right of its origin still rests
    // at leftPadding. Content reaching left to -20 with a padding of 10 gives a limit of 30.
    double cMin = b.empty() ? 0 : std::min(0.0, b.xMin);
    return m_opts.leftPadding - cMin;
}

double ScrollView::minContentX() const {
    if (m_limits) return m_limits->first;
    Bounds b = m_box.content->localBounds();
    double cMax = b.empty() ? 0 : std::max(0.0, b.xMax);
    // In a box 300 wide with paddings of 10, content 800 wide may go down to 300 - 10 - 800 =
    // -510. Content 100 wide would give 190, so the minimum falls back to maxContentX and the
    // content stays at the left.
    return std::min(maxContentX(), m_w - m_opts.rightPadding - cMax);
}

TransitionHandle ScrollView::scrollToPosition(ScrollToOptions o) {
    stopScrolling();
    // The report of a superseded scroll may have started another one, or removed the view.
    stopScrolling();
    if (isRemoved()) return {};
    TransitionParams p;
    p.props = {{"x", o.x}};
    p.time = o.time;
    p.delay = o.delay;
    p.easing = o.transition.name.empty() && !o.transition.fn ? EasingRef("inOutQuad")
                                                             : std::move(o.transition);
    p.delta = o.delta;
    std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
    // The handle exists only once the transition has been started, so the completion callback
    // reads it through this shared slot. Comparing it with m_motion keeps the end of one scroll
    // from wiping the state of a newer one.
    auto id = std::make_shared<TransitionHandle>();
    p.onComplete = [weak, id, done = std::move(o.onComplete)] {
        if (auto self = weak.lock(); self && self->m_motion == *id) {
            self->m_motion = {};
            self->m_motionCancel = nullptr;
        }
        if (done) done();
    };
    m_motion = transition::to(m_box.content, std::move(p));
    *id = m_motion;
    m_motionCancel = std::move(o.onCancel);
    return m_motion;
}

void ScrollView::stopScrolling() {
    if (m_motion) transition::cancel(m_motion);
    m_motion = {};
    // The callback is moved out and both members are cleared before it runs, because it may start
    // another scroll, whose handle and callback must survive. This also makes it report at most
    // once.
    if (auto report = std::move(m_motionCancel)) {
        m_motionCancel = nullptr;
        report();
    }
}

bool ScrollView::isScrolling() const {
    // Momentum and bounces leave their handle in m_motion when they finish, so a set handle alone
    // does not mean movement.
    return m_dragging || (m_motion && transition::isRunning(m_motion));
}

double ScrollView::toLocalX(const Event& e) const {
    return contentToLocal(e.x, e.y).x;
}

void ScrollView::beginDrag(const Event& e) {
    m_dragging = true;
    m_touchId = e.id;
    // Finger and content positions are kept from the start of the drag, and each move is measured
    // from them. Rubber-banded offsets therefore don't build up from one move to the next.
    m_dragStartLocalX = toLocalX(e);
    m_dragStartOffset = contentX();
    m_samples.clear();
    m_samples.push_back({e.time, contentX()});
}

bool ScrollView::grabFocus(int touchId) {
    if (m_focused) return true;
    auto self = shared_from_this();
    Runtime::get().setFocus(self, touchId);
    m_focused = true;
    return true;
}

void ScrollView::takeFocus(const Event& event) {
    if (m_locked || isRemoved()) return;
    // The motion must stop before beginDrag, which takes the content's current offset as the
    // drag's start.
    stopScrolling();
    beginDrag(event);
    grabFocus(event.id);
    Event began = event;
    began.phase = "began";
    callListener(began);
}

bool ScrollView::callListener(Event& e) {
    if (!m_opts.listener) return false;
    // The listener gets a copy, so its changes don't reach the caller's event. The answer stays
    // false unless the listener returns one.
    Event copy = e;
    copy.target = this;
    bool handled = false;
    Runtime::get().guard([&] { handled = m_opts.listener(copy); });
    return handled;
}

bool ScrollView::onTouch(Event& e) {
    if (e.phase == "began") {
        if (!m_locked) {
            stopScrolling(); // a finger on the view stops a timed scroll, momentum or bounce
            stopScrolling(); // ... and one that the stopped scroll's report may have started
            beginDrag(e);
        }
        return callListener(e);
    }
    if (e.phase == "moved") {
        if (!m_locked) {
            // A move can arrive without a drag, as when the view was unlocked mid-touch, or from
            // another finger. Starting afresh here makes the first such move a shift of zero
            // instead of a jump.
            if (!m_dragging || e.id != m_touchId) beginDrag(e);
            grabFocus(e.id);
            // With an upper limit of 10 and a drag begun there, moving the finger 60 to the right
            // asks for 70 and gives 10 + 60 / 2 = 40.
            double o = rubberBand(m_dragStartOffset + (toLocalX(e) - m_dragStartLocalX),
                                  minContentX(), maxContentX(), m_opts.isBounceEnabled);
            m_box.content->x = o;
            addSample(m_samples, e.time, o);
        }
        bool heard = callListener(e);
        return m_focused || heard;
    }
    if (e.phase == "ended" || e.phase == "cancelled") {
        // Remembered before the flags are cleared below, since it decides whether the touch counts
        // as consumed.
        bool owned = m_dragging && m_focused;
        if (m_dragging && !m_locked) release(e);
        m_dragging = false;
        m_focused = false;
        m_samples.clear();
        bool heard = callListener(e);
        return owned || heard;
    }
    return false;
}

void ScrollView::bounceTo(double x) {
    TransitionParams p;
    p.props = {{"x", x}};
    p.time = kBounceMs;
    p.easing = "outQuad";
    // A bounce has no one to report to when it is interrupted.
    m_motionCancel = nullptr;
    m_motion = transition::to(m_box.content, std::move(p));
}

void ScrollView::release(const Event& e) {
    double o = contentX();
    double maxX = maxContentX(), minX = minContentX();
    // Content already past a limit goes straight back, whatever the finger's speed; momentum
    // starts only from within the limits.
    if (o > maxX + kEps) return bounceTo(maxX);
    if (o < minX - kEps) return bounceTo(minX);

    auto f = fling(o, releaseSpeed(m_samples, o, e.time), minX, maxX, m_opts.friction,
                   m_opts.isBounceEnabled, m_w);
    if (!f) return;
    TransitionParams p;
    p.props = {{"x", f->target}};
    p.time = f->time;
    p.easing = EasingRef(glide);
    m_motionCancel = nullptr;
    if (f->bouncesBack) {
        std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
        // The overshoot has run out by now, so the second half of the movement starts here, from
        // the far point back to the limit.
        p.onComplete = [weak, limit = f->limit] {
            if (auto self = weak.lock(); self && !self->isRemoved()) self->bounceTo(limit);
        };
    }
    m_motion = transition::to(m_box.content, std::move(p));
}

nlohmann::json ScrollView::dump() const {
    auto j = Group::dump();
    j["contentX"] = contentX();
    if (m_locked) j["locked"] = true;
    return j;
}

} // namespace vendrix::engine
