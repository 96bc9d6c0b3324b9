// The animated texts on the virtual clock: the morphing label, the arched words, the typed text,
// the counting text and the tilted number.
#include <gtest/gtest.h>

#include "../core/core_fixture.h"
#include "engine/device_profile.h"
#include "engine/image_sheet.h"
#include "engine/runtime.h"
#include "engine/transition.h"
#include "ui/numbers_sheet.h"
#include "ui/IncValEffect.h"
#include "ui/IncrementalText.h"
#include "ui/MorphingLabel.h"
#include "ui/RotatedText.h"
#include "ui/TiltNumber.h"

namespace vendrix::test {
namespace {

// One frame at 60 Hz, about 16.67 ms. The sampling loops step by it, and it doubles as their
// tolerance, because a change is first seen at the sample that follows its due time.
constexpr double kFrame = 1000.0 / 60;

class TextEffects : public CoreTest {
  protected:
    // The device is set before any text is made, because the alignment of typed text depends on
    // the current device at creation. The fresh root means that child counts in a test cover only
    // what that test added.
    void SetUp() override {
        CoreTest::SetUp();
        engine::setCurrentDevice(*engine::deviceProfile("android-phone"));
        root = engine::Group::create();
    }
    void run(double ms) { engine::Runtime::get().runVirtualFor(ms); }
    double now() const { return engine::Clock::get().nowMs(); }
    // Setting blurRange is what makes the label layered, which the label then reports through
    // isDtext. The position 100, 40 is the one the morph test expects the fading copy to take
    // over.
    MorphingLabelPtr label(const std::string& text, bool layered) {
        LabelOptions o;
        o.text.text = text;
        o.text.parent = root.get();
        o.text.x = 100;
        o.text.y = 40;
        if (layered) o.blurRange = 9;
        return MorphingLabel::newLabel(o);
    }
    engine::GroupPtr root;
};

TEST_F(TextEffects, MorphingToTheSameTextDoesNothing) {
    for (bool layered : {false, true}) {
        auto l = label("5", layered);
        // Counted after the label exists, so a fading copy made by either morph call would show up
        // as one child too many.
        int children = root->numChildren();
        l->morphText("5");
        l->morphText(5);
        EXPECT_EQ(root->numChildren(), children) << layered;
        EXPECT_EQ(engine::transition::count(), 0u) << layered;
        EXPECT_EQ(l->isDtext, layered);
        EXPECT_DOUBLE_EQ(l->fontSize, 22);
    }
}

TEST_F(TextEffects, AMorphFadesTheOldTextIntoTheNewWidth) {
    for (bool layered : {false, true}) {
        root = engine::Group::create();
        auto l = label("7", layered);
        if (!layered) l->setFillColor(1, 0, 0);
        double oldWidth = l->width();
        bool done = false;
        l->morphText("1250", 300, 0, [&] { done = true; });
        // The text changes inside the call, so width() already measures "1250" here. It leaves the
        // scale out, or the ratio would come to 1: a text four times as wide starts at xScale 0.25
        // and so covers the old width.
        double ratio = l->width() / oldWidth;
        ASSERT_GT(ratio, 1);
        // The label holds its copy only weakly. Locking it here keeps the object alive, so the
        // test can still ask whether it was removed after the fade.
        auto copy = l->_copyLabel.lock();
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->parent(), root.get());
        EXPECT_DOUBLE_EQ(copy->x, 100);
        EXPECT_DOUBLE_EQ(copy->y, 40);
        if (!layered) {
            EXPECT_EQ(std::static_pointer_cast<engine::Text>(copy)->fillColor,
                      (engine::Color{1, 0, 0, 1}));
        }
        // The new text starts at the old width, invisible.
        EXPECT_DOUBLE_EQ(l->alpha, 0);
        EXPECT_NEAR(l->xScale, 1 / ratio, 1e-9);
        // Halfway through the 300 ms. The bounds are loose on purpose, so they hold for different
        // easing curves as long as both fades are well under way.
        run(150);
        EXPECT_GT(l->alpha, 0.3);
        EXPECT_LT(copy->alpha, 0.7);
        run(200);
        EXPECT_TRUE(done);
        EXPECT_DOUBLE_EQ(l->alpha, 1);
        EXPECT_DOUBLE_EQ(l->xScale, 1);
        EXPECT_TRUE(copy->isRemoved());
        EXPECT_EQ(l->text(), "1250");
    }
}

TEST_F(TextEffects, QuickMorphsKeepOnlyTheNewestCopy) {
    auto l = label("1", true);
    l->morphText("22");
    auto first = l->_copyLabel.lock();
    // No time passes between the two morphs, so the first copy has to be removed by the second
    // call itself and not by the end of its own fade.
    l->morphText("333");
    EXPECT_TRUE(first->isRemoved());
    EXPECT_EQ(root->numChildren(), 2); // the label and one copy
    run(400);
    EXPECT_EQ(root->numChildren(), 1);
}

TEST_F(TextEffects, ArchedWordsFromTheirWidths) {
    // The row is 200 + 18 + 100 = 318 wide and centred on 0, filled from the right. The first
    // word's right edge is at 159, so its centre is at 59; the second starts at 159 - 200 - 18 =
    // -59 and centres at -109.
    auto places = RotatedText::layout({200, 100}, 18, 1);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_NEAR(places[0].x, 59, 1e-9);
    EXPECT_NEAR(places[1].x, -109, 1e-9);
    // The rotation is x / 15 degrees, so 59 gives 3.933 and -109 gives -7.267.
    EXPECT_NEAR(places[0].rotation, 3.933, 0.001);
    EXPECT_NEAR(places[1].rotation, -7.267, 0.001);
    // The drop follows a parabola, x squared / 2000: 59 gives 3481 / 2000 = 1.7405, and 109 gives
    // 5.9405. Words further from the middle therefore sit lower.
    EXPECT_NEAR(places[0].y, 1.7405, 1e-4);
    EXPECT_NEAR(places[1].y, 5.9405, 1e-4);
    // The third argument scales the bend alone: rotation and drop both double.
    auto doubled = RotatedText::layout({200, 100}, 18, 2);
    EXPECT_NEAR(doubled[1].rotation, -14.533, 0.001);
    EXPECT_NEAR(doubled[1].y, 11.881, 1e-3);
}

TEST_F(TextEffects, ArchedWordsRunRightToLeftWithTheirGap) {
    RotatedTextOptions o;
    o.parent = root.get();
    // The first two words are parted by two spaces, which must not produce an empty word: four
    // texts are expected.
    o.text = "دورة  مجانية كل يوم";
    o.fontSize = 40;
    o.animate = true;
    auto r = RotatedText::create(o);
    ASSERT_EQ(r->texts.size(), 4u);
    EXPECT_EQ(r->texts[0]->text, "دورة");
    EXPECT_EQ(r->texts[3]->text, "يوم");
    for (size_t k = 1; k < r->texts.size(); ++k) {
        auto& right = r->texts[k - 1];
        auto& left = r->texts[k];
        // From the left edge of the right-hand word to the right edge of its neighbour. x is the
        // centre of a word, hence the half widths; an overlap would come out negative.
        double gap = (right->x - right->t1->width() / 2) - (left->x + left->t1->width() / 2);
        EXPECT_NEAR(gap, 10, 1e-9) << k; // four words: the gap of 10
        EXPECT_LT(left->rotation, right->rotation);
    }
    // Popping in one after another, 60 ms apart.
    EXPECT_DOUBLE_EQ(r->texts[0]->alpha, 0);
    run(70);
    EXPECT_NE(r->texts[0]->alpha, 0); // under way (the curve dips first)
    EXPECT_DOUBLE_EQ(r->texts[1]->alpha, 0);
    run(700);
    for (auto& t : r->texts)
        EXPECT_DOUBLE_EQ(t->xScale, 1);
}

TEST_F(TextEffects, TypingCutsWholeArabicCharacters) {
    const std::string text = "أَهلاً بكَ يا بطلُ";
    auto chars = IncrementalText::characters(text);
    // One entry for each code point, so a vowel mark counts as a character of its own and is typed
    // after its letter. Arabic letters and marks take two bytes in UTF-8, so cutting by bytes
    // would split them.
    EXPECT_EQ(chars.size(), engine::utf8ToUtf32(text).size());
    std::string joined;
    for (const auto& c : chars) {
        EXPECT_EQ(engine::utf8ToUtf32(c).size(), 1u);
        EXPECT_EQ(engine::utf32ToUtf8(engine::utf8ToUtf32(c)), c); // valid UTF-8 on its own
        joined += c;
    }
    EXPECT_EQ(joined, text);
}

TEST_F(TextEffects, TypingShowsACharacterAtATimeUntilCleared) {
    IncrementalTextOptions o;
    o.text.text = "كلمات";
    o.text.fontSize = 50;
    o.text.parent = root.get();
    auto typed = IncrementalText::create(o);
    auto chars = IncrementalText::characters(o.text.text);
    ASSERT_EQ(chars.size(), 5u);
    EXPECT_EQ(typed->text->text, "");
    EXPECT_EQ(typed->text->t1->align(), engine::TextAlign::Right); // Arabic starts at the right
    // The box is the whole text's width from the start.
    DTextOptions whole = o.text;
    // Without a parent the measuring text stays out of root.
    whole.parent = nullptr;
    EXPECT_DOUBLE_EQ(typed->text->t1->width(), newDText(whole)->t1->width());

    std::vector<std::pair<double, std::string>> changes;
    std::string last;
    // Samples once a frame and records only changes. Since last starts empty, the empty text shown
    // before the first character is not recorded.
    while (now() < 800) {
        run(kFrame);
        if (typed->text->text != last) changes.emplace_back(now(), last = typed->text->text);
    }
    // The first character comes at 400 + 68 = 468 ms and each further one 68 ms later, so the
    // fifth is due at 400 + 5 * 68 = 740.
    const double due[] = {468, 536, 604, 672, 740};
    ASSERT_EQ(changes.size(), 5u);
    std::string prefix;
    for (size_t i = 0; i < 5; ++i) {
        prefix += chars[i];
        EXPECT_EQ(changes[i].second, prefix);
        EXPECT_GE(changes[i].first, due[i] - 1e-6);
        EXPECT_LT(changes[i].first, due[i] + kFrame);
    }

    auto again = IncrementalText::create(o);
    // At 600 ms the characters due at 468 and 536 are shown and the third, due at 604, is not.
    // Clearing here must stop the typing while leaving those two in place.
    run(600);
    again->clear();
    run(1000);
    EXPECT_EQ(again->text->text, chars[0] + chars[1]);
}

TEST_F(TextEffects, ALeftToRightTextTypesFromTheLeftExceptOnIos) {
    IncrementalTextOptions o;
    o.text.text = "Level";
    o.text.parent = root.get();
    EXPECT_EQ(IncrementalText::create(o)->text->t1->align(), engine::TextAlign::Left);
    // The options stay the same; only the device current at creation differs.
    engine::setCurrentDevice(*engine::deviceProfile("ios-phone"));
    EXPECT_EQ(IncrementalText::create(o)->text->t1->align(), engine::TextAlign::Right);
}

TEST_F(TextEffects, CountingStepsAndTheirTimes) {
    struct Case {
        int lastVal;
        double totalTime;
        int first, step;
        double stepMs;
    };
    // Up to 30 the count goes by ones, above that by twos, and the steps share totalTime evenly.
    // For 31 there are 31 / 2 = 15 steps of 1200 / 15 = 80 ms showing 1, 3 and so on to 29; then
    // 31 itself appears at the end.
    const Case cases[] = {
        {10, 1200, 0, 1, 120}, {40, 1200, 0, 2, 60}, {31, 1200, 1, 2, 80}, {1, 300, 0, 1, 300}};
    for (const auto& c : cases) {
        // Each case needs a clock at 0. The first one ends near 1600 ms, which is also where the
        // second should end, so without the reset its loop would not run at all.
        engine::resetEngine();
        engine::Clock::get().reset();
        IncValEffect::Options o;
        o.parent = root.get();
        o.lastVal = c.lastVal;
        o.totalTime = c.totalTime;
        o.delay = 200;
        auto t = IncValEffect::create(o);
        EXPECT_EQ(t->text, "    ");
        EXPECT_EQ(t->t2, nullptr);
        EXPECT_DOUBLE_EQ(t->blurRange, 10);
        std::vector<std::pair<double, std::string>> shown;
        double peak = 0;
        // The last 200 ms are a tail after the final value, in which the pulse must have returned
        // to scale 1.
        while (now() < 200 + c.totalTime + 200) {
            run(kFrame);
            peak = std::max(peak, t->xScale);
            if (shown.empty() || shown.back().second != t->text) shown.emplace_back(now(), t->text);
        }
        int n = c.lastVal <= 30 ? c.lastVal : c.lastVal / 2;
        ASSERT_EQ(shown.size(), static_cast<size_t>(n) + 2) << c.lastVal; // "    ", n steps, end
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(shown[i + 1].second, std::to_string(c.first + c.step * i)) << c.lastVal;
            EXPECT_NEAR(shown[i + 1].first, 200 + i * c.stepMs, kFrame) << c.lastVal << " " << i;
        }
        EXPECT_EQ(shown.back().second, std::to_string(c.lastVal));
        EXPECT_NEAR(shown.back().first, 200 + c.totalTime, kFrame);
        EXPECT_NEAR(peak, 1.3, 1e-9); // one pulse
        EXPECT_DOUBLE_EQ(t->xScale, 1);
    }
}

