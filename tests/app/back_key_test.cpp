// The back key's chain as a table: which field ends it, what it does there, and the transition it
// takes to the scene it returns to.
#include <gtest/gtest.h>

#include "../ui/kit_fixture.h"
#include "app/ad_overlay.h"
#include "app/back_key.h"
#include "engine/composer.h"
#include "engine/native.h"
#include "engine/runtime.h"
#include "platform/ad_sdk.h"

using namespace vendrix;
using namespace vendrix::engine;

namespace {

// Gives each test three plain scenes with the ad overlay and the back key installed, and records
// what the key causes: exits counts the applicationExit events, and adEvents lists the ad
// callbacks in order.
class BackKeyTest : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        native::reset();
        for (auto n : {"scene_main_menu", "scene_page", "scene_board"})
            Composer::get().registerScene(n, [] { return std::make_shared<Scene>(); });
        // As at start-up: the ad stand-in's screen hears the key before the game does.
        app::installAdOverlay();
        app::installBackKey();
        Runtime::get().addEventListener("system", [this](Event& e) {
            exits += e.type == "applicationExit";
            return false;
        });
    }
    void TearDown() override {
        app::removeAdOverlay();
        platform::ad_sdk::reset();
        KitTest::TearDown();
    }
    // An interstitial of the stand-in on the screen until something closes it.
    void openInterstitial() {
        namespace sdk = platform::ad_sdk;
        // Starts from a fresh ad state, so that each event list begins with the init event even
        // when an earlier row opened an ad.
        sdk::reset();
        sdk::setWatch(sdk::Watch::Hold);
        // Events are kept as phase, space, kind. Init has no kind, hence the trailing space in the
        // expected "init ".
        sdk::init([this](const std::string& phase, const std::string&, const std::string& kind,
                         const std::string&) { adEvents.push_back(phase + " " + kind); },
                  {});
        sdk::load("interstitial", "unit");
        sdk::show("interstitial", "unit");
        // A failed ASSERT leaves only this helper; the calling row would run on.
        ASSERT_TRUE(sdk::openAd());
    }
    int exits = 0;
    std::vector<std::string> adEvents;
};

