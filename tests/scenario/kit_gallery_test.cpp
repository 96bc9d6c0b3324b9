// The interface kit's gallery, rendered headless: frames and strips at several sizes (and at 2x
// zoom, where a seam between pieces would show), badges, the tab switch halfway through its
// slide, progress bars, a toast, the clock, the sprites, and an object turning about a centre
// while it changes colour. The PNGs land in build/gallery/ to be looked at; the checks read
// pixels back.
#include <cmath>
#include <filesystem>
#include <numbers>

#include <gtest/gtest.h>

#include "app/app.h"
#include "engine/clock.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "support/scenario.h"
#include "ui/Bg3Parts.h"
#include "core/Bg9Parts.h"
#include "ui/ClockAnim.h"
#include "ui/ProgressBar.h"
#include "ui/TabsToggleSwitch.h"
#include "ui/Toast.h"
#include "ui/badge.h"
#include "core/colors.h"
#include "ui/kit_text.h"
#include "ui/sprites.h"
#include "ui/transition_color.h"
#include "ui/transition_rotate.h"

using namespace vendrix;
using namespace vendrix::engine;

namespace {

struct Rgba {
    int r, g, b, a;
};

class KitGallery : public ::testing::Test {
  protected:
    void start(int w, int h) {
        Clock::get().reset();
        out = std::filesystem::path(VENDRIX_BINARY_DIR) / "gallery";
        std::filesystem::create_directories(out);
        game = std::make_unique<app::App>(vendrix::testing::headlessOptions(out, w, h));
        ASSERT_TRUE(game->init());
        Toast::reset();
        stage = Group::create(game->display().scenes().get());
        auto bg = Rect::create(540, 960, 1080, 1920, stage.get());
        bg->setFillColor(colors::toRGB(kBackdrop));
    }
    void TearDown() override { game.reset(); }

    void shot(const std::string& name) {
        game->renderFrame();
        pixels = game->renderer()->readPixels();
        ASSERT_TRUE(game->renderer()->savePng(out / (name + ".png")));
    }
    Rgba at(double cx, double cy) const {
        Point p = game->display().contentToPixels().apply({cx, cy});
        int w = game->renderer()->width();
        const uint8_t* q =
            pixels.data() + (static_cast<size_t>(p.y) * w + static_cast<size_t>(p.x)) * 4;
        return {q[0], q[1], q[2], q[3]};
    }
    bool isBackdrop(Rgba c) const {
        auto b = colors::toRGB(kBackdrop);
        return std::abs(c.r - b.r * 255) < 6 && std::abs(c.g - b.g * 255) < 6 &&
               std::abs(c.b - b.b * 255) < 6;
    }
    // Content points along a segment where the backdrop shows through.
    int holesAlong(double x0, double y0, double x1, double y1, double step) const {
        int holes = 0;
        double len = std::hypot(x1 - x0, y1 - y0);
        for (double s = 0; s <= len; s += step) {
            double f = s / len;
            if (isBackdrop(at(x0 + f * (x1 - x0), y0 + f * (y1 - y0)))) ++holes;
        }
        return holes;
    }
    // Scan lines across a frame (rows and columns, every unit) that let the backdrop through.
    // edge skips the pictures' transparent margin, corner the rounded corners.
    int seams(const Bounds& b, double edge, double corner) const {
        int lines = 0;
        for (double y = b.yMin + corner; y <= b.yMax - corner; y += 1)
            lines += holesAlong(b.xMin + edge, y, b.xMax - edge, y, 1) > 0;
        for (double x = b.xMin + corner; x <= b.xMax - corner; x += 1)
            lines += holesAlong(x, b.yMin + edge, x, b.yMax - edge, 1) > 0;
        return lines;
    }
    void caption(const std::string& s, double x, double y, double size = 34,
                 std::string_view colour = colors::white) {
        TextOptions t;
        t.text = s;
        t.x = x;
        t.y = y;
        t.fontSize = size;
        t.align = TextAlign::Center;
        t.font = kit_text::fontOf("system");
        Text::create(t, stage.get())->setFillColor(colors::toRGB(colour));
    }

    static constexpr std::string_view kBackdrop = "#1e6974";
    std::filesystem::path out;
    std::unique_ptr<app::App> game;
    GroupPtr stage;
    std::vector<uint8_t> pixels;
};

} // namespace

