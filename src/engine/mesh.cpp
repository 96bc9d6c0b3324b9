/*
 * Keeps a triangle mesh in parallel arrays: two position floats, two texture floats and four
 * colour bytes per vertex, and three indices per triangle. The setters do not check the arrays
 * against each other, so they can be replaced one at a time in any order. draw() and hitTest() ask
 * consistent() first and do nothing while the arrays disagree. draw() transforms the vertices
 * itself and hands the context finished pixel positions.
 */
#include "engine/mesh.h"

#include <algorithm>

namespace vendrix::engine {

std::shared_ptr<Mesh> Mesh::create(TexturePtr texture, std::vector<float> xy, std::vector<float> uv,
                                   std::vector<uint16_t> indices, Group* parent) {
    std::shared_ptr<Mesh> m(new Mesh());
    m->m_tex = std::move(texture);
    m->m_xy = std::move(xy);
    m->m_uv = std::move(uv);
    m->m_indices = std::move(indices);
    // Every vertex starts opaque white: 6 floats are 3 vertices, hence 12 bytes of 255.
    m->m_rgba.assign(m->m_xy.size() / 2 * 4, 255);
    if (parent) parent->insert(m);
    return m;
}

// Vertices that remain keep their colours and added ones start white. When the count changes, the
// mesh is neither drawn nor hit until setUvs supplies as many pairs.
void Mesh::setVertices(const float* xy, size_t n) {
    m_xy.assign(xy, xy + n * 2);
    m_rgba.resize(n * 4, 255);
}

void Mesh::setUvs(const float* uv, size_t n) {
    m_uv.assign(uv, uv + n * 2);
}

void Mesh::setIndices(const uint16_t* indices, size_t n) {
    m_indices.assign(indices, indices + n);
}

// Replaces any colours set per vertex; vertices added later still start white.
void Mesh::setColor(Color c) {
    const uint8_t px[4] = {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
    for (size_t i = 0; i < m_rgba.size(); i += 4)
        std::copy_n(px, 4, m_rgba.data() + i);
}

void Mesh::setColors(const Color* colors, size_t n) {
    // Surplus colours are ignored, and with too few the remaining vertices keep what they had.
    n = std::min(n, numVertices());
    for (size_t i = 0; i < n; ++i) {
        uint8_t* q = m_rgba.data() + i * 4;
        q[0] = toByte(colors[i].r), q[1] = toByte(colors[i].g), q[2] = toByte(colors[i].b);
        q[3] = toByte(colors[i].a);
    }
}

Color Mesh::vertexColor(size_t i) const {
    if (i >= numVertices()) return {};
    const uint8_t* q = m_rgba.data() + i * 4;
    return Color::rgb255(q[0], q[1], q[2], q[3]);
}

// For 4 vertices this wants 8 texture floats, an index count divisible by 3 and every index below
// 4. It guards the unchecked array reads in draw() and hitTest().
bool Mesh::consistent() const {
    size_t n = numVertices();
    if (m_xy.size() % 2 || m_uv.size() != m_xy.size() || m_indices.size() % 3) return false;
    return std::all_of(m_indices.begin(), m_indices.end(), [n](uint16_t i) { return i < n; });
}

// Counts every vertex, including those no triangle uses.
Bounds Mesh::localBounds() const {
    Bounds b;
    for (size_t i = 0; i + 1 < m_xy.size(); i += 2)
        b.add({m_xy[i], m_xy[i + 1]});
    return b;
}

// Tests the triangles themselves rather than the bounds, so holes and notches let touches through.
bool Mesh::hitTest(Point contentPoint) const {
    Affine m = contentTransform();
    if (!m.invertible() || !consistent()) return false;
    Point p = m.inverse().apply(contentPoint);
    auto at = [&](uint16_t i) { return Point{m_xy[i * 2], m_xy[i * 2 + 1]}; };
    auto cross = [](Point o, Point u, Point v) {
        return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x);
    };
    for (size_t t = 0; t + 2 < m_indices.size(); t += 3) {
        Point a = at(m_indices[t]), b = at(m_indices[t + 1]), c = at(m_indices[t + 2]);
        // Each value tells which side of an edge p lies on. For (0,0), (4,0), (0,4), the point
        // (1,1) gives 4, 8, 4 and is inside, while (5,1) gives 4, -8, 20 and is outside. Equal
        // signs of either kind pass, so the winding does not matter, and a zero puts edge points
        // inside. A triangle without area is skipped.
        double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
        bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos) && cross(a, b, c) != 0) return true;
    }
    return false;
}

void Mesh::draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const {
    if (m_indices.empty() || !consistent()) return;
    float k = static_cast<float>(parentAlpha * std::clamp(alpha, 0.0, 1.0));
    if (k <= 0) return;
    size_t n = numVertices();
    // The scratch buffer is kept between draws so that its memory can be reused.
    m_scratch.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Point p = toPixels.apply({m_xy[i * 2], m_xy[i * 2 + 1]});
        // Only the alpha byte is scaled, rounded to nearest: 255 at k = 0.5 becomes 128.
        const uint8_t* q = m_rgba.data() + i * 4;
        m_scratch[i] = {static_cast<float>(p.x),
                        static_cast<float>(p.y),
                        m_uv[i * 2],
                        m_uv[i * 2 + 1],
                        q[0],
                        q[1],
                        q[2],
                        static_cast<uint8_t>(q[3] * k + 0.5f)};
    }
    ctx.addTriangles(m_tex.get(), blendMode, m_scratch.data(), n, m_indices.data(),
                     m_indices.size());
}

namespace {
const char* blendName(BlendMode m) {
    switch (m) {
    case BlendMode::Add:
        return "add";
    case BlendMode::Multiply:
        return "multiply";
    case BlendMode::Screen:
        return "screen";
    default:
        return "normal";
    }
}
} // namespace

nlohmann::json Mesh::dump() const {
    auto j = DisplayObject::dump();
    j["vertices"] = numVertices();
    j["triangles"] = numTriangles();
    j["blendMode"] = blendName(blendMode);
    if (m_tex) j["texture"] = {m_tex->width(), m_tex->height()};
    if (numVertices() > 0) {
        // The first vertex stands for the whole mesh, so differing colours elsewhere do not show
        // in the dump.
        Color c = vertexColor(0);
        j["color"] = {c.r, c.g, c.b, c.a};
    }
    return j;
}

} // namespace vendrix::engine
