// The game's scenes, entered into the scene manager at start-up: the main menu, the book shelf,
// the map page and the empty pass-through scene.
#pragma once

namespace vendrix::app {

void registerGameScenes();

} // namespace vendrix::app
