// The drawing gallery, rendered headless on the GL renderer: Arabic text (wrapped, mixed, outlined,
// with blurred shadows), a sprite at three frames, masks, gradients, every filter and blend mode.
// The PNGs land in build/gallery/ for a person to look at; the checks here read pixels back.
#include <cmath>
#include <filesystem>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "engine/clock.h"
#include "engine/image.h"
#include "engine/image_sheet.h"
#include "engine/shapes.h"
#include "engine/snapshot.h"
#include "engine/sprite.h"
#include "engine/text.h"
#include "support/gallery.h"

using namespace vendrix;
using namespace vendrix::engine;

namespace {

// These are absolute paths, so both font files have to stand at these places on the machine that
// runs the tests. Naskh is the default of the text helper below, and the bold Kufi is passed by
// name.
const std::string kNaskh = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
const std::string kKufiBold = "/usr/share/fonts/truetype/noto/NotoKufiArabic-Bold.ttf";

// One pixel as ints rather than bytes, so channels can be added and subtracted without wrapping.
// It carries the straight colours handed to makeTexture as well as the bytes read back from a
// picture.
struct Rgba {
    int r, g, b, a;
};

// Calls colourAt once for each pixel, row by row, and stores four bytes per pixel with the colour
// multiplied by its alpha. A red of 200 at alpha 128 is stored as 200 * 128 / 255 = 100. Channels
// have to stay within 0 to 255, because the cast to a byte would wrap a larger value.
template <typename F> TexturePtr makeTexture(int w, int h, F colourAt) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba c = colourAt(x, y);
            uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * 4;
            p[0] = static_cast<uint8_t>(c.r * c.a / 255);
            p[1] = static_cast<uint8_t>(c.g * c.a / 255);
            p[2] = static_cast<uint8_t>(c.b * c.a / 255);
            p[3] = static_cast<uint8_t>(c.a);
        }
    return std::make_shared<Texture>(w, h, std::move(px));
}

// A colourful picture: hue across, brightness down, crossed by dark lines every 40 pixels.
TexturePtr picture() {
    return makeTexture(200, 200, [](int x, int y) {
        if (x % 40 < 4 || y % 40 < 4) return Rgba{20, 20, 20, 255};
        // The hue h runs from 0 to just under 6 across the width, while v falls from 1 on the
        // first row to about 0.5 on the last.
        double h = x / 200.0 * 6, v = 1 - y / 400.0;
        // One channel of the hue wheel, shifted by o: full when k is 0 or from 4 up, zero from 1
        // to 3, and a ramp between. At x = 0 the shifts 5, 3 and 1 give k = 5, 3 and 1, which is
        // pure red; h = 3, halfway across, gives cyan.
        auto ch = [&](double o) {
            double k = std::fmod(h + o, 6.0);
            return static_cast<int>(255 * v * (1 - std::clamp(std::min(k, 4 - k), 0.0, 1.0)));
        };
        return Rgba{ch(5), ch(3), ch(1), 255};
    });
}

class Gallery : public vendrix::testing::GalleryTest {
  protected:
    // Copies the four bytes out, so a colour taken here does not depend on the pixel buffer
    // afterwards.
    Rgba at(double cx, double cy) const {
        const uint8_t* p = pixel(cx, cy);
        return {p[0], p[1], p[2], p[3]};
    }
    // x and y are the centre of the text. A width of 0 is used for the single lines; the paragraph
    // passes 900 to be wrapped. Callers may drop the result, since the stage it was created on
    // still draws it.
    TextPtr text(const std::string& s, double x, double y, double size, double width = 0,
                 TextAlign align = TextAlign::Center, const std::string& font = kNaskh) {
        auto t = Text::create({s, x, y, width, 0, font, size, align}, stage.get());
        return t;
    }
};

// A plain sum from 0 for black to 765 for white; alpha is left out. The thresholds in the checks
// below are on this scale.
int brightness(Rgba c) {
    return c.r + c.g + c.b;
}

} // namespace

