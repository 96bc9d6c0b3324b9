/*
 * Sits between the game's ad modules and the SDK: calls go down through thin functions, events
 * come back up through onSdkEvent. Full-screen loads and the consent update are queued until an
 * "init" event arrives, real or from the time-out, and then run in order. Show calls note which
 * kind a unit was shown as, since reward events are routed by that note. Listeners, queue and
 * banner status share one State, and initFullscreen must run for the queue to drain, as it starts
 * both the SDK and the time-out.
 */
#include "rewards/ads/comm_admobWrapper.h"

#include <map>
#include <vector>

#include "core/app_configuration.h"
#include "engine/timer.h"
#include "engine/json_text.h"
#include "platform/ad_sdk.h"

namespace vendrix::comm_admobWrapper {

namespace {
namespace sdk = platform::ad_sdk;
using json = nlohmann::json;

struct State {
    bool inited = false;
    std::vector<std::pair<std::string, std::string>> pendingCalls;
    AdListener interstitial, video, rewardedInter, banner;
    ConsentListener consent;
    // status is what the banner is doing, target what the caller last asked for. They differ while
    // a load runs, and a load that ends after hideBanner is not shown.
    BannerStatus status = BannerStatus::INVISIBLE, target = BannerStatus::INVISIBLE;
    std::string bannerUnit;
    std::map<std::string, std::string> shownKind;
    engine::TimerHandle timeout;
};
State& st() {
    static State s;
    return s;
}

// Requests are kept as a name and one string so they can wait in the queue. A name without a
// branch here is dropped silently, so a new callOrQueue name needs one too.
void runCall(const std::string& op, const std::string& arg) {
    if (op == "loadFullscreen")
        sdk::load("interstitial", arg);
    else if (op == "loadVideo")
        sdk::load("rewardedVideo", arg);
    else if (op == "loadRewardedInterstitial")
        sdk::load("rewardedInterstitial", arg);
    else if (op == "updateConsentForm")
        sdk::updateConsent(engine::parseJson(arg));
}

void callOrQueue(const std::string& op, const std::string& arg) {
    if (st().inited)
        runCall(op, arg);
    else
        st().pendingCalls.emplace_back(op, arg);
}

std::string translated(const std::string& phase) {
    if (phase == "displayed") return "shown";
    if (phase == "failed") return "fail";
    return phase;
}
} // namespace

void initFullscreen(AdListener listener, const json& params) {
    st().interstitial = std::move(listener);
    sdk::init(onSdkEvent, params);
    // "xxx", 0 or less turns the time-out off; so does any value that is not a number.
    auto raw = app_configuration::get(app_configuration::admobInitTimeout);
    // A missing setting gives 5000, the number 3000 gives 3000, and the text "3000" gives 0 and so
    // no time-out, which leaves the queue waiting for the SDK's own event.
    double ms = raw && raw->is_number() ? raw->get<double>() : (raw ? 0 : 5000);
    if (ms > 0) st().timeout = engine::performWithDelay(ms, [] { onSdkEvent("init", "", "", ""); });
}

void loadFullscreen(const std::string& unitId) {
    callOrQueue("loadFullscreen", unitId);
}
void showFullscreen(const std::string& unitId) {
    st().shownKind[unitId] = "interstitial";
    sdk::show("interstitial", unitId);
}

void showBanner(const std::string& unitId, AdListener listener, const std::string&) {
    st().shownKind[unitId] = "banner";
    st().banner = std::move(listener);
    st().target = BannerStatus::VISIBLE;
    // A load already runs, so its unit is kept and the call changes just the listener, the target
    // and the kind note.
    if (st().status == BannerStatus::LOADING) return;
    st().bannerUnit = unitId;
    sdk::loadBanner(unitId, true);
    st().status = BannerStatus::LOADING;
}
void hideBanner() {
    st().target = st().status = BannerStatus::INVISIBLE;
    sdk::hideBanner();
}
double bannerHeight(const std::string& unitId) {
    return sdk::bannerHeight(unitId);
}

void initVideo(AdListener listener) {
    st().video = std::move(listener);
}
void loadVideo(const std::string& unitId) {
    callOrQueue("loadVideo", unitId);
}
bool isAvailable(const std::string& unitId) {
    return sdk::isLoaded("rewardedVideo", unitId);
}
void showVideo(const std::string& unitId) {
    st().shownKind[unitId] = "rewardedVideo";
    sdk::show("rewardedVideo", unitId);
}

void initRewardedInterstitial(AdListener listener) {
    st().rewardedInter = std::move(listener);
}
void loadRewardedInterstitial(const std::string& unitId) {
    callOrQueue("loadRewardedInterstitial", unitId);
}
bool isLoadedRewardedInterstitial(const std::string& unitId) {
    return sdk::isLoaded("rewardedInterstitial", unitId);
}
void showRewardedInterstitial(const std::string& unitId) {
    st().shownKind[unitId] = "rewardedInterstitial";
    sdk::show("rewardedInterstitial", unitId);
}

void umpInit(const json& params, ConsentListener listener) {
    st().consent = std::move(listener);
    callOrQueue("updateConsentForm", params.dump());
}
void showConsentForm() {
    sdk::showConsentForm();
}
std::pair<std::string, std::string> getConsentFormStatus() {
    return sdk::getConsentFormStatus();
}
void loadConsentForm() {
    sdk::loadConsentForm();
}

void onSdkEvent(const std::string& phase, const std::string& provider, const std::string& kind,
                const std::string& data) {
    if (phase == "init") {
        // An init after the first, such as the SDK answering later than the time-out, must not
        // replay the queue.
        if (st().inited) return;
        st().inited = true;
        engine::cancel(st().timeout);
        auto calls = std::move(st().pendingCalls);
        st().pendingCalls.clear();
        for (const auto& [op, arg] : calls)
            runCall(op, arg);
        return;
    }
    json d = data.empty() ? json::object() : engine::parseJson(data);
    if (!d.is_object()) d = json::object();
    AdEvent e{provider, translated(phase), "", std::nullopt};
    if (auto it = d.find("adUnitId"); it != d.end() && it->is_string()) e.placement = *it;
    if (auto it = d.find("isError"); it != d.end() && it->is_boolean()) e.isError = it->get<bool>();

    std::string k = kind;
    if (phase == "reward") {
        // The event's own kind is ignored for rewards: the unit's last show decides, and a unit
        // without a note counts as rewarded video.
        auto it = st().shownKind.find(e.placement);
        k = it != st().shownKind.end() && it->second == "rewardedInterstitial"
                ? "rewardedInterstitial"
                : "rewardedVideo";
    }
    AdListener* target = nullptr;
    if (k == "interstitial") target = &st().interstitial;
    if (k == "rewardedVideo") target = &st().video;
    if (k == "rewardedInterstitial") target = &st().rewardedInter;
    if (k == "banner") {
        if (phase == "loaded" && st().target == BannerStatus::VISIBLE) {
            st().status = BannerStatus::VISIBLE;
            sdk::showBanner(st().bannerUnit, "bottom");
        } else if (phase == "failed") {
            // Must happen before the listener runs: the waterfall may call showBanner from it, and
            // a status still at LOADING would make that call return without loading.
            st().status = BannerStatus::INVISIBLE;
        }
        target = &st().banner;
    }
    if (k == "ump") {
        if (st().consent) st().consent(ConsentEvent{phase, provider, data});
        return;
    }
    if (target && *target) {
        AdListener copy = *target; // a listener may replace itself
        copy(e);
    }
}

bool inited() {
    return st().inited;
}
std::size_t pendingCount() {
    return st().pendingCalls.size();
}
BannerStatus bannerStatus() {
    return st().status;
}
BannerStatus bannerTargetStatus() {
    return st().target;
}
void resetForNewRun() {
    // The cancel needs the handle that the next line throws away; a surviving time-out would send
    // "init" into the new run.
    engine::cancel(st().timeout);
    st() = State{};
}

} // namespace vendrix::comm_admobWrapper
