// A running total of play-device up-time across restarts, kept in the settings totalUpTime
// (seconds) and sessionUpTime (the device up-time in ms at the last registration).
#pragma once
#include <optional>

namespace vendrix::upTime {

// totalUpTime + (upTimeMs - sessionUpTime) / 1000; upTimeMs defaults to the device up-time now.
double getTime(std::optional<double> upTimeMs = std::nullopt);
// Stores that total and the up-time now.
void registerNow();
// After a device restart (up-time below sessionUpTime) adds the up-time now, in seconds, to the
// total; stores the up-time now.
void sync();
void adjust(double seconds);

} // namespace vendrix::upTime
