// The GL renderer headless: a new GL context redraws what the old one held (uploaded pictures,
// snapshots, blurred copies), snapshots re-made at a new size, masks inside and outside
// snapshots under a letterboxed content scale, a masked picture drawn in one pass looking as the
// same picture masked through a layer, colours turned by the hue and saturation filters, masked
// images made once into a shared texture, masked pictures outside their clip costing no drawing,
// and a grid of layered tiles batching layer by layer.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "engine/clock.h"
#include "engine/display.h"
#include "engine/effects.h"
#include "engine/image.h"
#include "engine/masked_image.h"
#include "engine/renderer.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/snapshot.h"

using namespace vendrix::engine;

namespace {

TexturePtr solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 255;
    }
    return std::make_shared<Texture>(w, h, std::move(px));
}

// White on its left half, black on its right.
MaskPtr halfMask(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            std::fill_n(px.data() + (static_cast<size_t>(y) * w + x) * 4, 4, 255);
    return Mask::fromTexture(std::make_shared<Texture>(w, h, std::move(px)));
}

struct Rgb {
    int r, g, b;
};

class RendererTest : public ::testing::Test {
  protected:
    void start(DeviceProfile device) {
        resetEngine();
        display = std::make_unique<Display>(device);
        Display::setCurrent(display.get());
        renderer = Renderer::create(device.pixelWidth, device.pixelHeight, true);
        ASSERT_TRUE(renderer);
    }
    void TearDown() override {
        renderer.reset();
        Display::setCurrent(nullptr);
        resetEngine();
    }
    void render() {
        renderer->renderFrame(*display);
        pixels = renderer->readPixels();
    }
    // The screen pixel under a content point.
    Rgb at(double cx, double cy) const {
        Point p = display->contentToPixels().apply({cx, cy});
        const uint8_t* q =
            pixels.data() +
            (static_cast<size_t>(p.y) * renderer->width() + static_cast<size_t>(p.x)) * 4;
        return {q[0], q[1], q[2]};
    }

    std::unique_ptr<Display> display;
    std::unique_ptr<Renderer> renderer;
    std::vector<uint8_t> pixels;
};

} // namespace

TEST_F(RendererTest, ANewGlContextRedrawsPicturesSnapshotsAndBlurs) {
    start(deviceProfile("android-phone")->withPixelSize(540, 960));
    auto& stage = *display->scenes();
    auto picture = Image::fromTexture(solid(8, 8, 230, 20, 20), 200, 200, &stage);
    picture->x = 200, picture->y = 300;
    auto snap = Snapshot::create(200, 200, &stage);
    snap->x = 600, snap->y = 300;
    Rect::create(0, 0, 200, 200, &snap->group())->setFillColor(0.1f, 0.9f, 0.1f);
    auto blurred = Image::fromTexture(solid(16, 16, 20, 20, 230), 300, 300, &stage);
    blurred->x = 540, blurred->y = 900;
    blurred->effect.set("blurGaussian");
    blurred->effect.set("horizontalBlurSize", 20);
    blurred->effect.set("verticalBlurSize", 20);

    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_GT(at(200, 300).r, 200);
        EXPECT_GT(at(600, 300).g, 200);
        EXPECT_GT(at(540, 900).b, 200);
        EXPECT_LT(at(540, 900).r, 60);
    };
    render();
    check("first context");
    EXPECT_EQ(snap->renderCount(), 1);
    render();
    EXPECT_EQ(snap->renderCount(), 1) << "an unchanged snapshot is not drawn again";

    // The context goes (an app sent to the background on a phone) and a new one comes.
    renderer.reset();
    renderer = Renderer::create(540, 960, true);
    ASSERT_TRUE(renderer);
    render();
    check("second context");
    EXPECT_EQ(snap->renderCount(), 2) << "the lost snapshot is drawn anew";

    // Re-made at a new size: drawn again into a texture of that size.
    snap->resize(100, 200);
    render();
    EXPECT_EQ(snap->renderCount(), 3);
    ASSERT_TRUE(snap->texture());
    EXPECT_EQ(snap->texture()->width(), 50); // 100 units at half a pixel per unit
    EXPECT_GT(at(600, 300).g, 200);
    EXPECT_LT(at(680, 300).g, 60); // the narrower snapshot no longer covers it
}

