/*
 * Ties a run to its ad, wallet, analytics and audio services. At the start what the previous run
 * left is dropped, then the ad layers come up with onVideoReward as the callback that pays a
 * finished video through coinsManager and asks for the next one. The registered dump sections read
 * the live state of these services when a dump is made, and the "ads" step drives the ad modules
 * from a script. Stopping takes the sections away and resets the ads once more.
 */
#include "app/core_services.h"

#include "app/ad_overlay.h"

#include "app/dump_sections.h"
#include "app/runner.h"
#include "app/player_services.h"
#include "backend/comm_parse.h"
#include "core/app_configuration.h"
#include "core/coinsManager.h"
#include "core/app_settings.h"
#include "engine/audio.h"
#include "platform/ad_sdk.h"
#include "rewards/ads/ad_layer.h"
#include "platform/analytics.h"
#include "rewards/ads/Consent.h"
#include "rewards/ads/comm_admobNetwork.h"
#include "rewards/ads/comm_admobWrapper.h"
#include "rewards/ads/comm_bannerNetworks.h"
#include "rewards/ads/comm_fullscreenAds.h"
#include "rewards/ads/comm_placement.h"
#include "rewards/ads/comm_rewardedInterstitial.h"
#include "rewards/ads/comm_videoNetworks.h"

namespace vendrix::app {

namespace {
// Pays a finished rewarded video by what the screen that started it asked for, then asks for
// the next video.
void onVideoReward() {
    // A missing or non-text setting leaves w empty, which matches none of the named cases, so it
    // pays coins as an unknown text does: videoAward from the configuration, or 10 when that has
    // no value.
    auto what = app_settings::get("VidwatchedFor");
    std::string w = what.is_string() ? what.get<std::string>() : "";
    if (w == "spins")
        coinsManager::update({.spins = 1}, "video");
    else if (w == "double")
        coinsManager::update({.isDouble = true}, "video");
    else if (w == "hint")
        coinsManager::update({.flash = 1}, "video");
    else
        coinsManager::update(
            {.coins = app_configuration::getInt(app_configuration::videoAward).value_or(10)},
            "video");
    comm_videoNetworks::load();
}

void resetAds() {
    ad_layer::resetForNewRun();
}
} // namespace

void resetCoreServices() {
    // A new run connects to the backend its deployment names.
    comm_parse::resetForNewRun();
    resetPlayerServices();
    resetAds();
}

void startAdLayers() {
    comm_fullscreenAds::init([](const std::string&) {});
    Consent::init(true);
    comm_videoNetworks::init(onVideoReward);
    // Comes after init, so that the reward callback is in place before the first video is asked
    // for.
    comm_videoNetworks::load();
}

void registerCoreServiceSections() {
    registerDumpSection("analytics", [] { return platform::reportRecordJson(); });
    registerDumpSection("wallet", [] { return coinsManager::dumpSection(); });
    registerDumpSection("sounds", [] {
        nlohmann::json plays = nlohmann::json::array();
        for (const auto& p : engine::audio::plays()) {
            nlohmann::json one = {{"file", p.file}, {"volume", p.volume}, {"timeMs", p.timeMs}};
            // The key "name" is written for labelled sounds only, so a reader of the dump must
            // allow for its absence.
            if (!p.label.empty()) one["name"] = p.label;
            plays.push_back(std::move(one));
        }
        return plays;
    });
    // {"ads": {"load": placement, "show": placement or "video", "banner": "show" or "hide"}}
    registerStep("ads", [](Runner&, const nlohmann::json& step) {
        const auto& a = step["ads"];
        if (!a.is_object()) return StepResult::fail("ads wants an object");
        // The whole step is checked before any part of it acts: {"load": "P1", "shw": "P1"} fails
        // without loading P1.
        for (const auto& [key, value] : a.items())
            if ((key != "load" && key != "show" && key != "banner") || !value.is_string())
                return StepResult::fail("ads takes the texts \"load\", \"show\" and \"banner\"");
        // The order is fixed here and not by the script: load, then show, then banner, however the
        // step lists them.
        if (a.contains("load")) comm_fullscreenAds::load(a["load"]);
        if (a.contains("show")) {
            // "video" is a reserved word that goes to the rewarded video; other texts are passed
            // on as the name of a fullscreen placement.
            if (a["show"] == "video")
                comm_videoNetworks::show();
            else
                comm_fullscreenAds::show(a["show"], false, false);
        }
        if (a.contains("banner")) {
            if (a["banner"] == "show")
                comm_bannerNetworks::show();
            else
                comm_bannerNetworks::hide();
        }
        return StepResult{};
    });
    registerDumpSection("ads", [] {
        return nlohmann::json{{"enterance", comm_fullscreenAds::status("enterance")},
                              {"P1", comm_fullscreenAds::status("P1")},
                              {"videoAvailable", comm_videoNetworks::isAvailable()},
                              {"bannerRequested", comm_bannerNetworks::calledShowBanner()}};
    });
}

void stopCoreServices() {
    stopPlayerServices();
    unregisterDumpSection("analytics");
    unregisterDumpSection("wallet");
    unregisterDumpSection("sounds");
    unregisterDumpSection("ads");
    removeAdOverlay();
    resetAds();
}

} // namespace vendrix::app