TEST_F(TextEffects, CountingToZeroShowsZeroAfterTheDelay) {
    IncValEffect::Options o;
    o.parent = root.get();
    o.lastVal = 0;
    o.delay = 100;
    auto t = IncValEffect::create(o);
    // A count to 0 has no steps, so the blank placeholder stays until the delay of 100 ms has
    // passed and the end value follows directly, without waiting for a total time.
    run(80);
    EXPECT_EQ(t->text, "    ");
    run(30);
    EXPECT_EQ(t->text, "0");
}

TEST_F(TextEffects, TiltedDigitsComeFromTheNumbersSheet) {
    const auto& sheet = numbers_sheet::sheet();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->numFrames(), 10);
    auto g = TiltNumber::create({.parent = root.get(), .x = 50, .y = 100, .num = 123});
    ASSERT_EQ(g->numChildren(), 3);
    EXPECT_DOUBLE_EQ(g->x, 50);
    EXPECT_DOUBLE_EQ(g->y, 98.5);
    // Each digit stands 3.5 higher than the one before it, since y grows downwards. The group
    // itself moves up by 1.5 from the requested 100.
    const double ys[] = {3, -0.5, -4};
    // Both start beyond any real position, so the first digit replaces them.
    double left = 1e9, right = -1e9;
    for (int i = 0; i < 3; ++i) {
        auto digit = std::static_pointer_cast<engine::Group>(g->child(i + 1));
        EXPECT_DOUBLE_EQ(digit->y, ys[i]) << i;
        ASSERT_EQ(digit->numChildren(), 1);
        auto img = std::static_pointer_cast<engine::Image>(digit->child(1));
        // Digit d is frame d + 1 at its untrimmed size.
        const auto* f = sheet->frame("123"[i] - '0' + 1);
        EXPECT_DOUBLE_EQ(img->width(), f->sourceWidth) << i;
        EXPECT_DOUBLE_EQ(img->height(), f->sourceHeight) << i;
        left = std::min(left, digit->x - img->width() / 2);
        right = std::max(right, digit->x + img->width() / 2);
    }
    EXPECT_NEAR(left, -right, 1e-9); // the row is centred on 0, without gaps
    // The untrimmed widths add up to 67, so the outer edges lie at -33.5 and 33.5; a gap or an
    // overlap would change the sum.
    EXPECT_NEAR(right - left, 17 + 25 + 25, 1e-9);
}

