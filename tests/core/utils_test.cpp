/*
 * Exercises the shared helpers for easing curves, layout, files, touch, attention animations and
 * counting numbers. The curves are plain functions and are sampled directly. The touch and
 * animation tests instead drive the engine's virtual time, so a step happens only when a test runs
 * frames, and each wait is chosen from the durations passed just before it. The fixtures share the
 * engine's display, sound and transition state, which is why several tests clear the recorded
 * sounds or count the transitions that are left.
 */
#include "core/comm/utils.h"

#include <cmath>
#include <fstream>

#include "core/comm/counter_animation.h"
#include "core_fixture.h"
#include "engine/audio.h"
#include "engine/display.h"
#include "engine/easing.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/text.h"

namespace vendrix::test {
namespace {

namespace cu = comm_utils;
using namespace std::string_literals;
using engine::Group;
using engine::Rect;

// ---- easing curves ----

struct Curve {
    const char* name;
    engine::Easing fn;
};

// The curves that must begin at the start value and finish at the start plus the change. easeSin
// is not among them, because its waves may finish away from the end value.
std::vector<Curve> curvesEndingAtTheirEnd() {
    return {{"inOutCubicOvershoot2", cu::inOutCubicOvershoot2},
            {"inOutCubicOvershoot", cu::inOutCubicOvershoot},
            {"inOutCubicOvershootEasy", cu::inOutCubicOvershootEasy},
            {"inOutCubicOvershootSmooth", cu::inOutCubicOvershootSmooth},
            {"overshoot2Creat(-1, 0.8)", cu::overshoot2Creat(-1, 0.8)},
            {"overshoot2Creat(0, 1)", cu::overshoot2Creat(0, 1)},
            {"overshoot2Creat(0, 2)", cu::overshoot2Creat(0, 2)},
            {"overShoot", cu::overShoot}};
}

// The lowest and highest value over the curve from b = 0 by c = 1, sampled finely.
std::pair<double, double> extremes(const engine::Easing& f) {
    // The limits start far outside any curve value, so the first sample replaces both.
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i <= 10000; ++i) {
        // The arguments are the time, the duration, the start value and the change. A change of 1
        // lets the results be read as fractions of the way.
        double v = f(i, 10000, 0, 1);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return {lo, hi};
}

TEST(Easing, EveryCurveStartsAtTheStartAndEndsAtTheEnd) {
    for (const auto& c : curvesEndingAtTheirEnd()) {
        EXPECT_NEAR(c.fn(0, 400, 10, 50), 10, 1e-9) << c.name;
        // The last argument is the change and not the end value, so 10 and 50 finish at 60.
        EXPECT_NEAR(c.fn(400, 400, 10, 50), 60, 1e-9) << c.name;
    }
}

TEST(Easing, OvershootsDipAndPeakByTheirConstant) {
    struct Case {
        const char* name;
        engine::Easing fn;
        std::optional<double> low;
        double high;
    };
    // The first three curves are symmetric: they dip below 0 by as much as they pass 1, for
    // example -0.1126 and 1.1126. The last has no low value, since it overshoots only at its end.
    const Case cases[] = {
        {"inOutCubicOvershoot2", cu::inOutCubicOvershoot2, -0.1126, 1.1126},
        {"inOutCubicOvershoot", cu::inOutCubicOvershoot, -0.1126, 1.1126},
        {"inOutCubicOvershootEasy", cu::inOutCubicOvershootEasy, -0.04, 1.04},
        {"overShoot", cu::overShoot, std::nullopt, 1.078},
    };
    for (const auto& c : cases) {
        auto [lo, hi] = extremes(c.fn);
        if (!c.low) {
            EXPECT_GT(lo, -0.01) << c.name; // barely dips
        }
        if (c.low) {
            EXPECT_NEAR(lo, *c.low, 0.002) << c.name;
        }
        EXPECT_NEAR(hi, c.high, 0.002) << c.name;
    }
    // The dip comes before the midpoint, the peak after it.
    EXPECT_LT(cu::inOutCubicOvershoot2(0.245, 1, 0, 1), 0);
    // 0.755 mirrors 0.245 around the midpoint, so the peak stands where the dip does on the other
    // side.
    EXPECT_GT(cu::inOutCubicOvershoot2(0.755, 1, 0, 1), 1);
    EXPECT_NEAR(cu::inOutCubicOvershoot2(0.5, 1, 0, 1), 0.5, 1e-12);
}

TEST(Easing, TheTwoSidedCurveAtItsLimits) {
    // With both overshoots at 0 the curve must be the ordinary cubic one, whatever the start and
    // the change.
    auto plain = cu::overshoot2Creat(0, 0);
    // A first argument of -1 turns the first half into 2 t squared, for example 0.18 at t = 0.3.
    // The second half is shaped by 0.8 and is not compared.
    auto quadratic = cu::overshoot2Creat(-1, 0.8);
    for (double t : {0.0, 0.1, 0.3, 0.5, 0.7, 0.95, 1.0}) {
        EXPECT_NEAR(plain(t, 1, 3, 2), engine::easing::inOutCubic(t, 1, 3, 2), 1e-9) << t;
        if (t <= 0.5) {
            EXPECT_NEAR(quadratic(t, 1, 0, 1), 2 * t * t, 1e-12) << t;
        }
    }
}

TEST(Easing, TheSineRidesOnTheEndValue) {
    // Two waves over 800 ms take 400 ms each. A quarter of the first is at 100 ms, where the sine
    // is 1 and the value is 100 + 20 + 30 = 150.
    auto whole = cu::easeSin(2, 30);
    auto half = cu::easeSin(0.25, 30);
    EXPECT_NEAR(whole(0, 800, 100, 20), 120, 1e-9);
    EXPECT_NEAR(whole(100, 800, 100, 20), 150, 1e-9); // a quarter of the first wave
    EXPECT_NEAR(whole(800, 800, 100, 20), 120, 1e-9);
    // A quarter of a wave over the whole time ends on the crest, so this curve finishes at 150 and
    // not at 120.
    EXPECT_NEAR(half(800, 800, 100, 20), 150, 1e-9);
}

TEST(Easing, ScreensFindThePopInCurveByName) {
    engine::resetEngine();
    cu::init();
    auto named = engine::findEasing("inOutCubicOvershoot2");
    ASSERT_TRUE(named);
    // 120 of 500 ms is t = 0.24, inside the dip below the start value, where a plain curve found
    // by mistake would differ clearly.
    EXPECT_DOUBLE_EQ(named(120, 500, 2, 3), cu::inOutCubicOvershoot2(120, 500, 2, 3));
}

// ---- layout ----

class Layout : public CoreTest {};

TEST_F(Layout, ALongArabicTitleShrinksToTheLargestSizeThatFits) {
    auto text = engine::Text::create(
        {"مرحبا بك في عالم الكلمات المتقاطعة والألغاز الممتعة", 0, 0, 0, 0, "", 120});
    const double boxW = 500, boxH = 200;
    // The box is too small for the text at size 120, so the search has to come down from that
    // limit.
    cu::fixTextSize(*text, 120, boxW, boxH);
    double s = text->size();
    EXPECT_LT(s, 120);
    // The search leaves the last size tried: within one unit of the largest that fits.
    auto fitsAt = [&](double size) {
        // Measures a fresh text at the tried size, so the check does not depend on what the search
        // did to the original.
        auto probe = engine::Text::create({text->text(), 0, 0, 0, 0, "", size});
        return probe->width() <= boxW && probe->height() <= boxH;
    };
    EXPECT_TRUE(fitsAt(s - 1));
    EXPECT_FALSE(fitsAt(s + 1));
}

TEST_F(Layout, AFittingTextEndsJustBelowTheLargestSize) {
    auto text = engine::Text::create({"نعم", 0, 0, 0, 0, "", 30});
    cu::fixTextSize(*text, 60, 2000, 2000);
    // Everything fits in a box this large, yet the limit of 60 is only approached from below: the
    // result is at least 59 and never 60.
    EXPECT_LT(text->size(), 60);
    EXPECT_GE(text->size(), 59);

    // No room to search: the size stays.
    auto small = engine::Text::create({"نعم", 0, 0, 0, 0, "", 33});
    cu::fixTextSize(*small, 21, 1, 1);
    // The text keeps 33 even though that is above the limit of 21 and cannot fit in a box of 1 by
    // 1.
    EXPECT_EQ(small->size(), 33);
}

TEST_F(Layout, FitInScreenTakesTheTighterShareAndNeverGrows) {
    const auto& d = engine::Display::get();
    double W = d.contentWidth(), H = d.contentHeight();
    struct Case {
        double w, h, expected;
    };
    // The scale is the smallest of 1, 0.9 W / w and 0.85 H / h. Full width gives 0.9 and full
    // height 0.85. For 1.8 W by 1.7 H either share gives 0.5.
    const Case cases[] = {
        {W * 0.5, H * 0.5, 1},   // fits already
        {W, H * 0.5, 0.9},       // too wide
        {W * 0.5, H, 0.85},      // too tall
        {W * 1.8, H * 1.7, 0.5}, // both: the width is tighter
        {W * 0.9, H * 0.85, 1},  // exactly the shares
    };
    for (const auto& c : cases)
        EXPECT_NEAR(cu::fitInScreen(c.w, c.h, 0.9, 0.85), c.expected, 1e-9) << c.w << "x" << c.h;
}

TEST_F(Layout, MovingBetweenGroupsKeepsThePlaceAndTheSizeOnScreen) {
    auto root = Group::create();
    auto big = Group::create(root);
    big->xScale = big->yScale = 2;
    big->x = 100;
    big->y = 50;
    auto small = Group::create(root);
    small->xScale = small->yScale = 0.5;
    small->x = -30;
    small->y = 400;
    auto box = Rect::create(10, 20, 40, 40, big.get());
    box->xScale = 1.5;
    auto before = box->contentBounds();

    cu::changeObjGroup(box, *small);
    EXPECT_EQ(box->parent(), small.get());
    // The moved object becomes the last child, so it is drawn above the others of its new group.
    EXPECT_EQ(small->child(small->numChildren()), box);
    // The box showed at 1.5 * 2 = 3 times its width. In a group of scale 0.5 it needs 3 / 0.5 = 6
    // to look the same, and for the height 1 * 2 / 0.5 = 4.
    EXPECT_DOUBLE_EQ(box->xScale, 6);
    EXPECT_DOUBLE_EQ(box->yScale, 4);
    auto after = box->contentBounds();
    EXPECT_NEAR(after.xMin, before.xMin, 1e-9);
    EXPECT_NEAR(after.yMax, before.yMax, 1e-9);

    // Keeping the local scale keeps the place only.
    cu::changeObjGroup(box, *big, true);
    EXPECT_DOUBLE_EQ(box->xScale, 6);
    // Only the centre can be compared here. A kept scale of 6 in a group of scale 2 shows the box
    // 12 times as wide, so its edges move.
    EXPECT_NEAR(box->parent()->localToContent(box->x, box->y).x, (after.xMin + after.xMax) / 2,
                1e-9);
}

// ---- files ----

TEST_F(Layout, FileExistsSaysWhatItFound) {
    writeDoc("here.txt", "x");
    EXPECT_TRUE(cu::fileExists("here.txt", engine::BaseDir::Documents));
    EXPECT_FALSE(cu::fileExists("gone.txt", engine::BaseDir::Documents));
    EXPECT_TRUE(loggedContains("File found: here.txt"));
    EXPECT_TRUE(loggedContains("File does not exist: gone.txt"));
}

TEST_F(Layout, CopyFileOutcomes) {
    using R = cu::CopyResult;
    const auto D = engine::BaseDir::Documents;
    struct Case {
        const char* what;
        // An absent value means that the file does not exist, which is different from an empty
        // file; the last case copies one of zero bytes.
        std::optional<std::string> source, dest; // present files before the copy
        std::string sourceName;
        bool overwrite;
        R expected;
        std::optional<std::string> destAfter;
    };
    // The s suffix builds strings of their full length. Without it the text would end at the zero
    // byte, and the case would no longer show that binary content survives.
    const Case cases[] = {
        {"a plain copy", "bytes\0\1"s, std::nullopt, "src.bin", false, R::SUCCESS, "bytes\0\1"s},
        {"an existing destination", "new", "old", "src.bin", false, R::DESTINATION_EXISTS, "old"},
        {"existing wins over a missing source", std::nullopt, "old", "src.bin", false,
         R::DESTINATION_EXISTS, "old"},
        {"overwrite", "new", "old", "src.bin", true, R::SUCCESS, "new"},
        {"a missing source", std::nullopt, std::nullopt, "src.bin", false, R::SOURCE_NOT_FOUND,
         std::nullopt},
        {"no source name", std::nullopt, std::nullopt, "", true, R::SOURCE_NOT_FOUND, std::nullopt},
        {"an empty source", ""s, std::nullopt, "src.bin", false, R::SUCCESS, ""s},
    };
    // Both files are removed first, so a case sees only what it writes itself.
    for (const auto& c : cases) {
        std::filesystem::remove(docPath("src.bin"));
        std::filesystem::remove(docPath("dst.bin"));
        if (c.source) writeDoc("src.bin", *c.source);
        if (c.dest) writeDoc("dst.bin", *c.dest);
        EXPECT_EQ(cu::copyFile(c.sourceName, D, "dst.bin", D, c.overwrite), c.expected) << c.what;
        // Without an expected content the destination must not exist at all: a failed copy may not
        // leave an empty file behind.
        if (c.destAfter)
            EXPECT_EQ(readDoc("dst.bin"), *c.destAfter) << c.what;
        else
            EXPECT_FALSE(std::filesystem::exists(docPath("dst.bin"))) << c.what;
    }
    // A destination that cannot be written: a folder with something in it stands there.
    writeDoc("src.bin", "x");
    // A folder with content can be neither opened for writing nor replaced by a file. The copy has
    // to report that and leave the folder as it was.
    std::filesystem::create_directories(docPath("taken/inside"));
    EXPECT_EQ(cu::copyFile("src.bin", D, "taken", D, true), R::WRITE_ERROR);
    EXPECT_TRUE(std::filesystem::is_directory(docPath("taken/inside")));
}

// ---- touch ----

class Touch : public CoreTest {
  protected:
    // The sounds must be loaded before a press can play one, and the stage hangs under the display
    // root so that injected touches can reach its objects.
    void SetUp() override {
        CoreTest::SetUp();
        engine::audio::clearPlays();
        Sounds::load();
        stage = Group::create(&engine::Display::get().root());
    }
    void TearDown() override {
        stage->removeSelf();
        CoreTest::TearDown();
    }
    void touch(const char* phase, double x, double y) {
        engine::Runtime::get().injectTouch(phase, x, y);
    }
    void run(double ms) { engine::Runtime::get().runVirtualFor(ms); }
    // Gives the file names without folders, in the order played. A name without a slash is kept
    // whole, because npos + 1 wraps round to 0.
    std::vector<std::string> played() const {
        std::vector<std::string> out;
        for (auto& p : engine::audio::plays())
            out.push_back(p.file.substr(p.file.rfind('/') + 1));
        return out;
    }
    engine::GroupPtr stage;
};

TEST_F(Touch, ThePressShrinksAndEveryEndRestoresAndReleases) {
    // A cancelled touch must undo the press just as a release does, or the button would stay small
    // and keep the focus.
    for (const char* end : {"ended", "cancelled"}) {
        auto button = Rect::create(200, 200, 100, 60, stage.get());
        cu::addTouchEffects(button);
        engine::audio::clearPlays();
        touch("began", 200, 200);
        run(100);
        EXPECT_NEAR(button->xScale, 0.95, 1e-9) << end;
        // While pressed the button holds the touch focus, so it also gets the end of the touch
        // when the finger has left it.
        EXPECT_EQ(engine::Runtime::get().focus(), button) << end;
        EXPECT_EQ(played(), std::vector<std::string>{"tap4.mp3"}) << end;
        touch(end, 200, 200);
        run(100);
        EXPECT_NEAR(button->xScale, 1, 1e-9) << end;
        EXPECT_NEAR(button->yScale, 1, 1e-9) << end;
        EXPECT_EQ(engine::Runtime::get().focus(), nullptr) << end;
        // The next round puts its button on the same spot, so the old one must not be there to
        // take the touch.
        button->removeSelf();
    }
}

TEST_F(Touch, KeepScaleReturnsToTheFirstScalesAndNoSoundStaysSilent) {
    auto icon = Rect::create(200, 200, 100, 60, stage.get());
    icon->xScale = icon->yScale = 0.8;
    cu::addTouchEffects(icon, true, {.noSound = true});
    engine::audio::clearPlays();
    touch("began", 200, 200);
    run(100);
    // The press takes 95 percent of the object's own scale: 0.8 * 0.95 = 0.76.
    EXPECT_NEAR(icon->xScale, 0.76, 1e-9);
    touch("cancelled", 200, 200);
    run(100);
    EXPECT_NEAR(icon->xScale, 0.8, 1e-9);
    // The first scales are stored on the object itself, and a release returns to them and not to
    // whatever the scale was at the next press.
    EXPECT_EQ(icon->getProperty("originalScaleX"), 0.8);
    EXPECT_TRUE(played().empty());
    // A second press mid-return still goes back to the first scales.
    touch("began", 200, 200);
    // The release follows after only 20 ms, much sooner than the other presses allow. A return
    // based on the current scale would drift a little with each quick tap.
    run(20);
    touch("ended", 200, 200);
    run(100);
    EXPECT_NEAR(icon->xScale, 0.8, 1e-9);
}

TEST_F(Touch, EasyTapFiresOnlyOnAReleaseThatNeverLeft) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, engine::Point>> script;
        int taps;
    };
    // The target covers 250 to 350 both ways, so (320, 310) is still inside and (600, 300) is
    // outside. Once the finger has left, coming back does not make it a tap again.
    const Case cases[] = {
        {"press and release", {{"began", {300, 300}}, {"ended", {300, 300}}}, 1},
        {"a slide inside",
         {{"began", {300, 300}}, {"moved", {320, 310}}, {"ended", {320, 310}}},
         1},
        {"out and back in",
         {{"began", {300, 300}},
          {"moved", {600, 300}},
          {"moved", {300, 300}},
          {"ended", {300, 300}}},
         0},
        {"cancelled", {{"began", {300, 300}}, {"cancelled", {300, 300}}}, 0},
    };
    for (const auto& c : cases) {
        auto target = Rect::create(300, 300, 100, 100, stage.get());
        auto picture = Rect::create(300, 300, 50, 50, stage.get());
        int taps = 0;
        // The target takes the touch while another object shows the press. The callback is still
        // given the target, which is checked inside it.
        cu::addEasyTap({.target = target,
                        .animTarget = picture,
                        .sound = Sounds::coinShow,
                        .onTap = [&](const engine::DisplayObjectPtr& t) {
                            EXPECT_EQ(t, target);
                            ++taps;
                            return true;
                        }});
        engine::audio::clearPlays();
        for (auto& [phase, p] : c.script) {
            touch(phase, p.x, p.y);
            // Running 30 ms between the phases lets each one begin while the animation of the
            // previous one may still be under way.
            run(30);
        }
        run(100);
        EXPECT_EQ(taps, c.taps) << c.what;
        EXPECT_EQ(played().size(), static_cast<size_t>(c.taps)) << c.what; // the sound follows
        EXPECT_NEAR(picture->xScale, 1, 1e-9) << c.what;
        // Focus and scale must be restored in the cases without a tap as well, or the next touch
        // would go to an old object.
        EXPECT_EQ(engine::Runtime::get().focus(), nullptr) << c.what;
        target->removeSelf();
        picture->removeSelf();
    }
}