TEST_F(RendererTest, MasksInAndOutOfSnapshotsUnderALetterboxedScale) {
    // A screen whose usable height leaves bars above and below the content.
    DeviceProfile device = deviceProfile("android-phone")->withPixelSize(600, 1000);
    device.displayMetricsHeight = 900;
    start(device);
    const ContentArea& area = display->area();
    ASSERT_GT(area.offsetY, 10);
    ASSERT_NE(area.scale, 1);
    auto& stage = *display->scenes();

    // On the stage: a white square under a mask that is white on its left half.
    auto masked = Group::create(&stage);
    masked->x = 640, masked->y = 1200;
    Rect::create(0, 0, 400, 400, masked.get());
    masked->setMask(halfMask(200, 200));

    // Inside a snapshot: the same, smaller.
    auto snap = Snapshot::create(300, 300, &stage);
    snap->x = 640, snap->y = 500;
    auto inner = Group::create(&snap->group());
    Rect::create(0, 0, 300, 300, inner.get());
    inner->setMask(halfMask(100, 100));

    render();
    struct Case {
        double x, y;
        bool lit;
    } cases[] = {
        {590, 1200, true},  {690, 1200, false}, // the mask's two halves
        {500, 1200, false}, {640, 1000, false}, // past the mask, still on the square
        {610, 500, true},   {670, 500, false},  // in the snapshot
        {560, 500, false},
    };
    for (const auto& c : cases) {
        Rgb p = at(c.x, c.y);
        EXPECT_EQ(p.r + p.g + p.b > 600, c.lit) << c.x << "," << c.y << ": " << p.r;
    }

    // The mask moved by maskX shows the other side.
    masked->setProperty("maskX", 100);
    render();
    EXPECT_LT(at(590, 1200).r, 60);
    EXPECT_GT(at(690, 1200).r, 200);

    // The masked group captured alone at the screen's resolution keeps the mask's cut.
    TexturePtr shot = renderer->captureObject(*masked);
    ASSERT_TRUE(shot);
    double ppu = area.scale;
    EXPECT_NEAR(shot->width(), 400 * ppu, 1);
    auto alphaAt = [&](double cx, double cy) {
        int px = static_cast<int>((cx - 440) * ppu), py = static_cast<int>((cy - 1000) * ppu);
        return shot->pixels()[(static_cast<size_t>(py) * shot->width() + px) * 4 + 3];
    };
    EXPECT_EQ(alphaAt(590, 1200), 0);
    EXPECT_EQ(alphaAt(690, 1200), 255);
}

TEST_F(RendererTest, HueTurnsAndSaturationChangeColours) {
    start(deviceProfile("android-phone")->withPixelSize(540, 960));
    auto& stage = *display->scenes();
    struct Case {
        std::vector<std::string> chain;
        std::vector<std::pair<std::string, double>> params;
        std::function<void(const Rgb&)> check;
        const char* what;
    };
    // A cyan like the wheel's diamond.
    const Case cases[] = {
        {{}, {}, [](const Rgb& c) { EXPECT_TRUE(c.b > 180 && c.g > 150 && c.r < 80); }, "cyan"},
        {{"hue"},
         {{"angle", 127}},
         [](const Rgb& c) { EXPECT_TRUE(c.r > 150 && c.g > 120 && c.b < 90); },
         "to yellow"},
        {{"hue"},
         {{"angle", 161}},
         [](const Rgb& c) { EXPECT_TRUE(c.r > 200 && c.r > c.g + 60 && c.b < 120); },
         "to orange-red"},
        {{"hue"},
         {{"angle", 340}},
         [](const Rgb& c) { EXPECT_TRUE(c.b > 180 && c.r < 120 && c.g < c.b); },
         "to blue"},
        {{"hue"},
         {{"angle", 0}},
         [](const Rgb& c) { EXPECT_TRUE(c.b > 180 && c.g > 150 && c.r < 80); },
         "unturned"},
        {{"saturate"},
         {{"intensity", 0}},
         [](const Rgb& c) { EXPECT_TRUE(std::abs(c.r - c.b) < 6 && std::abs(c.g - c.b) < 6); },
         "grey"},
        {{"brightness", "saturate"},
         {{"brightness.intensity", 0.25}, {"saturate.intensity", 1}},
         [](const Rgb& c) { EXPECT_GT(c.r, 80); },
         "brighter"},
    };
    std::vector<Point> at_;
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto pic = Image::fromTexture(solid(8, 8, 34, 191, 224), 100, 100, &stage);
        pic->x = 100 + (i % 4) * 200;
        pic->y = 200 + (i / 4) * 200;
        ASSERT_TRUE(cases[i].chain.empty() || pic->effect.setChain(cases[i].chain));
        for (auto& [k, v] : cases[i].params)
            ASSERT_TRUE(pic->setProperty("effect." + k, v)) << k;
        at_.push_back({pic->x, pic->y});
    }
    render();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Rgb c = at(at_[i].x, at_[i].y);
        SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
        cases[i].check(c);
    }
}

