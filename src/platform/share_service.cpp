#include "platform/share_service.h"

#include <algorithm>

namespace vendrix::platform::share_service {

namespace {
std::vector<std::string> g_installed;
std::vector<nlohmann::json> g_shares;
} // namespace

bool isAppInstalled(const std::string& appName) {
    return std::find(g_installed.begin(), g_installed.end(), appName) != g_installed.end();
}

void setInstalled(std::vector<std::string> appNames) {
    g_installed = std::move(appNames);
}

void share(const std::string& appName, const std::string& text) {
    g_shares.push_back({{"app", appName}, {"text", text}});
}

const std::vector<nlohmann::json>& shares() {
    return g_shares;
}

void reset() {
    g_installed.clear();
    g_shares.clear();
}

} // namespace vendrix::platform::share_service
