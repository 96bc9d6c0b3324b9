// A plain level screen for the map's taps while the game has no level board of its own: it shows
// the level number it was opened for and returns to the map page on the back key, as the board
// does when the player leaves a level. Registered only when no "scene_board" is.
#pragma once
#include <nlohmann/json.hpp>

namespace vendrix::app {

// Registers the stand-in unless a scene of that name is registered; true when it did.
bool registerBoardStandIn();
// The params the stand-in was last shown with (null before its first show).
const nlohmann::json& boardStandInParams();
// How often the app's life cycle paused, resumed and stopped the stand-in since it last showed.
struct BoardStandInLifeCycle {
    int pauses = 0, resumes = 0, stops = 0;
};
const BoardStandInLifeCycle& boardStandInLifeCycle();

} // namespace vendrix::app