TEST_F(RendererTest, AMaskedPictureInOnePassLooksAsThroughALayer) {
    start(deviceProfile("android-phone")->withPixelSize(540, 960));
    auto& stage = *display->scenes();
    // The same red picture, scaled, turned and half transparent, under the same mask moved off
    // its centre: on its own (one pass), and inside a masked group (an offscreen layer).
    auto mask = [] {
        auto m = halfMask(200, 200);
        m->x = 30, m->y = -20, m->scaleX = 1.2, m->scaleY = 0.8;
        return m;
    };
    auto alone = Image::fromTexture(solid(8, 8, 230, 20, 20), 260, 200, &stage);
    alone->x = 250, alone->y = 600, alone->rotation = 10, alone->alpha = 0.7;
    alone->setMask(mask());
    auto holder = Group::create(&stage);
    holder->x = 750, holder->y = 600, holder->rotation = 10;
    auto inside = Image::fromTexture(solid(8, 8, 230, 20, 20), 260, 200, holder.get());
    inside->alpha = 0.7;
    holder->setMask(mask());
    render();
    int lit = 0;
    for (double dy = -110; dy <= 110; dy += 10)
        for (double dx = -150; dx <= 150; dx += 10) {
            Rgb a = at(250 + dx, 600 + dy), b = at(750 + dx, 600 + dy);
            EXPECT_NEAR(a.r, b.r, 12) << dx << "," << dy;
            EXPECT_NEAR(a.g, b.g, 12) << dx << "," << dy;
            lit += a.r > 150;
        }
    EXPECT_GT(lit, 100) << "the mask's white half shows the picture";
    EXPECT_LT(at(250 + 120, 600).r, 60) << "its black half hides it";
}

TEST_F(RendererTest, MaskedImagesLookAsMaskedPicturesAndShareOneTexture) {
    start(deviceProfile("android-phone")->withPixelSize(540, 960));
    auto& stage = *display->scenes();
    auto red = solid(8, 8, 230, 20, 20);
    auto mask = halfMask(200, 200);
    // Left: a masked image; right: the same picture under the same mask the ordinary way.
    auto made = MaskedImage::fromTexture(red, 260, 200, mask, &stage);
    made->x = 250, made->y = 400, made->alpha = 0.7;
    auto plain = Image::fromTexture(red, 260, 200, &stage);
    plain->x = 750, plain->y = 400, plain->alpha = 0.7;
    plain->setMask(mask);
    // Below: a row of eight alike, and one of another size.
    std::vector<MaskedImagePtr> row;
    for (int i = 0; i < 8; ++i) {
        row.push_back(MaskedImage::fromTexture(red, 100, 80, mask, &stage));
        row.back()->x = 120 + 110 * i, row.back()->y = 900;
    }
    auto bigger = MaskedImage::fromTexture(red, 120, 80, mask, &stage);
    bigger->x = 540, bigger->y = 1100;

    auto same = [&](const char* when) {
        SCOPED_TRACE(when);
        int lit = 0;
        // Points off the mask's edges, where the made texture's filtering may blur a pixel.
        for (double dy = -105; dy <= 105; dy += 10)
            for (double dx = -145; dx <= 145; dx += 10) {
                Rgb a = at(250 + dx, 400 + dy), b = at(750 + dx, 400 + dy);
                EXPECT_NEAR(a.r, b.r, 12) << dx << "," << dy;
                EXPECT_NEAR(a.g, b.g, 12) << dx << "," << dy;
                lit += a.r > 150;
            }
        EXPECT_GT(lit, 100);
        EXPECT_GT(at(120 - 25, 900).r, 150) << "the row's first picture, left half";
        EXPECT_LT(at(120 + 25, 900).r, 60) << "its right half hidden";
    };
    render();
    same("first frame: the mask looked up as it draws");
    EXPECT_FALSE(made->madeTexture());
    const int firstDraws = renderer->stats().drawCalls;
    render();
    same("later frames: the made texture");
    ASSERT_TRUE(made->madeTexture());
    for (const auto& m : row)
        EXPECT_EQ(m->madeTexture(), row[0]->madeTexture()) << "one texture for alike pictures";
    EXPECT_NE(row[0]->madeTexture(), made->madeTexture());
    EXPECT_NE(bigger->madeTexture(), row[0]->madeTexture()) << "another size, another texture";
    EXPECT_LE(renderer->stats().drawCalls, firstDraws - 6) << "the row batches into one draw";
    // A picture like them shown later (a row scrolled back into view) takes their texture on its
    // first frame.
    auto later = MaskedImage::fromTexture(red, 100, 80, mask, &stage);
    later->x = 120, later->y = 1300;
    render();
    EXPECT_EQ(later->madeTexture(), row[0]->madeTexture());
    EXPECT_GT(at(120 - 25, 1300).r, 150);
    EXPECT_LT(at(120 + 25, 1300).r, 60);

    // A new GL context: the texture is made again, the pictures never go missing.
    renderer.reset();
    renderer = Renderer::create(540, 960, true);
    ASSERT_TRUE(renderer);
    render();
    same("a new context's first frame");
    render();
    same("a new context's later frames");
    EXPECT_TRUE(made->madeTexture()->hasContent(currentGlGeneration()));
}

