// The ad network as the banner waterfall and the interstitial placements see it.
#pragma once
#include <functional>
#include <string>

#include "rewards/ads/comm_admobWrapper.h"

namespace vendrix {

// Entries hold plain pointers to a network without owning it, so an implementation must outlive
// the entry lists. Loads and shows return nothing; their outcome comes back through the AdListener
// given to init or initRewardedInterstitial, and for banners through onFail.
class AdNetwork {
  public:
    virtual ~AdNetwork() = default;
    virtual std::string name() const = 0;
    virtual void init(AdListener listener) = 0;
    virtual void showBanner(const std::string& unitId,
                            std::function<void(const std::string& network)> onFail,
                            const std::string& position) = 0;
    virtual void hideBanner() = 0;
    virtual double heightInPixels(const std::string& unitId) = 0;
    // The pause and resume hooks do nothing by default, so a network overrides them only if it has
    // something to stop.
    virtual void pauseBanner() {}
    virtual void resumeBanner() {}
    virtual void pauseFullscreen() {}
    virtual void resumeFullscreen() {}
    virtual void loadFullscreen(const std::string& unitId, const std::string& extra) = 0;
    virtual void showFullscreen(const std::string& unitId) = 0;
    // True means the network used up the back key, and the caller stops asking further networks.
    virtual bool onBackPressed() { return false; }
    virtual void initRewardedInterstitial(AdListener listener) = 0;
    virtual void loadRewardedInterstitial(const std::string& unitId) = 0;
    virtual bool isLoadedRewardedInterstitial(const std::string& unitId) = 0;
    virtual void showRewardedInterstitial(const std::string& unitId) = 0;
};

namespace comm_admobNetwork {
// The one instance of the run.
AdNetwork& get();
bool bannerRequested();
void resetForNewRun();
} // namespace comm_admobNetwork

} // namespace vendrix
