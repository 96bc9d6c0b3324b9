#include "app/deep_links.h"

#include "engine/runtime.h"
#include "social/InviteLinkHandler.h"
#include "social/notifications_handler.h"

namespace vendrix::deep_links {

using json = nlohmann::json;

bool handleNotification(const json& event) {
    if (!event.is_object()) return false;
    auto type = event.value("type", "");
    if ((type != "remote" && type != "local") || !event.contains("custom") ||
        event["custom"].is_null())
        return false;
    notifications_handler::handleMsg(event["custom"]);
    return true;
}

void installListeners() {
    engine::Runtime::get().addEventListener("notification", [](engine::Event& e) {
        handleNotification(e.data);
        return false;
    });
    InviteLinkHandler::install();
}

json dumpSection() {
    return InviteLinkHandler::record();
}

void resetForNewRun() {
    InviteLinkHandler::resetForNewRun();
}

} // namespace vendrix::deep_links
