// The hooks through which the lower folders of src/ reach what the higher ones offer: the
// wallet's device-cloud copy, the backend's configuration step, the share row's buttons, the side
// menu and the message popup of the screen helpers, the shop's hold on progress uploads, the
// wheel's notification ask, the reminders' view of the board and the profile's reset of the
// level saves. Installed once per process, before anything runs: by the game's start-up, and by
// every test process as the game would.
#pragma once

namespace vendrix::app {

void installLayerHooks();

} // namespace vendrix::app
