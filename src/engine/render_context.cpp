/*
 * Turns polygons, polylines and textured rectangles into pixel-space triangles and queues them on
 * the render context. Outlines are first transformed to pixels and stripped of repeated points,
 * then given miter offsets; the interior is triangulated, and edges get strips whose alpha fades
 * to zero, which gives anti-aliasing without multisampling. Flat and gradient fills share one path
 * and differ in the callback that colours a vertex. Strokes are built wholly from strips, while
 * textured quads skip the outline work and get no fringe. Indices are 16-bit, so the point limits
 * checked before building geometry must stay in step with the number of vertices made per point.
 */
#include "engine/render_context.h"

#include <algorithm>
#include <cmath>

namespace vendrix::engine {

namespace {

constexpr double kFringePx = 0.5; // half of the one-pixel anti-aliasing ramp on each side

// Texture coordinates start at zero, which suits untextured shapes; quadVertices overwrites them
// afterwards.
Vertex vert(Point p, Color c, float alphaScale) {
    return {static_cast<float>(p.x),
            static_cast<float>(p.y),
            0,
            0,
            toByte(c.r),
            toByte(c.g),
            toByte(c.b),
            toByte(c.a * alphaScale)};
}

// Shoelace formula. The sign gives the winding: (0,0), (1,0), (1,1), (0,1) yields +1 and the
// reverse order -1. Callers use it to tell outward from inward.
double signedArea(const std::vector<Point>& p) {
    double a = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i) {
        const Point &p0 = p[i], &p1 = p[(i + 1) % n];
        a += p0.x * p1.y - p1.x * p0.y;
    }
    return a / 2;
}

// With sign matching the winding, the normal points out of the polygon: the edge (0,0) to (1,0) of
// a positive-area square gives (0,-1). An edge of almost no length gives a zero vector rather than
// a division by zero.
Point normalOf(Point a, Point b, double sign) {
    double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    if (len < 1e-9) return {0, 0};
    return {sign * dy / len, -sign * dx / len};
}

// Outward miter offsets per vertex (unit offset along the outward edge normals).
std::vector<Point> miterNormals(const std::vector<Point>& p, bool closed, double sign) {
    size_t n = p.size();
    std::vector<Point> out(n);
    for (size_t i = 0; i < n; ++i) {
        bool hasPrev = closed || i > 0, hasNext = closed || i + 1 < n;
        Point nPrev = hasPrev ? normalOf(p[(i + n - 1) % n], p[i], sign) : Point{};
        Point nNext = hasNext ? normalOf(p[i], p[(i + 1) % n], sign) : Point{};
        // The ends of an open line have one edge, so that edge's normal stands in for the absent
        // one and the end is cut square.
        if (!hasPrev) nPrev = nNext;
        if (!hasNext) nNext = nPrev;
        Point m{nPrev.x + nNext.x, nPrev.y + nNext.y};
        double len = std::hypot(m.x, m.y);
        // The two normals cancel where the path doubles straight back, leaving no bisector to
        // normalise; the next edge's normal is used instead.
        if (len < 1e-9) {
            out[i] = nNext;
            continue;
        }
        m = {m.x / len, m.y / len};
        // Dividing by the cosine of the half angle moves both adjoining edges by exactly one unit.
        // At a square's corner with normals (-1,0) and (0,-1) the cosine is 0.707, so the offset
        // becomes (-1,-1). The cap of 4 meets 1/0.25, so there is no jump where the limit sets in.
        double cosHalf = m.x * nNext.x + m.y * nNext.y;
        double k = cosHalf > 0.25 ? 1.0 / cosHalf : 4.0; // limit long spikes at sharp corners
        out[i] = {m.x * k, m.y * k};
    }
    return out;
}

// Works for either winding, since it asks just that the three cross products don't differ in sign.
// Points on an edge count as inside.
bool pointInTriangle(Point p, Point a, Point b, Point c) {
    auto cross = [](Point o, Point u, Point v) {
        return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x);
    };
    double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// Looks for turns in both directions; nearly straight corners have no reliable sign and are
// skipped.
bool isConvex(const std::vector<Point>& p) {
    size_t n = p.size();
    int sign = 0;
    for (size_t i = 0; i < n; ++i) {
        const Point &a = p[i], &b = p[(i + 1) % n], &c = p[(i + 2) % n];
        double z = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        if (std::abs(z) < 1e-12) continue;
        int s = z > 0 ? 1 : -1;
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    return true;
}

// Ear clipping for simple polygons; returns index triples into p.
std::vector<uint16_t> triangulate(const std::vector<Point>& p, uint16_t base) {
    std::vector<uint16_t> out;
    size_t n = p.size();
    if (n < 3) return out;
    // A fan from the first point is enough here and avoids the ear search: four points with base 0
    // give 0,1,2 and 0,2,3.
    if (isConvex(p)) {
        for (size_t i = 1; i + 1 < n; ++i) {
            out.push_back(base);
            out.push_back(static_cast<uint16_t>(base + i));
            out.push_back(static_cast<uint16_t>(base + i + 1));
        }
        return out;
    }
    std::vector<size_t> idx(n);
    for (size_t i = 0; i < n; ++i)
        idx[i] = i;
    // Multiplying a corner's turn by this makes convex corners positive whichever way the outline
    // winds.
    double orient = signedArea(p) > 0 ? 1 : -1;
    size_t guard = 0;
    while (idx.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            size_t i0 = idx[(i + idx.size() - 1) % idx.size()], i1 = idx[i],
                   i2 = idx[(i + 1) % idx.size()];
            const Point &a = p[i0], &b = p[i1], &c = p[i2];
            double z = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            // Reflex and straight corners cannot be ears.
            if (z * orient <= 0) continue;
            bool inside = false;
            // An ear must hold no other remaining point, or cutting it off would cover area
            // outside the polygon.
            for (size_t j : idx)
                if (j != i0 && j != i1 && j != i2 && pointInTriangle(p[j], a, b, c)) {
                    inside = true;
                    break;
                }
            if (inside) continue;
            out.push_back(static_cast<uint16_t>(base + i0));
            out.push_back(static_cast<uint16_t>(base + i1));
            out.push_back(static_cast<uint16_t>(base + i2));
            idx.erase(idx.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped) break; // self-intersecting outline: draw what we have
    }
    if (idx.size() == 3)
        for (size_t j : idx)
            out.push_back(static_cast<uint16_t>(base + j));
    return out;
}

// Adds a ribbon along the path between two offsets measured along the normals, with its own alpha
// on each side. Vertices are interleaved, offA at even and offB at odd positions from base, so
// point i owns base + 2i and base + 2i + 1. It appends to v and ix, which lets several ribbons
// share one draw. An open path needs at least one point, as n - 1 would otherwise wrap.
void pushStrip(std::vector<Vertex>& v, std::vector<uint16_t>& ix, const std::vector<Point>& p,
               const std::vector<Point>& nrm, bool closed, double offA, float alphaA, double offB,
               float alphaB, Color c) {
    size_t n = p.size();
    uint16_t base = static_cast<uint16_t>(v.size());
    for (size_t i = 0; i < n; ++i) {
        v.push_back(vert({p[i].x + nrm[i].x * offA, p[i].y + nrm[i].y * offA}, c, alphaA));
        v.push_back(vert({p[i].x + nrm[i].x * offB, p[i].y + nrm[i].y * offB}, c, alphaB));
    }
    size_t segs = closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        uint16_t a0 = static_cast<uint16_t>(base + 2 * i), a1 = a0 + 1;
        uint16_t b0 = static_cast<uint16_t>(base + 2 * ((i + 1) % n)), b1 = b0 + 1;
        ix.insert(ix.end(), {a0, a1, b1, a0, b1, b0});
    }
}

// Drops points that land on the one kept before them, since a zero-length edge has no normal. The
// last point is not compared with the first; callers with closed outlines do that themselves.
std::vector<Point> toPixelsAll(const Affine& m, const std::vector<Point>& local) {
    std::vector<Point> p;
    p.reserve(local.size());
    for (auto& q : local) {
        Point t = m.apply(q);
        if (p.empty() || std::hypot(t.x - p.back().x, t.y - p.back().y) > 1e-6) p.push_back(t);
    }
    return p;
}

} // namespace

