// Small animations on the virtual clock: the countdown's ticks and end (paused and resumed in the
// middle), the clock's turns, colour tweens at their midpoint, arc tweens, the sprites' sequences
// and emitters with replaced keys.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "engine/shapes.h"
#include "engine/text.h"
#include "kit_fixture.h"
#include "ui/ClockAnim.h"
#include "ui/countDown.h"
#include "ui/particleDesigner.h"
#include "ui/sprites.h"
#include "ui/transition_color.h"
#include "ui/transition_rotate.h"

namespace vendrix::test {
namespace {

// The shared part of these tests records what a countdown reports and when. Times come from the
// virtual clock, so they can be compared with exact schedules.
class AnimTest : public KitTest {
  protected:
    // Ticks and the end, each with the clock time it came at.
    struct Log {
        std::vector<std::pair<int, double>> ticks;
        // A negative time means the end never came. Clock times start at 0, so no real end can
        // look like this.
        double elapsedAt = -1;
    };
    // Both callbacks hold a reference to log, so the Log must outlive the countdown's last report.
    // The tests declare it before they create the countdown.
    countDown::Options options(Log& log, double total, double tick = 1000) {
        countDown::Options o;
        o.totalTime = total;
        o.tickTime = tick;
        o.onTick = [&log](int n) { log.ticks.push_back({n, engine::Clock::get().nowMs()}); };
        o.elapsedListener = [&log] { log.elapsedAt = engine::Clock::get().nowMs(); };
        return o;
    }
};

// The number of ticks is rounded up: 3500 ms in steps of 1000 gives 4. They come at 0, 1000, 2000
// and 3000, and the end comes at 4000, a whole number of steps, not at 3500.
TEST_F(AnimTest, ACountdownTicksDownAndEnds) {
    Log log;
    auto cd = countDown::create(options(log, 3500));
    ASSERT_EQ(log.ticks.size(), 1u) << "the first tick comes before create returns";
    EXPECT_EQ(log.ticks[0], (std::pair{4, 0.0}));
    EXPECT_EQ(cd->remainTicks(), 4);
    runTo(5000);
    std::vector<int> counts;
    for (auto [n, at] : log.ticks) {
        counts.push_back(n);
        // Tick n is due 4 - n steps after the start: 4 at 0 ms and 1 at 3000 ms.
        EXPECT_NEAR(at, 1000.0 * (4 - n), 17) << "tick " << n;
    }
    EXPECT_EQ(counts, (std::vector<int>{4, 3, 2, 1})) << "no tick 0";
    EXPECT_NEAR(log.elapsedAt, 4000, 17);
    EXPECT_EQ(cd->remainTicks(), 0);
    EXPECT_FALSE(cd->running());
    // The log is the witness here: a pause that took effect would write a timerPause line.
    cd->pause(); // ignored once ended
    cd->resume();
    EXPECT_FALSE(loggedContains("timerPause"));
}

TEST_F(AnimTest, PauseAndResumeInTheMiddleDelayTheRest) {
    Log log;
    auto cd = countDown::create(options(log, 3000));
    runTo(1500); // ticks 3 (at 0) and 2 (at 1000) reported
    // The pause falls halfway between two ticks. The 500 ms left of that step must be kept, so
    // that after the resume at 4000 the next tick comes at 4500 and not a full step later.
    cd->pause();
    EXPECT_TRUE(loggedContains("timerPause"));
    runTo(4000);
    EXPECT_EQ(cd->remainTicks(), 2) << "the count last reported";
    EXPECT_EQ(log.ticks.size(), 2u) << "nothing ticks while paused";
    cd->resume();
    EXPECT_TRUE(loggedContains("timerResume"));
    runTo(8000);
    ASSERT_EQ(log.ticks.size(), 3u);
    EXPECT_EQ(log.ticks[2].first, 1);
    EXPECT_NEAR(log.ticks[2].second, 2000 + 2500, 17) << "delayed by the 2.5 s paused";
    EXPECT_NEAR(log.elapsedAt, 3000 + 2500, 17);
}

TEST_F(AnimTest, ACancelledCountdownIsSilent) {
    Log log;
    auto cd = countDown::create(options(log, 5000));
    runTo(1200);
    // Ticks 5 and 4 have been reported by now. Cancelling differs from running out: the end
    // listener is not called, and a later resume does nothing.
    cd->cancel();
    runTo(8000);
    EXPECT_EQ(log.ticks.size(), 2u);
    EXPECT_LT(log.elapsedAt, 0);
    cd->resume();
    EXPECT_FALSE(loggedContains("timerResume"));
}

TEST_F(AnimTest, ACountdownStopsWithItsOwner) {
    Log log;
    // The local variable hides the method of the same name, even in its own initialiser, so this->
    // is needed.
    auto options = this->options(log, 5000);
    {
        // The inner block stands for the life of a screen. When it closes at 1200 ms the owner is
        // destroyed, and the countdown has to notice that by itself.
        engine::Liveness screen;
        options.owner = screen;
        // The returned pointer is dropped, yet the tick at 1000 ms still arrives. The countdown
        // therefore runs without its creator holding it, and the owner is what ends it.
        countDown::create(options);
        runTo(1200);
    }
    runTo(8000);
    EXPECT_EQ(log.ticks.size(), 2u) << "no tick after the screen went";
    EXPECT_LT(log.elapsedAt, 0);
}

TEST_F(AnimTest, ACountdownWithNoTicksHasEndedAtOnce) {
    struct Case {
        double total, tick;
    };
    // A total or a tick that is not positive leaves nothing to count. NAN belongs here because
    // every ordering comparison with it is false, so a plain test for total <= 0 would let it
    // pass.
    for (Case c :
         {Case{0, 1000}, Case{-500, 1000}, Case{3000, 0}, Case{3000, -1}, Case{NAN, 1000}}) {
        Log log;
        auto cd = countDown::create(options(log, c.total, c.tick));
        // The clock has not moved since create(), so equal times mean that the end listener ran
        // inside that call.
        EXPECT_EQ(log.elapsedAt, engine::Clock::get().nowMs()) << c.total << " / " << c.tick;
        EXPECT_TRUE(log.ticks.empty());
        EXPECT_EQ(cd->remainTicks(), 0);
        EXPECT_FALSE(cd->running());
    }
    Log one;
    countDown::create(options(one, 1, 1000)); // any positive total is at least one tick
    runFor(1100);
    EXPECT_EQ(one.ticks.size(), 1u);
    // A total of 1 ms still takes one full step of 1000 ms. After running 1100 ms, the end
    // therefore lies 100 ms back.
    EXPECT_NEAR(one.elapsedAt, engine::Clock::get().nowMs() - 100, 20);
}

TEST_F(AnimTest, TheClockTurnsAQuarterEverySecond) {
    int ticks = 0;
    auto clock = ClockAnim::create(stage.get(), {[&] { ++ticks; }});
    ASSERT_TRUE(clock->hand && clock->shadow);
    EXPECT_DOUBLE_EQ(clock->hand->anchorX(), 0.05);
    double highest = 0;
    // The clock moves 1 ms at a time to catch the highest point of the swing. One long run would
    // show just the angle at rest.
    while (engine::Clock::get().nowMs() < 1400) {
        runFor(1);
        highest = std::max(highest, clock->hand->rotation);
    }
    EXPECT_EQ(ticks, 1);
    // The outBack rise peaks near 120% of the quarter and falls back through 110% at 70%.
    EXPECT_NEAR(highest, 108.4, 0.5);
    // By 1400 ms the first turn, begun after one second, is over. The overshoot must leave no
    // trace: the hand and its shadow rest at exactly 90 degrees.
    EXPECT_DOUBLE_EQ(clock->hand->rotation, 90);
    EXPECT_DOUBLE_EQ(clock->shadow->rotation, 90);
    runTo(3400);
    EXPECT_EQ(ticks, 3);
    EXPECT_DOUBLE_EQ(clock->hand->rotation, 270);
    // Destroying has to stop the turns as well as remove the object: the count is still 3 at 6000
    // ms. The pointer held here keeps the object readable afterwards.
    clock->destroy();
    EXPECT_TRUE(clock->isRemoved());
    runTo(6000);
    EXPECT_EQ(ticks, 3);

    struct Point {
        double p, value;
    };
    // The easing is called with elapsed time, duration, start and change. With 0 and 1 for the
    // last two, the result is a share of the turn: 1.1 is 99 of 90 degrees, and 0.95 is 85.5, a
    // dip below the target before it settles.
    for (Point pt : {Point{0, 0}, Point{0.7, 1.1}, Point{0.9, 0.95}, Point{1, 1}})
        EXPECT_NEAR(ClockAnim::clockEasing(pt.p * 300, 300, 0, 1), pt.value, 1e-9) << pt.p;
}

TEST_F(AnimTest, ColourTweensPassTheMidpoint) {
    auto rect = engine::Rect::create(0, 0, 10, 10, stage.get());
    // The half-transparent fill is there for the alpha check further down, since the colours given
    // to the tween carry no alpha.
    rect->setFillColor(0, 0, 0, 0.5f);
    engine::TextOptions to;
    to.text = "نص";
    auto text = engine::Text::create(to, stage.get());
    std::vector<engine::Color> updates;

    transition_color::fromtocolor(rect, "#000000", "#ffffff", 1000, 0);
    bool done = false;
    transition_color::fromtocolor(text, "#ff0000", "#0000ff", 400, 200, "inQuad",
                                  [&] { done = true; });
    transition_color::Options o;
    // This tween has the same rect as the 1000 ms one above. It is over after 200 ms, so the
    // rect's own colour is not checked before 500 ms.
    o.obj = rect;
    o.from = "#204060";
    o.to = "#4080c0";
    o.time = 200;
    o.onUpdateColor = [&](double r, double g, double b) {
        updates.push_back({static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)});
    };
    transition_color::fromtocolorOpt(o);

