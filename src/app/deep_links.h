// What reaches the game from outside while it runs: notifications (push or local, also the one
// that launched the app), dynamic links ("firebaseDynamicLinks" with a url) and friend-request
// invites ("invite"). Links and invites are InviteLinkHandler's: it decodes and checks a link's
// sender id before any use and keeps the memories (a link seen within 15 s and an invite sender
// shown within 20 s are not handled again).
#pragma once
#include <nlohmann/json.hpp>

namespace vendrix::deep_links {

// Notification handling: a "remote" or "local" event with a custom payload goes to the push
// handler; true when it did.
bool handleNotification(const nlohmann::json& event);

// Installs the "notification", "firebaseDynamicLinks" and "invite" listeners (in this order).
void installListeners();
// Banners shown, links handled and ignored: the runner's dump section "links".
nlohmann::json dumpSection();
void resetForNewRun();

} // namespace vendrix::deep_links
