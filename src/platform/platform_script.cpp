#include "platform/platform_script.h"

#include "platform/share_service.h"
#include "platform/store_review.h"

namespace vendrix::platform {

namespace {
bool refuse(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}
} // namespace

bool applyPlatformSettings(const nlohmann::json& s, std::string* why) {
    if (!s.is_object()) return refuse(why, "platform wants an object");
    // Checked whole before anything changes, so a bad step changes nothing.
    for (const auto& [key, value] : s.items()) {
        if (key == "installed") {
            if (!value.is_array()) return refuse(why, "platform.installed wants a list of names");
            for (const auto& n : value)
                if (!n.is_string()) return refuse(why, "platform.installed wants a list of names");
        } else if (key == "review") {
            if (value != "ready" && value != "unavailable")
                return refuse(why, "platform.review is \"ready\" or \"unavailable\"");
        } else {
            return refuse(why, "platform has no key \"" + key + "\"");
        }
    }
    if (s.contains("installed"))
        share_service::setInstalled(s["installed"].get<std::vector<std::string>>());
    if (s.contains("review"))
        store_review::setAvailability(s["review"] == "ready"
                                          ? store_review::Availability::Ready
                                          : store_review::Availability::Unavailable);
    return true;
}

nlohmann::json platformDump() {
    nlohmann::json installed = nlohmann::json::array();
    for (const char* n : {"whatsapp", "facebook", "twitter"})
        if (share_service::isAppInstalled(n)) installed.push_back(n);
    return {{"installed", installed},
            {"shares", share_service::shares()},
            {"reviewInits", store_review::initCount()},
            {"reviewShown", store_review::shownCount()}};
}

} // namespace vendrix::platform