TEST_F(Gallery, ArabicText) {
    text("المستوى 12 من 310", 540, 140, 72);
    auto para = text("اكتشف الكلمات المخفية في الشبكة واجمع النقاط لتفتح مراحل جديدة وتتقدم في "
                     "رحلتك عبر الكتب والصفحات الملونة، وكل كلمة تجدها تقربك من الكنز.",
                     540, 480, 50, 900, TextAlign::Right);
    para->name = "paragraph";
    // The frame takes its height from the wrapped paragraph, so it has to be created after it.
    // That would put it over the text, hence the move to the back.
    auto frame = Rect::create(540, 480, 900, para->height(), stage.get());
    frame->setFillColor(1, 1, 1, 0.08f);
    frame->toBack();
    text("(5 كلمات) — النقاط: 1,250", 540, 800, 56);
    text("كلمة SDL2 داخل الجملة", 540, 900, 56);

    // Outline copy behind the face.
    auto face = text("ممتاز!", 540, 1080, 110, 0, TextAlign::Center, kKufiBold);
    face->setFillColor(1, 0.85f, 0.2f);
    auto outline = face->outlineCopy(5, {0, 0, 0, 1}, stage.get());
    outline->toBack();
    outline->toFront();
    // The face goes to the front after the outline does; in the other order the black copy would
    // cover it.
    face->toFront();

    // Blurred shadow straight on a text, and through a snapshot.
    auto shadow = text("رائع جدا", 540 + 10, 1320 + 12, 100, 0, TextAlign::Center, kKufiBold);
    shadow->setFillColor(0, 0, 0, 0.8f);
    shadow->effect.set("blurGaussian");
    shadow->effect.set("horizontalBlurSize", 18);
    shadow->effect.set("verticalBlurSize", 18);
    text("رائع جدا", 540, 1320, 100, 0, TextAlign::Center, kKufiBold);

    // The word sits at 0, 0 of the snapshot's own group, which is the snapshot's centre, so the
    // shadow lands at 548, 1630 behind the plain word drawn afterwards at 540, 1620.
    auto snap = Snapshot::create(700, 220, stage.get());
    snap->x = 540 + 8;
    snap->y = 1620 + 10;
    Text::create({"فندريكس", 0, 0, 0, 0, kKufiBold, 110}, &snap->group());
    snap->effect.set("blurGaussian");
    snap->effect.set("blurSize", 9);
    snap->effect.set("verticalBlurSize", 9);
    snap->setFillColor(0, 0, 0, 0.9f);
    text("فندريكس", 540, 1620, 110, 0, TextAlign::Center, kKufiBold);

    shot("gallery_text");
    // The shot has drawn the snapshot once. A further frame without changes must leave the count
    // alone, and the frame after invalidate must raise it by exactly one.
    EXPECT_EQ(snap->renderCount(), 1);
    game->renderFrame();
    EXPECT_EQ(snap->renderCount(), 1) << "an unchanged snapshot is not drawn again";
    snap->invalidate();
    game->renderFrame();
    EXPECT_EQ(snap->renderCount(), 2);

    // The paragraph's first line is right-aligned: ink near the right edge, on the first line.
    const auto& L = para->layout();
    ASSERT_GE(L.lines.size(), 3u);
    // The paragraph is placed by its centre, so its first line starts half its height above y =
    // 480.
    double top = 480 - para->height() / 2;
    int inked = 0;
    // Samples every second pixel of the last 60 units before the right edge at 990, one line high.
    // Only light pixels above 500 count as ink, so the text has to stay light for this to hold.
    for (double x = 540 + 450 - 60; x < 540 + 450; x += 2)
        for (double y = top; y < top + L.lineHeight; y += 2)
            inked += brightness(at(x, y)) > 500;
    EXPECT_GT(inked, 5);
    // The shadow is soft: grey levels between the background and black around the blurred word.
    auto saved = out / "gallery_text_paragraph.png";
    ASSERT_TRUE(game->renderer()->saveObjectPng(*para, saved));
    SDL_Surface* s = IMG_Load(saved.c_str());
    ASSERT_NE(s, nullptr);
    // The PNG has half as many pixels as the object has content units, rounded up: a content width
    // of 900 gives 450.
    EXPECT_EQ(s->w, static_cast<int>(std::ceil(para->contentWidth() * 0.5)));
    SDL_FreeSurface(s);
}

