// The guest's copy of coins, hint counts and the highest solved level in the device cloud, so a
// guest who reinstalls keeps them. Only while no user is signed in and only where the platform has
// a device cloud (iOS); elsewhere reads give nothing and writes do nothing.
#pragma once
#include <optional>

namespace vendrix::PlayerCloudData {

std::optional<long long> GetCoins();
void SetCoins(long long coins);
// kind: 1 flash, 2 bulb, 3 paint.
std::optional<long long> GetHints(int kind);
void SetHints(int kind, long long count);
void SetMaxSolved(long long level, bool commitNow);

} // namespace vendrix::PlayerCloudData
