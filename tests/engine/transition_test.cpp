// Transitions on the virtual clock: timing, from/delta, several at once, cancel, pause, proxies
// and targets that go away.
#include <gtest/gtest.h>

#include "engine/clock.h"
#include "engine/effects.h"
#include "engine/emitter.h"
#include "engine/log.h"
#include "engine/render_context.h"
#include "engine/runtime.h"
#include "engine/scroll_view.h"
#include "engine/shapes.h"
#include "engine/snapshot.h"
#include "engine/text.h"
#include "engine/transition.h"

using namespace vendrix::engine;

namespace {

class TransitionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetEngine();
        rect = Rect::create(0, 0, 100, 100, root.get());
    }
    void TearDown() override { resetEngine(); }
    // Runs virtual frames until the clock reads at least ms.
    void until(double ms) {
        while (Clock::get().nowMs() < ms - 1e-6)
            rt.stepVirtual();
    }
    Runtime& rt = Runtime::get();
    GroupPtr root = Group::create();
    std::shared_ptr<Rect> rect;
};

} // namespace

TEST_F(TransitionTest, ToRunsOverItsTimeAfterItsDelay) {
    std::vector<std::string> calls;
    transition::to(
        rect,
        {.props = {{"x", 300}, {"alpha", 0}},
         .delay = 100,
         .onStart = [&] { calls.push_back("start@" + std::to_string(int(Clock::get().nowMs()))); },
         .onComplete = [&] { calls.push_back("complete"); }});
    until(50);
    EXPECT_EQ(rect->x, 0);
    EXPECT_TRUE(calls.empty());
    until(100);
    EXPECT_EQ(calls, std::vector<std::string>{"start@100"});
    until(350); // half of the default 500 ms, linear
    EXPECT_NEAR(rect->x, 150, 1e-6);
    EXPECT_NEAR(rect->alpha, 0.5, 1e-6);
    until(600);
    EXPECT_EQ(rect->x, 300);
    EXPECT_EQ(rect->alpha, 0);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], "complete");
    EXPECT_EQ(transition::count(), 0u);
}

TEST_F(TransitionTest, StartValuesAreReadWhenTheDelayEnds) {
    transition::to(rect, {.props = {{"x", 100}}, .time = 200, .delay = 200});
    rect->x = 50; // moved by something else during the delay
    until(300);
    EXPECT_NEAR(rect->x, 75, 1e-6);
}

TEST_F(TransitionTest, FromShowsTheStartAtOnceAlsoDuringTheDelay) {
    rect->x = 500;
    rect->xScale = 1;
    transition::from(rect, {.props = {{"x", 100}, {"xScale", 0.2}}, .time = 400, .delay = 300});
    EXPECT_EQ(rect->x, 100); // before any frame
    EXPECT_DOUBLE_EQ(rect->xScale, 0.2);
    until(250);
    EXPECT_EQ(rect->x, 100);
    until(500);
    EXPECT_NEAR(rect->x, 300, 1e-6);
    until(700);
    EXPECT_EQ(rect->x, 500);
    EXPECT_DOUBLE_EQ(rect->xScale, 1);
}

TEST_F(TransitionTest, DeltaMovesByTheGivenAmounts) {
    rect->y = 10;
    rect->xScale = 0.8;
    transition::to(rect, {.props = {{"y", 65}, {"xScale", 0.05}}, .time = 100, .delta = true});
    until(120);
    EXPECT_DOUBLE_EQ(rect->y, 75);
    EXPECT_DOUBLE_EQ(rect->xScale, 0.85);
    transition::from(rect, {.props = {{"y", -50}}, .time = 100, .delta = true});
    EXPECT_DOUBLE_EQ(rect->y, 25); // starts 50 above, ends where it stood
    until(300);
    EXPECT_DOUBLE_EQ(rect->y, 75);
}