TEST_F(Touch, ATouchAreaIsTheObjectsUnscaledSizeAndLetsTouchesThrough) {
    auto icon = Rect::create(400, 500, 60, 40, stage.get());
    icon->xScale = icon->yScale = 3; // not applied to the area
    bool beneathPressed = false;
    // Stands for something below the area. It returns false and only records whether the press
    // came through.
    icon->addEventListener("touch", [&](engine::Event& e) {
        if (e.phase == "began") beneathPressed = true;
        return false;
    });
    int taps = 0;
    auto area = cu::addTouchArea({.object = icon,
                                  .widthMult = 1,
                                  .heightMult = 1,
                                  .dx = 5,
                                  .onTap = [&](const engine::DisplayObjectPtr&) {
                                      ++taps;
                                      return true;
                                  }});
    EXPECT_EQ(area->parent(), stage.get());
    // The factors apply to the plain 60 by 40. The scale of 3 is left out, so the size is not 180
    // by 120, and dx moves the centre from 400 to 405.
    EXPECT_DOUBLE_EQ(area->width(), 60);
    EXPECT_DOUBLE_EQ(area->height(), 40);
    EXPECT_DOUBLE_EQ(area->x, 405);
    // The area is not drawn but must still receive touches, which the tap below shows.
    EXPECT_FALSE(area->isVisible);
    engine::audio::clearPlays();
    touch("began", 405, 500);
    touch("ended", 405, 500);
    EXPECT_TRUE(beneathPressed);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(played(), std::vector<std::string>{"tap4.mp3"});
}