TEST_F(KitGallery, PanelsAndStripsAtSeveralSizes) {
    start(540, 960);
    struct Frame {
        double x, y, w, h;
    };
    const Frame frames[] = {{300, 230, 500, 360}, {800, 200, 420, 300}, {820, 470, 300, 160}};
    std::vector<std::shared_ptr<Bg9Parts>> panels;
    for (auto f : frames) {
        auto p = Bg9Parts::newSimplePopup(stage.get(), f.w, f.h);
        p->x = f.x;
        p->y = f.y;
        panels.push_back(p);
    }
    auto grown = Bg9Parts::newSimplePopup(stage.get(), 460, 200);
    grown->x = 280;
    grown->y = 620;
    grown->updateHeight(300, {.changeSide = "bottom"});
    panels.push_back(grown);
    caption("بعد تغيير الارتفاع", 280, 620, 40, colors::textBlue);

    std::vector<std::shared_ptr<Bg9Parts>> cards;
    for (auto [w, h, y] : {std::tuple{300.0, 200.0, 670.0}, std::tuple{160.0, 120.0, 850.0}}) {
        auto s = SimpleBg9Parts::newSimplePopup(stage.get(), w, h);
        s->x = 830;
        s->y = y;
        cards.push_back(s);
    }
    // Strips: plates, tracks and tags of several widths.
    double y = 950;
    for (double w : {0.0, 60.0, 240.0, 520.0}) {
        Bg3Parts::Options o;
        o.parent = stage.get();
        o.x = 540;
        o.y = y;
        o.left = o.right = "res2/popup/daily_tab_bg_side.png";
        o.mirrorRight = true;
        o.center = "res2/popup/daily_tab_bg_center.png";
        o.width = w;
        o.pureWidth = true;
        Bg3Parts::create(o);
        y += 95;
    }
    for (double w : {80.0, 200.0}) {
        auto g = GreenTag::create({stage.get(), w});
        g->x = w < 100 ? 300 : 700;
        g->y = 1360;
        auto b = BlueTag::create({stage.get(), w});
        b->x = g->x;
        b->y = 1460;
    }
    Bg3Parts::Options tinted;
    tinted.parent = stage.get();
    tinted.x = 540;
    tinted.y = 1560;
    tinted.left = tinted.right = "res2/popup/daily_tab_side.png";
    tinted.mirrorRight = true;
    tinted.center = "res2/popup/daily_tab_center.png";
    tinted.width = 700;
    tinted.color = std::string(colors::orange);
    Bg3Parts::create(tinted);
    shot("kit_panels");

    // The dialog frame's pictures have a margin of 8 and corners of 40; the cards' 2 and 16.
    for (const auto& p : panels)
        EXPECT_EQ(seams(p->contentBounds(), 12, 48), 0);
    for (const auto& c : cards)
        EXPECT_EQ(seams(c->contentBounds(), 4, 20), 0);
    EXPECT_EQ(holesAlong(540 - 255, 1235, 540 + 255, 1235, 2), 0) << "the widest strip";
}

TEST_F(KitGallery, NoSeamsAtTwiceTheSize) {
    start(1080, 1920); // one pixel per unit, and the pieces drawn at 2x
    auto zoom = Group::create(stage.get());
    zoom->x = 540;
    zoom->y = 960;
    zoom->xScale = zoom->yScale = 2;
    auto frame = Bg9Parts::newSimplePopup(zoom.get(), 401.5, 300.25);
    frame->y = -230;
    frame->updateHeight(333.3, {.changeSide = "top"});
    auto rotated = SimpleBg9Parts::newSimplePopup(zoom.get(), 211.7, 150.3);
    rotated->x = -110;
    rotated->y = 130;
    Bg3Parts::Options o;
    o.parent = zoom.get();
    o.x = 110;
    o.y = 130;
    o.left = o.right = "res2/popup/daily_tab_side.png";
    o.mirrorRight = true;
    o.center = "res2/popup/daily_tab_center.png";
    o.width = 161.3;
    o.scale = 1.1;
    auto strip = Bg3Parts::create(o);
    shot("kit_panels_zoom2x");

    // Every pixel row and column inside the frames (their margins and corners doubled).
    EXPECT_EQ(seams(frame->contentBounds(), 24, 96), 0);
    EXPECT_EQ(seams(rotated->contentBounds(), 8, 40), 0);
    Bounds sb = strip->contentBounds();
    double mid = (sb.yMin + sb.yMax) / 2;
    EXPECT_EQ(holesAlong(sb.xMin + 6, mid, sb.xMax - 6, mid, 0.5), 0);
}