TEST_F(BackKeyTest, TheFirstStepThatAppliesEndsTheChain) {
    enum class Outcome { Stays, Exits, GoesTo };
    // Handlers have three states because a handler that answers false must pass the key on, which
    // differs from having none. The last two fields have defaults, so rows without an ad or a
    // scene change omit them.
    struct Case {
        const char* what;
        const char* from;
        int popup; // 0 none, 1 answers true, -1 answers false
        bool disabled;
        int overlay; // 0 none, 1 true, -1 false
        int onBack;  // 0 none, 1 true, -1 false
        bool returnTo;
        Outcome outcome;
        const char* effect;    // of the way back
        bool onBackLeft;       // onBack still set afterwards
        bool adOpen = false;   // an interstitial is on the screen
        bool changing = false; // a scene change is running
    };
    // The rows follow the chain: popup, disabled, overlay, onBack, returnTo, exit. Where a step
    // should win, later steps are often set as well, so a wrong order shows up. An onBack that
    // answered false is expected to be gone, even in the exit row where no scene changes; one that
    // was never asked stays.
    const Case cases[] = {
        {"a popup takes it", "scene_board", 1, true, 1, 1, true, Outcome::Stays, "", true},
        {"disabled swallows it", "scene_board", 0, true, 1, 1, true, Outcome::Stays, "", true},
        {"a popup answering false, then disabled", "scene_board", -1, true, 0, 0, true,
         Outcome::Stays, "", false},
        {"the overlay takes it", "scene_board", 0, false, 1, 1, true, Outcome::Stays, "", true},
        {"an overlay answering false, onBack takes it", "scene_board", 0, false, -1, 1, true,
         Outcome::Stays, "", true},
        {"popup and onBack false: back to returnTo", "scene_board", -1, false, 0, -1, true,
         Outcome::GoesTo, "slideRight", false},
        {"onBack false and no returnTo: the game closes", "scene_board", 0, false, 0, -1, false,
         Outcome::Exits, "", false},
        {"nothing set: the game closes", "scene_main_menu", 0, false, 0, 0, false, Outcome::Exits,
         "", false},
        {"from the map page the way back slides up", "scene_page", 0, false, 0, 0, true,
         Outcome::GoesTo, "slideUp", false},
        {"an open interstitial takes it before anything of the game", "scene_board", 1, false, 1, 1,
         false, Outcome::Stays, "", true, true},
        {"an open interstitial takes it where the game would close", "scene_main_menu", 0, false, 0,
         0, false, Outcome::Stays, "", false, true},
        {"during a scene change it does nothing", "scene_board", -1, false, 0, -1, false,
         Outcome::Stays, "", true, false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto& c = Composer::get();
        c.reset();
        native::reset();
        // Registration is repeated after the reset, so every row starts from the same three
        // scenes.
        for (auto n : {"scene_main_menu", "scene_page", "scene_board"})
            c.registerScene(n, [] { return std::make_shared<Scene>(); });
        c.gotoScene(k.from);
        if (k.popup) c.pushPopupBack([answer = k.popup > 0] { return answer; });
        c.backDisabled = k.disabled;
        if (k.overlay) c.overlayOnBack = [answer = k.overlay > 0] { return answer; };
        if (k.onBack) c.onBack = [answer = k.onBack > 0] { return answer; };
        if (k.returnTo) {
            c.returnTo = "scene_main_menu";
            c.returnParams = {{"fromScene", k.from}};
        }
        // Cleared after the set-up, so the counts cover only what the key press causes.
        exits = 0;
        adEvents.clear();
        if (k.adOpen) openInterstitial();
        // A change to the scene itself cannot start; the change goes to the board from the menu.
        std::string showing = k.from;
        if (k.changing) {
            c.gotoScene("scene_main_menu");
            // Set anew after the first change and before the fade, so it is in place when the key
            // arrives.
            c.onBack = [answer = k.onBack > 0] { return answer; };
            // No frame is stepped between this call and the key, so the 300 ms fade is still
            // running. The scene name is expected to read as the target already, which is why
            // showing stays k.from.
            c.gotoScene(k.from, {.effect = "fade", .time = 300});
            ASSERT_TRUE(c.isChanging());
        }

        // Holds for every row, also where the key has no visible effect.
        EXPECT_TRUE(Runtime::get().injectKey("back", "down")) << "a handled key is consumed";
        EXPECT_EQ(native::exitRequested(), k.outcome == Outcome::Exits);
        EXPECT_EQ(static_cast<bool>(c.onBack), k.onBackLeft);
        if (k.adOpen) {
            // The ad's closing is checked after a frame has been stepped.
            Runtime::get().stepVirtual();
            EXPECT_FALSE(platform::ad_sdk::openAd()) << "the ad closed early";
            EXPECT_EQ(adEvents,
                      (std::vector<std::string>{"init ", "loaded interstitial",
                                                "displayed interstitial", "closed interstitial"}))
                << "closed without being watched, nothing else heard the key";
        }
        if (k.outcome == Outcome::Exits) {
            EXPECT_EQ(exits, 1) << "the exit handling runs on a back-key exit";
            // A second press must not run the exit handling again.
            Runtime::get().injectKey("back", "down");
            EXPECT_EQ(exits, 1) << "and only once";
        } else {
            EXPECT_EQ(exits, 0);
        }
        // The checks below are for rows that travel back to the menu.
        if (k.outcome != Outcome::GoesTo) {
            EXPECT_EQ(c.currentSceneName(), showing);
            continue;
        }
        // One frame into the 450 ms effect the incoming view shows where it slides from.
        Runtime::get().stepVirtual();
        auto in = c.getScene("scene_main_menu")->view();
        // Sliding up starts below the screen, so y is positive; sliding right starts to the left,
        // so x is negative. The other axis must not move.
        if (std::string(k.effect) == "slideUp") {
            EXPECT_GT(in->y, 0);
            EXPECT_EQ(in->x, 0);
        } else {
            EXPECT_LT(in->x, 0);
            EXPECT_EQ(in->y, 0);
        }
        // One frame and 400 ms fall short of the 450 ms effect, and another 60 ms pass its end,
        // which pins the duration from both sides.
        runFor(400);
        EXPECT_TRUE(c.isChanging());
        runFor(60);
        EXPECT_FALSE(c.isChanging());
        EXPECT_EQ(c.currentSceneName(), "scene_main_menu");
        // Only the parameters are cleared by the trip; returnTo keeps its value.
        EXPECT_TRUE(c.returnParams.is_null()) << "returnParams are handed over once";
        EXPECT_EQ(c.returnTo, "scene_main_menu");
    }
}

TEST_F(BackKeyTest, OnlyTheDownPhaseOfBackAndEscapeIsHandled) {
    int calls = 0;
    // The handler counts its calls and answers true each time, so a key that reaches it is
    // consumed.
    Composer::get().pushPopupBack([&] { return ++calls > 0; });
    EXPECT_FALSE(Runtime::get().injectKey("back", "up"));
    EXPECT_FALSE(Runtime::get().injectKey("a", "down"));
    EXPECT_TRUE(Runtime::get().injectKey("escape", "down"));
    EXPECT_TRUE(Runtime::get().injectKey("back", "down"));
    // Four keys were sent, and the two that were not consumed must not have reached the handler at
    // all.
    EXPECT_EQ(calls, 2);
}

} // namespace
