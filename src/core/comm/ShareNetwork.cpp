/*
 * Maps a network's name to whether it can be offered and to its button's skeleton; the icon lookup
 * asks the install check first, and an installed network outside the four known names has no icon
 * either.
 */
#include "core/comm/ShareNetwork.h"

#include "core/comm/comm_device.h"
#include "platform/share_service.h"

namespace vendrix {

bool ShareNetwork::isInstalled() const {
    if (name == "other") return true;
    if (name == "facebook" && comm_device::isiOS()) return true;
    return platform::share_service::isAppInstalled(name);
}

std::optional<std::string> ShareNetwork::getIcon() const {
    if (!isInstalled()) return std::nullopt;
    if (name == "whatsapp") return "buttonShareWhatsApp.json";
    if (name == "facebook") return "buttonShareFacebook.json";
    if (name == "twitter") return "buttonShareX.json";
    if (name == "other") return "buttonShareMore.json";
    return std::nullopt;
}

} // namespace vendrix
