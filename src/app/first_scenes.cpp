#include "app/first_scenes.h"

#include "core/app_consts.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/text.h"
#include "screens/scene_main_menu.h"
#include "ui/kit_text.h"

namespace vendrix::app {

using namespace engine;

namespace {

// Stands for the book shelf until the shelf itself is entered: it names the menu as the scene
// the back key returns to, as the shelf does, and removes itself once it has gone.
class ShelfStandIn : public Scene {
  public:
    void create(SceneEvent&) override {
        const auto& d = Display::get();
        TextOptions o;
        o.text = "رف الكتب";
        o.font = kit_text::fontOf(app_consts::bold);
        o.fontSize = 80;
        o.align = TextAlign::Center;
        o.x = d.contentCenterX();
        o.y = d.contentCenterY();
        Text::create(o, view().get())->name = "shelfTitle";
    }
    void show(SceneEvent& e) override {
        if (e.phase == "will") Composer::get().returnTo = scene_main_menu::kName;
    }
    void hide(SceneEvent& e) override {
        if (e.phase == "did") Composer::get().removeHidden();
    }
};

} // namespace

void registerGameScenes() {
    auto& c = Composer::get();
    scene_main_menu::registerScene();
    if (!c.hasScene("scene_books"))
        c.registerScene("scene_books", [] { return std::make_shared<ShelfStandIn>(); });
}

} // namespace vendrix::app
