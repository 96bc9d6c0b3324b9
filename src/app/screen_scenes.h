// The scenes of the menu, shelf and map screens, registered with the scene manager once the engine
// is set up.
#pragma once

namespace vendrix::app {

// The book shelf, and plain stand-ins for the scenes it leads to (the map page, the main menu,
// the pass-through scene) where no module has registered them yet.
void registerScreenScenes();

} // namespace vendrix::app
