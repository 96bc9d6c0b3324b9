// The scene manager: phases in order, effects on the virtual clock, overlays and their modality,
// removeHidden and the back-key fields.
#include <gtest/gtest.h>

#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/shapes.h"

using namespace vendrix::engine;

namespace {

using Log = std::vector<std::string>;

// A scene that writes its phases to a shared log and fills its view with a full-screen rect.
class LoggingScene : public Scene {
  public:
    // The log is taken by reference and belongs to the fixture, so it must outlive each scene made
    // here.
    explicit LoggingScene(Log& log) : m_log(log) {}
    // The params are logged as JSON text: a call with no params gives "menu create null", and
    // {"level", 3} gives "board create {"level":3}".
    void create(SceneEvent& e) override {
        m_log.push_back(name() + " create " + e.params.dump());
        // The rect is centred on (540, 960), so it covers 0..1080 by 0..1920. Being a child of the
        // view, it moves with it and gives touches something to hit.
        auto r = Rect::create(540, 960, 1080, 1920, view().get());
        r->name = name() + "Bg";
    }
    void show(SceneEvent& e) override {
        // The suffix appears only when the event carries a parent, as it does for an overlay:
        // "popup show will over board".
        m_log.push_back(name() + " show " + e.phase +
                        (e.parent ? " over " + e.parent->name() : ""));
    }
    void hide(SceneEvent& e) override { m_log.push_back(name() + " hide " + e.phase); }
    void destroy(SceneEvent&) override { m_log.push_back(name() + " destroy"); }

  private:
    // One list is shared by all scenes, so the tests can compare the order of phases across two
    // scenes and not just within one.
    Log& m_log;
};

// The composer and the runtime are reached through static getters and keep their state between
// tests, so the fixture resets the engine both before and after each one.
class ComposerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetEngine();
        Display::setCurrent(&display);
        // The scenes are registered after the reset, for every test. Each factory call makes a new
        // LoggingScene, so a scene that was destroyed comes back with a fresh create phase.
        for (auto n : {"menu", "board", "popup"})
            c.registerScene(n, [this] { return std::make_shared<LoggingScene>(log); });
    }
    void TearDown() override {
        resetEngine();
        // The display is a member and dies after TearDown, so the current pointer is cleared here,
        // before it could dangle.
        Display::setCurrent(nullptr);
    }
    Runtime& rt = Runtime::get();
    Composer& c = Composer::get();
    Display display{currentDevice()};
    Log log;
};

} // namespace

TEST_F(ComposerTest, PhasesRunInOrderAroundTheEffect) {
    ASSERT_TRUE(c.gotoScene("menu"));
    // Without an effect both show phases have run by the time gotoScene returns; the clock need
    // not move.
    EXPECT_EQ(log, (Log{"menu create null", "menu show will", "menu show did"}));
    EXPECT_EQ(c.currentSceneName(), "menu");
    EXPECT_EQ(c.getScene("menu")->view()->parent(), display.scenes().get());

    log.clear();
    ASSERT_TRUE(
        c.gotoScene("board", {.effect = "slideLeft", .time = 400, .params = {{"level", 3}}}));
    // With an effect, the old scene hears "hide will" before the new one is created, and both
    // "did" phases wait for the effect to end. The current name has already changed by then.
    EXPECT_EQ(log, (Log{"menu hide will", "board create {\"level\":3}", "board show will"}));
    EXPECT_TRUE(c.isChanging());
    EXPECT_EQ(c.currentSceneName(), "board");
    rt.runVirtualFor(200);
    // Half-way: the new view has covered outQuad(0.5) = 75 % of the way.
    double w = display.actualContentWidth();
    // The new view starts at w and ends at 0, so 75 % of the way leaves it at w * 0.25, while the
    // old one has gone to -w * 0.75.
    EXPECT_NEAR(c.getScene("board")->view()->x, w * 0.25, w * 0.05);
    EXPECT_NEAR(c.getScene("menu")->view()->x, -w * 0.75, w * 0.05);
    // Still the three entries from the start: no phase is sent in the middle of an effect.
    EXPECT_EQ(log.size(), 3u);
    // 200 + 220 = 420 ms, just past the 400 ms of the effect.
    rt.runVirtualFor(220);
    EXPECT_EQ(log, (Log{"menu hide will", "board create {\"level\":3}", "board show will",
                        "menu hide did", "board show did"}));
    EXPECT_FALSE(c.isChanging());
    EXPECT_EQ(c.getScene("board")->view()->x, 0);
    EXPECT_FALSE(c.getScene("menu")->view()->isVisible);
    EXPECT_EQ(c.previousSceneName(), "menu");

    // Back to a hidden scene: no second create.
    log.clear();
    c.gotoScene("menu", {.effect = "fade", .time = 100});
    // Brings the 100 ms fade to its end without the test running the clock, so the "did" phases
    // are in the log at once.
    c.finishEffects();
    EXPECT_EQ(log, (Log{"board hide will", "menu show will", "board hide did", "menu show did"}));
}

