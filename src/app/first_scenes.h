// The game's scenes, entered into the scene manager at start-up: the main menu, the book shelf,
// the map page and the empty pass-through scene; the map page's runner step and dump section.
#pragma once

namespace vendrix::app {

void registerGameScenes();

} // namespace vendrix::app