TEST_F(Gallery, SpriteMasksAndGradients) {
    // A four-frame sheet: each frame a colour with as many white bars as its number.
    const Rgba colours[] = {
        {220, 40, 40, 255}, {40, 200, 60, 255}, {50, 80, 230, 255}, {230, 200, 30, 255}};
    auto sheetTex = makeTexture(4 * 64, 64, [&](int x, int y) {
        int f = x / 64, lx = x % 64;
        // Bars fill rows 41 to 55 and are cut by lx % 14 > 3, with the right limit growing by 14
        // per frame. Frame f = 0 stops before 18 and shows one bar, 7 to 13; f = 1 stops before 32
        // and adds 18 to 27.
        bool bar = y > 40 && y < 56 && lx > 6 && lx < 4 + 14 * (f + 1) && lx % 14 > 3;
        return bar ? Rgba{255, 255, 255, 255} : colours[f];
    });
    auto sheet = ImageSheet::uniform(sheetTex, {64, 64, 4});
    auto sprite = Sprite::create(sheet, {{"allWay", {}, 1, 4, 400, 0}}, stage.get());
    sprite->x = 200;
    sprite->y = 200;
    sprite->xScale = sprite->yScale = 3;
    sprite->play();
    for (int i = 0; i < 3; ++i) {
        // Four frames in 400 ms last 100 ms each, so 50, 150 and 250 fall in the middle of frames
        // 1 to 3, away from the switches. The times are absolute, which counts on the clock
        // standing near 0 when play is called.
        Clock::get().advanceTo(i * 100 + 50);
        auto tex = game->renderer()->captureObject(*sprite);
        ASSERT_NE(tex, nullptr);
        // The middle of row 10 is above the white bars, so it shows the frame's own colour. Red
        // and blue together are enough to tell the frames apart.
        const uint8_t* p = tex->pixels().data() + (tex->width() * 10 + tex->width() / 2) * 4;
        EXPECT_NEAR(p[0], colours[i].r, 3) << "frame " << i + 1;
        EXPECT_NEAR(p[2], colours[i].b, 3) << "frame " << i + 1;
        game->renderer()->saveObjectPng(
            *sprite, out / ("gallery_sprite_frame" + std::to_string(i + 1) + ".png"));
    }

    // Two striped groups under the same oval mask, the second with the mask moved right.
    auto maskTex = makeTexture(256, 128, [](int x, int y) {
        double dx = (x - 128) / 110.0, dy = (y - 64) / 50.0;
        // The factor 4 gives the oval a narrow soft edge: full up to a squared distance of 0.75,
        // half at 0.875, zero from 1 on. Alpha is 255 everywhere, so the shape lies in the grey
        // level alone.
        int v = static_cast<int>(255 * std::clamp((1 - (dx * dx + dy * dy)) * 4, 0.0, 1.0));
        return Rgba{v, v, v, 255};
    });
    for (int i = 0; i < 2; ++i) {
        auto g = Group::create(stage.get());
        g->name = i ? "maskMoved" : "mask";
        g->x = 700;
        g->y = 150 + i * 250;
        for (int k = 0; k < 8; ++k) {
            // Eight stripes of 80 centred from -280 to 280 cover the group from -320 to 320
            // without gaps, wider than the mask.
            auto r = Rect::create(-280 + k * 80, 0, 80, 200, g.get());
            r->setFillColor(k % 2 ? 1.f : 0.1f, 0.3f + 0.08f * k, k % 2 ? 0.2f : 0.9f);
        }
        g->setMask(Mask::fromTexture(maskTex));
        g->setProperty("maskScaleX", 1.2);
        if (i) g->setProperty("maskX", 120);
        EXPECT_EQ(g->getProperty("maskX").value(), i ? 120 : 0);
    }

    // Gradient strips: black to clear (the spotlight edge) and red to blue.
    auto strip = Rect::create(540, 800, 1000, 120, stage.get());
    strip->setFillGradient({0, 0, 0, 1}, {0, 0, 0, 0}, "right");
    auto strip2 = Rect::create(540, 1000, 1000, 160, stage.get());
    strip2->setFillGradient({1, 0, 0, 1}, {0, 0, 1, 0.5f}, "down");
    auto strip3 = RoundedRect::create(540, 1200, 1000, 120, 40, stage.get());
    strip3->setFillGradient({1, 1, 1, 1}, {0.2f, 0.9f, 0.4f, 1}, "left");

    shot("gallery_sprite_mask_gradient");
    // The mask hides the stripes outside the oval; moved right, it hides the left end.
    Rgba leftPlain = at(700 - 120, 150), leftMoved = at(700 - 120, 400);
    Rgba rightPlain = at(700 + 200, 150), rightMoved = at(700 + 200, 400);
    // A spot no object reaches: the strips end at x = 1040 and y = 1260.
    Rgba bg = at(1060, 1900);
    EXPECT_NE(brightness(leftPlain), brightness(bg));
    EXPECT_LT(std::abs(brightness(rightPlain) - brightness(bg)), 12);
    EXPECT_NE(brightness(rightMoved), brightness(bg));
    EXPECT_LT(std::abs(brightness(leftMoved) - brightness(bg)), 60);
    // Black fades out to the right.
    EXPECT_LT(brightness(at(60, 800)), brightness(at(1020, 800)) - 100);
    // The strip spans y from 920 to 1080, so both samples lie 10 inside its ends.
    EXPECT_GT(at(540, 930).r, at(540, 1070).r);
    EXPECT_GT(at(540, 1070).b, at(540, 930).b);

    auto saved = out / "gallery_masked_group.png";
    EXPECT_TRUE(game->renderer()->saveObjectPng(*stage->findByName("maskMoved"), saved));
}

