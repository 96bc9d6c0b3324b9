// Animation state: crossfades, queued delays counted from the call, reversed entries, loops,
// the silent entry queued animations enter behind, and the notifications with their delivery.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "skeleton_support.h"

using namespace skeleton_test;

namespace {

const char* kFile = R"("bones": [{"name": "root"}, {"name": "mover", "parent": "root"}],
    "slots": [{"name": "s", "bone": "mover", "attachment": "body"}],
    "skins": [{"name": "default", "attachments": {"s": {"body": {"width": 10, "height": 10}}}}],
    "events": {"ping": {"int": 3}},
    "animations": {
      "left": {"bones": {"mover": {"translate": [{"x": 10}, {"time": 1, "x": 10}]}}},
      "right": {"bones": {"mover": {"translate": [{"x": 30}, {"time": 1, "x": 30}]}}},
      "slide": {"bones": {"mover": {"translate": [{"x": 0}, {"time": 1, "x": 10}]}},
                "events": [{"time": 0.25, "name": "ping"}]},
      "win": {"bones": {"mover": {"translate": [{"x": 5}, {"time": 1, "x": 5}]}}},
      "idle": {"bones": {"mover": {"rotate": [{"value": 0}, {"time": 0.5, "value": 20}]}}}
    })";

class AnimationStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        data = readSkeleton(kFile);
        ASSERT_TRUE(data);
        sk = Skeleton::create(data);
        stateData = std::make_shared<AnimationStateData>(data);
        state = std::make_shared<AnimationState>(stateData);
        state->addListener(recorder());
    }
    AnimationStateListener recorder() {
        AnimationStateListener l;
        auto rec = [this](const char* kind) {
            return [this, kind](TrackEntry& e) { log.push_back(kind + (":" + e.animation->name)); };
        };
        l.start = rec("start");
        l.interrupt = rec("interrupt");
        l.end = rec("end");
        l.dispose = rec("dispose");
        l.complete = rec("complete");
        l.event = [this](TrackEntry& e, const AnimationEvent& ev) {
            log.push_back("event:" + e.animation->name + ":" + ev.data->name + ":" +
                          std::to_string(ev.intValue));
        };
        return l;
    }
    void step(double dt) {
        state->update(dt);
        state->apply(*sk);
    }
    double x() { return sk->findBone("mover")->x; }
    using Log = std::vector<std::string>;

    SkeletonDataPtr data;
    SkeletonPtr sk;
    std::shared_ptr<AnimationStateData> stateData;
    AnimationStatePtr state;
    Log log;
};

} // namespace

TEST_F(AnimationStateTest, MixOfTwoAnimationsIsHalfWayAtItsMidpoint) {
    stateData->defaultMix = 0.2;
    state->setAnimation(0, "left", false);
    step(0);
    EXPECT_DOUBLE_EQ(x(), 10);
    state->setAnimation(0, "right", false);
    step(0.1);
    EXPECT_NEAR(x(), 20, 1e-9);
    step(0.05);
    EXPECT_NEAR(x(), 25, 1e-9);
    step(0.05);
    EXPECT_NEAR(x(), 30, 1e-9);
    EXPECT_EQ(log,
              (Log{"start:left", "interrupt:left", "start:right", "end:left", "dispose:left"}));
    // A mix set for the pair wins over the default.
    stateData->setMix("right", "left", 1);
    EXPECT_DOUBLE_EQ(state->setAnimation(0, "left", false)->mixDuration, 1);
}

TEST_F(AnimationStateTest, QueuedAnimationMixesInFromTheSetupPose) {
    stateData->defaultMix = 0.2;
    sk->findBone("mover")->x = 99; // a stray pose: the queue starts from the setup pose
    state->addAnimation(0, "right", false, 0);
    // Delay 0 behind the silent entry starts it at once, crossfading over the mix time.
    step(0);
    EXPECT_NEAR(x(), 0, 1e-9);
    step(0.1);
    EXPECT_NEAR(x(), 15, 1e-9);
    step(0.1);
    EXPECT_NEAR(x(), 30, 1e-9);
    state->clearTrack(0);
    sk->setToSetupPose();
    stateData->defaultMix = 0.5;
    state->addAnimation(0, "right", false, 0.25);
    step(0.25);
    EXPECT_NEAR(x(), 0, 1e-9);
    step(0.25);
    EXPECT_NEAR(x(), 15, 1e-9);
}

TEST_F(AnimationStateTest, ReversedEntryPosesBackwardsAndFiresNoEvents) {
    state->addAnimation(0, "slide", false, 0, true);
    step(0.25);
    EXPECT_NEAR(x(), 7.5, 1e-9); // at 1 - 0.25
    EXPECT_NEAR(state->current(0)->animationTime(), 0.75, 1e-9);
    step(1);
    EXPECT_NEAR(x(), 0, 1e-9);
    EXPECT_EQ(log, (Log{"start:slide", "complete:slide"}));

    // Played forwards, the same entry fires its event once, with the event's own int.
    state->clearTrack(0);
    log.clear();
    state->addAnimation(0, "slide", false, 0);
    step(0.2);
    step(0.1);
    step(1);
    EXPECT_EQ(log, (Log{"start:slide", "event:slide:ping:3", "complete:slide"}));
}