TEST_F(Touch, AnEasyTapAreaSoundsAtThePressAndAgainWithItsOwnSound) {
    for (bool ownSound : {false, true}) {
        auto icon = Rect::create(400, 500, 60, 40, stage.get());
        int taps = 0;
        // Factors of 2 make the area 120 by 80 around (400, 500), so it reaches 460 across and 540
        // down. The picture itself ends at 430 and 520, which leaves (440, 530) to the area alone.
        cu::TouchAreaOptions o{.object = icon, .widthMult = 2, .heightMult = 2};
        if (ownSound) o.sound = Sounds::coinShow;
        o.touchEffect = o.easyTap = true;
        o.onTap = [&](const engine::DisplayObjectPtr&) { return ++taps > 0; };
        auto area = cu::addTouchArea(o);
        engine::audio::clearPlays();
        touch("began", 440, 530); // inside the area, outside the picture
        run(100);
        // The press shows on the picture although the finger is only on the area around it.
        EXPECT_NEAR(icon->xScale, 0.95, 1e-9);
        touch("ended", 440, 530);
        run(100);
        EXPECT_EQ(taps, 1);
        // The press gives the standard sound in both rounds. A sound of its own is added at the
        // tap and does not replace the first one.
        EXPECT_EQ(played().size(), ownSound ? 2u : 1u) << ownSound;
        EXPECT_NEAR(icon->xScale, 1, 1e-9);
        area->removeSelf();
        icon->removeSelf();
    }
}