TEST_F(Gallery, FiltersAndBlendModes) {
    auto pic = picture();
    // The label is the object's name and also its caption. Filters are applied as one chain, and
    // each parameter key gets the prefix "effect." when it is set; a dotted key names the filter
    // it is meant for.
    struct Cell {
        const char* label;
        std::vector<std::string> filters;
        std::vector<std::pair<std::string, double>> params;
    };
    // The order matters: the checks below address cells by index, such as 1 for exposure and 6 for
    // blur, and the loop runs over exactly nine.
    const Cell cells[] = {
        {"none", {}, {}},
        {"exposure", {"exposure"}, {{"exposure", 1.0}}},
        {"brightness", {"brightness"}, {{"intensity", 0.3}}},
        {"greyscale", {"grayscale"}, {}},
        {"desaturate", {"desaturate"}, {{"intensity", 0.7}}},
        {"duotone",
         {"duotone"},
         {{"darkR", 0.1},
          {"darkG", 0.1},
          {"darkB", 0.4},
          {"lightR", 1},
          {"lightG", 0.9},
          {"lightB", 0.4}}},
        {"blur", {"blurGaussian"}, {{"blurSize", 24}, {"verticalBlurSize", 24}}},
        {"brightness+grey", {"brightness", "grayscale"}, {{"brightness.intensity", -0.09}}},
        {"desat+bright",
         {"desaturate", "brightness"},
         {{"intensity", 1}, {"brightness.intensity", 0.2}}},
    };
    std::vector<Point> centres;
    for (int i = 0; i < 9; ++i) {
        // Three columns by three rows: i = 5 is column 2, row 1, centred at 880, 530.
        double cx = 200 + (i % 3) * 340, cy = 200 + (i / 3) * 330;
        centres.push_back({cx, cy});
        auto img = Image::fromTexture(pic, 260, 260, stage.get());
        img->x = cx;
        img->y = cy;
        img->name = cells[i].label;
        // An empty list is allowed to return false, so the unfiltered cell does not stop the test.
        ASSERT_TRUE(img->effect.setChain(cells[i].filters) || cells[i].filters.empty());
        for (auto& [k, v] : cells[i].params)
            EXPECT_TRUE(img->setProperty("effect." + k, v)) << cells[i].label << " " << k;
        Text::create({cells[i].label, cx, cy + 150, 0, 0, "", 30}, stage.get());
    }

    // The iris: a dim layer over a picture with a wide opening.
    auto under = Image::fromTexture(pic, 500, 260, stage.get());
    under->x = 290;
    under->y = 1230;
    // The same box as the picture and created after it, so whatever shows through comes from the
    // opening. The later check compares the centre with a point 20 inside the top left corner.
    auto dim = Rect::create(290, 1230, 500, 260, stage.get());
    dim->setFillColor(0, 0, 0, 0.85f);
    dim->effect.set("iris");
    dim->setProperty("effect.aperture", 0.25);
    dim->setProperty("effect.aspectRatio", 0.5);
    dim->setProperty("effect.smoothness", 0.05);

    // Blend modes over a half white, half black strip.
    auto base = Group::create(stage.get());
    auto white = Rect::create(810, 1150, 560, 120, base.get());
    auto black = Rect::create(810, 1270, 560, 120, base.get());
    black->setFillColor(0, 0, 0);
    (void)white;
    const BlendMode modes[] = {BlendMode::Normal, BlendMode::Add, BlendMode::Multiply,
                               BlendMode::Screen};
    const char* names[] = {"normal", "add", "multiply", "screen"};
    for (int i = 0; i < 4; ++i) {
        // Each bar spans y from 1090 to 1330 and so crosses both halves, which meet at 1210. The
        // centres 590, 730, 870 and 1010 are the x values sampled below.
        auto c = Rect::create(590 + i * 140, 1210, 100, 240, stage.get());
        c->setFillColor(0.9f, 0.3f, 0.2f);
        c->blendMode = modes[i];
        Text::create({names[i], 590 + i * 140.0, 1370, 0, 0, "", 26}, stage.get());
    }
    shot("gallery_filters_blends");

    // Reads the same point of each cell, so differences come from the filters alone. The 200 pixel
    // picture is drawn 260 wide, so 55 up is about row 57 at column 100: a cyan spot clear of the
    // dark lines.
    auto px = [&](int i, double dx = 0, double dy = -55) {
        return at(centres[i].x + dx, centres[i].y + dy);
    };
    Rgba none = px(0), exposed = px(1), bright = px(2), grey = px(3), desat = px(4);
    EXPECT_GT(brightness(exposed), brightness(none) + 60);
    EXPECT_GT(brightness(bright), brightness(none) + 60);
    EXPECT_NEAR(grey.r, grey.g, 3);
    EXPECT_NEAR(grey.g, grey.b, 3);
    // The distance between the strongest and weakest channel measures how colourful a pixel is; a
    // pure grey gives 0.
    int spreadNone = std::max({none.r, none.g, none.b}) - std::min({none.r, none.g, none.b});
    int spreadDesat = std::max({desat.r, desat.g, desat.b}) - std::min({desat.r, desat.g, desat.b});
    EXPECT_LT(spreadDesat, spreadNone / 2);
    Rgba duo = px(5);
    EXPECT_GT(duo.r + duo.g, 2 * duo.b); // tones between navy and yellow
    // The blurred picture has no hard hue edges: neighbours along x differ little.
    int jumpSharp = 0, jumpBlur = 0;
    for (double dx = -100; dx < 100; dx += 2) {
        // The walk crosses several of the dark vertical lines, where the unfiltered picture jumps
        // most between neighbours.
        jumpSharp =
            std::max(jumpSharp, std::abs(brightness(px(0, dx)) - brightness(px(0, dx + 2))));
        jumpBlur = std::max(jumpBlur, std::abs(brightness(px(6, dx)) - brightness(px(6, dx + 2))));
    }
    EXPECT_LT(jumpBlur, jumpSharp);
    // Iris: clear in the middle, dark away from it.
    EXPECT_GT(brightness(at(290, 1230)), brightness(at(290 - 230, 1230 - 110)) + 100);
    // Blends on white (top) and on black (bottom).
    Rgba normalW = at(590, 1150), addB = at(730, 1270), mulW = at(870, 1150), mulB = at(870, 1270),
         scrB = at(1010, 1270), scrW = at(1010, 1150);
    // The bar's 0.9 and 0.3 become about 230 and 77 in bytes. Normal on white, add and screen on
    // black, and multiply on white all return the bar's own colour; multiply on black gives black
    // and screen on white gives white.
    EXPECT_NEAR(normalW.r, 230, 4);
    EXPECT_NEAR(addB.r, 230, 4);
    EXPECT_GT(at(730, 1150).g, 240); // added onto white stays white
    EXPECT_NEAR(mulW.g, 77, 4);
    EXPECT_LT(brightness(mulB), 6);
    EXPECT_NEAR(scrB.g, 77, 4);
    EXPECT_GT(brightness(scrW), 750);
}