TEST_F(TransitionTest, SeveralAtOnceEachOnItsOwnProperties) {
    transition::to(rect, {.props = {{"xScale", 2}}, .time = 400, .easing = "inSine"});
    transition::to(rect, {.props = {{"y", 100}}, .time = 200, .easing = easing::outQuad});
    until(100);
    EXPECT_NEAR(rect->y, easing::outQuad(100, 200, 0, 100), 1e-6);
    EXPECT_NEAR(rect->xScale, easing::inSine(100, 400, 1, 1), 1e-6);
    until(200);
    EXPECT_EQ(rect->y, 100);
    EXPECT_EQ(transition::count(), 1u);
    until(400);
    EXPECT_EQ(rect->xScale, 2);
}

TEST_F(TransitionTest, CancelByHandleObjectAndTag) {
    auto other = Rect::create(0, 0, 10, 10, root.get());
    int completed = 0;
    auto done = [&] { ++completed; };
    auto h = transition::to(rect, {.props = {{"x", 100}}, .onComplete = done});
    transition::to(rect, {.props = {{"y", 100}}, .onComplete = done});
    transition::to(other, {.props = {{"x", 100}}, .tag = "beat", .onComplete = done});
    transition::to(other, {.props = {{"y", 100}}, .tag = "beat", .onComplete = done});
    transition::to(other, {.props = {{"alpha", 0}}, .tag = "fade", .onComplete = done});
    until(100);
    transition::cancel(h);
    EXPECT_FALSE(transition::isRunning(h));
    transition::cancelTag("beat");
    EXPECT_EQ(transition::count(), 2u);
    transition::cancel(rect);
    EXPECT_EQ(transition::count(), 1u);
    double xAtCancel = rect->x;
    until(1000);
    EXPECT_EQ(rect->x, xAtCancel); // stays where it was cancelled
    EXPECT_EQ(completed, 1);       // only "fade" ran out
    EXPECT_EQ(other->alpha, 0);
}

TEST_F(TransitionTest, PauseAndResumeShiftTheTimeline) {
    auto h = transition::to(rect, {.props = {{"x", 100}}, .time = 200});
    transition::to(rect, {.props = {{"y", 100}}, .time = 200, .tag = "t"});
    until(100);
    transition::pause(h);
    transition::pauseTag("t");
    until(1000);
    EXPECT_NEAR(rect->x, 50, 1e-6);
    EXPECT_NEAR(rect->y, 50, 1e-6);
    transition::resume(rect); // both, by object
    until(1050);
    EXPECT_NEAR(rect->x, 75, 1e-6);
    until(1100);
    EXPECT_EQ(rect->x, 100);
    EXPECT_EQ(rect->y, 100);
}

TEST_F(TransitionTest, RemovedTargetCancelsWithoutOnComplete) {
    bool completed = false;
    transition::to(rect, {.props = {{"x", 100}}, .onComplete = [&] { completed = true; }});
    // Also an ancestor's removal, and an owner token that ends.
    auto child = Rect::create(0, 0, 1, 1);
    auto g = Group::create(root.get());
    g->insert(child);
    transition::to(child, {.props = {{"x", 100}}, .onComplete = [&] { completed = true; }});
    Liveness screen;
    auto free = Rect::create(0, 0, 1, 1, root.get());
    transition::to(
        free, {.props = {{"x", 100}}, .onComplete = [&] { completed = true; }, .owner = screen});
    until(100);
    rect->removeSelf();
    g->removeSelf();
    screen.end();
    until(1000);
    EXPECT_FALSE(completed);
    EXPECT_EQ(transition::count(), 0u);
    EXPECT_LT(free->x, 100);
}

