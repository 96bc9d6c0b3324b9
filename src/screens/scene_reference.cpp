/*
 * Discards hidden scenes only in the "did" phase of its own hide, and registers a factory building
 * the scene.
 */
#include "screens/scene_reference.h"

#include <memory>

namespace vendrix::scene_reference {

void SceneReference::hide(engine::SceneEvent& e) {
    if (e.phase == "did") engine::Composer::get().removeHidden();
}

void registerScene() {
    engine::Composer::get().registerScene(kName, [] { return std::make_shared<SceneReference>(); });
}

} // namespace vendrix::scene_reference
