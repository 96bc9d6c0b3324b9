/*
 * Turns touches into a vertical offset, which is simply the y of the content group inside a
 * clipped box. A touch passes through onTouch: beginDrag notes the starting point, moves set the
 * offset directly, and release hands over to a transition for momentum or a bounce. At most one
 * such motion is tracked in m_motion, and a new touch or a direct jump stops it first. The limits
 * come from the content's bounds at the moment of asking, so they follow content as it is added.
 */
#include "engine/vscroll_view.h"

#include <algorithm>

#include "engine/runtime.h"
#include "engine/scroll_motion.h"
#include "engine/shapes.h"

namespace vendrix::engine {

std::shared_ptr<VScrollView> VScrollView::create(const VScrollViewOptions& options, Group* parent) {
    std::shared_ptr<VScrollView> v(new VScrollView());
    v->m_opts = options;
    v->x = options.left;
    v->y = options.top;
    v->m_w = std::max(0.0, options.width);
    v->m_h = std::max(0.0, options.height);
    v->m_clip = Container::create(v->m_w, v->m_h, v.get());
    v->m_clip->setAnchor(0, 0);
    // The whole box takes touches, also where the content leaves it empty; never drawn.
    v->m_background = Rect::create(0, 0, v->m_w, v->m_h, v->m_clip.get());
    v->m_background->isVisible = false;
    v->m_background->isHitTestable = true;
    v->m_frame = Group::create(v->m_clip.get());
    // Moves the content's origin from the middle of the clip to its top-left corner, so the
    // content's y can serve as the offset. A 320 by 480 box gives -160 and -240.
    v->m_frame->x = -v->m_w / 2;
    v->m_frame->y = -v->m_h / 2;
    v->m_content = Group::create(v->m_frame.get());
    v->m_content->name = "scrollContent";
    v->m_content->y = options.topPadding;
    // The view owns this listener; a strong pointer in it would be a cycle that keeps the view
    // alive.
    std::weak_ptr<VScrollView> weak = v;
    v->addEventListener("touch", [weak](Event& e) {
        auto self = weak.lock();
        return self && !self->isRemoved() && self->onTouch(e);
    });
    if (parent) parent->insert(v);
    return v;
}

void VScrollView::insertContent(const DisplayObjectPtr& child) {
    m_content->insert(child);
}

double VScrollView::contentY() const {
    return m_content->y;
}

void VScrollView::setContentY(double y) {
    // A motion left running would overwrite the new offset on its next step.
    stopScrolling();
    m_content->y = y;
}

double VScrollView::maxContentY() const {
    Bounds b = m_content->localBounds();
    // Content reaching above its origin raises the limit: yMin -20 with topPadding 10 gives 30,
    // which puts that upper edge at 10.
    return m_opts.topPadding - (b.empty() ? 0 : std::min(0.0, b.yMin));
}

double VScrollView::minContentY() const {
    Bounds b = m_content->localBounds();
    const double end = b.empty() ? 0 : std::max(0.0, b.yMax);
    // A 480 high box with bottomPadding 20 and content ending at 1000 gives -540. Content ending
    // at 100 would give 360, so the cap makes both limits equal and short content rests at the
    // top.
    return std::min(maxContentY(), m_h - m_opts.bottomPadding - end);
}

void VScrollView::stopScrolling() {
    // Cancelling does not call onComplete, so a fling stopped here does not go on to its bounce.
    if (m_motion) transition::cancel(m_motion);
    m_motion = {};
}

bool VScrollView::isScrolling() const {
    return m_dragging || (m_motion && transition::isRunning(m_motion));
}

double VScrollView::toLocalY(const Event& e) const {
    // Measured in the view, not in the content, which itself moves under the finger.
    return contentToLocal(e.x, e.y).y;
}

void VScrollView::beginDrag(const Event& e) {
    m_dragging = true;
    m_touchId = e.id;
    m_dragStartLocalY = toLocalY(e);
    m_dragStartOffset = contentY();
    m_samples.clear();
    scroll_motion::addSample(m_samples, e.time, contentY());
}

bool VScrollView::onTouch(Event& e) {
    if (e.phase == "began") {
        stopScrolling(); // a finger on the view stops momentum or a bounce
        beginDrag(e);
        return false; // taken only once it moves, so a tap reaches the content
    }
    if (e.phase == "moved") {
        // A move with no drag under way, or from another finger, starts a new drag at the present
        // offset, so the content does not jump.
        if (!m_dragging || e.id != m_touchId) beginDrag(e);
        if (!m_focused) {
            Runtime::get().setFocus(shared_from_this(), e.id);
            m_focused = true;
        }
        // Counted from the start of the drag, not from the last move, so the rubber band is
        // applied to the raw offset and does not build up. From offset 0, a finger going from 300
        // to 250 gives -50.
        const double o = m_dragStartOffset + (toLocalY(e) - m_dragStartLocalY);
        m_content->y =
            scroll_motion::rubberBand(o, minContentY(), maxContentY(), m_opts.isBounceEnabled);
        scroll_motion::addSample(m_samples, e.time, m_content->y);
        return true;
    }
    if (e.phase == "ended" || e.phase == "cancelled") {
        const bool owned = m_dragging && m_focused;
        // Must come before the samples are cleared, as the release speed is taken from them.
        if (m_dragging) release(e);
        m_dragging = false;
        if (m_focused) Runtime::get().setFocus(nullptr, e.id);
        m_focused = false;
        m_samples.clear();
        return owned;
    }
    return false;
}

void VScrollView::bounceTo(double y) {
    m_motion =
        transition::to(m_content, {.props = {{"y", y}}, .time = kBounceMs, .easing = "outQuad"});
}

void VScrollView::release(const Event& e) {
    const double o = contentY(), maxY = maxContentY(), minY = minContentY();
    // Let go beyond a limit, the content returns straight to it and any momentum is ignored.
    if (o > maxY + scroll_motion::kEps) return bounceTo(maxY);
    if (o < minY - scroll_motion::kEps) return bounceTo(minY);
    const double v = scroll_motion::releaseSpeed(m_samples, o, e.time);
    auto f = scroll_motion::fling(o, v, minY, maxY, m_opts.friction, m_opts.isBounceEnabled, m_h);
    if (!f) return;
    TransitionParams p;
    p.props = {{"y", f->target}};
    p.time = f->time;
    p.easing = EasingRef(scroll_motion::glide);
    // The fling runs past the limit first, and its end starts a second transition back. The weak
    // pointer keeps the waiting callback from holding the view alive.
    if (f->bouncesBack) {
        std::weak_ptr<VScrollView> weak = std::static_pointer_cast<VScrollView>(shared_from_this());
        p.onComplete = [weak, limit = f->limit] {
            if (auto self = weak.lock(); self && !self->isRemoved()) self->bounceTo(limit);
        };
    }
    m_motion = transition::to(m_content, std::move(p));
}

nlohmann::json VScrollView::dump() const {
    auto j = Group::dump();
    j["contentY"] = contentY();
    return j;
}

} // namespace vendrix::engine