// Both limits belong to the bounds on each axis, while a hundredth beyond either one is outside.
TEST(PointInBounds, EndsAreInside) {
    engine::Bounds b = engine::Bounds::of(0, 0, 10, 20);
    EXPECT_TRUE(cu::isPointInBounds({0, 0}, b));
    EXPECT_TRUE(cu::isPointInBounds({10, 20}, b));
    EXPECT_FALSE(cu::isPointInBounds({10.01, 5}, b));
    EXPECT_FALSE(cu::isPointInBounds({5, -0.01}, b));
}

// ---- attention animations ----

class Animations : public CoreTest {
  protected:
    void run(double ms) { engine::Runtime::get().runVirtualFor(ms); }
    // The lowest and highest x scale over a stretch of frames.
    std::pair<double, double> scaleRange(const engine::DisplayObjectPtr& o, double ms) {
        // Sampling frame by frame also moves the virtual time on by the given stretch, rounded up
        // to a whole frame, so whatever follows in a test starts from that later moment.
        double lo = 1e9, hi = -1e9;
        for (double t = 0; t < ms; t += 1000.0 / 60) {
            run(1000.0 / 60);
            lo = std::min(lo, o->xScale);
            hi = std::max(hi, o->xScale);
        }
        return {lo, hi};
    }
    engine::GroupPtr root = Group::create();
};