TEST_F(TransitionTest, ProxyCallsBackOnEveryStep) {
    std::vector<double> seen;
    auto proxy =
        TweenProxy::create({{"p", 0}}, [&](const TweenProxy& p) { seen.push_back(p.get("p")); });
    bool completed = false;
    transition::to(proxy,
                   {.props = {{"p", 1}}, .time = 100, .onComplete = [&] { completed = true; }});
    until(200);
    ASSERT_GE(seen.size(), 6u);
    EXPECT_NEAR(seen[0], Clock::kVirtualFrameMs / 100, 1e-6);
    EXPECT_EQ(seen.back(), 1);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(TransitionTest, NamedAndUnknownEasings) {
    registerEasing("half", [](double, double, double b, double c) { return b + c / 2; });
    std::string logged;
    auto prev = setLogSink([&](std::string_view l) { logged += std::string(l); });
    transition::to(rect, {.props = {{"x", 100}}, .time = 400, .easing = "half"});
    transition::to(rect, {.props = {{"y", 100}}, .time = 400, .easing = "noSuchCurve"});
    setLogSink(prev);
    EXPECT_NE(logged.find("noSuchCurve"), std::string::npos);
    until(100);
    EXPECT_NEAR(rect->x, 50, 1e-6);
    EXPECT_NEAR(rect->y, 25, 1e-6); // linear
}

TEST_F(TransitionTest, OvershootingAlphaIsKeptButDrawnClamped) {
    // A group that swings past 1 must not brighten its half-transparent child past its own alpha.
    auto g = Group::create(root.get());
    auto child = Rect::create(0, 0, 10, 10, g.get());
    child->alpha = 0.5;
    transition::to(g, {.props = {{"alpha", 0.5}}, .time = 300, .easing = "inBack"});
    until(50);
    EXPECT_GT(g->alpha, 1); // the object keeps the curve's value
    struct AlphaContext : RenderContext {
        int maxAlpha = -1;
        void addTriangles(const Texture*, BlendMode, const Vertex* v, size_t n, const uint16_t*,
                          size_t) override {
            for (size_t i = 0; i < n; ++i)
                maxAlpha = std::max(maxAlpha, int(v[i].a));
        }
        void pushClip(const Bounds&) override {}
        void popClip() override {}
    } ctx;
    g->draw(ctx, Affine{}, 1.0);
    EXPECT_NEAR(ctx.maxAlpha, 128, 1);

    // Below 0 it is simply not drawn.
    g->alpha = -0.2;
    AlphaContext none;
    root->draw(none, Affine{}, 1.0);
    EXPECT_EQ(none.maxAlpha, 255) << "only the fixture's own opaque rect is drawn";
}

TEST_F(TransitionTest, PropertiesOfMasksEffectsTextScrollViewsAndEmitters) {
    // Every animatable property the display objects add, driven half way and to the end.
    auto masked = Group::create(root.get());
    masked->setMask(
        Mask::fromTexture(std::make_shared<Texture>(4, 4, std::vector<uint8_t>(64, 255))));
    rect->effect.set("exposure");
    TextOptions to;
    to.text = "كلمة";
    to.fontSize = 40;
    auto text = Text::create(to, root.get());
    auto snap = Snapshot::create(100, 100, root.get());
    snap->effect.setChain({"brightness", "greyscale"});
    ScrollViewOptions vo;
    vo.width = 500;
    vo.height = 200;
    auto view = ScrollView::create(vo, root.get());
    auto emitter = Emitter::create(nlohmann::json{{"speed", 10}, {"maxParticles", 5}},
                                   BaseDir::Resource, root.get());
    ASSERT_TRUE(emitter);
    struct Case {
        DisplayObjectPtr target;
        const char* key;
        double start, end;
    } cases[] = {
        {masked, "maskX", 0, 80},        {masked, "maskScaleY", 1, 3},
        {rect, "effect.exposure", 0, 1}, {snap, "effect.brightness.intensity", 0, -0.5},
        {text, "size", 40, 60},          {view, "height", 200, 240},
        {emitter, "speed", 10, 50},
    };
    for (auto& c : cases)
        transition::to(c.target, {.props = {{c.key, c.end}}, .time = 200});
    until(100);
    for (auto& c : cases)
        EXPECT_NEAR(c.target->getProperty(c.key).value_or(-99), (c.start + c.end) / 2, 1e-6)
            << c.key;
    until(200);
    for (auto& c : cases)
        EXPECT_NEAR(c.target->getProperty(c.key).value_or(-99), c.end, 1e-6) << c.key;
    EXPECT_DOUBLE_EQ(masked->mask()->x, 80);
    EXPECT_DOUBLE_EQ(view->height(), 240);
    EXPECT_DOUBLE_EQ(text->size(), 60);
    EXPECT_DOUBLE_EQ(emitter->params().speed, 50);
}
