// Strips and panels: their pieces tile the asked size with no gap and no overlap (at several
// sizes, flipped and rotated pieces included), and keep doing so as they are resized.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "kit_fixture.h"
#include "ui/Bg3Parts.h"
#include "core/Bg9Parts.h"

namespace vendrix::test {
namespace {

using engine::Bounds;
using ImagePtr = std::shared_ptr<engine::Image>;

// Both extents must be positive before they are multiplied: for pieces apart on both axes, say w =
// -10 and h = -5, the bare product would be a false overlap of 50. Pieces that share an edge give
// 0.
double overlap(const Bounds& a, const Bounds& b) {
    double w = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
    double h = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
    return w > 0 && h > 0 ? w * h : 0;
}

// The pieces cover exactly the rectangle `want`: each lies inside it, none overlaps another and
// their areas add up to its area.
void expectTiles(const std::vector<ImagePtr>& pieces, const Bounds& want, const std::string& what) {
    double area = 0;
    std::vector<Bounds> bs;
    for (const auto& p : pieces) {
        // Ends this helper on a null piece, before it is dereferenced; the calling test continues.
        ASSERT_TRUE(p) << what << ": a piece is missing";
        Bounds b = p->contentBounds();
        EXPECT_GE(b.xMin, want.xMin - 1e-6) << what;
        EXPECT_LE(b.xMax, want.xMax + 1e-6) << what;
        EXPECT_GE(b.yMin, want.yMin - 1e-6) << what;
        EXPECT_LE(b.yMax, want.yMax + 1e-6) << what;
        // Each piece is compared with those before it, so every pair is checked once.
        for (const auto& o : bs)
            EXPECT_NEAR(overlap(o, b), 0, 1e-6) << what;
        area += b.width() * b.height();
        bs.push_back(b);
    }
    // Since the pieces are inside and apart, a smaller sum can come from nothing but uncovered
    // space. A piece of zero width, like the centre of a closed strip, adds 0 and passes.
    EXPECT_NEAR(area, want.width() * want.height(), 1e-6) << what << ": a gap is left";
}

Bounds centred(double w, double h, double cx = 0, double cy = 0) {
    return Bounds::of(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2);
}

// Lists the pieces row by row from the top left. It serves the panels with rotated pieces as well.
std::vector<ImagePtr> nine(const Bg9Parts& p) {
    return {p.tl, p.t, p.tr, p.ls, p.c, p.rs, p.bl, p.b, p.br};
}

class PanelsTest : public KitTest {};

TEST_F(PanelsTest, StripsTileTheirWidthAtEveryScale) {
    // daily_tab_side is 20 x 60, its centre 4 x 60.
    struct Case {
        double width;
        bool pureWidth;
        double scale, total;
    };
    // Without pureWidth the width includes both ends; with it, the width is the centre's and the
    // ends come on top. Scale applies to the whole: 150 pure at 0.5 is (150 + 2 * 20) * 0.5 = 95.
    // A width of 41 leaves a centre 1 wide, and 0 pure leaves just the two ends.
    const Case cases[] = {
        {300, false, 1, 300}, {300, true, 1, 340}, {41, false, 1, 41},
        {100, false, 2, 200}, {0, true, 1, 40},    {150, true, 0.5, 95},
    };
    for (const auto& c : cases) {
        Bg3Parts::Options o;
        o.parent = stage.get();
        o.x = 500;
        o.y = 300;
        o.left = o.right = "res2/popup/daily_tab_side.png";
        o.mirrorRight = true;
        o.center = "res2/popup/daily_tab_center.png";
        o.width = c.width;
        o.pureWidth = c.pureWidth;
        o.scale = c.scale;
        auto s = Bg3Parts::create(o);
        std::string what = "width " + std::to_string(c.width) + " scale " + std::to_string(c.scale);
        expectTiles({s->left, s->center, s->right}, centred(c.total, 60 * c.scale, 500, 300), what);
        // Holds at scale 2 and 0.5 too, so the strip's scale must not be written into the piece's
        // own xScale, where the flip is kept.
        EXPECT_DOUBLE_EQ(s->right->xScale, -1) << "flipped, same size";
        EXPECT_DOUBLE_EQ(s->right->width(), s->left->width());
        EXPECT_DOUBLE_EQ(s->center->height(), s->left->height());
    }
}

TEST_F(PanelsTest, AClosedStripOpensWithChangeWidth) {
    Bg3Parts::Options o;
    o.parent = stage.get();
    o.left = o.right = "res2/popup/daily_tab_bg_side.png"; // 10 x 72
    o.mirrorRight = true;
    o.center = "res2/popup/daily_tab_bg_center.png";
    // With pureWidth, 0 means an empty centre: the strip is its two ends, 20 wide in all.
    o.width = 0;
    o.pureWidth = true;
    o.color = "#43b320";
    auto s = Bg3Parts::create(o);
    EXPECT_DOUBLE_EQ(s->left->contentBounds().xMax, s->right->contentBounds().xMin)
        << "the ends touch";
    EXPECT_FLOAT_EQ(s->center->tint.g, 0xb3 / 255.f);

    // The change runs from 100 to 400 ms: the width is still 0 at 100 and final by 450.
    s->changeWidth(200, {.delay = 100, .time = 300, .transition = "outQuad"});
    runTo(100);
    EXPECT_DOUBLE_EQ(s->center->width(), 0);
    runTo(250);
    EXPECT_GT(s->center->width(), 0);
    EXPECT_LT(s->center->width(), 200);
    // The easing makes the width at this moment uneven, so the expected size is taken from the
    // centre as it is now plus the two 10 wide ends. This shows that the ends move in step with
    // the centre in mid-tween.
    expectTiles({s->left, s->center, s->right}, centred(s->center->width() + 20, 72), "halfway");
    runTo(450);
    expectTiles({s->left, s->center, s->right}, centred(220, 72), "opened");
}

TEST_F(PanelsTest, TheDialogFrameTilesItsSizeWithMarginsAndFlips) {
    struct Case {
        double w, h;
        bool margins;
        double totalW, totalH;
    };
    // Margins add 100 to each dimension, so 600 x 400 becomes 700 x 500. The height of 1700.5
    // checks that fractions are kept and open no seam.
    for (Case c : {Case{600, 400, false, 600, 400}, Case{600, 400, true, 700, 500},
                   Case{129, 129, false, 129, 129}, Case{1000, 1700.5, false, 1000, 1700.5}}) {
        auto p = Bg9Parts::newSimplePopup(stage.get(), c.w, c.h, c.margins);
        std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        expectTiles(nine(*p), centred(c.totalW, c.totalH), what);
        EXPECT_DOUBLE_EQ(p->panelHeight(), c.totalH);
        // The right column reuses the left one's look by a negative xScale, so the bounds checked
        // above must come out right for mirrored pieces too.
        EXPECT_DOUBLE_EQ(p->tr->xScale, -1);
        EXPECT_DOUBLE_EQ(p->br->xScale, -1);
        EXPECT_DOUBLE_EQ(p->rs->xScale, -1);
        EXPECT_DOUBLE_EQ(p->tl->xScale, 1);
        EXPECT_DOUBLE_EQ(p->tr->width(), p->tl->width()) << "flipped pieces keep their size";
    }
}

TEST_F(PanelsTest, UpdateHeightGrowsAtTheNamedSideWithoutGaps) {
    struct Case {
        const char* side;
        double h;
        double top, bottom; // expected outer edges after the change
    };
    // A 600 x 400 frame spans y -200 .. 200.
    const Case cases[] = {
        {"top", 600, -400, 200},   {"bottom", 600, -200, 400}, {"both", 600, -300, 300},
        {"other", 300, -150, 150}, {"top", 400, -200, 200},    {"bottom", 250, -200, 50},
    };
    for (const auto& c : cases) {
        // A new frame for each case, so every change starts from a height of 400.
        auto p = Bg9Parts::newSimplePopup(stage.get(), 600, 400);
        // The whole difference goes to the named side: 600 at the top moves that edge by 200 to
        // -400. Both, or a name that is neither top nor bottom, splits it: 300 takes 50 from each
        // end.
        p->updateHeight(c.h, {.changeSide = c.side});
        std::string what = std::string(c.side) + " to " + std::to_string(c.h);
        expectTiles(nine(*p), Bounds::of(-300, c.top, 300, c.bottom), what);
        EXPECT_DOUBLE_EQ(p->panelHeight(), c.h) << what;
        EXPECT_DOUBLE_EQ(p->contentWidth(), 600) << "the width never changes";
    }
}

TEST_F(PanelsTest, AnimatedUpdateHeightArrivesInItsTime) {
    auto p = Bg9Parts::newSimplePopup(stage.get(), 600, 400);
    p->updateHeight(800, {.changeSide = "bottom", .anim = true, .animTime = 300});
    runFor(150);
    // Compared in mid-tween, where a panel that grew about its centre and was moved back
    // afterwards would show a shifted top row.
    EXPECT_DOUBLE_EQ(p->tl->contentBounds().yMin, -200) << "the top row stays";
    double bottom = p->bl->contentBounds().yMax;
    EXPECT_GT(bottom, 200);
    EXPECT_LT(bottom, 600);
    runFor(200);
    // 350 ms have passed, more than the 300 of the tween. The added 400 is all below: 200 + 400 =
    // 600.
    expectTiles(nine(*p), Bounds::of(-300, -200, 300, 600), "after the tween");
}

TEST_F(PanelsTest, RotatedPiecePanelsTileAndResize) {
    // img_corner is 24 x 24: every edge is 24 thick.
    for (auto [w, h] : {std::pair{300.0, 200.0}, std::pair{48.0, 48.0}, std::pair{913.0, 77.5}}) {
        auto p = SimpleBg9Parts::newSimplePopup(stage.get(), w, h);
        std::string what = std::to_string(w) + "x" + std::to_string(h);
        expectTiles(nine(*p), centred(w, h), what);
        EXPECT_DOUBLE_EQ(p->tl->rotation, 270);
        EXPECT_DOUBLE_EQ(p->br->rotation, 90);
        // Measured in content space, after the rotation, so this is the thickness as seen on
        // screen.
        EXPECT_NEAR(p->ls->contentWidth(), 24, 1e-9);
        EXPECT_DOUBLE_EQ(p->panelHeight(), h);
    }
    auto p = SimpleBg9Parts::newSimplePopup(stage.get(), 300, 200, true); // 400 x 300
    expectTiles(nine(*p), centred(400, 300), "with margins");
    p->updateHeight(500, {.changeSide = "top"});
    // From -150 .. 150 the top edge moves up by the 200 gained, to -350, and the bottom stays.
    expectTiles(nine(*p), Bounds::of(-200, -350, 200, 150), "grown at the top");
    EXPECT_NEAR(p->ls->contentWidth(), 24, 1e-9) << "the sides keep their thickness";
}

TEST_F(PanelsTest, TagsStandOnTheirCentre) {
    auto green = GreenTag::create({stage.get(), 115});
    // tagGreenL is 8 wide, tagGreenR 7, the centre (115 - 15) x 69, all at y = 2.
    expectTiles({green->l, green->c, green->r}, Bounds::of(-58, 2 - 34.5, 57, 2 + 34.5),
                "green tag");
    auto blue = BlueTag::create({stage.get(), 60});
    // hintCountBadge_side is 10 x 40: the centre is 60 - 20 wide between the two ends.
    expectTiles({blue->left, blue->center, blue->right}, centred(60, 40), "blue tag");
    // The given 60 is the full width, ends included.
    EXPECT_DOUBLE_EQ(blue->center->width(), 40);
}

} // namespace
} // namespace vendrix::test