TEST_F(Animations, SmoothBeatingPulsesByDeltaOrToAScale) {
    auto a = Rect::create(0, 0, 10, 10, root.get());
    a->xScale = a->yScale = 0.8;
    // The final true makes 0.05 an amount added to the object's own scale, so it pulses between
    // 0.8 and 0.85. Without it, as for the second object, 1.1 is the scale to reach.
    cu::smoothBeating(a, 0, 0.05, 300, true);
    auto [alo, ahi] = scaleRange(a, 2000);
    EXPECT_NEAR(alo, 0.8, 0.002);
    EXPECT_NEAR(ahi, 0.85, 0.002);

    auto b = Rect::create(0, 0, 10, 10, root.get());
    cu::smoothBeating(b, 0, 1.1, 300);
    auto [blo, bhi] = scaleRange(b, 2000);
    EXPECT_NEAR(blo, 1, 0.002);
    EXPECT_NEAR(bhi, 1.1, 0.002);

    // Callers stop it by its tag.
    engine::transition::cancelTag(cu::kBeatingTag);
    EXPECT_EQ(engine::transition::count(), 0u);
}

TEST_F(Animations, ACountedBeatingStopsAndReturnsToItsScales) {
    auto a = Rect::create(0, 0, 10, 10, root.get());
    a->xScale = 0.7;
    a->yScale = 0.9;
    // The two scales differ on purpose: after two beats each axis has to return to its own value,
    // not to 1 or to the other's.
    cu::smoothBeating(a, 100, 1.2, 200, false, 2);
    run(1500);
    EXPECT_EQ(engine::transition::count(), 0u);
    EXPECT_NEAR(a->xScale, 0.7, 1e-9);
    EXPECT_NEAR(a->yScale, 0.9, 1e-9);
}

