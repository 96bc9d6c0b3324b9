/*
 * Shows a long column of rows through a clipped box, with display groups made for the rows near
 * it. Scrolling comes down to one number, the y of the content group: drags, glides, bounces and
 * the owner's animations change it, and updateRows() reads it to draw or drop rows. A touch passes
 * through onTouch() to the began, moved and ended handlers, which share m_touch for the finger's
 * state and m_samples for the positions that release() turns into a glide. m_motion holds the
 * running animation, so stopScrolling() comes before a new touch or scroll takes over.
 */
#include "engine/table_view.h"

#include <algorithm>
#include <cmath>

#include "engine/render_context.h"
#include "engine/runtime.h"
#include "engine/scroll_box.h"
#include "engine/scroll_motion.h"
#include "engine/shapes.h"

namespace vendrix::engine {

using namespace scroll_motion;

std::shared_ptr<TableView> TableView::create(const TableViewOptions& options, Group* parent) {
    std::shared_ptr<TableView> v(new TableView());
    v->m_opts = options;
    v->x = options.left;
    v->y = options.top;
    v->m_w = std::max(0.0, options.width);
    v->m_h = std::max(0.0, options.height);

    v->m_box = ScrollBox::build(*v, v->m_w, v->m_h, options.backgroundColor, options.hideBackground,
                                "tableContent");
    v->m_box.content->y = options.topPadding;

    // The view holds its touch listener itself, so a captured shared_ptr would make the view keep
    // itself alive.
    std::weak_ptr<TableView> weak = v;
    v->addEventListener("touch", [weak](Event& e) {
        auto self = weak.lock();
        return self && !self->isRemoved() && self->onTouch(e);
    });
    // Rows follow the content and the box however they were moved: by the finger, a glide or
    // the owner's transitions.
    Runtime::get().addEventListener(
        "enterFrame",
        [weak](Event&) {
            if (auto self = weak.lock(); self && !self->isRemoved()) self->updateRows();
            return false;
        },
        Owner(std::static_pointer_cast<DisplayObject>(v)));
    if (parent) parent->insert(v);
    return v;
}

void TableView::layout() {
    m_box.layout(m_w, m_h);
}

void TableView::setWidth(double w) {
    m_w = std::max(0.0, w);
    layout();
    for (auto& r : m_rows)
        dropRow(r); // drawn again at the new width
    updateRows();
}

void TableView::setHeight(double h) {
    m_h = std::max(0.0, h);
    layout();
    updateRows();
}

double TableView::renderMargin() const {
    return std::max(0.0, m_opts.renderMargin.value_or(m_h / 2));
}

double TableView::dropMargin() const {
    // Never less than the render margin: with 300 for drawing and 100 for dropping, a row 200 away
    // would be drawn on one pass and dropped on the next.
    return std::max(renderMargin(), m_opts.dropMargin.value_or(m_h));
}

// ---- rows ----

int TableView::insertRow(const TableRowOptions& o) {
    TableRow r;
    r.index = getNumRows() + 1;
    r.height = std::max(0.0, o.rowHeight);
    // Tops are running sums: heights 40 and 60 give tops 0 and 40, and the next row starts at 100.
    // Rows are appended or all deleted together, so earlier tops stay right.
    r.top = m_rows.empty() ? 0 : m_rows.back().top + m_rows.back().height;
    r.params = o.params;
    if (o.defaultColor) r.defaultColor = *o.defaultColor;
    if (o.overColor) r.overColor = *o.overColor;
    r.lineColor = o.lineColor;
    m_rows.push_back(std::move(r));
    // Read before updateRows(), whose onRowRender callback may insert or delete rows and so change
    // the count.
    const int index = getNumRows();
    updateRows();
    return index;
}

void TableView::deleteAllRows() {
    // A row touch in progress ends with its row.
    if (m_touch.active && m_touch.row) {
        // The touch itself stays active with row 0, so the same finger can still go on to scroll.
        cancel(m_touch.pressTimer);
        m_touch.row = 0;
        m_touch.pressed = false;
    }
    // The rows are moved out first, so code that runs while the groups are removed already finds
    // an empty table.
    auto rows = std::move(m_rows);
    m_rows.clear();
    for (auto& r : rows)
        dropRow(r);
}

const TableRow* TableView::row(int index) const {
    if (index < 1 || index > getNumRows()) return nullptr;
    return &m_rows[index - 1];
}

int TableView::rowAt(double contentY) const {
    // Finds the first row that starts below contentY, then steps back one. With tops 0, 40 and
    // 100, a y of 40 stops at the third row and answers the second. A y above the first row or
    // past the last gives 0.
    auto it = std::upper_bound(m_rows.begin(), m_rows.end(), contentY,
                               [](double y, const TableRow& r) { return y < r.top; });
    if (it == m_rows.begin()) return 0;
    --it;
    return contentY < it->top + it->height ? it->index : 0;
}

double TableView::contentHeight() const {
    return m_rows.empty() ? 0 : m_rows.back().top + m_rows.back().height;
}

void TableRowView::draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const {
    if (auto clip = ctx.currentClip()) {
        Bounds b = transformBounds(toPixels, localBounds());
        if (b.empty() || b.xMax <= clip->xMin || b.xMin >= clip->xMax || b.yMax <= clip->yMin ||
            b.yMin >= clip->yMax)
            return;
    }
    Group::draw(ctx, toPixels, parentAlpha);
}

void TableView::drawRow(TableRow& r) {
    auto view = std::shared_ptr<TableRowView>(new TableRowView());
    view->name = "tableRow" + std::to_string(r.index);
    view->index = r.index;
    view->params = r.params;
    view->width = m_w;
    view->rowHeight = r.height;
    view->y = r.top;
    auto bg = Rect::create(m_w / 2, r.height / 2, m_w, r.height, view.get());
    bg->setFillColor(r.defaultColor);
    // setRowTouched() changes the colour alone, so a background with a clear default colour must
    // still be visible when its touched colour has some alpha.
    bg->isVisible = r.defaultColor.a > 0 || r.overColor.a > 0;
    view->m_background = bg;
    if (!m_opts.noLines) {
        auto line = Rect::create(m_w / 2, r.height - 0.5, m_w, 1, view.get());
        line->setFillColor(r.lineColor.value_or(m_opts.lineColor));
    }
    // Set before the callback runs, so a nested updateRows() sees the row as drawn and does not
    // draw it twice. After the callback r may dangle, as an insert can move the rows; the local
    // pointer keeps the group alive.
    r.view = view;
    m_box.content->insert(view);
    if (m_opts.onRowRender) {
        auto render = m_opts.onRowRender;
        Runtime::get().guard([&] { render(*view); });
    }
}

void TableView::dropRow(TableRow& r) {
    if (!r.view) return;
    // The row gives up its pointer before the group is removed, so a nested call finds it undrawn
    // and returns at once.
    auto view = std::move(r.view);
    r.view = nullptr;
    view->removeSelf();
}

void TableView::updateRows() {
    if (isRemoved()) return;
    // Box edges in content coordinates. With y -200, height 500 and default margins of 250 and
    // 500, rows between -50 and 950 are drawn, and drawn ones stay until they lie outside -300 to
    // 1200.
    const double top = -contentY(), bottom = top + m_h;
    const double rm = renderMargin(), dm = dropMargin();
    // The owner's drawing may insert or delete rows: walk by index and look again each time.
    for (int i = 1; i <= getNumRows(); ++i) {
        TableRow& r = m_rows[i - 1];
        const double rTop = r.top, rBottom = r.top + r.height;
        if (r.view) {
            if (rBottom <= top - dm || rTop >= bottom + dm) dropRow(r);
        } else if (rBottom > top - rm && rTop < bottom + rm) {
            drawRow(r);
        }
    }
}

void TableView::setRowTouched(int index, bool touched) {
    if (index < 1 || index > getNumRows()) return;
    TableRow& r = m_rows[index - 1];
    if (r.view && r.view->m_background)
        r.view->m_background->setFillColor(touched ? r.overColor : r.defaultColor);
}

// ---- scrolling ----

double TableView::contentY() const {
    return m_box.content->y;
}

void TableView::setContentY(double y) {
    stopScrolling();
    m_box.content->y = y;
    updateRows();
}

double TableView::maxContentY() const {
    return m_opts.topPadding;
}

double TableView::minContentY() const {
    // With height 500, no paddings and 2000 of rows the limit is -1500. With 300 of rows the sum
    // would be 200, so the minimum makes both limits equal and a short table rests at the top.
    return std::min(maxContentY(), m_h - m_opts.bottomPadding - contentHeight());
}

TransitionHandle TableView::scrollToY(TableScrollOptions o) {
    stopScrolling();
    if (isRemoved()) return {};
    TransitionParams p;
    p.props = {{"y", o.y}};
    p.time = o.time;
    p.delay = o.delay;
    p.easing = std::move(o.transition);
    std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
    // The callback must know its own handle, which exists only once transition::to() has returned,
    // hence the shared slot. The comparison keeps a finished scroll from clearing a newer motion;
    // the owner's callback runs either way.
    auto id = std::make_shared<TransitionHandle>();
    p.onComplete = [weak, id, done = std::move(o.onComplete)] {
        if (auto self = weak.lock(); self && self->m_motion == *id) {
            self->m_motion = {};
            self->updateRows();
        }
        if (done) done();
    };
    m_motion = transition::to(m_box.content, std::move(p));
    *id = m_motion;
    return m_motion;
}

TransitionHandle TableView::scrollToIndex(int index, double time, std::function<void()> done) {
    const TableRow* r = row(index);
    if (!r) return {};
    // A row at 400 asks for y -400 but stops at -300 if that is the lower limit. std::clamp needs
    // min <= max, which minContentY() ensures.
    double y = std::clamp(-r->top, minContentY(), maxContentY());
    return scrollToY({.y = y, .time = time, .onComplete = std::move(done)});
}

void TableView::stopScrolling() {
    if (m_motion) transition::cancel(m_motion);
    m_motion = {};
}

bool TableView::isScrolling() const {
    return m_touch.dragging || (m_motion && transition::isRunning(m_motion));
}

void TableView::bounceTo(double y) {
    TransitionParams p;
    p.props = {{"y", y}};
    p.time = kBounceMs;
    p.easing = "outQuad";
    m_motion = transition::to(m_box.content, std::move(p));
}

void TableView::settle() {
    const double o = contentY(), maxY = maxContentY(), minY = minContentY();
    if (o > maxY + kEps) bounceTo(maxY);
    if (o < minY - kEps) bounceTo(minY);
}

void TableView::release(const Event& e) {
    const double o = contentY(), maxY = maxContentY(), minY = minContentY();
    // Past a limit the finger's speed is ignored and the content goes straight back.
    if (o > maxY + kEps || o < minY - kEps) return settle();
    auto f = fling(o, releaseSpeed(m_samples, o, e.time), minY, maxY, m_opts.friction,
                   m_opts.isBounceEnabled, m_h);
    if (!f) return;
    TransitionParams p;
    p.props = {{"y", f->target}};
    p.time = f->time;
    p.easing = EasingRef(glide);
    if (f->bouncesBack) {
        std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
        // The way back is a second motion, stored in m_motion by bounceTo(), so stopScrolling()
        // can still end it.
        p.onComplete = [weak, limit = f->limit] {
            if (auto self = weak.lock(); self && !self->isRemoved()) self->bounceTo(limit);
        };
    }
    m_motion = transition::to(m_box.content, std::move(p));
}

// ---- touch ----

double TableView::toLocalY(const Event& e) const {
    return contentToLocal(e.x, e.y).y;
}

bool TableView::callListener(Event& e) {
    if (!m_opts.listener) return false;
    Event copy = e;
    copy.target = this;
    bool handled = false;
    Runtime::get().guard([&] { handled = m_opts.listener(copy); });
    return handled;
}

void TableView::report(const std::string& phase, const Event& e) {
    const int index = m_touch.row;
    if (!m_opts.onRowTouch || index < 1 || index > getNumRows()) return;
    TableRowTouchEvent t;
    t.phase = phase;
    t.index = index;
    t.view = m_rows[index - 1].view.get();
    t.x = e.x;
    t.y = e.y;
    auto fn = m_opts.onRowTouch;
    Runtime::get().guard([&] { fn(t); });
}

void TableView::press() {
    // Called by the timer, when the touch may already be over or have become a drag or swipe. With
    // no event of its own, it reports the one that began the touch.
    if (!m_touch.active || !m_touch.row || m_touch.dragging || m_touch.swiped) return;
    m_touch.pressed = true;
    setRowTouched(m_touch.row, true);
    report("press", m_touch.began);
}

void TableView::touchBegan(const Event& e) {
    stopScrolling(); // a finger on the view stops a glide or a bounce
    cancel(m_touch.pressTimer);
    m_touch = Touch{};
    m_touch.active = true;
    m_touch.id = e.id;
    m_touch.began = e;
    m_touch.startLocalY = toLocalY(e);
    m_touch.startContentY = contentY();
    // Local y minus content y gives the content coordinate: a finger at 250 over content at -400
    // touches 650.
    m_touch.row = rowAt(m_touch.startLocalY - contentY());
    m_samples.clear();
    addSample(m_samples, e.time, contentY());
    Runtime::get().setFocus(shared_from_this(), e.id);
    if (m_touch.row) {
        std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
        m_touch.pressTimer = performWithDelay(
            m_opts.rowTouchDelay,
            [weak] {
                if (auto self = weak.lock(); self && !self->isRemoved()) self->press();
            },
            1, Owner(shared_from_this()));
    }
}

void TableView::touchMoved(const Event& e) {
    const Point start = contentToLocal(e.xStart, e.yStart), now = contentToLocal(e.x, e.y);
    const double dx = now.x - start.x, dy = now.y - start.y;
    if (!m_touch.dragging && !m_touch.swiped) {
        // The larger direction wins, and a tie goes to scrolling. A move of dx 70, dy 30 fails
        // this test and becomes a swipe, while dx 10, dy 25 starts a drag. The choice holds until
        // the next touch begins.
        if (std::abs(dy) > kScrollSlop && std::abs(dy) >= std::abs(dx)) {
            m_touch.dragging = true;
            cancel(m_touch.pressTimer);
            if (m_touch.pressed) {
                setRowTouched(m_touch.row, false);
                report("cancelled", e);
            }
            m_touch.pressed = false;
            // The drag starts from here, so the content does not jump by the slop.
            m_touch.startLocalY = toLocalY(e);
            m_touch.startContentY = contentY();
        } else if (m_touch.row && std::abs(dx) > kSwipeDistance && std::abs(dx) > std::abs(dy)) {
            m_touch.swiped = true;
            cancel(m_touch.pressTimer);
            setRowTouched(m_touch.row, false);
            m_touch.pressed = false;
            report(dx < 0 ? "swipeLeft" : "swipeRight", e);
        }
    }
    if (m_touch.dragging) {
        // Worked out from the start of the drag, not from the last move, so the rubber band's
        // resistance does not add up from event to event.
        double o = rubberBand(m_touch.startContentY + (toLocalY(e) - m_touch.startLocalY),
                              minContentY(), maxContentY(), m_opts.isBounceEnabled);
        m_box.content->y = o;
        addSample(m_samples, e.time, o);
        updateRows();
    }
}

void TableView::touchEnded(const Event& e, bool cancelled) {
    cancel(m_touch.pressTimer);
    // A swipe was reported when it was recognised, so its end reports nothing. Neither does a
    // cancelled touch that was not yet pressed.
    if (m_touch.dragging) {
        if (cancelled)
            settle();
        else
            release(e);
    } else if (m_touch.row && !m_touch.swiped) {
        setRowTouched(m_touch.row, false);
        if (cancelled) {
            if (m_touch.pressed) report("cancelled", e);
        } else {
            report(m_touch.pressed ? "release" : "tap", e);
        }
    }
    m_touch.active = false;
    m_samples.clear();
}

bool TableView::onTouch(Event& e) {
    if (e.phase == "began") {
        touchBegan(e);
        if (!m_touch.row) callListener(e);
        return true;
    }
    if (!m_touch.active || e.id != m_touch.id) return false;
    // Read before the handlers run: an onRowTouch callback may delete all rows, which sets the row
    // to 0, and the view's listener would then hear the end of a row's touch.
    const bool rowless = !m_touch.row;
    if (e.phase == "moved") {
        touchMoved(e);
    } else if (e.phase == "ended" || e.phase == "cancelled") {
        touchEnded(e, e.phase == "cancelled");
    } else {
        return false;
    }
    if (rowless) callListener(e);
    return true;
}

nlohmann::json TableView::dump() const {
    auto j = Group::dump();
    j["contentY"] = contentY();
    j["numRows"] = getNumRows();
    nlohmann::json drawn = nlohmann::json::array();
    for (const auto& r : m_rows)
        if (r.view) drawn.push_back(r.index);
    j["drawnRows"] = drawn;
    return j;
}

} // namespace vendrix::engine
