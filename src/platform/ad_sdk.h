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
// finishShow; or timed, as a player sees an ad in a window: it stays for its length and then
// ends watched, and offers a close control after its skip time.
enum class Watch { ToEnd, Early, Hold, Timed };

void init(EventHandler handler, const nlohmann::json& params);
void load(const std::string& kind, const std::string& unitId);
bool isLoaded(const std::string& kind, const std::string& unitId);
void show(const std::string& kind, const std::string& unitId);
// Ends the open ad by hand (nothing when none is open or it is already closing).
void finishShow(bool watchedToEnd);
// The back key while a full-screen ad is open: the ad's own screen takes it and closes the ad
// early, as a phone's would. True when an ad took it.
bool pressBack();
// The timed ad's close control, offered once its skip time has passed: closes it early.
void pressClose();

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
// Timed ads: how long one stays and after how long it can be closed.
void setTimedLengths(double showMs, double skipMs);
void setConsent(std::string formStatus, std::string consentStatus);

struct Open {
    std::string kind, unitId;
    bool skippable = false; // a timed ad past its skip time
    bool closing = false;   // its close is on its way to the game
    int serial = 0;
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
