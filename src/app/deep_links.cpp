/*
 * Routes events from outside the game to their handlers: notifications are checked here and their
 * custom payload passed to notifications_handler, while links and invites are left whole to
 * InviteLinkHandler, whose record is also the dump.
 */
#include "app/deep_links.h"

#include "engine/log.h"
#include "engine/runtime.h"
#include "social/InviteLinkHandler.h"
#include "social/notifications_handler.h"

namespace vendrix::deep_links {

using json = nlohmann::json;

bool handleNotification(const json& event) {
    // It comes from outside: anything but an object with a text type is no notification.
    const auto type = event.is_object() ? event.find("type") : event.end();
    if (!event.is_object() || type == event.end() || !type->is_string()) {
        engine::logLine("notification: malformed, ignored");
        return false;
    }
    // A well-formed event of another type, or one with a missing or null payload, is turned down
    // without a log line.
    const auto custom = event.find("custom");
    if ((*type != "remote" && *type != "local") || custom == event.end() || custom->is_null())
        return false;
    notifications_handler::handleMsg(*custom);
    return true;
}

void installListeners() {
    // The listener answers false whether or not the payload was handled.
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
