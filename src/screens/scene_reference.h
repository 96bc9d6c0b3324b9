// The empty pass-through scene: a scene that is showing is rebuilt by going here with time 0 and
// straight back. It shows nothing and takes no input; its hide lets the scene manager discard the
// hidden scenes, itself included, so passing through it leaves no copy behind.
#pragma once
#include "engine/composer.h"

namespace vendrix::scene_reference {

inline constexpr const char* kName = "scene_reference";

class SceneReference : public engine::Scene {
  public:
    void hide(engine::SceneEvent& e) override;
};

// Registers "scene_reference" with the scene manager.
void registerScene();

} // namespace vendrix::scene_reference