namespace {

using ColorAt = Color (*)(const void* ctx, Point pixel);

// Fills with a colour per vertex (taken at its pixel position), the fringe fading to clear.
void fillWith(RenderContext& rc, const Affine& toPixels, const std::vector<Point>& local,
              bool antialias, const void* colorCtx, ColorAt colorAt) {
    auto p = toPixelsAll(toPixels, local);
    if (p.size() > 2 && std::hypot(p.front().x - p.back().x, p.front().y - p.back().y) < 1e-6)
        p.pop_back();
    // The anti-aliased path makes three vertices per point, one inner and two in the fringe, so
    // 16000 points give 48000 and still fit 16-bit indices.
    if (p.size() < 3 || p.size() > 16000) return;
    double area = signedArea(p);
    // An outline collapsed to a line has no inside, and its winding sign would be meaningless.
    if (std::abs(area) < 1e-9) return;
    double sign = area > 0 ? 1 : -1;
    std::vector<Vertex> v;
    std::vector<uint16_t> ix;
    const Color any{1, 1, 1, 1}; // the alpha byte then holds the fringe's fade
    if (!antialias) {
        for (auto& q : p)
            v.push_back(vert(q, any, 1));
        ix = triangulate(p, 0);
    } else {
        auto nrm = miterNormals(p, true, sign);
        // The solid part is pulled in by half a pixel and the ramp runs from there to half a pixel
        // outside, so the fade is centred on the true edge and the shape keeps its apparent size.
        std::vector<Point> inner(p.size());
        for (size_t i = 0; i < p.size(); ++i)
            inner[i] = {p[i].x - nrm[i].x * kFringePx, p[i].y - nrm[i].y * kFringePx};
        for (auto& q : inner)
            v.push_back(vert(q, any, 1));
        ix = triangulate(inner, 0);
        pushStrip(v, ix, p, nrm, true, -kFringePx, 1, kFringePx, 0, any);
    }
    // Recolour each vertex at its own position, keeping the fringe's fade.
    for (auto& vx : v) {
        Color c = colorAt(colorCtx, {vx.x, vx.y});
        float fade = vx.a / 255.f;
        vx.r = toByte(c.r);
        vx.g = toByte(c.g);
        vx.b = toByte(c.b);
        vx.a = toByte(c.a * fade);
    }
    rc.addTriangles(nullptr, rc.blend, v.data(), v.size(), ix.data(), ix.size());
}

// The points are in local units, so the gradient follows the shape through rotation and scaling;
// pixelToLocal brings vertex positions back to that space.
struct GradientCtx {
    Affine pixelToLocal;
    Point from, dir;
    double len2;
    Color c0, c1;
    float alphaScale;
};

Color gradientAt(const void* ctx, Point px) {
    const auto& g = *static_cast<const GradientCtx*>(ctx);
    Point l = g.pixelToLocal.apply(px);
    // Projects the point onto the gradient's direction. From (0,0) to (100,0), a local point
    // (25,40) gives 2500/10000 = 0.25. Coinciding end points give 0, the first colour throughout.
    double t = g.len2 > 0 ? ((l.x - g.from.x) * g.dir.x + (l.y - g.from.y) * g.dir.y) / g.len2 : 0;
    // Points before the start or past the end, outer fringe vertices among them, hold the end
    // colours instead of extrapolating.
    auto k = static_cast<float>(std::clamp(t, 0.0, 1.0));
    return {g.c0.r + (g.c1.r - g.c0.r) * k, g.c0.g + (g.c1.g - g.c0.g) * k,
            g.c0.b + (g.c1.b - g.c0.b) * k, (g.c0.a + (g.c1.a - g.c0.a) * k) * g.alphaScale};
}

Color flatAt(const void* ctx, Point) {
    return *static_cast<const Color*>(ctx);
}

} // namespace

