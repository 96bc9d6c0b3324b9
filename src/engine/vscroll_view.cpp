#include "engine/vscroll_view.h"

#include <algorithm>

#include "engine/runtime.h"
#include "engine/scroll_motion.h"
#include "engine/scroll_box.h"
#include "engine/shapes.h"

namespace vendrix::engine {

std::shared_ptr<VScrollView> VScrollView::create(const VScrollViewOptions& options, Group* parent) {
    std::shared_ptr<VScrollView> v(new VScrollView());
    v->m_opts = options;
    v->x = options.left;
    v->y = options.top;
    v->m_w = std::max(0.0, options.width);
    v->m_h = std::max(0.0, options.height);
    v->m_box = ScrollBox::build(*v, v->m_w, v->m_h, Color{1, 1, 1, 1}, true, "scrollContent");
    v->m_box.content->y = options.topPadding;
    std::weak_ptr<VScrollView> weak = v;
    v->addEventListener("touch", [weak](Event& e) {
        auto self = weak.lock();
        return self && !self->isRemoved() && self->onTouch(e);
    });
    if (parent) parent->insert(v);
    return v;
}

void VScrollView::insertContent(const DisplayObjectPtr& child) {
    m_box.content->insert(child);
}

double VScrollView::contentY() const {
    return m_box.content->y;
}

void VScrollView::setContentY(double y) {
    stopScrolling();
    m_box.content->y = y;
}

double VScrollView::maxContentY() const {
    Bounds b = m_box.content->localBounds();
    return m_opts.topPadding - (b.empty() ? 0 : std::min(0.0, b.yMin));
}

double VScrollView::minContentY() const {
    Bounds b = m_box.content->localBounds();
    const double end = b.empty() ? 0 : std::max(0.0, b.yMax);
    return std::min(maxContentY(), m_h - m_opts.bottomPadding - end);
}

void VScrollView::stopScrolling() {
    if (m_motion) transition::cancel(m_motion);
    m_motion = {};
}

bool VScrollView::isScrolling() const {
    return m_dragging || (m_motion && transition::isRunning(m_motion));
}

double VScrollView::toLocalY(const Event& e) const {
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
        if (!m_dragging || e.id != m_touchId) beginDrag(e);
        if (!m_focused) {
            Runtime::get().setFocus(shared_from_this(), e.id);
            m_focused = true;
        }
        const double o = m_dragStartOffset + (toLocalY(e) - m_dragStartLocalY);
        m_box.content->y =
            scroll_motion::rubberBand(o, minContentY(), maxContentY(), m_opts.isBounceEnabled);
        scroll_motion::addSample(m_samples, e.time, m_box.content->y);
        return true;
    }
    if (e.phase == "ended" || e.phase == "cancelled") {
        const bool owned = m_dragging && m_focused;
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
    m_motion = m_box.bounce("y", y);
}

void VScrollView::release(const Event& e) {
    std::weak_ptr<VScrollView> weak = std::static_pointer_cast<VScrollView>(shared_from_this());
    m_motion = m_box.release({"y", minContentY(), maxContentY(), m_h}, contentY(), m_samples,
                             e.time, m_opts.friction, m_opts.isBounceEnabled, [weak](double limit) {
                                 if (auto self = weak.lock(); self && !self->isRemoved())
                                     self->bounceTo(limit);
                             });
}

nlohmann::json VScrollView::dump() const {
    auto j = Group::dump();
    j["contentY"] = contentY();
    return j;
}

} // namespace vendrix::engine
