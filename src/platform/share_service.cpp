#include "platform/share_service.h"

#include <algorithm>

namespace vendrix::platform::share_service {

namespace {
std::vector<std::string> g_installed;
std::vector<nlohmann::json> g_shares;

nlohmann::json record(const std::string& app, const std::optional<std::string>& text,
                      const std::optional<std::string>& image) {
    nlohmann::json r = {{"app", app}};
    if (text) r["text"] = *text;
    if (image) r["image"] = *image;
    return r;
}
} // namespace

bool isAppInstalled(const std::string& appName) {
    return std::find(g_installed.begin(), g_installed.end(), appName) != g_installed.end();
}

void setInstalled(std::vector<std::string> appNames) {
    g_installed = std::move(appNames);
}

void shareToApp(const std::string& appName, const std::optional<std::string>& text,
                const std::optional<std::string>& imagePath) {
    g_shares.push_back(record(appName, text, imagePath));
}

void showShareSheet(const std::optional<std::string>& text,
                    const std::optional<std::string>& imagePath) {
    g_shares.push_back(record("other", text, imagePath));
}

void share(const std::string& appName, const std::string& text) {
    if (appName == "other")
        showShareSheet(text);
    else
        shareToApp(appName, text);
}

const std::vector<nlohmann::json>& shares() {
    return g_shares;
}

void reset() {
    g_installed.clear();
    g_shares.clear();
}

} // namespace vendrix::platform::share_service
