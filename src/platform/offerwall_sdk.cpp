/*
 * Appends each configuration to one process-wide list, in call order and with duplicates kept,
 * until reset() empties it; the reference from configurations() is to that list itself, so it
 * shows later changes.
 */
#include "platform/offerwall_sdk.h"

namespace vendrix::platform::offerwall_sdk {

namespace {
std::vector<Configuration>& list() {
    static std::vector<Configuration> l;
    return l;
}
} // namespace

void configure(const std::string& provider, const std::string& appId,
               const std::string& securityToken) {
    list().push_back({provider, appId, securityToken});
}

const std::vector<Configuration>& configurations() {
    return list();
}

nlohmann::json dump() {
    auto out = nlohmann::json::array();
    for (const auto& c : list())
        out.push_back({{"provider", c.provider}, {"appId", c.appId}});
    return out;
}

void reset() {
    list().clear();
}

} // namespace vendrix::platform::offerwall_sdk
