// The game's scenes, entered into the scene manager at start-up: the main menu, and for a scene
// the menu leads to that is not built yet, a plain stand-in that keeps the road open.
#pragma once

namespace vendrix::app {

void registerGameScenes();

} // namespace vendrix::app
