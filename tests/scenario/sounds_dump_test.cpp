// The sound player seen through a headless run's dump: each play names its entry, its file and
// the volume it played at; the sound switch set by a script step silences what follows. And the
// layered texts' shadows drawn again when the application resumes.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/dump_sections.h"
#include "app/runner.h"
#include "engine/runtime.h"
#include "support/remote_values.h"
#include "support/scenario.h"
#include "ui/DText.h"
#include "core/Sounds.h"

using namespace vendrix;

namespace {

// Eight plays are asked for and five reach the dump. The three missing ones, the delayed tap, the
// last tap and the key sound, all fall after the sound is switched off.
TEST(SoundsScenario, TheDumpNamesEveryPlayWithItsFileAndVolume) {
    auto dir = vendrix::testing::outDir("sounds_dump");
    app::App game(vendrix::testing::headlessOptions(dir, 360, 640));
    ASSERT_TRUE(game.init());
    app::Runner runner(game);

    Sounds::play(Sounds::gameIntro);
    Sounds::play(Sounds::tap);
    // The second argument is a delay in milliseconds: this play comes due at 100, so the dump
    // lists it after the wheel tick requested below.
    Sounds::play(Sounds::correctWord, 100.0);
    Sounds::playTick();
    // The wait of 200 outlasts that delay, so correctWord has already played when the volume is
    // set to 1.
    ASSERT_TRUE(runner.run(nlohmann::json::parse(R"([
        {"wait": 200},
        {"set": {"volume": 1}}
    ])")))
        << runner.error();
    Sounds::play(Sounds::fakeFriends);
    // Due at 50 ms, but the next script turns the sound off before its wait of 100, so this tap is
    // silenced although it was requested while sound was on.
    Sounds::play(Sounds::tap, 50.0);
    ASSERT_TRUE(
        runner.run(nlohmann::json::parse(R"([{"set": {"soundOn": false}}, {"wait": 100}])")))
        << runner.error();
    Sounds::play(Sounds::tap);
    Sounds::playKey(2);

    auto sounds = app::makeDump()["sounds"];
    struct Expected {
        const char* name;
        const char* file;
        double volume;
    };
    // Ordered by when each sound played, not by when it was requested.
    const Expected expected[] = {
        {"gameIntro", "res2/sounds/intro_new6.mp3", 0.3},
        {"tap", "res2/sounds/tap4.mp3", 0.6},
        {"wheelTick", "res2/sounds/tick_wheel_a1_2.mp3", 0.6},
        {"correctWord", "res2/sounds/success.mp3", 0.492},
        {"fakeFriends", "res2/sounds/076833_magic-sfx-for-games-86023.mp3", 0.4}};
    // Must stop the test on a mismatch, since the loop indexes the dump by the expected count.
    ASSERT_EQ(sounds.size(), std::size(expected)) << sounds.dump(1);
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(sounds[i]["name"], expected[i].name) << i;
        EXPECT_EQ(sounds[i]["file"], expected[i].file) << i;
        EXPECT_NEAR(sounds[i]["volume"].get<double>(), expected[i].volume, 1e-9) << i;
    }
}

TEST(SoundsScenario, ShadowsAreDrawnAgainOnResumeWhenTheFlagIsOn) {
    for (bool refresh : {true, false}) {
        auto dir = vendrix::testing::outDir("dtext_resume");
        testing_support::RemoteValues remote;
        // Set before init so that the flag is in place when the game starts.
        remote.set("refreshSnapshots", refresh);
        app::App game(vendrix::testing::headlessOptions(dir, 360, 640));
        ASSERT_TRUE(game.init());
        DTextOptions o;
        o.text = "١٢٣";
        o.fontSize = 80;
        o.parent = game.display().scenes().get();
        auto t = newDText(o);
        t->x = 540;
        t->y = 900;
        engine::Runtime::get().runVirtualFor(100); // past the settling re-render
        game.renderFrame();
        int renders = t->snapshot->renderCount();
        // A second frame with nothing changed must leave the count alone; otherwise a rise after
        // the resume would prove nothing.
        game.renderFrame();
        EXPECT_EQ(t->snapshot->renderCount(), renders) << "drawn again without a change";
        engine::Runtime::get().dispatchSystem("applicationSuspend");
        engine::Runtime::get().dispatchSystem("applicationResume");
        game.renderFrame();
        // With the flag on, exactly one more render than the baseline; with it off, the count
        // stays equal.
        EXPECT_EQ(t->snapshot->renderCount(), renders + (refresh ? 1 : 0)) << refresh;
    }
}

} // namespace
