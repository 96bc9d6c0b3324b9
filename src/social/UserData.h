// The one way the friend features read a player's public record and level. The own record is
// built on the device from CurrentUserData and never fetched; other players' records come from
// UserDataCache or, when it has none, from their "QZ_User" row. Requests for the same player
// while one is in flight wait on it instead of asking again; its waiters are answered in the
// order they came, each with the same reply.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/ParseResponseHandler.h"

namespace vendrix::UserData {

// What every callback of this module gets.
struct UserDataReply {
    std::optional<nlohmann::json> data; // the record, or the level; absent when nothing came
    std::string status = "SUCCESS";
    bool fromCache = false;      // answered from the device (own record, caches)
    std::optional<bool> isError; // the backend's flag; absent for answers from the device

    nlohmann::json toJson() const;
    static UserDataReply fromJson(const nlohmann::json& j);
};
using Callback = std::function<void(const UserDataReply&)>;

// The backend calls this module makes; the game's CompositeServer unless tests set others.
struct Backend {
    std::function<void(const std::string& userId, const std::vector<std::string>& fields,
                       std::function<void(const ParseReply&)>)>
        getUserData;
    std::function<void(const std::string& userId, std::function<void(const ParseReply&)>)>
        getUserScore;
};
void setBackend(Backend backend); // an empty Backend goes back to the game's own

std::string localUserId();                     // the signed-in id, or "local"
std::optional<nlohmann::json> localUserData(); // the own public record; absent with no user

// The record at once when the device knows it. Without a callback nothing is asked of the
// backend for an unknown player.
std::optional<nlohmann::json> getUserData(const std::string& userId, bool ignoreExpiry = false,
                                          Callback cb = {});
// The level at once when the device knows a fresh one; otherwise a fetch starts (also without a
// callback).
std::optional<long long> getUserScore(const std::string& userId, Callback cb = {});

// Forgets the fetches in flight; their late answers are dropped (a new run, tests).
void resetForNewRun();

} // namespace vendrix::UserData
