// The interstitial layer, in the form the back key needs until full-screen ads arrive: no
// interstitial is ever open, so it never takes the back key.
#pragma once

namespace vendrix::comm_fullscreenAds {

// True when an open interstitial took the back key.
bool onBackPressed();

} // namespace vendrix::comm_fullscreenAds