    runTo(100);
    EXPECT_FLOAT_EQ(text->fillColor.r, 1) << "before its delay the text keeps its colour";
    // Green is the telling channel: red is 1 both in the text's own white and in the starting
    // colour #ff0000, whose green would be 0.
    EXPECT_FLOAT_EQ(text->fillColor.g, 1);
    runTo(300);
    // The delay of 200 ms counts first: (300 - 200) / 400 = 0.25, and inQuad squares it to 0.0625.
    // At 400 ms the share is 0.5, squared 0.25, so red is 0.75 and blue 0.25.
    EXPECT_NEAR(text->fillColor.r, 1 - 0.0625, 0.02) << "inQuad a quarter of the way";
    runTo(400);
    EXPECT_NEAR(text->fillColor.r, 0.75, 0.03) << "midpoint of an inQuad tween";
    EXPECT_NEAR(text->fillColor.b, 0.25, 0.03);
    runTo(500);
    EXPECT_NEAR(rect->fillColor.r, 0.5, 0.02);
    EXPECT_NEAR(rect->fillColor.b, 0.5, 0.02);
    EXPECT_FLOAT_EQ(rect->fillColor.a, 0.5f) << "alpha is left alone";
    runTo(700);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(text->fillColor.b, 1);
    runTo(1100);
    EXPECT_FLOAT_EQ(rect->fillColor.g, 1);

