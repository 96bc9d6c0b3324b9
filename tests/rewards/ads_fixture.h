// ServicesTest with the ad network stand-in and every ad unit as a fresh run sees them.
#pragma once
#include "core/services_fixture.h"
#include "engine/display.h"
#include "platform/ad_sdk.h"
#include "rewards/ads/ad_layer.h"
#include "rewards/ads/Consent.h"
#include "rewards/ads/comm_admobNetwork.h"
#include "rewards/ads/comm_admobWrapper.h"
#include "rewards/ads/comm_bannerNetworks.h"
#include "rewards/ads/comm_fullscreenAds.h"
#include "rewards/ads/comm_placement.h"
#include "rewards/ads/comm_rewardedInterstitial.h"
#include "rewards/ads/comm_videoNetworks.h"
#include "rewards/ads/config_networks_ids.h"

namespace vendrix::test {

// The ad layer's state lives outside the fixture object and would outlast a test, so it is reset
// on both sides of each one.
class AdsTest : public ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        resetAds();
    }
    // The ads are reset while the services beneath them are still up, in the reverse order of
    // SetUp.
    void TearDown() override {
        resetAds();
        ServicesTest::TearDown();
    }
    static void resetAds() { ad_layer::resetForNewRun(); }
    // SDK answers arrive in later frames, so tests call this between an action and the check of
    // its result.
    static void frames(int n = 3) { engine::Runtime::get().stepVirtual(n); }
    static const config_networks_ids::Ids& ids() { return config_networks_ids::current(); }
};

} // namespace vendrix::test