TEST_F(RendererTest, AMaskedPictureOutsideItsClipCostsNoDrawing) {
    start(deviceProfile("android-phone")->withPixelSize(540, 960));
    auto& stage = *display->scenes();
    // A box 400 high clipping a column of masked pictures: one inside, one across its lower
    // edge, four below it.
    auto box = Container::create(600, 400, &stage);
    box->x = 540, box->y = 500;
    auto mask = halfMask(200, 200);
    std::vector<std::shared_ptr<Image>> pictures;
    for (int i = 0; i < 6; ++i) {
        auto p = Image::fromTexture(solid(8, 8, 230, 20, 20), 200, 160, box.get());
        p->y = -100 + 250 * i;
        p->effect.set("exposure"); // pictures with filters go through an offscreen layer
        p->setMask(mask);
        pictures.push_back(p);
    }
    render();
    const int clipped = renderer->stats().drawCalls;
    EXPECT_GT(at(540 - 40, 500 - 100).r, 150) << "the picture inside shows";
    EXPECT_GT(at(540 - 40, 500 + 180).r, 150) << "the part of the next inside the box shows";
    EXPECT_LT(at(540 - 40, 500 + 230).r, 60) << "nothing shows below the box";
    for (int i = 2; i < 6; ++i)
        pictures[i]->isVisible = false;
    render();
    EXPECT_EQ(renderer->stats().drawCalls, clipped) << "the pictures below cost nothing";
}

TEST_F(RendererTest, AGridOfLayeredTilesBatchesLayerByLayerAndKeepsTheirOrder) {
    start(deviceProfile("android-phone")->withPixelSize(540, 960));
    auto& stage = *display->scenes();
    // Eighteen tiles of six layers alike, each layer its own picture over the one below, and
    // on top a badge of one of twelve pictures: a tile's layers overlap each other, the tiles
    // do not overlap.
    std::vector<TexturePtr> layers, badges;
    for (int k = 0; k < 6; ++k)
        layers.push_back(solid(4, 4, static_cast<uint8_t>(40 * k), 200, 90));
    for (int b = 0; b < 12; ++b)
        badges.push_back(solid(4, 4, 250, static_cast<uint8_t>(10 * b), 0));
    for (int t = 0; t < 18; ++t) {
        auto tile = Group::create(&stage);
        tile->x = 120 + 210 * (t % 3);
        tile->y = 150 + 260 * (t / 3);
        for (int k = 0; k < 6; ++k) {
            const double size = 160 - 20 * k;
            Image::fromTexture(layers[k], size, size, tile.get());
        }
        Image::fromTexture(badges[t % 12], 20, 20, tile.get());
    }
    render();
    EXPECT_LE(renderer->stats().drawCalls, 6 + 12 + 1) << "one draw a kind of layer";
    for (int t : {0, 10, 17}) {
        SCOPED_TRACE(t);
        const double x = 120 + 210 * (t % 3), y = 150 + 260 * (t / 3);
        EXPECT_EQ(at(x, y).r, 250) << "the badge on top";
        EXPECT_EQ(at(x, y).g, 10 * (t % 12));
        EXPECT_EQ(at(x + 20, y).r, 200) << "the top layer around it";
        EXPECT_EQ(at(x + 75, y).r, 0) << "the bottom layer at the edge";
        EXPECT_EQ(at(x + 55, y).r, 80) << "the third between";
    }
}
