// Transforms, anchors, bounds and coordinate conversion of the display tree.
#include <gtest/gtest.h>

#include "engine/display_object.h"
#include "engine/emitter.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/snapshot.h"
#include "engine/sprite.h"

using namespace vendrix::engine;

namespace {

// The small tolerance absorbs the rounding that sines and cosines bring into a rotated transform.
void expectPoint(Point p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

// Compares the four edges one by one, so a failure names the edge that is off.
void expectBounds(const Bounds& b, double x0, double y0, double x1, double y1) {
    EXPECT_NEAR(b.xMin, x0, 1e-9);
    EXPECT_NEAR(b.yMin, y0, 1e-9);
    EXPECT_NEAR(b.xMax, x1, 1e-9);
    EXPECT_NEAR(b.yMax, y1, 1e-9);
}

} // namespace

// The box starts at position - anchor * size. With anchor 0.05 on a width of 100 the left edge is
// 100 - 5 = 95 and the right one 195; anchor 0.5 on a height of 40 gives 80..120.
TEST(DisplayObject, AnchorsPlaceTheBoxAroundThePosition) {
    struct Case {
        double ax, ay;
        Bounds expected;
    };
    const Case cases[] = {
        {0.5, 0.5, Bounds::of(50, 80, 150, 120)},  {0, 0, Bounds::of(100, 100, 200, 140)},
        {1, 1, Bounds::of(0, 60, 100, 100)},       {1, 0, Bounds::of(0, 100, 100, 140)},
        {0.05, 0.5, Bounds::of(95, 80, 195, 120)},
    };
    for (const auto& c : cases) {
        auto r = Rect::create(100, 100, 100, 40);
        r->setAnchor(c.ax, c.ay);
        auto b = r->contentBounds();
        SCOPED_TRACE(testing::Message() << "anchor " << c.ax << "," << c.ay);
        expectBounds(b, c.expected.xMin, c.expected.yMin, c.expected.xMax, c.expected.yMax);
    }
}

// Rotation, unequal scales and a flip are stacked over three levels, so a wrong order of the steps
// or a wrong inverse shows up in the numbers.
TEST(DisplayObject, NestedTransformsComposeAndRoundTrip) {
    auto root = Group::create();
    auto g = Group::create(root.get());
    g->x = 200;
    g->y = 300;
    g->rotation = 90;
    g->xScale = 2;
    auto inner = Group::create(g.get());
    inner->x = 10;
    inner->yScale = -1; // a flip
    auto r = Rect::create(5, 7, 20, 10, inner.get());
    r->rotation = 30;
    r->xScale = 0.5;

    // Group g: scale x by 2, then rotate 90 degrees clockwise (x -> y, y -> -x), then translate.
    expectPoint(inner->localToContent({0, 0}), 200, 300 + 20);
    // Local (1, 0) is scaled to (2, 0), turned to (0, 2) and moved to (200, 302). The next point,
    // (0, 1), is not stretched by xScale and turns to (-1, 0), which gives (199, 300).
    expectPoint(g->localToContent({1, 0}), 200, 302);
    expectPoint(g->localToContent({0, 1}), 199, 300);

    // No scale in the chain is zero, so the whole transform can be inverted and each point must
    // come back to where it started.
    for (Point p : {Point{0, 0}, Point{3, -4}, Point{-12.5, 8}, Point{100, 100}}) {
        Point c = r->localToContent(p);
        Point back = r->contentToLocal(c);
        expectPoint(back, p.x, p.y);
    }
}

TEST(DisplayObject, NegativeScaleMirrorsBounds) {
    auto r = Rect::create(0, 0, 40, 20);
    r->setAnchor(0, 0);
    r->xScale = -1;
    // The box 0..40 is mirrored to -40..0, and the bounds still come out with the minimum below
    // the maximum.
    expectBounds(r->contentBounds(), -40, 0, 0, 20);
}

TEST(DisplayObject, GroupBoundsAreTheUnionOfItsChildren) {
    auto g = Group::create();
    g->x = 10;
    g->y = 20;
    auto a = Rect::create(0, 0, 10, 10, g.get());
    auto b = Circle::create(50, 50, 5, g.get());
    // The rect covers -5..5 and the circle 45..55, so the union is -5..55 in the group, and its
    // position of (10, 20) moves that to 5..65 by 15..75.
    expectBounds(g->contentBounds(), 5, 15, 65, 75);
    EXPECT_DOUBLE_EQ(g->width(), 60);
    EXPECT_DOUBLE_EQ(g->height(), 60);
    // The scale acts on the children's coordinates before the group's position is added: -5..55
    // becomes -10..110, then 0..120.
    g->xScale = 2;
    expectBounds(g->contentBounds(), 0, 15, 120, 75);
    // An empty group has no extent: its bounds sit at its position.
    auto empty = Group::create();
    empty->x = 7;
    expectBounds(empty->contentBounds(), 7, 0, 7, 0);
}

TEST(DisplayObject, SettableSizeStretchesShapes) {
    auto r = Rect::create(0, 0, 10, 10);
    r->setWidth(30);
    // Setting the height by name resizes the rect just as a setter would; it isn't kept as a
    // custom number.
    r->setProperty("height", 4);
    expectBounds(r->contentBounds(), -15, -2, 15, 2);
    auto c = Circle::create(0, 0, 10);
    // The width of a circle is its diameter, so a width of 10 halves the radius from 10 to 5.
    c->setWidth(10);
    EXPECT_DOUBLE_EQ(c->radius(), 5);
    auto p = Polygon::create(0, 0, {{0, 0}, {10, 0}, {5, 20}});
    // The polygon's box is 10 by 20 and is centred on its position. Doubling the width gives
    // -10..10 across and leaves the height alone.
    p->setWidth(20);
    expectBounds(p->contentBounds(), -10, -10, 10, 10);
}

TEST(DisplayObject, InsertAtIndexFrontBackAndMoveBetweenParents) {
    auto g = Group::create();
    auto a = Rect::create(0, 0, 1, 1, g.get());
    auto b = Rect::create(0, 0, 1, 1, g.get());
    auto c = Rect::create(0, 0, 1, 1);
    a->name = "a";
    b->name = "b";
    c->name = "c";
    // Indexes start at 1, and 1 is the back of the group, so c goes before a and b.
    g->insert(1, c);
    auto names = [&] {
        std::string s;
        for (auto& k : g->children())
            s += k->name;
        return s;
    };
    EXPECT_EQ(names(), "cab");
    c->toFront();
    EXPECT_EQ(names(), "abc");
    c->toBack();
    EXPECT_EQ(names(), "cab");
    // The object is already in the group, so this is a move: a leaves its place in "cab" and goes
    // to the end, which gives "cba".
    g->insert(99, a); // past the end appends
    EXPECT_EQ(names(), "cba");

    auto other = Group::create();
    // Inserting into another group takes the object out of its old one; it never has two parents.
    other->insert(b);
    EXPECT_EQ(names(), "ca");
    EXPECT_EQ(b->parent(), other.get());
    EXPECT_EQ(g->numChildren(), 2);
    // A group never becomes its own descendant.
    auto inner = Group::create(g.get());
    // The insert is refused and g keeps its null parent. A cycle would leave a walk through the
    // tree with no end.
    inner->insert(g);
    EXPECT_EQ(g->parent(), nullptr);
}

TEST(DisplayObject, RemovedObjectIsSafeToHoldAndFinalizesItsSubtree) {
    auto g = Group::create();
    auto sub = Group::create(g.get());
    auto r = Rect::create(1, 2, 3, 4, sub.get());
    int finalized = 0;
    // The comma operator counts the call and then returns false.
    r->addEventListener("finalize", [&](Event&) { return ++finalized, false; });
    sub->addEventListener("finalize", [&](Event&) { return ++finalized, false; });
    // A weak pointer doesn't keep the rect alive, so it can show at the end whether something else
    // still does.
    std::weak_ptr<DisplayObject> weak = r;

    // Removing the group finalizes it and its child, which makes two calls, and marks both as
    // removed.
    sub->removeSelf();
    EXPECT_EQ(finalized, 2);
    EXPECT_TRUE(sub->isRemoved());
    EXPECT_TRUE(r->isRemoved());
    EXPECT_EQ(g->numChildren(), 0);
    // Still usable: properties, bounds, removal again.
    r->x = 50;
    (void)r->contentBounds();
    // Removing an object a second time does nothing: the count stays at 2 below.
    r->removeSelf();
    sub->removeSelf();
    EXPECT_EQ(finalized, 2);
    sub.reset();
    r.reset();
    // Once the two local pointers are dropped, neither the tree nor a listener may own the rect
    // any longer.
    EXPECT_TRUE(weak.expired());
}

TEST(DisplayObject, HitTestFollowsGeometry) {
    auto g = Group::create();
    auto c = Circle::create(100, 100, 10, g.get());
    // (105, 105) is about 7.07 from the centre, within the radius of 10; (109, 109) is about 12.7
    // away.
    EXPECT_TRUE(c->hitTest({105, 105}));
    EXPECT_FALSE(c->hitTest({109, 109})); // inside the box, outside the circle
    auto r = Rect::create(0, 0, 20, 20, g.get());
    r->rotation = 45;
    // Turned by 45 degrees, the square becomes a diamond whose corners lie about 14.14 from the
    // centre, so (0, 13) is inside. (9, 9) would be inside the unturned square but lies beyond the
    // diamond's slanted edge.
    EXPECT_TRUE(r->hitTest({0, 13}));
    EXPECT_FALSE(r->hitTest({9, 9}));
    // A group is hit through its children; this point lies in the circle.
    EXPECT_TRUE(g->hitTest({105, 105}));
}

TEST(DisplayObject, CustomPropertiesAreNumbersByName) {
    auto r = Rect::create(0, 0, 1, 1);
    EXPECT_FALSE(r->getProperty("xScale2").has_value());
    // A name the object doesn't know is stored as a number under that name, whereas "alpha" below
    // writes the field itself.
    r->setProperty("xScale2", 1.5);
    EXPECT_DOUBLE_EQ(*r->getProperty("xScale2"), 1.5);
    r->setProperty("alpha", 0.25);
    EXPECT_DOUBLE_EQ(r->alpha, 0.25);
}

TEST(Image, MissingFileGivesNoObjectAndAConsoleLine) {
    std::vector<std::string> lines;
    // The sink captures a local vector, so the old one is put back before the test ends and before
    // any check can fail.
    auto old = setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    auto g = Group::create();
    auto img = Image::create("res2/does_not_exist.png", 0, 0, g.get());
    auto rect = ImageRect::create("nothing/here.png", 10, 10, g.get());
    setLogSink(old);
    EXPECT_EQ(img, nullptr);
    EXPECT_EQ(rect, nullptr);
    EXPECT_EQ(g->numChildren(), 0);
    // Each of the two failed loads writes exactly one line. ASSERT stops the test here if the
    // count is off, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("res2/does_not_exist.png"), std::string::npos);
}

TEST(DisplayObject, DumpsCarryEachKindsKeyFields) {
    resetEngine();
    auto root = Group::create();
    auto sheet = ImageSheet::uniform(
        std::make_shared<Texture>(40, 10, std::vector<uint8_t>(40 * 10 * 4, 255)), {10, 10, 4});
    // Four frames in 400 ms are 100 ms each, so after the 200 ms run below the sprite has just
    // reached frame 3.
    auto sprite = Sprite::create(sheet, {{"walk", {}, 1, 4, 400}}, root.get());
    sprite->name = "walker";
    sprite->play();
    Runtime::get().runVirtualFor(200);
    auto snap = Snapshot::create(80, 60, root.get());
    // This rect goes into the snapshot's own group, so it is dumped under "group" and the root
    // still has three children.
    Rect::create(0, 0, 10, 10, &snap->group())->name = "inSnapshot";
    auto emitter = Emitter::create(nlohmann::json{{"maxParticles", 3}, {"emitterType", 1}},
                                   BaseDir::Resource, root.get());
    ASSERT_TRUE(emitter);

    auto kids = root->dump()["children"];
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0]["type"], "Sprite");
    EXPECT_EQ(kids[0]["name"], "walker");
    EXPECT_EQ(kids[0]["sequence"], "walk");
    EXPECT_EQ(kids[0]["frame"], 3);
    EXPECT_EQ(kids[0]["playing"], true);
    EXPECT_EQ(kids[1]["type"], "Snapshot");
    // An 80 by 60 snapshot centred on the origin reaches 40 and 30 to each side.
    EXPECT_EQ(kids[1]["bounds"], nlohmann::json({-40, -30, 40, 30}));
    EXPECT_EQ(kids[1]["group"]["children"][0]["name"], "inSnapshot");
    EXPECT_EQ(kids[2]["type"], "Emitter");
    EXPECT_EQ(kids[2]["state"], "playing");
    EXPECT_EQ(kids[2]["emitterType"], 1);
    EXPECT_TRUE(kids[2]["particles"].is_number());
    resetEngine();
}
