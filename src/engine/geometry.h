// Points, bounds and 2D affine transforms in content units.
#pragma once
#include <algorithm>
#include <cmath>
#include <limits>

namespace vendrix::engine {

struct Point {
    double x = 0, y = 0;
};

// xMin..xMax, yMin..yMax; empty() until something is added.
struct Bounds {
    // Inverted infinities, so the first add sets minimum and maximum to the same point. A single
    // point is then not empty, though its width and height are 0.
    double xMin = std::numeric_limits<double>::infinity();
    double yMin = std::numeric_limits<double>::infinity();
    double xMax = -std::numeric_limits<double>::infinity();
    double yMax = -std::numeric_limits<double>::infinity();

    bool empty() const { return xMin > xMax || yMin > yMax; }
    void add(Point p) {
        xMin = std::min(xMin, p.x);
        yMin = std::min(yMin, p.y);
        xMax = std::max(xMax, p.x);
        yMax = std::max(yMax, p.y);
    }
    void merge(const Bounds& b) {
        // An empty b still holds its infinities; adding them as corners would stretch these bounds
        // without limit.
        if (b.empty()) return;
        add(Point{b.xMin, b.yMin});
        add(Point{b.xMax, b.yMax});
    }
    // Any two opposite corners will do, in either order.
    static Bounds of(double x0, double y0, double x1, double y1) {
        Bounds b;
        b.add(Point{x0, y0});
        b.add(Point{x1, y1});
        return b;
    }
    double width() const { return empty() ? 0 : xMax - xMin; }
    double height() const { return empty() ? 0 : yMax - yMin; }
    bool contains(Point p) const {
        // Edges count as inside; empty bounds contain nothing.
        return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax;
    }
};

// | a c tx |
// | b d ty |
struct Affine {
    // Listed column by column; the braced returns below depend on this order.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine rotateDeg(double deg) {
        // 90 degrees take (1, 0) to (0, 1), up to rounding.
        double r = deg * M_PI / 180.0, cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
    // this * o: apply o first, then this.
    Affine operator*(const Affine& o) const {
        // translate(10, 0) * scale(2, 2) takes (1, 1) to (12, 2): scaled first, then moved.
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    double det() const { return a * d - b * c; }
    bool invertible() const { return std::abs(det()) > 1e-12; }
    Affine inverse() const {
        double k = det();
        // A matrix that flattens the plane has no inverse; the result is then the identity, so a
        // caller who must know asks invertible() first.
        if (std::abs(k) < 1e-12) return {};
        double ia = d / k, ib = -b / k, ic = -c / k, id = a / k;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    // Mean linear scale, used to size anti-aliasing fringes in pixels.
    double meanScale() const { return std::sqrt(std::abs(det())); }
};

inline Bounds transformBounds(const Affine& m, const Bounds& b) {
    Bounds out;
    if (b.empty()) return out;
    // After a rotation any corner may be the outermost, so all four are taken; the result is the
    // upright box around the turned one.
    out.add(m.apply({b.xMin, b.yMin}));
    out.add(m.apply({b.xMax, b.yMin}));
    out.add(m.apply({b.xMin, b.yMax}));
    out.add(m.apply({b.xMax, b.yMax}));
    return out;
}

} // namespace vendrix::engine
