// The back key's chain as a table: which field ends it, what it does there, and the transition it
// takes to the scene it returns to.
#include <gtest/gtest.h>

#include "../ui/kit_fixture.h"
#include "app/back_key.h"
#include "engine/composer.h"
#include "engine/native.h"
#include "engine/runtime.h"

using namespace vendrix;
using namespace vendrix::engine;

namespace {

class BackKeyTest : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        native::reset();
        for (auto n : {"scene_main_menu", "scene_page", "scene_board"})
            Composer::get().registerScene(n, [] { return std::make_shared<Scene>(); });
        app::installBackKey();
    }
};

TEST_F(BackKeyTest, TheFirstStepThatAppliesEndsTheChain) {
    enum class Outcome { Stays, Exits, GoesTo };
    struct Case {
        const char* what;
        const char* from;
        int popup; // 0 none, 1 answers true, -1 answers false
        bool disabled;
        int overlay; // 0 none, 1 true, -1 false
        int onBack;  // 0 none, 1 true, -1 false
        bool returnTo;
        Outcome outcome;
        const char* effect; // of the way back
        bool onBackLeft;    // onBack still set afterwards
    };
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
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto& c = Composer::get();
        c.reset();
        native::reset();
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
        nlohmann::json heard;
        auto menu = c.getScene("scene_main_menu");

        EXPECT_TRUE(Runtime::get().injectKey("back", "down")) << "a handled key is consumed";
        EXPECT_EQ(native::exitRequested(), k.outcome == Outcome::Exits);
        EXPECT_EQ(static_cast<bool>(c.onBack), k.onBackLeft);
        if (k.outcome != Outcome::GoesTo) {
            EXPECT_EQ(c.currentSceneName(), k.from);
            continue;
        }
        // One frame into the 450 ms effect the incoming view shows where it slides from.
        Runtime::get().stepVirtual();
        auto in = c.getScene("scene_main_menu")->view();
        if (std::string(k.effect) == "slideUp") {
            EXPECT_GT(in->y, 0);
            EXPECT_EQ(in->x, 0);
        } else {
            EXPECT_LT(in->x, 0);
            EXPECT_EQ(in->y, 0);
        }
        runFor(400);
        EXPECT_TRUE(c.isChanging());
        runFor(60);
        EXPECT_FALSE(c.isChanging());
        EXPECT_EQ(c.currentSceneName(), "scene_main_menu");
        EXPECT_TRUE(c.returnParams.is_null()) << "returnParams are handed over once";
        EXPECT_EQ(c.returnTo, "scene_main_menu");
    }
}

TEST_F(BackKeyTest, OnlyTheDownPhaseOfBackAndEscapeIsHandled) {
    int calls = 0;
    Composer::get().pushPopupBack([&] { return ++calls > 0; });
    EXPECT_FALSE(Runtime::get().injectKey("back", "up"));
    EXPECT_FALSE(Runtime::get().injectKey("a", "down"));
    EXPECT_TRUE(Runtime::get().injectKey("escape", "down"));
    EXPECT_TRUE(Runtime::get().injectKey("back", "down"));
    EXPECT_EQ(calls, 2);
}

} // namespace
