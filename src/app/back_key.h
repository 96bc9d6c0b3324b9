// The game's back key: Escape and the phone's back key walk one chain of handlers over the scene
// manager's fields, so every scene and popup only sets its fields and never listens itself.
// While a scene change runs the key is taken and does nothing.
//   1. an open interstitial takes it;  2. the newest popup's handler (true ends the chain);
//   3. backDisabled swallows it;  4. overlayOnBack;  5. onBack (cleared when it answers false);
//   6. no returnTo: the game closes (native::requestExit, which runs the exit once);  7. go to
//   returnTo with returnParams, "slideUp" from the map page and "slideRight" elsewhere, 450 ms.
#pragma once

namespace vendrix::app {

// Adds the global key listener; only the down phase of "back" and "escape" is handled, and a
// handled key is always consumed.
void installBackKey();
// Runs the chain once.
void onBackKey();

} // namespace vendrix::app