TEST_F(AnimationStateTest, DelayCountsFromTheMomentOfQueuing) {
    stateData->defaultMix = 0.1;
    step(5); // the state idles a while first: that time must not count
    state->addAnimation(0, "win", false, 0.8);
    step(0.5);
    step(0.29);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(state->current(0)->isEmptyEntry());
    step(0.02);
    EXPECT_EQ(log, (Log{"start:win"}));
    EXPECT_NEAR(state->current(0)->trackTime, 0.01, 1e-9);
    // A follow-up queued on the running view waits for its own delay behind "win".
    state->addAnimation(0, "idle", true, 1.3);
    step(1.28);
    EXPECT_EQ(log, (Log{"start:win", "complete:win"}));
    step(0.02);
    EXPECT_EQ(log, (Log{"start:win", "complete:win", "interrupt:win", "start:idle"}));
}

TEST_F(AnimationStateTest, TheSilentEntrySendsNoNotification) {
    stateData->defaultMix = 0.1;
    state->addAnimation(0, "win", false, 0);
    TrackEntryPtr empty = state->current(0);
    ASSERT_TRUE(empty->isEmptyEntry());
    Log own;
    empty->listener.start = [&](TrackEntry&) { own.push_back("start"); };
    empty->listener.interrupt = [&](TrackEntry&) { own.push_back("interrupt"); };
    empty->listener.end = [&](TrackEntry&) { own.push_back("end"); };
    empty->listener.dispose = [&](TrackEntry&) { own.push_back("dispose"); };
    empty->listener.complete = [&](TrackEntry&) { own.push_back("complete"); };
    for (int i = 0; i < 80; ++i)
        step(1.0 / 60);
    state->addAnimation(0, "left", false, 0);
    step(0.05);
    step(0.2);
    state->clearTrack(0);
    EXPECT_TRUE(own.empty());
    EXPECT_EQ(log, (Log{"start:win", "complete:win", "interrupt:win", "start:left", "end:win",
                        "dispose:win", "end:left", "dispose:left"}));
    // The pose stays after the track is cleared.
    double held = x();
    step(1);
    EXPECT_DOUBLE_EQ(x(), held);
    EXPECT_FALSE(state->apply(*sk));
}

TEST_F(AnimationStateTest, LoopsCompleteOncePerPass) {
    state->addAnimation(0, "idle", true, 0);
    for (int i = 0; i < 4; ++i)
        step(0.26);
    EXPECT_EQ(log, (Log{"start:idle", "complete:idle", "complete:idle"}));
    EXPECT_NEAR(sk->findBone("mover")->rotation, (1.04 - 1.0) / 0.5 * 20, 1e-6);
}

TEST_F(AnimationStateTest, DroppedNotificationsAreNeverDelivered) {
    AnimationStateListener dropper;
    dropper.event = [this](TrackEntry&, const AnimationEvent&) {
        state->clearListenerNotifications();
    };
    state->addListener(dropper);
    state->addAnimation(0, "slide", false, 0);
    step(2); // the event and the complete are queued together; the event's listener drops the rest
    EXPECT_EQ(log, (Log{"start:slide", "event:slide:ping:3"}));
    EXPECT_EQ(state->pendingNotifications(), 0u);

    log.clear();
    state->clearListeners();
    state->setAnimation(0, "left", false);
    step(2);
    EXPECT_TRUE(log.empty());
}

TEST_F(AnimationStateTest, UnknownAnimationIsAProgrammingError) {
    try {
        state->addAnimation(0, "nope", false, 0);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Animation not found: nope");
    }
    EXPECT_THROW(state->setAnimation(0, "nope", true), std::invalid_argument);
    EXPECT_EQ(state->current(0), nullptr); // nothing was queued
}

TEST_F(AnimationStateTest, OneLongFirstStepStartsAndCompletesAtOnce) {
    // A state first advanced by the whole app age (30 s) with a 1 s animation queued.
    stateData->defaultMix = 0.1;
    state->addAnimation(0, "win", false, 0);
    state->update(30);
    EXPECT_EQ(log, (Log{"start:win"})); // starts are delivered by update
    state->apply(*sk);
    EXPECT_EQ(log, (Log{"start:win", "complete:win"})); // completes by apply
    EXPECT_NEAR(x(), 5, 1e-9);                          // fully mixed in, on its last pose
    step(1);
    EXPECT_EQ(log.size(), 2u); // a held, non-looping entry completes once
}
