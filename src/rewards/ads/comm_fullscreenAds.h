// Full-screen ads at the placements "enterance" and "P1": loading down each placement's entries,
// at most one show waiting for a load, loaded ads going stale after "adsFreshSec", and a minimum
// span between two ads measured with the event recorder ("fullscreenAdShown").
#pragma once
#include <functional>
#include <string>

namespace vendrix::comm_fullscreenAds {

// Initialises each distinct network once; onShown(placement) runs after each shown ad.
void init(std::function<void(const std::string&)> onShown);
void load(const std::string& name);
void show(const std::string& name, bool noQueue, bool checkFresh);
// True when no interstitial was shown (or closed) within spanSec and a show was asked for,
// whether or not an ad was ready.
bool showImmediateWithSpan(const std::string& name, double spanSec, bool checkFresh);
void pause();
void resume();
// True when an open interstitial took the back key.
bool onBackPressed();

// For tests and the runner's dump.
std::string status(const std::string& name);
bool busy();
std::size_t queued();
void resetForNewRun();

} // namespace vendrix::comm_fullscreenAds
