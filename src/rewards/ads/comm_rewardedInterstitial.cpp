#include "rewards/ads/comm_rewardedInterstitial.h"

#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/comm/comm_device.h"
#include "core/comm/comm_eventRecorder.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "rewards/ads/comm_placement.h"
#include "rewards/ads/config_networks_ids.h"

namespace vendrix::comm_rewardedInterstitial {

namespace {
namespace cfg = app_configuration;
const std::string kName = "ri:";
struct State {
    bool inited = false;
    std::function<void(int)> listener;
};
State& st() {
    static State s;
    return s;
}
comm_placement* find(const std::string& name) {
    for (auto& p : config_placements::rewardInterPlacements())
        if (p.name == name) return &p;
    return nullptr;
}
void onEvent(const AdEvent& e) {
    for (auto& p : config_placements::rewardInterPlacements()) {
        if (!p.includes(e.placement)) continue;
        if (e.type == "loaded") {
            p.status = "loaded";
            comm_eventRecorder::record("rewardedInterstitialLoaded" + p.name);
        } else if (e.type == "fail") {
            p.moveToNext();
            if (const auto* n = p.getCurrent())
                n->network->loadRewardedInterstitial(n->id);
            else
                p.status.clear();
        } else if (e.type == "shown") {
            p.status.clear();
            comm_eventRecorder::record("fullscreenAdShown");
        } else if (e.type == "reward") {
            onRewardGranted();
        }
    }
}
} // namespace

std::string fillTemplate(const std::string& text, const std::string& marker,
                         const std::string& value) {
    if (marker.empty()) return text;
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(marker, from)) != std::string::npos;
         from = at + marker.size())
        out.append(text, from, at - from).append(value);
    return out.append(text, from, std::string::npos);
}

int rewardValue() {
    return static_cast<int>(cfg::getInt(cfg::rewardedInterVal).value_or(12));
}
std::string offerTitle() {
    return "مساعدات مجانيّة";
}
std::string offerMessage() {
    auto msg = cfg::getString(cfg::rewardedInterMsg)
                   .value_or("تريد نقاط مجانيّة!\n\nشاهد هذا الفيديو وأحصل على %d قطعة ذهبية");
    return fillTemplate(msg, "%d", std::to_string(rewardValue()));
}
std::string countDownText(int secondsLeft) {
    return fillTemplate("الفيديو سيبدأ بعد %d...", "%d", std::to_string(secondsLeft));
}
std::string rewardTitle() {
    return "مبروك";
}
std::string rewardMessage() {
    return fillTemplate("حصلت على %d قطعة ذهبية", "%d", std::to_string(rewardValue()));
}

void init() {
    if (st().inited) return;
    st().inited = true;
    for (auto& p : config_placements::rewardInterPlacements())
        for (AdNetwork* n : p.getNetworks())
            n->initRewardedInterstitial(onEvent);
}

void setRewardListener(std::function<void(int)> listener) {
    st().listener = std::move(listener);
}

void onRewardGranted() {
    if (st().listener)
        st().listener(rewardValue());
    else
        coinsManager::update({.coins = rewardValue()}, "rewardedInterstitial");
}

bool shouldShow(const std::string& name, bool withProbability) {
    if (!find(name)) return false;
    long long next = app_settings::get("maxSolvedLevelKey").is_number_integer()
                         ? app_settings::get("maxSolvedLevelKey").get<long long>() + 1
                         : 1;
    if (next < cfg::getInt(cfg::rewardedInterLevel).value_or(400)) return false;
    if (comm_eventRecorder::hasOccurredRecently("interPopupShown",
                                                cfg::getNumber(cfg::interPopupSpan).value_or(55)))
        return false;
    if (comm_eventRecorder::hasOccurredRecently(
            "fullscreenAdShown", cfg::getNumber(cfg::interPopupAfterAdSpan).value_or(35)))
        return false;
    if (!withProbability) return true;
    // A player who declined one of the last answers gets the second, usually smaller, chance.
    auto answers = app_settings::get("rewardedInterP1Answer");
    std::string a = answers.is_string() ? answers.get<std::string>() : "";
    auto lastN = static_cast<std::size_t>(cfg::getInt(cfg::rewardedInterLastN).value_or(3));
    std::string recent = a.size() > lastN ? a.substr(a.size() - lastN) : a;
    double prob = recent.find('0') == std::string::npos
                      ? cfg::getNumber(cfg::rewardedInterP1Prob).value_or(0)
                      : cfg::getNumber(cfg::rewardedInterP1Prob2).value_or(0);
    return engine::Clock::get().random() * 100 < prob;
}

void load(const std::string& name) {
    comm_placement* p = find(name);
    if (!p || p->status == "loading") return;
    if (p->status == "loaded") {
        double fresh = cfg::getNumber(cfg::rewardedInterstitialFreshSec).value_or(-1);
        auto ago = comm_eventRecorder::lastOccur("rewardedInterstitialLoaded" + name);
        if (fresh == -1 || (ago && *ago <= fresh)) return;
    }
    p->moveToFirst();
    if (const auto* e = p->getCurrent()) {
        e->network->loadRewardedInterstitial(e->id);
        p->status = "loading";
    }
}

bool isLoaded(const std::string& name) {
    comm_placement* p = find(name);
    const auto* e = p ? p->getCurrent() : nullptr;
    return e && e->network->isLoadedRewardedInterstitial(e->id);
}

void show(const std::string& name) {
    comm_placement* p = find(name);
    const auto* e = p ? p->getCurrent() : nullptr;
    if (!e || p->status != "loaded") return;
    engine::logLine(kName + " show " + name);
    e->network->showRewardedInterstitial(e->id);
}

void resetForNewRun() {
    st() = State{};
}

} // namespace vendrix::comm_rewardedInterstitial

namespace vendrix::comm_offerwalls {

namespace {
int g_configured = 0;
}

void configure() {
    auto list = app_configuration::getList(app_configuration::offerwalls);
    if (!list) return;
    for (const auto& n : *list) {
        if (n != "fyber" || !comm_device::isAndroid()) continue;
        // The offerwall SDK is not part of this build: only the provider's start is logged.
        ++g_configured;
        engine::logLine("Fyber init");
    }
}

void refreshCoins(std::function<void(long long)>) {}

int configuredCount() {
    return g_configured;
}
void resetForNewRun() {
    g_configured = 0;
}

} // namespace vendrix::comm_offerwalls
