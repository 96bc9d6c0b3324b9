/*
 * Drives buttons and two-state switches with injected touches and checks their animations,
 * callbacks, sounds and touch focus. The fixture's button() and toggle() build a view on the
 * stage, place it and remember it for disposal. A test then sends touch phases, lets frames pass
 * so that the skeleton can move, and reads the name of the animation playing. Callbacks and focus
 * are checked straight after the touch, without waiting for a frame. Tap sounds are counted from
 * the engine's record of plays.
 */
#include "ui/SpineButton.h"

#include "engine/display.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "skeleton_fixture.h"
#include "core/Sounds.h"
#include "ui/SpineToggle.h"

namespace vendrix::test {
namespace {

using engine::Runtime;

// Buttons and switches on the game's own skeleton files (build/assets), on the stage at the
// centre of the screen, pressed with injected touches.
class SpineButtonTest : public SkeletonTest {
  protected:
    // The resource directory must point at the built assets before a test creates a view, since
    // the views are made from skeleton files named without a path.
    void SetUp() override {
        SkeletonTest::SetUp();
        engine::setBaseDir(engine::BaseDir::Resource,
                           std::filesystem::path(VENDRIX_BINARY_DIR) / "assets");
        m_stage = engine::Display::get().scenes();
    }
    // Views go before the base fixture is torn down. Some tests have already disposed theirs, and
    // those are still in m_made, so despose() is called on them a second time here.
    void TearDown() override {
        for (auto& v : m_made)
            v->despose();
        SkeletonTest::TearDown();
    }
    // The default position equals the default of touch(), so a test that gives neither presses the
    // middle of its button. The parent in the options is overwritten with the stage.
    SpineButtonPtr button(SpineButtonOptions o, double x = 540, double y = 960) {
        o.parent = m_stage.get();
        auto b = SpineButton::create(std::move(o));
        b->x = x, b->y = y;
        m_made.push_back(b);
        return b;
    }
    // The callback keeps the raw pointer told, so the caller's vector has to live as long as the
    // switch can still be flipped.
    SpineTogglePtr toggle(bool on, double x, double y, std::vector<bool>* told) {
        SpineToggleOptions o;
        o.jsonFile = "buttonSideSound.json";
        o.state = on;
        o.parent = m_stage.get();
        o.onToggled = [told](bool s) { told->push_back(s); };
        auto t = SpineToggle::create(o);
        t->x = x, t->y = y;
        m_made.push_back(t);
        return t;
    }
    static void touch(const char* phase, double x = 540, double y = 960) {
        Runtime::get().injectTouch(phase, x, y);
    }
    static size_t taps() {
        size_t n = 0;
        // Plays are told apart by label, not by file, so another entry that shares the tap's file
        // is not counted. The comparison adds 1 or 0.
        for (auto& p : engine::audio::plays())
            n += p.label == Sounds::tap.name;
        return n;
    }
    engine::GroupPtr m_stage;
    std::vector<std::shared_ptr<SkeletonView>> m_made;
};

TEST_F(SpineButtonTest, TheRequestedWidthChoosesTheStockClass) {
    struct Case {
        double width;
        int cls;
    };
    // The pairs sit on both sides of each limit: 220, 336 and 422 still belong to the lower class,
    // and one more moves to the next. Class 4 has no upper limit, so 700 stays in it.
    const Case cases[] = {{100, 1}, {220, 1}, {221, 2}, {336, 2}, {337, 3},
                          {422, 3}, {423, 4}, {576, 4}, {700, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(SpineButton::widthClass(c.width), c.cls) << c.width;
    EXPECT_EQ(SpineButton::stockFile("red", 300), "buttonDefault2_red.json");
    // The stock skeleton is as wide as its class.
    for (const auto& [width, drawn] :
         std::vector<std::pair<double, double>>{{200, 216}, {330, 332}, {420, 418}, {800, 576}}) {
        // The drawn width follows the class and not the request: 200 falls in class 1 and is drawn
        // 216 wide, while 800 is drawn at 576, the width of class 4.
        SpineButtonOptions o;
        o.width = width;
        o.color = "blue";
        auto b = button(o);
        EXPECT_EQ(b->jsonFile, SpineButton::stockFile("blue", width));
        EXPECT_NEAR(b->contentWidth(), drawn, 2) << width;
    }
}

TEST_F(SpineButtonTest, APressLowersTheLabelAndATapPlaysTheSoundAndCallsOnTap) {
    auto label = engine::Group::create();
    // A starting offset other than 0 shows that the press is added to the label's own position: -7
    // + 8 = 1 when pressed, and back to -7 after the release.
    label->y = -7;
    int tapped = 0;
    SpineButtonOptions o;
    o.width = 220;
    o.mix = 0;
    o.tag = label;
    // The comma expression counts the tap and then returns true as the listener's result.
    o.onTap = [&](engine::Event&) { return ++tapped, true; };
    auto b = button(o);
    frames(5);
    touch("began");
    EXPECT_EQ(Runtime::get().focus(), b);
    frames(12);
    EXPECT_EQ(playing(*b), "pressIn");
    EXPECT_NEAR(label->y, -7 + 8, 0.01); // rides down with the top bone
    EXPECT_NEAR(label->xScale, 0.96, 1e-6);
    touch("ended");
    // No frame has passed since the release, so the callback and the sound must come from the
    // touch itself and not from the end of the pressOut animation.
    EXPECT_EQ(tapped, 1);
    EXPECT_EQ(taps(), 1u);
    EXPECT_EQ(Runtime::get().focus(), nullptr);
    frames(20);
    EXPECT_EQ(playing(*b), "pressOut");
    EXPECT_NEAR(label->y, -7, 0.01);
    EXPECT_NEAR(label->xScale, 1, 1e-6);
}

TEST_F(SpineButtonTest, DisablingTwiceChangesOnceAndADisabledTapIsSilent) {
    auto label = engine::Group::create();
    int tapped = 0, disabledTaps = 0;
    SpineButtonOptions o;
    o.width = 330;
    o.mix = 0;
    o.tag = label;
    o.onTap = [&](engine::Event&) { return ++tapped, true; };
    o.onDisabledTap = [&](engine::Event&) { return ++disabledTaps, true; };
    auto b = button(o);
    frames(5);
    b->setEnabled(false);
    // The track entry is kept to compare by identity. If the second setEnabled(false) queued the
    // animation again, the current entry would be a different object even though its name is the
    // same.
    auto entry = b->state->current(0);
    b->setEnabled(false);
    EXPECT_EQ(b->state->current(0), entry); // no second clear and queue
    EXPECT_TRUE(b->disabled);
    frames(12);
    EXPECT_EQ(playing(*b), "pressIn");
    EXPECT_DOUBLE_EQ(label->alpha, 0.9);
    EXPECT_LT(b->getBoneGroup("buttonTop")->y, 10 - 4); // shown pressed

    touch("began");
    EXPECT_EQ(Runtime::get().focus(), nullptr); // a disabled button takes no touches
    touch("ended");
    EXPECT_EQ(disabledTaps, 1);
    EXPECT_EQ(tapped, 0);
    EXPECT_EQ(taps(), 0u);

    b->setEnabled(true);
    frames(20);
    EXPECT_EQ(playing(*b), "pressOut");
    EXPECT_DOUBLE_EQ(label->alpha, 1);
    // The same pair of phases that reached onDisabledTap above now reaches onTap, which shows that
    // enabling restores the normal path.
    touch("began");
    touch("ended");
    EXPECT_EQ(tapped, 1);
}

TEST_F(SpineButtonTest, ACancelledTouchReleasesWithoutATap) {
    auto label = engine::Group::create();
    int tapped = 0;
    SpineButtonOptions o;
    o.width = 220;
    o.mix = 0;
    o.tag = label;
    o.onTap = [&](engine::Event&) { return ++tapped, true; };
    auto b = button(o);
    touch("began");
    frames(10);
    // A cancel must undo the press like a release does, with focus dropped, pressOut played and
    // the label back to scale, but without the callback or the sound.
    touch("cancelled");
    EXPECT_EQ(Runtime::get().focus(), nullptr);
    frames(20);
    EXPECT_EQ(playing(*b), "pressOut");
    EXPECT_NEAR(label->xScale, 1, 1e-6);
    EXPECT_EQ(tapped, 0);
    EXPECT_EQ(taps(), 0u);
    // The next touch elsewhere goes where it lands, not to the button.
    touch("began", 100, 100);
    // The point is far from the button at (540, 960). Focus still held from the cancelled touch
    // would show up here.
    EXPECT_EQ(Runtime::get().focus(), nullptr);
    touch("ended", 100, 100);
}

TEST_F(SpineButtonTest, ButtonsWithoutALabelOrSoundAndWithAnIdleBeforeThePress) {
    int tapped = 0;
    SpineButtonOptions o;
    o.jsonFile = "buttonVideo.json";
    o.mix = 0;
    o.noSound = true;
    o.addIdle = "idle";
    o.onTap = [&](engine::Event&) { return ++tapped, true; };
    auto b = button(o);
    touch("began");
    auto e = b->state->current(0);
    // The queue is followed through its next pointers, so a missing entry must stop the test
    // before it is dereferenced. The expected order after the current entry is idle, played in
    // reverse, then pressIn.
    ASSERT_TRUE(e && e->next);
    EXPECT_EQ(e->next->animation->name, "idle");
    EXPECT_TRUE(e->next->reverse);
    ASSERT_TRUE(e->next->next);
    EXPECT_EQ(e->next->next->animation->name, "pressIn");
    touch("ended");
    EXPECT_EQ(tapped, 1);
    // With noSound the callback still runs; just the tap sound is left out.
    EXPECT_EQ(taps(), 0u);
}

TEST_F(SpineButtonTest, AShortTouchFlipsTheSwitchAndALongOneDoesNot) {
    struct Case {
        bool on;
        double heldMs;
        bool flips;
        const char* after;
    };
    // Green is the on state. A hold of 200 ms flips and one of 600 ms does not, in both
    // directions. A flip ends in the animation that changes colour, and a long hold in the one
    // that returns to the old colour.
    const Case cases[] = {{true, 600, false, "pressOutGreen"},
                          {true, 200, true, "pressOutGreenToRed"},
                          {false, 200, true, "pressOutRedToGreen"},
                          {false, 600, false, "pressOutRed"}};
    for (const auto& c : cases) {
        std::vector<bool> told;
        auto t = toggle(c.on, 540, 960, &told);
        frames(5);
        EXPECT_EQ(playing(*t), c.on ? "pressOutGreen" : "pressOutRed"); // the rest pose
        touch("began");
        frames(2);
        EXPECT_EQ(playing(*t), c.on ? "pressInGreen" : "pressInRed");
        Runtime::get().runVirtualFor(c.heldMs);
        touch("ended");
        EXPECT_EQ(t->toggleState, c.flips ? !c.on : c.on);
        // The callback gets the new state, once, and is not called at all when nothing flips.
        EXPECT_EQ(told, c.flips ? std::vector<bool>{!c.on} : std::vector<bool>{});
        frames(2);
        EXPECT_EQ(playing(*t), c.after) << c.on << " " << c.heldMs;
        EXPECT_EQ(taps(), 0u); // the owner plays the sound
        // The next case puts its switch in the same place, so this one has to go first or it could
        // take the touches.
        t->despose();
    }
}

TEST_F(SpineButtonTest, TwoSwitchesAnimateFromTheirOwnStates) {
    std::vector<bool> toldA, toldB;
    auto a = toggle(true, 300, 960, &toldA);
    auto b = toggle(false, 800, 960, &toldB);
    frames(5);
    // The switch that is off is pressed first, while the other must keep its green pose. If the
    // two shared their state, the animation names would follow the wrong one.
    touch("began", 800, 960);
    frames(2);
    EXPECT_EQ(playing(*b), "pressInRed");
    EXPECT_EQ(playing(*a), "pressOutGreen");
    touch("ended", 800, 960);
    touch("began", 300, 960);
    frames(2);
    EXPECT_EQ(playing(*a), "pressInGreen");
    touch("ended", 300, 960);
    frames(20); // the press-out follows the press-in
    EXPECT_EQ(playing(*a), "pressOutGreenToRed");
    EXPECT_EQ(playing(*b), "pressOutRedToGreen");
    EXPECT_EQ(toldA, std::vector<bool>{false});
    EXPECT_EQ(toldB, std::vector<bool>{true});
}

TEST_F(SpineButtonTest, ACancelledTouchLeavesTheSwitchAsItWas) {
    std::vector<bool> told;
    auto t = toggle(true, 540, 960, &told);
    frames(5);
    touch("began");
    frames(3);
    // The touch has been short so far and would flip the switch if it ended. It is the cancel, not
    // the holding time, that keeps the state.
    touch("cancelled");
    EXPECT_EQ(Runtime::get().focus(), nullptr);
    frames(20);
    EXPECT_TRUE(t->toggleState);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(playing(*t), "pressOutGreen");
}

TEST_F(SpineButtonTest, ASwitchDisposedBeforeItsRestPoseIsLeftAlone) {
    std::vector<bool> told;
    auto t = toggle(true, 540, 960, &told);
    // Disposal comes before the first frame, so whatever the switch does later to take its rest
    // pose finds it already gone. The frames that follow must not raise an error.
    t->despose();
    frames(10);
    EXPECT_TRUE(Runtime::get().takeUnhandledErrors().empty());
}

} // namespace
} // namespace vendrix::test
