// Renders a group of shapes and pictures headless, writes the PNG and checks the dump and pixels.
#include <filesystem>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/dump_sections.h"
#include "engine/files.h"
#include "engine/image.h"
#include "engine/shapes.h"
#include "support/scenario.h"

using namespace vendrix;
using namespace vendrix::engine;
using namespace vendrix::testing;

namespace {

// A 64x64 picture: red left half, blue right half, transparent bottom quarter.
std::filesystem::path writeTestPicture(const std::filesystem::path& dir) {
    // RGBA32 names a byte order, not a packed integer, so p[0] to p[3] are red, green, blue and
    // alpha on any machine.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    auto* px = static_cast<uint8_t*>(s->pixels);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Rows are stepped by pitch, in bytes, since a surface may pad its rows beyond 64 * 4.
            uint8_t* p = px + y * s->pitch + x * 4;
            p[0] = x < 32 ? 230 : 20;
            p[1] = 30;
            p[2] = x < 32 ? 20 : 230;
            // Rows 0 to 47 are opaque and 48 to 63 fully transparent, so a colour check on the
            // picture has to sample above row 48.
            p[3] = y < 48 ? 255 : 0;
        }
    auto file = dir / "pic.png";
    IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    return file;
}

struct Rgb {
    int r, g, b;
};

// Expects tightly packed rows of four bytes per pixel and drops the alpha. Nothing checks the
// range, so x and y must lie inside the picture. With w = 540, pixel (350, 50) starts at byte (50
// * 540 + 350) * 4 = 109400.
Rgb pixelAt(const std::vector<uint8_t>& px, int w, int x, int y) {
    const uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * 4;
    return {p[0], p[1], p[2]};
}

} // namespace

TEST(RenderScenario, ShapesAndImagesHeadless) {
    auto dir = outDir("render_shapes");
    app::App game(headlessOptions(dir, 540, 960)); // 16:9, content 1080x1920 at scale 0.5
    ASSERT_TRUE(game.init());
    // Must come before the pictures are created below, as they look up pic.png in the Temporary
    // directory.
    setBaseDir(BaseDir::Temporary, dir);
    writeTestPicture(dir);

    auto& d = game.display();
    // The sampling further down multiplies by a fixed 0.5, which holds only while 540 pixels show
    // 1080 content units.
    ASSERT_DOUBLE_EQ(d.contentWidth(), 1080);
    ASSERT_DOUBLE_EQ(d.contentHeight(), 1920);
    auto g = Group::create(d.scenes().get());
    g->name = "testGroup";

    auto rect = Rect::create(200, 200, 300, 200, g.get());
    rect->name = "greenRect";
    rect->setFillColor(0.1f, 0.8f, 0.2f);
    auto rr = RoundedRect::create(700, 200, 300, 200, 40, g.get());
    rr->name = "roundedRect";
    rr->setFillColor(1, 1, 0);
    rr->strokeWidth = 8;
    rr->setStrokeColor(0, 0, 0);
    auto circle = Circle::create(200, 600, 120, g.get());
    circle->name = "circle";
    circle->setFillColor(1, 0.5f, 0, 0.5f);
    auto poly = Polygon::create(700, 600, {{0, -120}, {110, 60}, {-110, 60}}, g.get());
    poly->name = "triangle";
    poly->setFillColor(0.6f, 0.2f, 0.9f);
    auto line = Line::create(100, 900, 980, 1000, g.get());
    line->name = "line";
    line->strokeWidth = 12;
    auto img = Image::create("pic.png", BaseDir::Temporary, 300, 1300, g.get());
    ASSERT_NE(img, nullptr);
    img->name = "picture";
    auto stretched = ImageRect::create("pic.png", BaseDir::Temporary, 400, 200, g.get());
    ASSERT_NE(stretched, nullptr);
    stretched->name = "stretchedPicture";
    stretched->x = 750;
    stretched->y = 1300;
    stretched->rotation = 10;
    // The box covers y 1650 to 1750. Its 600x600 child is centred in it and would reach from 1400
    // to 2000 if it were not clipped.
    auto clip = Container::create(200, 100, g.get());
    clip->name = "clipBox";
    clip->x = 540;
    clip->y = 1700;
    auto big = Rect::create(0, 0, 600, 600, clip.get());
    big->setFillColor(0, 0.7f, 1);
    // Never drawn, yet it must still be listed in the dump, marked as not visible.
    auto hidden = Rect::create(540, 1800, 50, 50, g.get());
    hidden->name = "hidden";
    hidden->isVisible = false;

    // The saved PNG and the pixels read back both show this one frame, so every shape has to be
    // set up before it.
    game.renderFrame();
    auto png = dir / "shapes.png";
    ASSERT_TRUE(game.renderer()->savePng(png));
    EXPECT_TRUE(std::filesystem::file_size(png) > 1000);

    auto px = game.renderer()->readPixels();
    int w = game.renderer()->width();
    // Takes content units and samples the matching pixel: (700, 100) reads pixel (350, 50).
    auto at = [&](double cx, double cy) { return pixelAt(px, w, int(cx * 0.5), int(cy * 0.5)); };
    Rgb green = at(200, 200);
    // The fill of 0.1, 0.8, 0.2 comes to about 26, 204, 51 in bytes; the limits leave room for
    // rounding.
    EXPECT_LT(green.r, 60);
    EXPECT_GT(green.g, 180);
    Rgb yellow = at(700, 200);
    EXPECT_GT(yellow.r, 230);
    EXPECT_GT(yellow.g, 230);
    Rgb edge = at(700, 100); // the black stroke centred on the top edge
    EXPECT_LT(edge.r + edge.g + edge.b, 100);
    // 16 left of and 8 above the centre is column 16, row 24 of the 64x64 picture: red and opaque.
    Rgb red = at(300 - 16, 1300 - 8); // left half of the natural-size picture
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.b, 60);
    Rgb blue = at(300 + 16, 1300 - 8);
    EXPECT_GT(blue.b, 200);
    Rgb inClip = at(540, 1700);
    EXPECT_GT(inClip.b, 200);
    // y = 1620 is 30 units above the box's top edge but well inside the unclipped child, whose
    // blue would read 255 here.
    Rgb outsideClip = at(540, 1700 - 80); // the big rect is clipped to 100 units of height
    EXPECT_LT(outsideClip.b, 200);

    // Batching: the whole stage in a handful of draw calls.
    EXPECT_LE(game.renderer()->stats().drawCalls, 6);

    auto dump = app::makeDump();
    ASSERT_TRUE(dump.contains("tree"));
    ASSERT_TRUE(dump.contains("display"));
    EXPECT_EQ(dump["display"]["contentWidth"], 1080);
    const auto* r = findNamed(dump["tree"], "greenRect");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ((*r)["type"], "Rect");
    // Bounds are xMin, yMin, xMax, yMax in content units: 200 ± 150 across and 200 ± 100 down.
    EXPECT_EQ((*r)["bounds"], nlohmann::json({50.0, 100.0, 350.0, 300.0}));
    const auto* p = findNamed(dump["tree"], "picture");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((*p)["file"], "pic.png");
    // The natural size is 64 units a side, so the edges lie 32 from the centre (300, 1300).
    EXPECT_EQ((*p)["bounds"], nlohmann::json({268.0, 1268.0, 332.0, 1332.0}));
    const auto* h = findNamed(dump["tree"], "hidden");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ((*h)["visible"], false);
    // The test creates no such object; the dumped tree also holds the app's own layers.
    EXPECT_NE(findNamed(dump["tree"], "layer.top"), nullptr);
}
