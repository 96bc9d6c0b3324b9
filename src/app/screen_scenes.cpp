#include "app/screen_scenes.h"

#include <memory>
#include <optional>
#include <string>

#include "engine/composer.h"
#include "screens/scene_books.h"

namespace vendrix::app {

using namespace engine;

namespace {

// An empty scene that keeps the back-key target of the screen it stands for and, like every
// screen, has the hidden scenes discarded once it has been hidden. Registered only for names no
// module provides yet, so the shelf's ways out lead somewhere.
class StandInScene : public Scene {
  public:
    explicit StandInScene(std::optional<std::string> returnTo) : m_returnTo(std::move(returnTo)) {}
    void show(SceneEvent& e) override {
        if (e.phase == "will") Composer::get().returnTo = m_returnTo;
    }
    void hide(SceneEvent& e) override {
        if (e.phase == "did") Composer::get().removeHidden();
    }

  private:
    std::optional<std::string> m_returnTo;
};

void registerStandIn(const std::string& name, std::optional<std::string> returnTo) {
    auto& c = Composer::get();
    if (c.hasScene(name)) return;
    c.registerScene(name, [returnTo] { return std::make_shared<StandInScene>(returnTo); });
}

} // namespace

void registerScreenScenes() {
    scene_books::registerScenes();
    registerStandIn("scene_page", std::string(scene_books::kName));
    registerStandIn("scene_main_menu", std::nullopt);
    registerStandIn("scene_reference", std::nullopt);
}

} // namespace vendrix::app
