/*
 * Supplies a simple scene under the name "scene_board" and records how it was used. Showing it
 * stores the params and zeroes the counts, which the life cycle callbacks then raise. Both records
 * live outside the scene object, so they stay readable after it is gone.
 */
#include "app/board_stand_in.h"

#include <memory>

#include "core/PausableScene.h"
#include "core/app_consts.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "ui/kit_text.h"

namespace vendrix::app {

using namespace engine;

namespace {

nlohmann::json g_params;
BoardStandInLifeCycle g_life;

class BoardStandIn : public Scene, public PausableScene {
  public:
    void resume() override { ++g_life.resumes; }
    void pause() override { ++g_life.pauses; }
    void stop() override { ++g_life.stops; }
    void show(SceneEvent& e) override {
        if (e.phase != "will") return;
        g_params = e.params;
        g_life = {};
        const auto& d = Display::get();
        auto bg = Rect::create(d.contentCenterX(), d.contentCenterY(), d.actualContentWidth(),
                               d.actualContentHeight(), view().get());
        bg->setFillColor(0.12f, 0.1f, 0.2f);
        TextOptions t;
        // value() throws on anything but an object, so null params are read as level 0, as is a
        // missing puzzleIndex.
        long long level = e.params.is_object() ? e.params.value("puzzleIndex", 0LL) : 0LL;
        t.text = "المرحلة " + std::to_string(level);
        t.font = kit_text::fontOf(app_consts::bold);
        t.fontSize = 90;
        t.align = TextAlign::Center;
        t.x = d.contentCenterX();
        t.y = d.contentCenterY();
        auto text = Text::create(t, view().get());
        text->name = "boardLevel";
        auto& c = Composer::get();
        // onBackKey goes to returnTo with these params; with no returnTo it would ask the game to
        // exit.
        c.returnTo = "scene_page";
        c.returnParams = {{"fromScene", "scene_board"}, {"showingAd", false}};
    }
    void hide(SceneEvent& e) override {
        // show adds a new background and text each time, so a scene kept for another show would
        // stack a second set.
        if (e.phase == "did") Composer::get().removeHidden();
    }
};

} // namespace

bool registerBoardStandIn() {
    auto& c = Composer::get();
    if (c.hasScene("scene_board")) return false;
    c.registerScene("scene_board", [] { return std::make_shared<BoardStandIn>(); });
    return true;
}

const BoardStandInLifeCycle& boardStandInLifeCycle() {
    return g_life;
}

// The reference follows the next show; copy the value to keep it.
const nlohmann::json& boardStandInParams() {
    return g_params;
}

} // namespace vendrix::app
