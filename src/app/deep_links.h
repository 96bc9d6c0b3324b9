// What reaches the game from outside while it runs: notifications (push or local, also the one
// that launched the app), dynamic links ("firebaseDynamicLinks" with a url) and friend-request
// invites ("invite"). A link's sender id is outside input: it is URL-decoded once and must be a
// well-formed user id before it is used for anything; a link seen within 15 s and an invite
// sender shown within 20 s are not handled again.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "social/Player.h"

namespace vendrix::deep_links {

// A link's parts: the text after "senderId=" and after "date=" up to the next "&", and the
// link's first path segment up to "?". A part not found is nothing.
struct LinkParts {
    std::optional<std::string> senderId, date, action;
};
LinkParts parseUrl(const std::string& url);
// %XX decoded once; nothing for a broken escape or a decoded NUL.
std::optional<std::string> urlDecode(const std::string& text);

// Notification handling: a "remote" or "local" event with a custom payload goes to the push
// handler; true when it did.
bool handleNotification(const nlohmann::json& event);
void onDynamicLink(const nlohmann::json& event);
void onInvite(const nlohmann::json& event);

// The friend-request banner (type FriendRequest): least form, the banner records what it was
// asked to show; the friends screens set the real one.
using Banner = std::function<void(const PlayerPtr& player, bool byLink)>;
void setFriendRequestBanner(Banner banner);
// The player fetch behind a link or invite; Player's getPlayerWithData unless tests set another.
using PlayerFetch =
    std::function<void(const std::string& id, std::function<void(const PlayerPtr&)>)>;
void setPlayerFetch(PlayerFetch fetch);

// Installs the "notification", "firebaseDynamicLinks" and "invite" listeners (in this order).
void installListeners();
// Banners shown, links handled and ignored: the runner's dump section "links".
nlohmann::json dumpSection();
void resetForNewRun();

} // namespace vendrix::deep_links
