// The application core's services that the start-up runs before any screen, in its own order:
// a new run's resets, the ad layers with the rewarded-video router; and the runner's dump
// sections and steps of the wallet, analytics, sounds and ads.
#pragma once

namespace vendrix::app {

// Forgets the previous run's player services and ad layer.
void resetCoreServices();
// Interstitials (they initialise the SDK), consent shown as soon as it loads, rewarded video
// paid by the router.
void startAdLayers();
void registerCoreServiceSections();
void stopCoreServices();

} // namespace vendrix::app
