/*
 * Adapts the free functions of comm_admobWrapper to the AdNetwork interface, so the banner
 * waterfall and the placements can call them through a pointer. A single static instance serves
 * all callers and keeps two flags: whether init has run and whether a banner is wanted. Load state
 * and listeners live in the wrapper.
 */
#include "rewards/ads/comm_admobNetwork.h"

namespace vendrix::comm_admobNetwork {

namespace {
class AdmobNetwork : public AdNetwork {
  public:
    std::string name() const override { return "Comm_AdMob"; }
    void init(AdListener listener) override {
        // A second call is dropped together with its listener; passing it on would start the SDK
        // and its time-out again.
        if (m_inited) return;
        m_inited = true;
        comm_admobWrapper::initFullscreen(std::move(listener), {{"testMode", false}});
    }
    void showBanner(const std::string& unitId, std::function<void(const std::string&)> onFail,
                    const std::string&) override {
        m_bannerRequested = true;
        std::string n = name();
        comm_admobWrapper::showBanner(
            unitId,
            [onFail = std::move(onFail), n](const AdEvent& e) {
                // The wrapper sends this listener its other banner events too, so they are
                // filtered out here and the waterfall hears of failures alone.
                if (e.provider == "admob" && e.type == "fail" && onFail) onFail(n);
            },
            "bottom");
    }
    void hideBanner() override {
        // Without a showBanner since the last hide, the wrapper is not called.
        if (!m_bannerRequested) return;
        m_bannerRequested = false;
        comm_admobWrapper::hideBanner();
    }
    double heightInPixels(const std::string& unitId) override {
        return comm_admobWrapper::bannerHeight(unitId);
    }
    void loadFullscreen(const std::string& unitId, const std::string&) override {
        comm_admobWrapper::loadFullscreen(unitId);
    }
    void showFullscreen(const std::string& unitId) override {
        comm_admobWrapper::showFullscreen(unitId);
    }
    void initRewardedInterstitial(AdListener l) override {
        comm_admobWrapper::initRewardedInterstitial(std::move(l));
    }
    void loadRewardedInterstitial(const std::string& u) override {
        comm_admobWrapper::loadRewardedInterstitial(u);
    }
    bool isLoadedRewardedInterstitial(const std::string& u) override {
        return comm_admobWrapper::isLoadedRewardedInterstitial(u);
    }
    void showRewardedInterstitial(const std::string& u) override {
        comm_admobWrapper::showRewardedInterstitial(u);
    }

    bool m_inited = false, m_bannerRequested = false;
};
AdmobNetwork& inst() {
    static AdmobNetwork n;
    return n;
}
} // namespace

AdNetwork& get() {
    return inst();
}
bool bannerRequested() {
    return inst().m_bannerRequested;
}
void resetForNewRun() {
    // Clears the flags but keeps the instance, so AdNetwork pointers held in entry lists stay
    // valid.
    inst().m_inited = inst().m_bannerRequested = false;
}

} // namespace vendrix::comm_admobNetwork