    ASSERT_GE(updates.size(), 3u);
    EXPECT_NEAR(updates.front().r, 0x20 / 255.0, 1e-6) << "applied from the start";
    EXPECT_NEAR(updates.back().b, 0xc0 / 255.0, 1e-6);
    EXPECT_FALSE(transition_color::fromtocolor(nullptr, "#000000", "#ffffff"))
        << "no object, no tween";
}

TEST_F(AnimTest, AColourTweenOnARemovedObjectStops) {
    auto rect = engine::Rect::create(0, 0, 10, 10, stage.get());
    auto h = transition_color::fromtocolor(rect, "#000000", "#ffffff", 1000);
    runTo(300);
    // Nobody cancels the tween here. It has to find out that its object is gone and stop well
    // before its 1000 ms are up.
    rect->removeSelf();
    runTo(400);
    EXPECT_FALSE(engine::transition::isRunning(h));
}

TEST_F(AnimTest, ArcTweensTurnAboutTheirCentre) {
    const double pi = std::numbers::pi;
    auto head = engine::Rect::create(200, 100, 10, 10, stage.get()); // angle 0 about (100, 100)
    transition_rotate::Params p;
    p.center = {100, 100};
    p.radius = 50; // not its distance of 100: the start radius wins
    // Without delta the angle is absolute. The head goes from 0 to a quarter turn on radius 50,
    // passes about (135.4, 135.4) halfway, and stops at (100, 150).
    p.angleTo = pi / 2;
    p.time = 400;
    bool started = false, ended = false;
    p.onStart = [&] { started = true; };
    p.onComplete = [&] { ended = true; };
    transition_rotate::doRotate(head, p);
    runTo(200);
    EXPECT_TRUE(started);
    EXPECT_NEAR(head->x, 100 + 50 * std::cos(pi / 4), 1.5);
    EXPECT_NEAR(head->y, 100 + 50 * std::sin(pi / 4), 1.5) << "y grows downwards: clockwise";
    runTo(450);
    EXPECT_TRUE(ended);
    EXPECT_NEAR(head->x, 100, 1e-9);
    EXPECT_NEAR(head->y, 150, 1e-9);

    // With delta and angle 0 it keeps its ray and only changes radius.
    transition_rotate::Params ray;
    ray.center = {100, 100};
    ray.radius = 60;
    // The head now stands straight below the centre at (100, 150). With no turn, that direction is
    // kept while the radius goes from 60 to 20, which ends at 100 + 20 = 120.
    ray.toRadius = 20;
    ray.delta = true;
    ray.angleTo = 0;
    ray.time = 300;
    ray.ease = "inOutSine";
    transition_rotate::doRotate(head, ray);
    runTo(900);
    EXPECT_NEAR(head->x, 100, 1e-9);
    EXPECT_NEAR(head->y, 120, 1e-9);

    // Delta turns by the angle from where it stands.
    ray.toRadius.reset();
    ray.radius = 20;
    ray.angleTo = pi;
    transition_rotate::doRotate(head, ray);
    runTo(1300);
    EXPECT_NEAR(head->x, 100, 1e-9);
    EXPECT_NEAR(head->y, 80, 1e-9);
}

TEST_F(AnimTest, SpritesCutTheirSheetsAndPlayTheirSequences) {
    // With no object to stand on, the sprite goes to the display's top layer.
    auto spin = loading::showSprite(nullptr);
    ASSERT_TRUE(spin);
    EXPECT_EQ(spin->parent(), display.top().get());
    EXPECT_EQ(spin->sequence(), "allWay");
    EXPECT_TRUE(spin->isPlaying());
    EXPECT_DOUBLE_EQ(spin->width(), 64);
    // Three rounds of 550 ms and 140 ms more: still playing shows the loop, and the frame shows
    // the place within the fourth round.
    runFor(550 * 3 + 140);
    EXPECT_TRUE(spin->isPlaying()) << "loops";
    EXPECT_EQ(spin->frame(), 2);

    // Given an object, the sprite takes its parent and position from it. A time of its own also
    // selects the sequence named custom instead of the default one.
    auto marker = engine::Rect::create(300, 400, 5, 5, stage.get());
    loading::Options fast;
    fast.time = 200;
    auto custom = loading::showSprite(marker.get(), fast);
    EXPECT_EQ(custom->parent(), stage.get());
    EXPECT_EQ(custom->x, 300);
    EXPECT_EQ(custom->sequence(), "custom");

    auto hand = hand_tap::showSprite(stage.get(), 10, 20);
    ASSERT_TRUE(hand);
    EXPECT_FALSE(hand->isPlaying());
    EXPECT_DOUBLE_EQ(hand->width(), 172) << "untrimmed size";
    EXPECT_DOUBLE_EQ(hand->height(), 236);
    // The hand stands still until a sequence is asked for, and this one stops on its last picture
    // instead of starting again.
    hand_tap::playSeq(hand, "down");
    runFor(400);
    EXPECT_FALSE(hand->isPlaying()) << "plays once";
    EXPECT_EQ(hand->sheetFrame(), 3);
    hand_tap::playSeq(hand, "up");
    runFor(150);
    EXPECT_EQ(hand->sheetFrame(), 1);

    auto g = glow::showSprite(stage.get(), 0, 0);
    ASSERT_TRUE(g);
    EXPECT_EQ(glow::getSheet().size(), 5u);
    EXPECT_EQ(glow::getSheet()[4].y, 661);
    EXPECT_DOUBLE_EQ(g->height(), 163);
}

TEST_F(AnimTest, EmittersTakeTheirReplacedKeys) {
    auto plain = particleDesigner::newEmitter("greatEmit.json");
    ASSERT_TRUE(plain);
    // An empty object of replacements must change nothing, so the whole description is compared,
    // not single keys.
    auto same = particleDesigner::newEmitterWithParms("greatEmit.json", std::nullopt,
                                                      nlohmann::json::object());
    ASSERT_TRUE(same);
    EXPECT_EQ(same->description(), plain->description()) << "no overrides: the file as it is";

    auto red = particleDesigner::newEmitterWithParms(
        "greatEmit.json", engine::BaseDir::Resource,
        {{"startColorRed", 1}, {"startColorGreen", 0}, {"startParticleSize", 12}});
    ASSERT_TRUE(red);
    EXPECT_DOUBLE_EQ(red->params().startColor[0], 1);
    EXPECT_DOUBLE_EQ(red->params().startColor[1], 0);
    EXPECT_DOUBLE_EQ(red->params().startParticleSize, 12);
    // A key that was not replaced keeps the file's value. The plain emitter supplies that value,
    // so the test need not repeat it.
    EXPECT_EQ(red->params().finishParticleSize, plain->params().finishParticleSize);

    // A missing file gives a null pointer, so callers have to check the result before use.
    EXPECT_EQ(particleDesigner::newEmitter("nothing.json"), nullptr);
}

} // namespace
} // namespace vendrix::test
