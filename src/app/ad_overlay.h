// Draws the ad network stand-in's ads in the game's own window: a full-screen placeholder while
// an ad is open (it takes every touch and the back key, which closes it early, and a timed ad's
// close control), and a strip at the bottom while a banner is shown.
#pragma once

namespace vendrix::app {

void installAdOverlay();
void removeAdOverlay();

} // namespace vendrix::app
