// Stand-in for the offerwall SDK. The game only configures it with a provider's app id and
// security token; the offers themselves and their coin reports are not part of this build, so the
// stand-in keeps the configurations it was given for the tests and the runner's dump.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendrix::platform::offerwall_sdk {

struct Configuration {
    std::string provider, appId, securityToken;
};

void configure(const std::string& provider, const std::string& appId,
               const std::string& securityToken);
const std::vector<Configuration>& configurations();
// The providers configured, without their token.
nlohmann::json dump();
void reset();

} // namespace vendrix::platform::offerwall_sdk