TEST_F(Animations, AnimationsEndWithTheirObject) {
    auto a = Rect::create(0, 0, 10, 10, root.get());
    cu::smoothBeating(a);
    cu::jiggle(a);
    // Fifty beats of 200 ms alone last 10 seconds, so this chain would still be running at the
    // final check if the removal did not end it.
    cu::beatTransition2(a, 200, 0, 50, 100);
    run(500);
    EXPECT_GT(engine::transition::count(), 0u);
    a->removeSelf();
    run(5000);
    EXPECT_EQ(engine::transition::count(), 0u);
}

TEST_F(Animations, OneBeatGoesToAnAbsoluteScaleAndBack) {
    auto a = Rect::create(0, 0, 10, 10, root.get());
    a->xScale = a->yScale = 0.5;
    std::vector<std::string> calls;
    // 1.1 is the scale reached, not a factor on 0.5; as a factor the peak would be only 0.55.
    cu::oneBeatTransition(a, 0, 200, 1.1,
                          {.onStart = [&] { calls.push_back("start"); },
                           .onMiddle = [&] { calls.push_back("middle"); },
                           .onComplete = [&] { calls.push_back("complete"); }});
    auto [lo, hi] = scaleRange(a, 450);
    EXPECT_NEAR(hi, 1.1, 1e-9);
    EXPECT_NEAR(lo, 0.5, 0.05);
    EXPECT_NEAR(a->xScale, 0.5, 1e-9);
    // Each callback comes exactly once and in this order, the middle one between growing and
    // shrinking.
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "middle", "complete"}));
}

