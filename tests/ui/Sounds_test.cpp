/*
 * Checks which sound file is played, at what volume and under what label, by reading the engine's
 * record of plays instead of listening. Each SoundsTest case starts from a reset engine with the
 * sounds loaded and an empty record, makes calls on Sounds, and moves virtual time on where a
 * delay is involved. The master volume is state that outlives a call: an entry's play sets it, and
 * a later tick is heard at whatever was left there. The last test needs no engine state and
 * compares the sound table with the files on disk.
 */
#include "core/Sounds.h"

#include <set>

#include "../core/core_fixture.h"
#include "engine/audio.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/shapes.h"

namespace vendrix::test {
namespace {

class SoundsTest : public CoreTest {
  protected:
    // The record is cleared last, after the reset and the load, so played() in a test holds
    // nothing from the setup.
    void SetUp() override {
        CoreTest::SetUp();
        engine::resetEngine();
        Sounds::load();
        engine::audio::clearPlays();
    }
    std::vector<std::string> played() {
        std::vector<std::string> out;
        // The folder is cut off at the last slash. For a name with no slash, rfind gives npos, and
        // npos + 1 wraps to 0, so the whole name is kept.
        for (auto& p : engine::audio::plays())
            out.push_back(p.file.substr(p.file.rfind('/') + 1));
        return out;
    }
    void run(double ms) { engine::Runtime::get().runVirtualFor(ms); }
};

TEST_F(SoundsTest, TheSwitchIsReadWhenTheSoundStarts) {
    Sounds::play(Sounds::tap);
    // A delay of 0.0 differs from no delay: the play is missing from the record until run(50) lets
    // the timer fire.
    Sounds::play(Sounds::coinCollect, 0.0); // from a timer, not at once
    EXPECT_EQ(played(), std::vector<std::string>{"tap4.mp3"});
    run(50);
    EXPECT_EQ(played(), (std::vector<std::string>{"tap4.mp3", "correct_coin.mp3"}));
    EXPECT_DOUBLE_EQ(engine::audio::plays().back().volume, 0.6);

    // This tap is pending when the switch goes off, so it must be dropped when its 100 ms are up.
    // The four calls after it cover the other ways to start a sound, and the count stays at 2.
    Sounds::play(Sounds::tap, 100.0);
    app_settings::set(app_settings::soundOn, false); // switched off before the delay ends
    run(200);
    Sounds::play(Sounds::tap);
    Sounds::playKey(3);
    Sounds::playTick();
    Sounds::play("tap4.mp3");
    EXPECT_EQ(played().size(), 2u);
}

TEST_F(SoundsTest, ListsAreTakenInTurn) {
    Sounds::play(Sounds::doubleprize);
    Sounds::play(Sounds::doubleprize);
    Sounds::play(Sounds::doubleprize);
    auto p = played();
    // The list has two files, so the third play comes back to the first one. Which file starts is
    // left open, hence the comparison between plays and not with fixed names.
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NE(p[0], p[1]);
    EXPECT_EQ(p[0], p[2]);
    for (auto& f : p)
        EXPECT_TRUE(f == "Collect Coins 2.mp3" || f == "h9.mp3") << f;
    EXPECT_GE(Sounds::soundIndex(), 1);
    EXPECT_LE(Sounds::soundIndex(), 10);
}

TEST_F(SoundsTest, KeySoundsStepWithTheDragLength) {
    // Five files serve any length, wrapping round: 6 gives (6 - 1) % 5 = 0, the first file again,
    // and 12 gives 11 % 5 = 1, the second.
    const std::pair<int, const char*> cases[] = {
        {1, "b11.mp3"}, {2, "b12.mp3"}, {5, "b15.mp3"}, {6, "b11.mp3"}, {12, "b12.mp3"}};
    for (auto [n, file] : cases) {
        engine::audio::clearPlays();
        Sounds::playKey(n);
        EXPECT_EQ(played(), std::vector<std::string>{file}) << n;
        EXPECT_EQ(engine::audio::plays().back().label, "keySounds");
    }
}

TEST_F(SoundsTest, FileFactorsSetTheMasterVolumeAndTicksKeepIt) {
    struct Case {
        const Sounds::Entry& entry;
        double volume;
    };
    // The volumes are the setting times the file's factor. The setting here is 0.6, so fakeFriends
    // with factor 0.4 gives 0.24, and slideQuestion with 1.2 gives 0.72, louder than the setting
    // itself.
    const Case cases[] = {{Sounds::gameIntro, 0.3},      {Sounds::tap, 0.6},
                          {Sounds::slideQuestion, 0.72}, {Sounds::popupOpen, 0.48},
                          {Sounds::bookSlide, 0.48},     {Sounds::levelStart, 0.54},
                          {Sounds::correctWord, 0.492},  {Sounds::fakeFriends, 0.24},
                          {Sounds::winBook, 0.6},        {Sounds::panelMove, 0.6}};
    for (const auto& c : cases) {
        Sounds::play(c.entry);
        EXPECT_NEAR(engine::audio::masterVolume(), c.volume, 1e-9) << c.entry.name;
        EXPECT_NEAR(engine::audio::plays().back().volume, c.volume, 1e-9) << c.entry.name;
        EXPECT_EQ(engine::audio::plays().back().label, c.entry.name);
    }
    // A tick right after the intro plays at the intro's level.
    Sounds::play(Sounds::gameIntro);
    Sounds::playTick();
    EXPECT_NEAR(engine::audio::plays().back().volume, 0.3, 1e-9);
    EXPECT_EQ(engine::audio::plays().back().label, "wheelTick");

    // The volume setting scales every factor.
    app_settings::set(app_settings::volume, 1.0);
    Sounds::play(Sounds::fakeFriends);
    EXPECT_NEAR(engine::audio::masterVolume(), 0.4, 1e-9);
}

TEST_F(SoundsTest, LoadingSetsTheMasterVolumeOnce) {
    app_settings::set(app_settings::volume, 0.25);
    // A value other than the setting is put in first, so that the 0.25 found afterwards can only
    // come from load().
    engine::audio::setMasterVolume(1);
    Sounds::load();
    EXPECT_DOUBLE_EQ(engine::audio::masterVolume(), 0.25);
    // Ticks never touch it.
    engine::audio::setMasterVolume(0.9);
    Sounds::playTick();
    EXPECT_DOUBLE_EQ(engine::audio::masterVolume(), 0.9);
}

TEST_F(SoundsTest, TicksTakeTurnsFromTheFirst) {
    for (int i = 0; i < 4; ++i)
        Sounds::playTick();
    // The same file is expected for the first two ticks, so a repeat there does not mean the turn
    // is stuck; the third tick shows it moving on.
    EXPECT_EQ(played(), (std::vector<std::string>{"tick_wheel_a1_2.mp3", "tick_wheel_a1_2.mp3",
                                                  "tick_wheel_a2_2.mp3", "tick_wheel_a1_2.mp3"}));
}

TEST_F(SoundsTest, AMissingFileIsALineAndTheGameGoesOn) {
    Sounds::play("no_such_sound.mp3");
    EXPECT_TRUE(loggedContains("no_such_sound.mp3"));
    EXPECT_TRUE(played().empty());
    Sounds::play(Sounds::tap);
    EXPECT_EQ(played(), std::vector<std::string>{"tap4.mp3"});
    Sounds::play(std::string()); // no sound: nothing at all
    EXPECT_EQ(played().size(), 1u);
}

TEST_F(SoundsTest, ATapSoundListenerLetsTheTapGoOn) {
    auto button = engine::Rect::create(100, 100, 50, 50);
    bool beneath = false;
    Sounds::setTapSound(button);
    // This listener sits on the same button as the sound's, added after it. Its flag turns true
    // only if the sound's listener lets the event through.
    button->addEventListener("tap", [&](engine::Event&) { return beneath = true; });
    engine::Event tap;
    tap.name = "tap";
    button->dispatchEvent(tap);
    EXPECT_EQ(played(), std::vector<std::string>{"tap4.mp3"});
    EXPECT_TRUE(beneath);
}

TEST(SoundsTable, EveryEntryNamesAShippedFile) {
    const auto& all = Sounds::entries();
    EXPECT_EQ(all.size(), 46u);
    std::set<std::string> names;
    for (const auto* e : all) {
        // insert() reports false for a name already in the set, which catches duplicates. find()
        // must then return the very same object, not an equal one.
        EXPECT_TRUE(names.insert(e->name).second) << e->name;
        EXPECT_EQ(Sounds::find(e->name), e);
        // An empty list would skip the loop below and pass unnoticed, so it has to fail here.
        ASSERT_FALSE(e->files.empty()) << e->name;
        for (const auto& f : e->files)
            EXPECT_TRUE(engine::fileExists(
                engine::pathForFile(std::string(Sounds::kFolder) + f, engine::BaseDir::Resource)))
                << e->name << ": " << f;
    }
    EXPECT_EQ(Sounds::doubleprize.files.size(), 2u);
    EXPECT_EQ(Sounds::keySounds.files.size(), 5u);
    EXPECT_EQ(Sounds::find("collectHint"), nullptr); // spelt with a capital C
    for (const auto& f : Sounds::wheelTick)
        EXPECT_TRUE(engine::fileExists(
            engine::pathForFile(std::string(Sounds::kFolder) + f, engine::BaseDir::Resource)));
    // Entries sharing a file share its factor.
    EXPECT_EQ(Sounds::volumeFactor(Sounds::enlarge1.files[0]),
              Sounds::volumeFactor(Sounds::panelMove.files[0]));
}

} // namespace
} // namespace vendrix::test
