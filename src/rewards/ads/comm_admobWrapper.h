// The only caller of the ad network SDK: initialises it, holds load requests back until the SDK
// is ready (or its init time-out has passed), keeps the banner's state, and turns each SDK event
// into an AdEvent for the listener of its ad kind.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace vendrix {

struct AdEvent {
    std::string provider;
    std::string type;      // "loaded", "shown", "fail", "closed", "reward", ...
    std::string placement; // the ad unit id the SDK named
    std::optional<bool> isError;
};
using AdListener = std::function<void(const AdEvent&)>;
// A consent event, passed on as the SDK gave it.
struct ConsentEvent {
    std::string phase, provider, data;
};
using ConsentListener = std::function<void(const ConsentEvent&)>;

} // namespace vendrix

namespace vendrix::comm_admobWrapper {

enum class BannerStatus { INVISIBLE, LOADING, VISIBLE };

void initFullscreen(AdListener listener, const nlohmann::json& params);
void loadFullscreen(const std::string& unitId);
void showFullscreen(const std::string& unitId);

void showBanner(const std::string& unitId, AdListener listener, const std::string& position);
void hideBanner();
double bannerHeight(const std::string& unitId);

void initVideo(AdListener listener);
void loadVideo(const std::string& unitId);
bool isAvailable(const std::string& unitId);
void showVideo(const std::string& unitId);

void initRewardedInterstitial(AdListener listener);
void loadRewardedInterstitial(const std::string& unitId);
bool isLoadedRewardedInterstitial(const std::string& unitId);
void showRewardedInterstitial(const std::string& unitId);

void umpInit(const nlohmann::json& params, ConsentListener listener);
void showConsentForm();
std::pair<std::string, std::string> getConsentFormStatus();
void loadConsentForm();

// The SDK's event entry; the time-out feeds it a synthetic "init".
void onSdkEvent(const std::string& phase, const std::string& provider, const std::string& kind,
                const std::string& data);

bool inited();
std::size_t pendingCount();
BannerStatus bannerStatus();
BannerStatus bannerTargetStatus();
// A new run: not inited, nothing queued, no listeners.
void resetForNewRun();

} // namespace vendrix::comm_admobWrapper