TEST_F(ComposerTest, EffectsPlaceTheViews) {
    c.gotoScene("menu");
    struct Case {
        const char* effect;
        const char* prop;
        double in, out; // values at 25 % of the time
    };
    double w = display.actualContentWidth(), h = display.actualContentHeight();
    // outQuad(0.25) is 1 - 0.75 * 0.75 = 0.4375, so q = 0.5625 is the share of the way still to
    // go. For slideRight the new view is at -w * 0.5625 and the old one at w * 0.4375.
    double q = 1 - 0.4375; // 1 - outQuad(0.25)
    Case cases[] = {
        {"fade", "alpha", 0, 0.5},
        {"crossFade", "alpha", 0.25, 0.75},
        {"slideRight", "x", -w * q, w * (1 - q)},
        {"slideUp", "y", h * q, -h * (1 - q)},
        {"zoomInOutFade", "xScale", 0.001, 0.5},
    };
    const char* names[] = {"board", "menu"};
    int i = 0;
    for (auto& cs : cases) {
        // The index is raised between the two lookups, so next and the other name always differ: i
        // = 0 goes to board and leaves menu, i = 1 goes to menu and leaves board. The target is
        // thus never the current scene, which gotoScene would refuse.
        const char* next = names[i++ % 2];
        c.gotoScene(next, {.effect = cs.effect, .time = 600});
        auto in = c.getScene(next)->view();
        auto out = c.getScene(names[i % 2])->view();
        // 150 of 600 ms is the 25 % for which the table holds values.
        rt.runVirtualFor(150);
        // The tolerance grows with the expected value but is never below 0.001, so it suits both
        // alphas and slide distances of hundreds of units.
        EXPECT_NEAR(*in->getProperty(cs.prop), cs.in, 1e-3 * std::max(1.0, std::abs(cs.in)))
            << cs.effect;
        EXPECT_NEAR(*out->getProperty(cs.prop), cs.out, 1e-3 * std::max(1.0, std::abs(cs.out)))
            << cs.effect;
        EXPECT_TRUE(rt.inputLocked());
        // 150 + 500 = 650 ms, past the end of the effect, when the input lock must be gone.
        rt.runVirtualFor(500);
        EXPECT_FALSE(rt.inputLocked()) << cs.effect;
        // Fades and zooms must leave the view at its full values, since the same two scenes are
        // used again by the next case.
        EXPECT_EQ(in->alpha, 1);
        EXPECT_EQ(in->xScale, 1);
    }
}

TEST_F(ComposerTest, UnknownOrCurrentSceneIsRefused) {
    EXPECT_FALSE(c.gotoScene("nowhere"));
    c.gotoScene("menu");
    log.clear();
    // Going to the current scene returns false and sends no phase at all, neither hide nor show.
    EXPECT_FALSE(c.gotoScene("menu"));
    EXPECT_TRUE(log.empty());
}

