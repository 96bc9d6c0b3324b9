// Meshes: triangles drawn in place with per-vertex colour and the blend mode, updated without new
// storage, bounds and hit tests on the triangles themselves, and the dump.
#include <gtest/gtest.h>

#include "engine/mesh.h"
#include "engine/render_context.h"
#include "engine/runtime.h"
#include "support/capture_context.h"

using namespace vendrix::engine;

namespace {

using Recorder = test_support::CaptureContext;

// A right triangle with its square corner at the origin and legs of 10 along x and y. The 16 bytes
// are 2 x 2 texels of four bytes, all 255, so the texture leaves the vertex colours unchanged.
MeshPtr corner(Group* parent = nullptr) {
    auto tex = std::make_shared<Texture>(2, 2, std::vector<uint8_t>(16, 255));
    return Mesh::create(tex, {0, 0, 10, 0, 0, 10}, {0, 0, 1, 0, 0, 1}, {0, 1, 2}, parent);
}

} // namespace

TEST(MeshTest, DrawsItsTrianglesWithVertexColoursAndBlendMode) {
    auto m = corner();
    m->blendMode = BlendMode::Add;
    m->alpha = 0.5;
    const Color colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}};
    m->setColors(colours, 3);
    Recorder rec;
    // The scale applies before the translation: vertex 1 at (10, 0) becomes (20, 0) and then (120,
    // 200), while vertex 2 at (0, 10) ends at (100, 220).
    m->draw(rec, Affine::translate(100, 200) * Affine::scale(2, 2), 1);
    ASSERT_EQ(rec.batches.size(), 1u);
    const auto& call = rec.batches[0];
    EXPECT_EQ(call.texture, m->texture().get());
    EXPECT_EQ(call.mode, BlendMode::Add);
    EXPECT_EQ(call.indices, (std::vector<uint16_t>{0, 1, 2}));
    ASSERT_EQ(call.verts.size(), 3u);
    EXPECT_FLOAT_EQ(call.verts[1].x, 120);
    EXPECT_FLOAT_EQ(call.verts[2].y, 220);
    EXPECT_FLOAT_EQ(call.verts[1].u, 1);
    EXPECT_EQ(call.verts[0].r, 255);
    EXPECT_EQ(call.verts[1].g, 255);
    // 0.5 * 255 is 127.5, which rounds up to 128; vertex 2 multiplies both alphas, so 0.25 * 255 =
    // 63.75 gives 64.
    EXPECT_EQ(call.verts[0].a, 128); // object alpha 0.5
    EXPECT_EQ(call.verts[2].a, 64);  // and the vertex's own 0.5

    // Replaced in place: the same storage holds the new positions and colours.
    const float* before = m->vertices().data();
    const float moved[6] = {1, 1, 11, 1, 1, 11};
    // The count is in vertices, not floats: three x,y pairs. It matches the current count, which
    // is what lets the storage stay where it is.
    m->setVertices(moved, 3);
    m->setColor({1, 1, 1, 1});
    EXPECT_EQ(m->vertices().data(), before);
    EXPECT_EQ(m->vertexColor(2), (Color{1, 1, 1, 1}));
    EXPECT_DOUBLE_EQ(m->localBounds().xMax, 11);

    // An index past the vertices, or no triangles at all, draws nothing.
    rec.batches.clear();
    const uint16_t wrong[3] = {0, 1, 7};
    m->setIndices(wrong, 3);
    m->draw(rec, Affine{}, 1);
    m->setIndices(nullptr, 0);
    m->draw(rec, Affine{}, 1);
    EXPECT_TRUE(rec.batches.empty());
}

TEST(MeshTest, HitTestsItsTrianglesOnlyAndAGroupFollowsIt) {
    resetEngine();
    auto g = Group::create();
    g->x = 100, g->y = 100;
    auto m = corner(g.get());
    // Points are in content space, so the group's 100, 100 comes off first. (108, 108) is (8, 8)
    // locally: inside the 10 by 10 bounding box but beyond the slanted edge x + y = 10, so it must
    // miss. (100, 100) is the corner vertex itself and counts as a hit.
    struct {
        double x, y;
        bool hit;
    } cases[] = {{102, 102, true}, {108, 108, false}, {100, 100, true}, {95, 102, false}};
    for (auto& c : cases) {
        EXPECT_EQ(m->hitTest({c.x, c.y}), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(g->hitTest({c.x, c.y}), c.hit) << c.x << "," << c.y;
    }
    Bounds b = m->contentBounds();
    EXPECT_DOUBLE_EQ(b.xMin, 100);
    EXPECT_DOUBLE_EQ(b.yMax, 110);
    m->isVisible = false;
    EXPECT_FALSE(g->hitTest({102, 102}));
}

TEST(MeshTest, DumpNamesItsGeometryAndBlend) {
    auto m = corner();
    m->name = "arm";
    m->blendMode = BlendMode::Multiply;
    m->setColor({1, 0, 0, 1});
    auto j = m->dump();
    EXPECT_EQ(j["type"], "Mesh");
    EXPECT_EQ(j["name"], "arm");
    EXPECT_EQ(j["vertices"], 3);
    EXPECT_EQ(j["triangles"], 1);
    EXPECT_EQ(j["blendMode"], "multiply");
    // The texture is dumped as its width and height, not its pixels.
    EXPECT_EQ(j["texture"], nlohmann::json::array({2, 2}));
    EXPECT_EQ(j["color"][1], 0);
}