TEST_F(TextEffects, ASingleTiltedDigitWithShadowAndTint) {
    auto g = TiltNumber::create(
        {.parent = root.get(), .y = 10, .num = 7, .shadow = true, .color = "#ff0000"});
    // With one digit there is no climb to balance, so neither the group nor the digit is shifted.
    EXPECT_DOUBLE_EQ(g->y, 10);
    auto digit = std::static_pointer_cast<engine::Group>(g->child(1));
    EXPECT_DOUBLE_EQ(digit->y, 0);
    ASSERT_EQ(digit->numChildren(), 2);
    // The shadow is the first child and is therefore drawn beneath the face. Only the shadow is
    // blurred, and the requested colour goes to the face alone.
    auto shadow = std::static_pointer_cast<engine::Image>(digit->child(1));
    auto face = std::static_pointer_cast<engine::Image>(digit->child(2));
    EXPECT_EQ(shadow->tint, (engine::Color{0, 0, 0, 0.6f}));
    EXPECT_EQ(shadow->effect.get("horizontalBlurSize"), 8);
    EXPECT_EQ(shadow->effect.get("verticalSigma"), 128);
    EXPECT_EQ(face->tint, (engine::Color{1, 0, 0, 1}));
    EXPECT_TRUE(face->effect.empty());
    // Only the ten digits have pictures.
    EXPECT_EQ(numbers_sheet::newImage(*root, "x"), nullptr);
    EXPECT_EQ(numbers_sheet::newImage(*root, "12"), nullptr);
}

} // namespace
} // namespace vendrix::test