TEST_F(ComposerTest, RemoveHiddenDestroysTheScenesNotShowing) {
    c.gotoScene("menu");
    // The token is taken while the scene lives and asked after removeHidden, so the test can see
    // the scene's end without holding the scene itself.
    auto menuToken = c.getScene("menu")->token();
    c.gotoScene("board");
    log.clear();
    c.removeHidden();
    EXPECT_EQ(log, (Log{"menu destroy"}));
    EXPECT_FALSE(menuToken.alive());
    EXPECT_EQ(c.getScene("menu"), nullptr);
    EXPECT_EQ(display.scenes()->numChildren(), 1);
    // Made afresh when it is needed again.
    log.clear();
    c.gotoScene("menu");
    // Entry 0 is the "hide will" of board; the new create comes second.
    EXPECT_EQ(log.at(1), "menu create null");
}

TEST_F(ComposerTest, ModalOverlayTakesEveryTouchBeneathIt) {
    c.gotoScene("board");
    int boardTouches = 0, globalTaps = 0;
    c.getScene("board")->view()->addEventListener("touch", [&](Event& e) {
        // Only "began" is counted, so one tap adds one. Returning true marks the touch as handled.
        if (e.phase == "began") ++boardTouches;
        return true;
    });
    rt.addEventListener("tap", [&](Event&) {
        ++globalTaps;
        return false;
    });
    auto tap = [&] {
        rt.injectTouch("began", 540, 1500);
        rt.injectTouch("ended", 540, 1500);
    };
    log.clear();
    c.showOverlay("popup", {.effect = "fade", .time = 150, .isModal = true});
    EXPECT_EQ(log, (Log{"popup create null", "popup show will over board"}));
    EXPECT_EQ(c.getScene("popup")->view()->parent(), display.overlay().get());
    rt.runVirtualFor(200);
    EXPECT_EQ(log.back(), "popup show did over board");
    // The overlay's own objects are small: a touch off them still stops at the blocker.
    c.getScene("popup")->view()->removeSelf(); // (the view is empty of touch listeners anyway)
    tap();
    EXPECT_EQ(boardTouches, 0);
    EXPECT_EQ(globalTaps, 0);

    c.hideOverlay("fade", 200);
    rt.runVirtualFor(250);
    // Hiding an overlay destroys its scene as well, with no call to removeHidden.
    EXPECT_EQ(log.back(), "popup destroy");
    EXPECT_EQ(c.overlayName(), "");
    tap();
    EXPECT_EQ(boardTouches, 1);

    // A non-modal overlay lets touches through where it has nothing.
    c.showOverlay("popup", {.effect = "", .time = 0});
    // With the popup's rect gone and no blocker, the tap reaches the board and the count goes from
    // 1 to 2.
    c.getScene("popup")->view()->removeSelf();
    tap();
    EXPECT_EQ(boardTouches, 2);
}

TEST_F(ComposerTest, GotoSceneClosesTheOverlayAndBackFieldsStay) {
    c.gotoScene("menu");
    c.showOverlay("popup", {.effect = "", .time = 0, .isModal = true});
    // Two handlers are pushed and the first is removed by its id, which leaves the one that dump()
    // counts as popupBack.
    int id = c.pushPopupBack([] { return true; });
    c.pushPopupBack([] { return false; });
    c.removePopupBack(id);
    c.backDisabled = true;
    c.returnTo = "menu";
    c.returnParams = {{"page", 2}};
    log.clear();
    c.gotoScene("board");
    // The overlay is closed first, before the current scene hears of its own hiding.
    EXPECT_EQ(log.at(0), "popup hide will");
    EXPECT_EQ(c.overlayName(), "");
    auto d = c.dump();
    EXPECT_EQ(d["current"], "board");
    EXPECT_EQ(d["previous"], "menu");
    EXPECT_EQ(d["hidden"], nlohmann::json::array({"menu"}));
    EXPECT_EQ(d["popupBack"], 1);
    EXPECT_EQ(d["backDisabled"], true);
    EXPECT_EQ(d["returnTo"], "menu");
    EXPECT_EQ(d["returnParams"]["page"], 2);
}
