/*
 * Returns the ad modules to their start state by calling their resets in one fixed order, SDK
 * first.
 */
#include "rewards/ads/ad_layer.h"

#include "platform/ad_sdk.h"
#include "rewards/ads/Consent.h"
#include "rewards/ads/comm_admobNetwork.h"
#include "rewards/ads/comm_admobWrapper.h"
#include "rewards/ads/comm_bannerNetworks.h"
#include "rewards/ads/comm_fullscreenAds.h"
#include "rewards/ads/comm_placement.h"
#include "rewards/ads/comm_rewardedInterstitial.h"
#include "rewards/ads/comm_videoNetworks.h"

namespace vendrix::ad_layer {

void resetForNewRun() {
    platform::ad_sdk::reset();
    comm_admobWrapper::resetForNewRun();
    comm_admobNetwork::resetForNewRun();
    comm_videoNetworks::resetForNewRun();
    comm_fullscreenAds::resetForNewRun();
    comm_bannerNetworks::resetForNewRun();
    // Destroys the built placements, so references into them must not outlive this call; the next
    // use builds them again from the remote list.
    config_placements::resetForNewRun();
    Consent::resetForNewRun();
    comm_rewardedInterstitial::resetForNewRun();
    comm_offerwalls::resetForNewRun();
}

} // namespace vendrix::ad_layer
