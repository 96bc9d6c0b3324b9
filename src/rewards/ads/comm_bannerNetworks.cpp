/*
 * Shows one banner through an ordered list of networks and works out how much height to reserve
 * for it. show starts at the first entry; a failure comes back to onFail, which moves the shared
 * index down and asks the next entry, until the list ends and show may be called again. The list
 * is built from remote configuration on first use and kept until the reset.
 */
#include "rewards/ads/comm_bannerNetworks.h"

#include <memory>
#include <vector>

#include "core/app_configuration.h"
#include "core/comm/comm_device.h"
#include "engine/device_profile.h"
#include "engine/display.h"
#include "engine/log.h"
#include "rewards/ads/comm_admobNetwork.h"
#include "rewards/ads/config_networks_ids.h"

namespace vendrix::comm_bannerNetworks {

namespace {
namespace cfg = app_configuration;
struct Entry {
    AdNetwork* network;
    std::string unitID;
};
struct State {
    std::vector<Entry> entries;
    bool built = false, called = false;
    std::size_t index = 1;
    std::string position = "bottom";
};
State& st() {
    static State s;
    return s;
}
// A missing or malformed list falls back to admob, but an array without it stays empty; then show
// does nothing and the network height counts as 0.
std::vector<Entry>& waterfall() {
    if (st().built) return st().entries;
    st().built = true;
    auto names = cfg::pick(cfg::bannerNetworks);
    if (!names || !names->is_array()) names = nlohmann::json::array({"admob"});
    for (const auto& n : *names)
        if (n == "admob")
            st().entries.push_back(
                {&comm_admobNetwork::get(), config_networks_ids::current().admob_ingame_banner});
    return st().entries;
}
const Entry* current() {
    auto& w = waterfall();
    // index counts from 1, so entry 1 is w[0]; an empty list gives null.
    return st().index >= 1 && st().index <= w.size() ? &w[st().index - 1] : nullptr;
}

void onFail(const std::string& network) {
    // With two entries, a failure at index 1 moves to 2 and asks that network; at index 2 the test
    // 2 < 2 fails and called is cleared, so a later show starts over.
    if (st().index < waterfall().size()) {
        engine::logLine("comm_bannerNetworks " + network + " failed");
        ++st().index;
        const Entry* e = current();
        engine::logLine("comm_bannerNetworks moving to " + e->network->name());
        e->network->showBanner(e->unitID, onFail, st().position);
        return;
    }
    st().called = false;
}
} // namespace

void show(const std::string& position) {
    if (st().called) return;
    st().position = position;
    st().index = 1;
    const Entry* e = current();
    if (!e) return;
    engine::logLine("comm_bannerNetworks requesting banner from " + e->network->name());
    st().called = true;
    e->network->showBanner(e->unitID, onFail, position);
}

void hide() {
    if (const Entry* e = current()) e->network->hideBanner();
    st().called = false;
}

double Height() {
    const auto& dev = engine::currentDevice();
    std::string mode = cfg::getString(cfg::adsBannerCalc).value_or("screen");
    if (mode == "screen") {
        auto v = cfg::get(cfg::bannerHeightKey(dev.pixelWidth, dev.pixelHeight));
        // The configured value is in pixels of this screen: 120 on a height of 2400 with a content
        // height of 1200 gives 120 / 2400 * 1200 = 60.
        if (v && v->is_number() && dev.pixelHeight > 0)
            return v->get<double>() / dev.pixelHeight * engine::Display::get().contentHeight();
        // No usable value for this screen size, so a second mode is read; anything but "legacy" on
        // iOS ends at the network's own height.
        mode = cfg::getString(cfg::adsBannerCalc2).value_or("sdk");
    }
    if (mode == "legacy" && comm_device::isiOS()) {
        if (comm_device::isIphoneX()) return cfg::getNumber(cfg::iphoneXBannerH).value_or(64);
        if (comm_device::is_iPad()) return 122;
        if (comm_device::isIphone4Size()) return 100;
        return 105;
    }
    const Entry* e = current();
    double px = e ? e->network->heightInPixels(e->unitID) : 0;
    double margin = cfg::getNumber(cfg::adsBannerMargin).value_or(0);
    engine::logLine("adHeightPixels " + std::to_string(px) + " offset " + std::to_string(margin));
    return px + margin;
}

void pause() {
    for (auto& e : waterfall())
        e.network->pauseBanner();
}
void resume() {
    for (auto& e : waterfall())
        e.network->resumeBanner();
}

bool calledShowBanner() {
    return st().called;
}
std::size_t position() {
    return st().index;
}
void resetForNewRun() {
    st() = State{};
}

} // namespace vendrix::comm_bannerNetworks
