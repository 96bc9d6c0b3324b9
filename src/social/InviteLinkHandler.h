// What the game does with an opened deep link (the global event "firebaseDynamicLinks" {url}) and
// with a change of the player's friend-request inbox (the event "invite", carrying the inbox): it
// offers the sender's friend request on the friend-request banner. The same link (action, sender,
// signed-in state) within kLinkMemoryMs is handled once; the sender of an inbox banner is not
// offered again within kInviteMemoryMs.
//
// A link's sender id is read here and nowhere else: decoded once from the URL and accepted only
// when it is a well-formed user id; anything else (an id that still holds an escape after the
// decoding, a path) drops the link. Inbox keys come from other players and pass the same check.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "social/Player.h"

namespace vendrix::InviteLinkHandler {

inline constexpr double kLinkMemoryMs = 15000;
inline constexpr double kInviteMemoryMs = 20000;

// One round of query decoding: "%XX" becomes its byte, "+" a space; nothing for a broken escape.
std::optional<std::string> decodeOnce(const std::string& text);
// The sender id of a deep link, decoded and checked; nothing for a link without a usable one.
std::optional<std::string> linkSenderId(const std::string& url);

// Shows the friend-request banner for a player; NotificationCenter's banner unless set.
using Banner = std::function<void(const PlayerPtr& player, bool byLink)>;
void setFriendRequestBanner(Banner banner);
// Fetches the player behind a link or invite (done gets null when none came); Player's
// getPlayerWithData (ignoring expiry) unless set.
using PlayerFetch =
    std::function<void(const std::string& id, std::function<void(const PlayerPtr&)> done)>;
void setPlayerFetch(PlayerFetch fetch);

// Installs the link listener, then the invite listener, on the global event dispatcher (again:
// the earlier ones go).
void install();
void uninstall();

// The listeners' work, callable directly.
void onDynamicLink(const nlohmann::json& eventData);
void onInvite(const nlohmann::json& inboxData);

// What was done: {"links": [{outcome, senderId?}...], "banners": [{player, byLink}...]}.
// Link outcomes: "bad sender", "repeated", "self link", "other action", "friend check" (then
// "already a friend" or "check failed" when its answer says so), "fetch", and "no player" when
// a fetch brought nobody back.
nlohmann::json record();

// The memories, the record and the hooks go back to their start; the listeners stay (a new run,
// tests).
void resetForNewRun();

} // namespace vendrix::InviteLinkHandler