TEST_F(Animations, BeatsRestBetweenThemAndChainsRunApart) {
    auto a = Rect::create(0, 0, 10, 10, root.get());
    // A beat lasts 100 ms and is followed by 300 ms at rest, so the three stretches measured below
    // hold the first beat, the pause and the second beat.
    cu::beatTransition(a, 100, 0, 2, 1.2);
    auto [lo1, hi1] = scaleRange(a, 100);
    EXPECT_GT(hi1, 1.19);
    auto [rlo, rhi] = scaleRange(a, 300); // the rest between beat 1 and beat 2
    EXPECT_NEAR(rlo, 1, 1e-9);
    EXPECT_NEAR(rhi, 1, 1e-9);
    auto [lo2, hi2] = scaleRange(a, 100);
    EXPECT_GT(hi2, 1.19);

    // Two chains with their own base scales and timings.
    auto b = Rect::create(0, 0, 10, 10, root.get());
    auto c = Rect::create(0, 0, 10, 10, root.get());
    b->xScale = b->yScale = 2;
    c->xScale = c->yScale = 2;
    // The second object has the same scale of 2 but does not keep it, so its single beat brings it
    // to 1.
    cu::beatTransition2(b, 100, 0, 2, 50, 1.5, true);
    cu::beatTransition2(c, 100, 0, 1, 0, 1.5, false);
    // At 160 ms the first chain has done its beat of 100 and its rest of 50 and is just into the
    // second beat, which the next measurement then catches whole.
    run(160);
    EXPECT_NEAR(c->xScale, 1, 1e-9); // around 1 without keepScale
    auto [blo, bhi] = scaleRange(b, 200);
    EXPECT_GT(bhi, 2.95); // 1.5 times its own scale 2, with the curve's overshoot
    EXPECT_LT(bhi, 3.2);
    EXPECT_NEAR(b->xScale, 2, 1e-9);
    EXPECT_EQ(engine::transition::count(), 0u);
}

TEST_F(Animations, DismissRunsItsCallbackOrRemoves) {
    auto kept = Rect::create(0, 0, 10, 10, root.get());
    bool called = false;
    // Both a callback and removal are asked for, and the callback wins: the object fades and
    // shrinks to 0.2 but stays, and its removal is left to the callback.
    cu::addDismissTransition(kept, {.onComplete = [&] { called = true; }, .remove = true});
    auto gone = Rect::create(0, 0, 10, 10, root.get());
    cu::addDismissTransition(gone, {.remove = true});
    run(300);
    EXPECT_TRUE(called);
    EXPECT_FALSE(kept->isRemoved());
    EXPECT_NEAR(kept->alpha, 0, 1e-9);
    EXPECT_NEAR(kept->xScale, 0.2, 1e-9);
    EXPECT_TRUE(gone->isRemoved());
}

TEST_F(Animations, ThePopInStartsSmallAndEndsWhereTheObjectWas) {
    auto a = Rect::create(0, 0, 10, 10, root.get());
    a->xScale = a->yScale = 0.6;
    a->alpha = 0.9;
    cu::addShowupTransition(a, {.delay = 100});
    // Without the start values during the delay the object would show at full size first and then
    // jump.
    EXPECT_NEAR(a->xScale, 0.2, 1e-9); // at the start values while the delay runs
    EXPECT_NEAR(a->alpha, 0, 1e-9);
    auto [lo, hi] = scaleRange(a, 650);
    EXPECT_GT(hi, 0.6); // overshoots on the way
    EXPECT_NEAR(a->xScale, 0.6, 1e-9);
    EXPECT_NEAR(a->alpha, 0.9, 1e-9);

    // After a dismissal the current values are no guide to where the object belongs. The end
    // values are therefore the ones given, here 1.5 across, and 1 for those left out, not the 0.6
    // and 0.9 it has now.
    cu::addShowupTransition(a, {.time = 200, .fromDismissed = true, .xScale = 1.5});
    run(250);
    EXPECT_NEAR(a->xScale, 1.5, 1e-9);
    EXPECT_NEAR(a->yScale, 1, 1e-9);
    EXPECT_NEAR(a->alpha, 1, 1e-9);
}

