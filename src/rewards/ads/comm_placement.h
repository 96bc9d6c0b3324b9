// A named moment for full-screen ads: an ordered list of (network, unit) entries, walked down on
// each load failure.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "rewards/ads/comm_admobNetwork.h"

namespace vendrix {

struct PlacementEntry {
    AdNetwork* network = nullptr;
    std::string id;
};

class comm_placement {
  public:
    comm_placement(std::string name, std::vector<PlacementEntry> entries)
        : name(std::move(name)), interstitials(std::move(entries)) {}

    const PlacementEntry* getCurrent() const {
        return index >= 1 && index <= interstitials.size() ? &interstitials[index - 1] : nullptr;
    }
    void moveToNext() { ++index; }
    void moveToFirst() { index = 1; }
    bool includes(const std::string& unitId) const {
        for (const auto& e : interstitials)
            if (e.id == unitId) return true;
        return false;
    }
    std::vector<AdNetwork*> getNetworks() const {
        std::vector<AdNetwork*> out;
        for (const auto& e : interstitials)
            out.push_back(e.network);
        return out;
    }

    std::string name;
    std::vector<PlacementEntry> interstitials;
    std::size_t index = 1;
    bool toShow = false;
    std::string status; // "", "loading", "loaded" or "closed"
};

namespace config_placements {
// "enterance" and "P1", built once from the remote network list.
std::vector<comm_placement>& fsPlacements();
// "P1" over the rewarded-interstitial unit.
std::vector<comm_placement>& rewardInterPlacements();
void resetForNewRun();
} // namespace config_placements

} // namespace vendrix
