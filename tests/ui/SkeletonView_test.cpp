/*
 * Plays the probe skeleton's animations on the virtual clock and checks when they start and end,
 * which frames redraw the view and what is left after a failed load or a despose.
 * SpineUtils::loadSkeleton gives the view, addAnimation starts or queues an animation, and the
 * frames then move it on. Notes listens to the view's state and stamps starts and completions with
 * the frame clock, so they can be compared with the time of the call. Times are allowed 17 ms, one
 * frame at 60 a second. Loaded atlases stay in a cache shared by the views.
 */
#include "ui/SkeletonView.h"

#include "engine/clock.h"
#include "engine/error.h"
#include "engine/timer.h"
#include "skeleton_fixture.h"

namespace vendrix::test {
namespace {

using engine::getTimer;
using engine::Runtime;

// Start and complete times (frame-clock ms) of each animation a view plays.
struct Notes {
    std::vector<std::pair<std::string, double>> starts, completes;
    // The listener keeps a pointer to this object, so the Notes must stay where it is and outlive
    // whatever the view still plays.
    explicit Notes(SkeletonView& v) {
        engine::skeleton::AnimationStateListener l;
        l.start = [this](engine::skeleton::TrackEntry& e) {
            starts.emplace_back(e.animation->name, getTimer());
        };
        l.complete = [this](engine::skeleton::TrackEntry& e) {
            completes.emplace_back(e.animation->name, getTimer());
        };
        v.state->addListener(l);
    }
};

class SkeletonViewTest : public SkeletonTest {};

TEST_F(SkeletonViewTest, AViewMadeLateTakesTheAppAgeAsItsFirstStep) {
    // The view's first step is the 30 seconds the app has already run, which carries "win" through
    // its start and its end in one go.
    Runtime::get().runVirtualFor(30000);
    for (int extra : {0, 1}) {
        auto v = SpineUtils::loadSkeleton("probe.atlas", "probe.json", 0.1, extra);
        Notes n(*v);
        v->addAnimation("win");
        frames();
        EXPECT_EQ(n.starts.size(), 1u);
        EXPECT_EQ(n.completes.size(), 1u);
        EXPECT_FALSE(v->onAnim);
        // Extra frames 0: the setup pose drawn at creation stays; 1: the last pose is drawn.
        EXPECT_NEAR(drawn(*v).y, extra ? -100 : 0, 1e-3) << "extra " << extra;
        v->despose();
    }
}

TEST_F(SkeletonViewTest, ADelayCountsFromTheCallAndKeepClockQueuesBehind) {
    Runtime::get().runVirtualFor(5000);
    auto v = SpineUtils::loadSkeleton("probe.atlas", "probe.json", 0);
    Notes n(*v);
    frames(30); // the view has run for a while before the restart
    double called = getTimer();
    v->addAnimation("win", false, 0.8);
    // With the last argument true the clock is not restarted and the delay counts from the start
    // of "win": 800 + 1300 = 2100 ms after the call. Counted from its end, about a second later,
    // it would be near 3100.
    v->addAnimation("idle", true, 1.3, false, true);
    EXPECT_TRUE(v->hasLoop);
    Runtime::get().runVirtualFor(3000);
    ASSERT_EQ(n.starts.size(), 2u);
    EXPECT_EQ(n.starts[0].first, "win");
    EXPECT_NEAR(n.starts[0].second - called, 800, 17);
    EXPECT_EQ(n.starts[1].first, "idle");
    EXPECT_NEAR(n.starts[1].second - called, 2100, 17);
}

// A restart puts the view clock back to 0 on the frame clock's own reading: the view goes on at
// once (no frozen view) and never steps backwards.
TEST_F(SkeletonViewTest, ARestartedViewGoesOnAtOnce) {
    auto v = SpineUtils::loadSkeleton("probe.atlas", "probe.json", 0);
    Runtime::get().runVirtualFor(2000);
    // 7,200,000 ms is two hours. The offset must come from the frame clock's own reading, which
    // the checks on timerOffset and lastTime pin down.
    engine::Clock::get().setUpTimeBase(7'200'000); // the device has been up for two hours
    double called = getTimer();
    v->addAnimation("turn", false, 0.5);
    EXPECT_DOUBLE_EQ(v->timerOffset, called);
    EXPECT_DOUBLE_EQ(v->lastTime, 0);
    // Listening after the call still catches the start, because the 0.5 s delay holds it back.
    Notes n(*v);
    frames();
    EXPECT_GE(v->lastTime, 16);
    Runtime::get().runVirtualFor(1200);
    ASSERT_EQ(n.starts.size(), 1u);
    EXPECT_NEAR(n.starts[0].second - called, 500, 17);
    ASSERT_EQ(n.completes.size(), 1u);
    // 500 ms of delay and 500 ms of "turn" itself.
    EXPECT_NEAR(n.completes[0].second - called, 1000, 17);
}

TEST_F(SkeletonViewTest, ClearingALoopingViewStopsItsRedraws) {
    auto v = SpineUtils::loadSkeleton("probe.atlas", "probe.json", 0);
    v->addAnimation("idle", true);
    frames(10);
    // A looping view redraws once a frame; after the clear the count must stand still at 10.
    EXPECT_EQ(v->redraws(), 10u);
    v->clearAnimations();
    EXPECT_FALSE(v->hasLoop);
    auto pose = drawn(*v);
    frames(10);
    EXPECT_EQ(v->redraws(), 10u);
    EXPECT_NEAR(drawn(*v).x, pose.x, 1e-6); // the pose stays
}

TEST_F(SkeletonViewTest, ExtraFramesDecideWhetherTheLastPoseIsDrawn) {
    for (int extra : {0, 1}) {
        auto v = SpineUtils::loadSkeleton("probe.atlas", "probe.json", 0, extra);
        // A small delay keeps the completion off a frame boundary.
        v->addAnimation("turn", false, 0.01);
        // "turn" is over after about 510 ms, so the view has been at rest for a while when the
        // pose is read. Without extra frames the last drawing is from before the end, short of
        // -50.
        Runtime::get().runVirtualFor(1000);
        if (extra)
            EXPECT_NEAR(drawn(*v).y, -50, 1e-3);
        else
            EXPECT_GT(drawn(*v).y, -50 + 0.5); // the frame before completion
        // Idle again: no further work however long it rests.
        auto before = v->redraws();
        frames(20);
        EXPECT_EQ(v->redraws(), before);
        v->despose();
    }
}

TEST_F(SkeletonViewTest, SpeedUpShortensTheAnimation) {
    auto v = SpineUtils::loadSkeleton("probe.atlas", "probe.json", 0);
    Notes n(*v);
    // At double speed the one-second "win" ends after 500 ms.
    v->speedUp(2);
    double t0 = getTimer();
    v->addAnimation("win");
    Runtime::get().runVirtualFor(1000);
    ASSERT_EQ(n.completes.size(), 1u);
    EXPECT_NEAR(n.completes[0].second - t0, 500, 17);
}

TEST_F(SkeletonViewTest, NothingHappensAfterDespose) {
    auto parent = engine::Group::create();
    auto v = SpineUtils::loadSkeleton("probe.atlas", "probe.json", 0);
    parent->insert(v);
    v->addAnimation("idle", true);
    frames(3);
    v->despose();
    EXPECT_EQ(parent->numChildren(), 0);
    EXPECT_TRUE(v->disposed());
    EXPECT_FALSE(v->skeleton);
    auto redraws = v->redraws();
    frames(10);
    EXPECT_EQ(v->redraws(), redraws);
    // The view was the last to listen for frames, so the runtime has no such listener left.
    EXPECT_FALSE(Runtime::get().hasEventListener("enterFrame"));
    // Every call on a disposed view is harmless.
    v->addAnimation("win", false, 1);
    v->clearAnimations();
    v->refresh(1);
    v->hideSlot("body");
    v->scale(2);
    EXPECT_EQ(v->getBoneGroup("body"), nullptr);
    v->despose();
}

TEST_F(SkeletonViewTest, AnUnknownAnimationIsAScriptError) {
    auto v = SpineUtils::loadSkeleton("probe.atlas", "probe.json");
    // Called directly, the error reaches the caller; thrown inside a timer it ends up with the
    // runtime's unhandled errors instead.
    EXPECT_THROW(v->addAnimation("nope"), engine::ScriptError);
    engine::performWithDelay(10, [v] { v->addAnimation("missing", true); });
    Runtime::get().runVirtualFor(50);
    auto errors = Runtime::get().takeUnhandledErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "Animation not found: missing");
    // The failed call asked for a loop, yet the flag must not be left set.
    EXPECT_FALSE(v->hasLoop);
}

TEST_F(SkeletonViewTest, MissingFilesGiveAnEmptyViewAndAClearLine) {
    struct Case {
        const char *atlas, *json, *line;
    };
    const Case cases[] = {
        {"probe.atlas", "none.json", "SpineUtils: cannot load skeleton data/none.json"},
        {"none.atlas", "probe.json", "SpineUtils: cannot load atlas data/none.atlas"},
    };
    for (const auto& c : cases) {
        logged.clear();
        auto v = SpineUtils::loadSkeleton(c.atlas, c.json);
        // A failed load still gives a view, already disposed, so callers can go on using it
        // without a null check.
        ASSERT_TRUE(v);
        EXPECT_TRUE(v->disposed()) << c.json;
        EXPECT_TRUE(loggedContains(c.line)) << c.line;
        v->addAnimation("win", true, 1);
        v->scale(2);
        frames(2);
        v->despose();
    }
    // The one kept is probe.atlas: the first case loaded it before its skeleton file failed.
    EXPECT_EQ(SpineUtils::cachedAtlases(), 1u); // a failed atlas is not kept
}

TEST_F(SkeletonViewTest, TheAtlasIsReadOnceAndTheSkeletonEveryTime) {
    auto a = SpineUtils::loadSkeleton("probe.atlas", "probe.json");
    // With the file gone, the second load can succeed only from the cache. After clearCache the
    // atlas has to be read again, and the load fails.
    std::filesystem::remove(m_res / "data/probe.atlas");
    auto b = SpineUtils::loadSkeleton("probe.atlas", "probe.json");
    EXPECT_FALSE(b->disposed());
    EXPECT_EQ(SpineUtils::cachedAtlases(), 1u);
    EXPECT_NE(a->skeleton, b->skeleton);
    SpineUtils::clearCache();
    EXPECT_TRUE(SpineUtils::loadSkeleton("probe.atlas", "probe.json")->disposed());
}

TEST_F(SkeletonViewTest, SlotsAndBonesByName) {
    auto v = SpineUtils::loadSkeleton("probe.atlas", "probe.json");
    v->changeBoneColor("body", 1, 0, 0, 0.5);
    auto c = v->skeleton->findSlot("body")->mesh->vertexColor(0);
    EXPECT_NEAR(c.g, 0, 0.01);
    EXPECT_NEAR(c.a, 0.5, 0.01);
    v->hideSlot("body");
    EXPECT_EQ(v->skeleton->findSlot("body")->attachment, nullptr);
    // No frame has run since hideSlot, so the mesh itself must have been switched off and not left
    // for the next redraw.
    EXPECT_FALSE(v->skeleton->findSlot("body")->mesh->isVisible); // hidden at once
    logged.clear();
    v->hideSlot("nope");
    v->changeBoneColor("nobone", 0, 0, 0);
    // One line for each unknown name, and no error thrown.
    EXPECT_EQ(logged.size(), 2u);
    v->scale(2);
    EXPECT_DOUBLE_EQ(v->skeleton->scaleX, 2);
    // scale keeps the vertical flip: 2 gives 2 across and -2 down.
    EXPECT_DOUBLE_EQ(v->skeleton->scaleY, -2);
    ASSERT_TRUE(v->getBoneGroup("buttonTop"));
    EXPECT_EQ(v->getBoneGroup("none"), nullptr);
}

} // namespace
} // namespace vendrix::test
