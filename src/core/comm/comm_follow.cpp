/*
 * Finds the follow link by pairing the configured list with kNetworks by position and stopping at
 * the first entry that passes each check. The hit is kept in g_choice and answers later calls
 * without another search.
 */
#include "core/comm/comm_follow.h"

#include "core/app_configuration.h"
#include "platform/share_service.h"

namespace vendrix::comm_follow {

namespace {
struct Choice {
    std::string link, network;
};
std::optional<Choice> g_choice;
constexpr const char* kNetworks[] = {"instagram", "twitter", "facebook"};
} // namespace

std::optional<std::string> getMyNetworkLink() {
    if (g_choice) return g_choice->link;
    auto links = app_configuration::getList(app_configuration::followUsLinks);
    if (!links) return std::nullopt;
    for (size_t i = 0; i < std::size(kNetworks) && i < links->size(); ++i) {
        const auto& entry = (*links)[i];
        if (!entry.is_string()) continue;
        const auto link = entry.get<std::string>();
        // An unset entry only moves the search on: ["xxx", "t", "f"] with twitter installed gives
        // "t".
        if (link.empty() || link == "xxx") continue;
        if (!platform::share_service::isAppInstalled(kNetworks[i])) continue;
        g_choice = Choice{link, kNetworks[i]};
        return link;
    }
    return std::nullopt;
}

std::optional<std::string> chosenNetwork() {
    if (!g_choice) return std::nullopt;
    return g_choice->network;
}

void resetForNewRun() {
    g_choice.reset();
}

} // namespace vendrix::comm_follow
