/*
 * Turns shapes into lists of points and hands them to the render context. Shape::draw asks the
 * subclass for its outline in local units, then fills and strokes it, going through a layer when
 * the effect has colour stages. Rounded outlines read the pixel scale that draw stores in a
 * thread-local variable just beforehand, so their detail follows the size on screen. Circle and
 * Polygon test touches against their true shape, while Line draws itself as an open stroke with no
 * fill or effect.
 */
#include "engine/shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/render_context.h"

namespace vendrix::engine {

namespace {

Color withAlpha(Color c, double a) {
    c.a = static_cast<float>(c.a * a);
    return c;
}

// Segments for an arc of the given radius in pixels: smooth at any size, few when tiny.
int arcSegments(double radiusPx, double sweepRad) {
    // The count grows with the square root of the radius: a full circle of 100 pixels gives 6.28 *
    // 10 * 1.2, rounded up to 76 segments.
    int n = static_cast<int>(std::ceil(sweepRad * std::sqrt(std::max(radiusPx, 1.0)) * 1.2));
    return std::clamp(n, 3, 256);
}

// Even-odd test: counts the edges crossed by a ray from p towards larger x, an odd count meaning
// inside. Horizontal edges fail the first condition, so the division never meets a zero height.
bool pointInPolygon(const std::vector<Point>& poly, Point p) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point &a = poly[i], &b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

thread_local double g_pixelScale = 1; // scale of the object being outlined, for arc detail

} // namespace

void Shape::draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const {
    double a = parentAlpha * std::clamp(alpha, 0.0, 1.0);
    // Must be set before outline() is called, as that takes no arguments and the arcs read their
    // scale from here.
    g_pixelScale = toPixels.meanScale();
    auto pts = outline();
    BlendMode saved = ctx.blend;
    // Filters work on the finished pixels: draw into a layer, then put it back filtered.
    Bounds px = transformBounds(toPixels, localBounds());
    if (!px.empty()) px = Bounds::of(px.xMin - 1, px.yMin - 1, px.xMax + 1, px.yMax + 1); // fringe
    // When no layer can be begun, the shape is still drawn, directly and without its filters.
    bool layered = effect.hasColorStages() && ctx.beginLayer(px);
    // Inside a layer the shape is painted normally; its own blend mode is applied once, when the
    // layer is put back.
    ctx.blend = layered ? BlendMode::Normal : blendMode;
    if (fillGradient) {
        Bounds b = localBounds();
        const std::string& d = fillGradient->direction;
        // The gradient runs between these two points in local units. The default is top to bottom,
        // which also serves any direction not matched below.
        Point p0{0, b.yMin}, p1{0, b.yMax};
        if (d == "up") std::swap(p0, p1);
        if (d == "right") p0 = {b.xMin, 0}, p1 = {b.xMax, 0};
        if (d == "left") p0 = {b.xMax, 0}, p1 = {b.xMin, 0};
        ctx.fillPolygonGradient(toPixels, pts, fillGradient->from, fillGradient->to, p0, p1,
                                static_cast<float>(a));
    } else if (fillColor.a > 0) {
        ctx.fillPolygon(toPixels, pts, withAlpha(fillColor, a));
    }
    if (strokeWidth > 0 && strokeColor.a > 0)
        ctx.strokePolyline(toPixels, pts, true, strokeWidth, withAlpha(strokeColor, a));
    // The caller's blend mode is restored before the layer is closed, and endLayer is given the
    // shape's mode explicitly.
    ctx.blend = saved;
    if (layered) {
        EffectState st;
        st.effect = &effect;
        st.pixelToLocalUV = pixelToBoxUV(toPixels, localBounds());
        ctx.endLayer(blendMode, st);
    }
}

std::optional<double> Shape::getProperty(std::string_view key) const {
    // Effect parameters are looked up first, so a key that names one never reaches the base class.
    if (auto param = FillEffect::paramOf(key)) return effect.get(*param);
    return DisplayObject::getProperty(key);
}

bool Shape::setProperty(std::string_view key, double v) {
    if (auto param = FillEffect::paramOf(key)) return effect.set(*param, v);
    return DisplayObject::setProperty(key, v);
}

nlohmann::json Shape::dump() const {
    auto j = DisplayObject::dump();
    j["fill"] = {fillColor.r, fillColor.g, fillColor.b, fillColor.a};
    return j;
}

// ---- Rect ----

std::shared_ptr<Rect> Rect::create(double x, double y, double w, double h, Group* parent) {
    std::shared_ptr<Rect> r(new Rect(w, h));
    r->x = x;
    r->y = y;
    if (parent) parent->insert(r);
    return r;
}

Bounds Rect::localBounds() const {
    return Bounds::of(-m_w / 2, -m_h / 2, m_w / 2, m_h / 2);
}

std::vector<Point> Rect::outline() const {
    double hw = m_w / 2, hh = m_h / 2;
    return {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
}

// ---- RoundedRect ----

std::shared_ptr<RoundedRect> RoundedRect::create(double x, double y, double w, double h,
                                                 double radius, Group* parent) {
    std::shared_ptr<RoundedRect> r(new RoundedRect(w, h, radius));
    r->x = x;
    r->y = y;
    if (parent) parent->insert(r);
    return r;
}

std::vector<Point> RoundedRect::outline() const {
    double hw = std::abs(m_w) / 2, hh = std::abs(m_h) / 2;
    // The radius can't exceed half the shorter side: a 100 by 40 box with a radius of 30 gets 20,
    // which makes its short ends half circles.
    double r = std::clamp(m_radius, 0.0, std::min(hw, hh));
    if (r <= 0) return Rect::outline();
    int n = arcSegments(r * g_pixelScale, M_PI / 2);
    std::vector<Point> p;
    const Point centres[4] = {
        {hw - r, -hh + r}, {hw - r, hh - r}, {-hw + r, hh - r}, {-hw + r, -hh + r}};
    // Goes round from the top right corner, a quarter turn each, in the order of centres. Each arc
    // includes both its end points, so the straight sides arise from joining one arc's last point
    // to the next one's first.
    for (int c = 0; c < 4; ++c) {
        double start = -M_PI / 2 + c * M_PI / 2;
        for (int i = 0; i <= n; ++i) {
            double t = start + (M_PI / 2) * i / n;
            p.push_back({centres[c].x + r * std::cos(t), centres[c].y + r * std::sin(t)});
        }
    }
    return p;
}

// ---- Circle ----

std::shared_ptr<Circle> Circle::create(double x, double y, double radius, Group* parent) {
    std::shared_ptr<Circle> c(new Circle(radius));
    c->x = x;
    c->y = y;
    if (parent) parent->insert(c);
    return c;
}

Bounds Circle::localBounds() const {
    return Bounds::of(-m_r, -m_r, m_r, m_r);
}

std::vector<Point> Circle::outline() const {
    int n = arcSegments(m_r * g_pixelScale, 2 * M_PI);
    std::vector<Point> p(n);
    // Stops short of the full turn, because the outline is closed when drawn and a repeated first
    // point would add an empty edge.
    for (int i = 0; i < n; ++i) {
        double t = 2 * M_PI * i / n;
        p[i] = {m_r * std::cos(t), m_r * std::sin(t)};
    }
    return p;
}

bool Circle::hitTest(Point contentPoint) const {
    // A transform that can't be inverted, such as a scale of zero, has no local point to test, so
    // nothing is hit.
    if (!contentTransform().invertible()) return false;
    Point p = contentToLocal(contentPoint);
    return p.x * p.x + p.y * p.y <= m_r * m_r;
}

// ---- Polygon ----

std::shared_ptr<Polygon> Polygon::create(double x, double y, const std::vector<Point>& v,
                                         Group* parent) {
    // Fewer than three vertices enclose no area; callers get null and nothing is inserted.
    if (v.size() < 3) return nullptr;
    std::shared_ptr<Polygon> p(new Polygon(v));
    p->x = x;
    p->y = y;
    if (parent) parent->insert(p);
    return p;
}

Polygon::Polygon(const std::vector<Point>& v) {
    Bounds b;
    for (auto& q : v)
        b.add(q);
    // Vertices (0, 0), (10, 0) and (0, 20) have their box's middle at (5, 10), so they are stored
    // as (-5, -10), (5, -10) and (-5, 10). The original origin is not kept: x and y place that
    // middle.
    double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
    for (auto& q : v)
        m_points.push_back({q.x - cx, q.y - cy});
    m_w = b.width();
    m_h = b.height();
}

void Polygon::setWidth(double w) {
    // Scales the stored points by the ratio of new to old width, so going from 10 to 20 doubles
    // each x. The check avoids dividing by a zero width.
    if (m_w > 0)
        for (auto& q : m_points)
            q.x *= w / m_w;
    m_w = w;
}

void Polygon::setHeight(double h) {
    if (m_h > 0)
        for (auto& q : m_points)
            q.y *= h / m_h;
    m_h = h;
}

Bounds Polygon::localBounds() const {
    Bounds b;
    for (auto& q : m_points)
        b.add(q);
    return b;
}

bool Polygon::hitTest(Point contentPoint) const {
    if (!contentTransform().invertible()) return false;
    // Tests the polygon itself, so a touch in an empty corner of its box misses.
    return pointInPolygon(m_points, contentToLocal(contentPoint));
}

// ---- Line ----

std::shared_ptr<Line> Line::create(double x1, double y1, double x2, double y2, Group* parent) {
    std::shared_ptr<Line> l(new Line());
    l->x = x1;
    l->y = y1;
    // The first point is the local origin and the second is stored as an offset, so changing x and
    // y moves the whole line.
    l->m_points = {{0, 0}, {x2 - x1, y2 - y1}};
    if (parent) parent->insert(l);
    return l;
}

void Line::append(double px, double py) {
    // Takes coordinates in the same space as x and y and subtracts the line's position at the time
    // of the call.
    m_points.push_back({px - x, py - y});
}

// Covers the points alone; the stroke's thickness is not included.
Bounds Line::localBounds() const {
    Bounds b;
    for (auto& q : m_points)
        b.add(q);
    return b;
}

void Line::draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const {
    Color c = strokeColor;
    c.a = static_cast<float>(c.a * parentAlpha * std::clamp(alpha, 0.0, 1.0));
    BlendMode saved = ctx.blend;
    ctx.blend = blendMode;
    // The false leaves the polyline open, where Shape::draw passes true to close its outline.
    ctx.strokePolyline(toPixels, m_points, false, strokeWidth, c);
    ctx.blend = saved;
}

} // namespace vendrix::engine
