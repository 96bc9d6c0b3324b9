// The layered texts and text effects drawn headless: Arabic titles at three sizes with their second
// face and blurred shadow, a morphing label caught mid-change, a typed and an arched text, a
// counting number and tilted book numbers. The PNGs land in build/gallery/ for a person to look
// at; the checks read the shadow's pixels back.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/app.h"
#include "core/comm/counter_animation.h"
#include "engine/clock.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "support/gallery.h"
#include "ui/DText.h"
#include "ui/IncValEffect.h"
#include "ui/IncrementalText.h"
#include "ui/MorphingLabel.h"
#include "ui/RotatedText.h"
#include "ui/TiltNumber.h"

using namespace vendrix;
using namespace vendrix::engine;

namespace {

std::string font(const char* role) {
    return fontForRole(role).value_or("");
}

class TextEffectsGallery : public vendrix::testing::GalleryTest {
  protected:
    void SetUp() override {
        GalleryTest::SetUp();
        auto bg = Rect::create(540, 960, 1080, 1920, stage.get());
        bg->setFillColor(Color::rgb255(0x2a, 0x4f, 0x8c));
    }
    int brightness(double cx, double cy) const {
        const uint8_t* p = pixel(cx, cy);
        return p[0] + p[1] + p[2];
    }
    void run(double ms) { Runtime::get().runVirtualFor(ms); }
};

TEST_F(TextEffectsGallery, LayeredTextsAndEffects) {
    const std::string title = "أحسنت يا بطل";
    double sizes[] = {48, 80, 120};
    double ys[] = {110, 230, 400};
    std::vector<DTextPtr> layered;
    for (int i = 0; i < 3; ++i) {
        DTextOptions o;
        o.text = title;
        o.font = font("bold");
        o.fontSize = sizes[i];
        o.parent = stage.get();
        auto t = newDText(o);
        t->x = 540;
        t->y = ys[i];
        layered.push_back(t);
    }
    // A green title without a second face, outlined.
    DTextOptions green;
    green.text = "المستوى ١٢";
    green.font = font("bold");
    green.fontSize = 80;
    green.skipT2 = true;
    green.t1OutlineColor = "#ffffff";
    green.parent = stage.get();
    auto outlined = newDText(green);
    outlined->x = 540;
    outlined->y = 560;

    // A layered coin counter that morphs from 95 to 1250.
    LabelOptions lo;
    lo.text.text = "95";
    lo.text.font = font("numFont");
    lo.text.fontSize = 70;
    lo.text.parent = stage.get();
    lo.text.x = 220;
    lo.text.y = 720;
    lo.blurRange = 9;
    auto morph = MorphingLabel::newLabel(lo);

    // The level-complete text typed in.
    IncrementalTextOptions typed;
    typed.text.text = "لقد أكملت المرحلة";
    typed.text.font = font("bold");
    typed.text.fontSize = 64;
    typed.text.parent = stage.get();
    auto typing = IncrementalText::create(typed);
    typing->x = 700;
    typing->y = 720;

    RotatedTextOptions arch;
    arch.parent = stage.get();
    arch.text = "دورة مجانية كل يوم";
    arch.font = font("bold");
    arch.fontSize = 70;
    arch.factor = 1.5;
    auto arched = RotatedText::create(arch);
    arched->x = 540;
    arched->y = 900;

    IncValEffect::Options count;
    count.parent = stage.get();
    count.font = font("numFont");
    count.fontSize = 90;
    count.lastVal = 40;
    count.totalTime = 1200;
    auto counting = IncValEffect::create(count);
    counting->x = 270;
    counting->y = 1120;

    auto plain = Text::create({"", 810, 1120, 0, 0, font("numFont"), 70}, stage.get());
    counter_animation::showNumber(
        {.target = plain, .endValue = 12500, .separator = ",", .duration = 1200});

    auto tilted = TiltNumber::create(
        {.parent = stage.get(), .x = 300, .y = 1350, .num = 123, .shadow = true});
    tilted->xScale = tilted->yScale = 3;
    auto tinted = TiltNumber::create({.parent = stage.get(),
                                      .x = 780,
                                      .y = 1350,
                                      .num = 4075,
                                      .shadow = true,
                                      .color = "#ffd34a"});
    tinted->xScale = tinted->yScale = 3;

    run(500);
    morph->morphText("1250", 600);
    run(200); // mid-change, the typing part way, the counts running
    shot("text_effects_mid");

    run(2000);
    ASSERT_EQ(typing->text->text, typed.text.text);
    ASSERT_EQ(counting->text, "40");
    ASSERT_EQ(plain->text(), "12,500");
    shot("text_effects_end");
    // The titles twice as large, to see the second face and the shadow's edges.
    stage->xScale = stage->yScale = 2;
    stage->x = -540;
    stage->y = -60;
    shot("text_effects_zoom");
    // The largest title on a light panel, three times as large: the shadow's soft rim in full.
    auto panel = Rect::create(540, 400, 1080, 700, stage.get());
    panel->setFillColor(Color::rgb255(0xf4, 0xe9, 0xc8));
    layered[2]->toFront();
    stage->xScale = stage->yScale = 3;
    stage->x = -1080;
    stage->y = -240;
    shot("text_effects_shadow");
    panel->removeSelf();
    stage->xScale = stage->yScale = 1;
    stage->x = stage->y = 0;
    shot("text_effects_end");

    // The shadow of the largest title shows beyond its face: below the face's bottom edge the
    // blurred dark shadow darkens the background, and it fades out before the snapshot's edge.
    const auto& big = layered[2];
    Bounds face = big->t1->contentBounds();
    Bounds shadow = big->snapshot->contentBounds();
    EXPECT_GT(shadow.yMax, face.yMax);
    int background = brightness(40, 40);
    double midX = (face.xMin + face.xMax) / 2;
    int darkest = background;
    for (double y = face.yMin; y < shadow.yMax; y += 2)
        darkest = std::min(darkest, brightness(midX + 3, y));
    EXPECT_LT(darkest, background);
    EXPECT_NEAR(brightness(midX, shadow.yMax - 1), background, 24) << "shadow cut at its edge";
}

} // namespace
