/*
 * Builds the placement lists from the remote network names on first use and hands out references
 * to them. Both kinds are built together and live until the reset, so the index and status that
 * callers change in a placement persist between calls.
 */
#include "rewards/ads/comm_placement.h"

#include <memory>

#include "core/app_configuration.h"
#include "rewards/ads/config_networks_ids.h"

namespace vendrix::config_placements {

namespace {
struct Built {
    std::vector<comm_placement> fs, ri;
};
std::unique_ptr<Built>& slot() {
    static std::unique_ptr<Built> b;
    return b;
}
Built& built() {
    auto& b = slot();
    if (b) return *b;
    b = std::make_unique<Built>();
    const auto& ids = config_networks_ids::current();
    std::vector<PlacementEntry> ent, p1, ri;
    auto names = app_configuration::pick(app_configuration::interstitialNetworks);
    // A missing or malformed list means admob; an array without admob still creates the
    // placements, but with no entries, so getCurrent gives null.
    if (!names || !names->is_array()) names = nlohmann::json::array({"admob"});
    for (const auto& n : *names) {
        if (n != "admob") continue;
        AdNetwork* net = &comm_admobNetwork::get();
        ent.push_back({net, ids.admob_entrance_unit});
        p1.push_back({net, ids.admob_unit_p1});
        ri.push_back({net, ids.rewarded_interstitial});
    }
    b->fs.emplace_back("enterance", std::move(ent));
    b->fs.emplace_back("P1", std::move(p1));
    b->ri.emplace_back("P1", std::move(ri));
    return *b;
}
} // namespace

std::vector<comm_placement>& fsPlacements() {
    return built().fs;
}
std::vector<comm_placement>& rewardInterPlacements() {
    return built().ri;
}
void resetForNewRun() {
    slot().reset();
}

} // namespace vendrix::config_placements
