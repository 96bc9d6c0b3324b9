// Stand-in for the ad network SDK. Loads are answered on a later frame with a fill, a no-fill or
// nothing at all (a time-out for the caller), as scripted; a show opens a full-screen placeholder
// that ends watched to the end or closed early, again as scripted or by hand from a test. Every
// answer goes to the one event handler given to init as (phase, provider, kind, data), the data a
// JSON text with "adUnitId" and, on failures, "isError". Kinds: "interstitial", "rewardedVideo",
// "rewardedInterstitial", "banner", "ump".
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace vendrix::platform::ad_sdk {

using EventHandler = std::function<void(const std::string& phase, const std::string& provider,
                                        const std::string& kind, const std::string& data)>;

enum class InitReply { Ready, Silent };
enum class Fill { Fill, NoFill, Silent };
// How a shown ad ends: watched to the end (rewarded kinds pay), closed early, or held open until
// finishShow.
enum class Watch { ToEnd, Early, Hold };

void init(EventHandler handler, const nlohmann::json& params);
void load(const std::string& kind, const std::string& unitId);
bool isLoaded(const std::string& kind, const std::string& unitId);
void show(const std::string& kind, const std::string& unitId);
// Ends the open ad by hand.
void finishShow(bool watchedToEnd);

void loadBanner(const std::string& unitId, bool userConsent);
void showBanner(const std::string& unitId, const std::string& position);
void hideBanner();
double bannerHeight(const std::string& unitId);

void updateConsent(const nlohmann::json& params);
void loadConsentForm();
void showConsentForm();
// Form status ("available" / "unavailable") and consent status ("required", "obtained", ...).
std::pair<std::string, std::string> getConsentFormStatus();

void setInitReply(InitReply r);
void setFill(Fill f);
void setWatch(Watch w);
void setConsent(std::string formStatus, std::string consentStatus);

struct Open {
    std::string kind, unitId;
};
// The ad on screen now, if any, and the banner on screen, if any.
std::optional<Open> openAd();
std::optional<std::string> shownBanner();

// Told whenever the ad or the banner on screen changes, so the game can draw the placeholders.
using Presenter = std::function<void()>;
void setPresenter(Presenter p);

int initCount();
int loadCount(const std::string& kind);
int showCount(const std::string& kind);
int bannerLoadCount();
int consentFormShown();
nlohmann::json dump();
// Nothing scripted, nothing held, no handler.
void reset();

} // namespace vendrix::platform::ad_sdk
