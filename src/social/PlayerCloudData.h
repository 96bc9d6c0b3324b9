// The guest's copy of coins, hint counts and the highest solved level in the device cloud, so a
// guest who reinstalls keeps them. Only while no player is signed in (the backend holds the
// progress then) and only where the platform has a device cloud (iOS); elsewhere reads give
// nothing and writes do nothing. Each key holds the JSON text of one number. With the remote flag
// "pcdCheckId" on, reads give nothing while the device's cloud account is another than the one
// this installation last wrote under (setting "cloudId").
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vendrix::PlayerCloudData {

std::optional<std::string> GetValue(std::string_view key);
void SetValue(std::string_view key, const nlohmann::json& value, bool syncNow);

std::optional<long long> GetMaxSolved();
void SetMaxSolved(long long level, bool syncNow);
std::optional<long long> GetCoins();
void SetCoins(long long coins, bool syncNow = false);
// kind: Hint::FLASH, BULB or PAINT; the key is the kind's name + "Key".
std::optional<long long> GetHints(int kind);
void SetHints(int kind, long long count, bool syncNow = false);
// Deletes the five keys and synchronises, for a signed-in player too.
void reset();

} // namespace vendrix::PlayerCloudData