void RenderContext::fillPolygon(const Affine& toPixels, const std::vector<Point>& local,
                                Color color, bool antialias) {
    fillWith(*this, toPixels, local, antialias, &color, flatAt);
}

void RenderContext::fillPolygonGradient(const Affine& toPixels, const std::vector<Point>& local,
                                        Color from, Color to, Point fromPoint, Point toPoint,
                                        float alphaScale) {
    GradientCtx g{toPixels.inverse(),
                  fromPoint,
                  {toPoint.x - fromPoint.x, toPoint.y - fromPoint.y},
                  0,
                  from,
                  to,
                  alphaScale};
    g.len2 = g.dir.x * g.dir.x + g.dir.y * g.dir.y;
    fillWith(*this, toPixels, local, true, &g, gradientAt);
}

void RenderContext::strokePolyline(const Affine& toPixels, const std::vector<Point>& local,
                                   bool closed, double widthUnits, Color color) {
    auto p = toPixelsAll(toPixels, local);
    if (closed && p.size() > 2 &&
        std::hypot(p.front().x - p.back().x, p.front().y - p.back().y) < 1e-6)
        p.pop_back();
    // Up to three strips of two vertices per point make 48000 vertices at 8000 points, within
    // 16-bit indices.
    if (p.size() < 2 || widthUnits <= 0 || p.size() > 8000) return;
    double sign = closed && signedArea(p) < 0 ? -1 : 1;
    auto nrm = miterNormals(p, closed, sign);
    double half = widthUnits * toPixels.meanScale() / 2;
    float coreAlpha = 1;
    // A half width of 0.2 pixels becomes 0.5 with alpha 0.4, so thin lines fade evenly instead of
    // breaking up.
    if (half < kFringePx) { // thinner than a pixel: draw a pixel-wide line, fainter
        coreAlpha = static_cast<float>(half / kFringePx);
        half = kFringePx;
    }
    std::vector<Vertex> v;
    std::vector<uint16_t> ix;
    // Across the line alpha rises, holds and falls. A half width of 2 gives a ramp from -2.5 to
    // -1.5, a core to 1.5 and a ramp to 2.5. At the minimum of 0.5 both ramps meet at the centre
    // and the core strip is left out.
    double in = -half, out = half;
    pushStrip(v, ix, p, nrm, closed, in - kFringePx, 0, in + kFringePx, coreAlpha, color);
    if (out - kFringePx > in + kFringePx)
        pushStrip(v, ix, p, nrm, closed, in + kFringePx, coreAlpha, out - kFringePx, coreAlpha,
                  color);
    pushStrip(v, ix, p, nrm, closed, out - kFringePx, coreAlpha, out + kFringePx, 0, color);
    addTriangles(nullptr, blend, v.data(), v.size(), ix.data(), ix.size());
}

