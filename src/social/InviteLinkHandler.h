// What the game does with an opened deep link (the global event "firebaseDynamicLinks" {url}) and
// with a change of the player's friend-request inbox (the event "invite" {data}): it offers the
// sender's friend request on the friend-request banner. The same link (action, sender, signed-in
// state) within kLinkMemoryMs is handled once; the sender of an inbox banner is not offered
// again within kInviteMemoryMs.
//
// A link's sender id is read here and nowhere else: decoded once from the URL and accepted only
// when it is a well-formed user id; anything else (an id that still holds an escape after the
// decoding, a path) drops the link.
#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vendrix::InviteLinkHandler {

inline constexpr double kLinkMemoryMs = 15000;
inline constexpr double kInviteMemoryMs = 20000;

// The sender id of a deep link, decoded and checked; nothing for a link without a usable one.
std::optional<std::string> linkSenderId(const std::string& url);

// Installs the two listeners on the global event dispatcher (again: the earlier ones go).
void install();
void uninstall();

// The listeners' work, callable directly.
void onDynamicLink(const nlohmann::json& eventData);
void onInvite(const nlohmann::json& inboxData);

// The memories go, the listeners stay (a new run, tests).
void resetForNewRun();

} // namespace vendrix::InviteLinkHandler
