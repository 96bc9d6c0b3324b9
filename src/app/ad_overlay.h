// Draws the ad network stand-in's ads in the game's own window: a full-screen placeholder while
// an ad is open, and a strip at the bottom while a banner is shown.
#pragma once

namespace vendrix::app {

void installAdOverlay();
void removeAdOverlay();

} // namespace vendrix::app