namespace {
// A textured quad's corners in pixels with their texture coordinates and tint.
void quadVertices(const Affine& toPixels, Bounds r, float u0, float v0, float u1, float v1,
                  Color tint, Vertex (&v)[4]) {
    // Corners run around the rectangle in the same order as the uv table below and as kQuadIndices
    // expects; changing one order means changing all three.
    Point c[4] = {toPixels.apply({r.xMin, r.yMin}), toPixels.apply({r.xMax, r.yMin}),
                  toPixels.apply({r.xMax, r.yMax}), toPixels.apply({r.xMin, r.yMax})};
    float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int i = 0; i < 4; ++i) {
        v[i] = vert(c[i], tint, 1);
        v[i].u = uv[i][0];
        v[i].v = uv[i][1];
    }
}
const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
} // namespace

void RenderContext::texturedQuad(const Affine& toPixels, const Texture* texture, Bounds r, float u0,
                                 float v0, float u1, float v1, Color tint) {
    Vertex v[4];
    quadVertices(toPixels, r, u0, v0, u1, v1, tint, v);
    addTriangles(texture, blend, v, 4, kQuadIndices, 6);
}

// Same geometry as the plain overload, but the effect state travels with the triangles to
// addEffectTriangles.
void RenderContext::texturedQuad(const Affine& toPixels, const Texture* texture, Bounds r, float u0,
                                 float v0, float u1, float v1, Color tint,
                                 const EffectState& state) {
    Vertex v[4];
    quadVertices(toPixels, r, u0, v0, u1, v1, tint, v);
    addEffectTriangles(texture, blend, v, 4, kQuadIndices, 6, state);
}

} // namespace vendrix::engine