TEST_F(KitGallery, WidgetsAndSmallAnimations) {
    start(540, 960);
    // Badges with their counts, the caption in Arabic counting words.
    struct Badge {
        int n;
        const char* caption;
    };
    const Badge badges[] = {
        {1, "تلميح واحد"}, {2, "تلميحان"}, {5, "5 تلميحات"}, {120, "120 تلميحا"}};
    double bx = 900;
    for (auto b : badges) {
        badge::create(*stage, bx, 130, 36, b.n);
        caption(b.caption, bx, 215);
        bx -= 240;
    }

    // Tab switches: one at rest on each side and one halfway through its slide.
    auto atRest = TabsToggleSwitch::create();
    stage->insert(atRest);
    atRest->x = 780;
    atRest->y = 340;
    TabsToggleSwitch::Options female;
    female.initialState = 2;
    auto left = TabsToggleSwitch::create(female);
    stage->insert(left);
    left->x = 300;
    left->y = 340;
    auto sliding = TabsToggleSwitch::create();
    stage->insert(sliding);
    sliding->x = 540;
    sliding->y = 460;

    // Progress bars at 0, half and full, and a gold track.
    std::vector<std::shared_ptr<ProgressBar>> bars;
    for (int i = 0; i < 4; ++i) {
        ProgressBar::Options o;
        o.parent = stage.get();
        o.x = 540;
        o.y = 600 + i * 95;
        o.steps = 4;
        o.width = 600;
        o.gold = i == 3;
        bars.push_back(ProgressBar::create(o));
    }
    bars[1]->setFill(2);
    bars[2]->setFill(4);
    bars[3]->setFill(3);

    auto clock = ClockAnim::create(stage.get());
    clock->x = 160;
    clock->y = 1050;
    clock->xScale = clock->yScale = 2;
    auto spinner = loading::showSprite(nullptr);
    spinner->x = 360;
    spinner->y = 1050;
    auto hand = hand_tap::showSprite(stage.get(), 600, 1070);
    hand->xScale = hand->yScale = 0.6;
    hand_tap::playSeq(hand, "down");
    glow::showSprite(stage.get(), 880, 1050);

    auto& rt = Runtime::get();
    rt.runVirtualFor(2400); // the bars have filled, the badges popped in, the hand pressed

    // A tile turning half a turn about a centre while its colour goes from red to green.
    auto centre = Circle::create(540, 1400, 8, stage.get());
    centre->setFillColor(1, 1, 1);
    auto tile = RoundedRect::create(540 + 200, 1400, 90, 90, 16, stage.get());
    tile->setFillColor(colors::toRGB(colors::red));
    transition_rotate::Params arc;
    arc.center = {540, 1400};
    arc.radius = 200;
    arc.toRadius = 150;
    arc.angleTo = std::numbers::pi;
    arc.delta = true;
    arc.time = 2000;
    transition_rotate::doRotate(tile, arc);
    transition_color::fromtocolor(tile, std::string(colors::red), std::string(colors::green), 2000);
    TextOptions wordText;
    wordText.text = "لون يتغير";
    wordText.x = 540;
    wordText.y = 1230;
    wordText.font = kit_text::fontOf("bold");
    wordText.fontSize = 56;
    wordText.align = TextAlign::Center;
    auto word = Text::create(wordText, stage.get());
    transition_color::fromtocolor(word, "#ffffff", std::string(colors::yellow), 2000);

    rt.runVirtualFor(400);
    Toast::Options toastOptions;
    toastOptions.yOffset = 1760;
    Toast::show("تم تسجيل الدخول بنجاح، أهلا بك من جديد", toastOptions);
    rt.runVirtualFor(500);
    sliding->toggle();
    rt.runVirtualFor(100); // the switch halfway, the tile a quarter turn on
    shot("kit_widgets");

    EXPECT_GT(sliding->front->x, -85);
    EXPECT_LT(sliding->front->x, 85) << "the plate is mid-slide";
    EXPECT_EQ(bars[1]->solvedText->text(), "2");
    EXPECT_DOUBLE_EQ(bars[2]->fillCenter->xScale, 1);
    EXPECT_GT(tile->y, 1400 + 150) << "a quarter turn clockwise: below the centre";
    EXPECT_GT(tile->fillColor.g, 0.4f) << "on its way to green";
    EXPECT_GT(tile->fillColor.r, 0.5f);
    // The full bar is filled from end to end, the empty one shows its track only.
    Rgba fullMid = at(540, 600 + 2 * 95), emptyMid = at(540, 600);
    EXPECT_NE(fullMid.r * 1000 + fullMid.g, emptyMid.r * 1000 + emptyMid.g);
}