TEST_F(Animations, OscillateSwingsAroundTheRestingX) {
    auto a = Rect::create(0, 0, 10, 10, root.get());
    a->x = 70;
    // The stored value is the resting place and wins over the current x of 70.
    a->setProperty("oscX", 50);
    cu::oscillate(a, 1, 20, 400);
    run(1000.0 / 60 * 6); // 100 ms, a quarter of the wave
    // One wave of 400 ms is at its crest after 100 ms: 50 + 20 = 70. When the wave is over the
    // object is back at exactly 50.
    EXPECT_NEAR(a->x, 70, 0.01);
    run(400);
    EXPECT_NEAR(a->x, 50, 1e-9);
}

TEST_F(Animations, ShakesGrowByTheirSteps) {
    auto a = Rect::create(0, 0, 10, 10, root.get());
    cu::shakeIt(a, 10, 2, 50, 0, 10, 0);
    // Starting from 0, the resting rotation, means that a side the shake never reached would show
    // as 0 and fail.
    double lo = 0, hi = 0;
    for (double t = 0; t < 450; t += 1000.0 / 60) {
        run(1000.0 / 60);
        lo = std::min(lo, a->rotation);
        hi = std::max(hi, a->rotation);
    }
    EXPECT_NEAR(lo, -10, 1e-9); // the second shake: angle 20
    EXPECT_NEAR(hi, 10, 1e-9);
    EXPECT_NEAR(a->rotation, 0, 1e-9);
}

// ---- counting a number ----

TEST_F(Animations, CountingWritesEveryFrameAndEndsOnTheValue) {
    struct Case {
        double end;
        std::string separator;
        std::string last;
    };
    // A separator goes only between groups of three digits, so 999 has none and the minus sign is
    // not followed by one. An empty separator switches the grouping off.
    const Case cases[] = {{10000, ",", "10,000"},      {999, ",", "999"},  {-1000, ",", "-1,000"},
                          {1234567, " ", "1 234 567"}, {12.5, "", "12.5"}, {10000, "", "10000"}};
    for (const auto& c : cases) {
        auto text = engine::Text::create({"", 0, 0, 0, 0, "", 30}, root.get());
        std::vector<std::string> shown;
        bool done = false;
        // The text goes through a callback here, while the owner is the object the counting
        // belongs to. Each string written is kept, so the first and the last can be checked.
        counter_animation::showNumber({.setText = [&](const std::string& s) { shown.push_back(s); },
                                       .owner = text,
                                       .endValue = c.end,
                                       .separator = c.separator,
                                       .prefix = "x",
                                       .duration = 500,
                                       .onComplete = [&] { done = true; }});
        run(600);
        ASSERT_FALSE(shown.empty()) << c.last;
        // The last text is the exact end value and not the value of the last frame before the end.
        EXPECT_EQ(shown.back(), "x" + c.last);
        EXPECT_TRUE(done) << c.last;
        // The number of decimals comes from the end value and holds from the first frame, so the
        // count starts at "0.0" and the text does not change its length between 1 and 1.5.
        if (c.end == 12.5) {
            EXPECT_EQ(shown.front(), "x0.0");
            for (auto& s : shown)
                EXPECT_EQ(s.size() - s.find('.'), 2u) << s; // one decimal on every frame
        }
    }
}

TEST(CounterFormat, SeparatorsAndDecimals) {
    using counter_animation::decimalsOf;
    using counter_animation::formatNumber;
    EXPECT_EQ(decimalsOf(12.5), 1);
    EXPECT_EQ(decimalsOf(10000), 0);
    EXPECT_EQ(decimalsOf(0.25), 2);
    EXPECT_EQ(formatNumber(1234.56, 2, ","), "1,234.56");
    EXPECT_EQ(formatNumber(100, 0, ","), "100");
    // A small negative number that rounds to zero must not keep its sign and show as "-0".
    EXPECT_EQ(formatNumber(-0.2, 0, ","), "0");
    // Rounding comes before grouping: 99999.96 becomes 100000.0 first, and only then are the
    // separators placed.
    EXPECT_EQ(formatNumber(99999.96, 1, ","), "100,000.0");
}

TEST_F(Animations, CountingOnAPlainTextIsCancelledWithIt) {
    auto text = engine::Text::create({"", 0, 0, 0, 0, "", 30}, root.get());
    // Without a callback or an owner the text given as target is both written to and watched.
    auto h = counter_animation::showNumber({.target = text, .endValue = 50, .duration = 1000});
    run(500);
    EXPECT_FALSE(text->text().empty());
    text->removeSelf();
    // The count still had 500 ms to go when its text was removed, so it can only have stopped
    // because of the removal.
    run(100);
    EXPECT_FALSE(engine::transition::isRunning(h));
}

} // namespace
} // namespace vendrix::test
