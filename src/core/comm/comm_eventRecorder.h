// The one recorder of named events ("appSuspended", "fullscreenAdShown", ...): for each name the
// device time of its last occurrence (Unix seconds, key N) and its count (key N + "_n"), in the
// data file "EventRecorder". Pacing rules ask it whether and when something happened.
#pragma once
#include <optional>
#include <string_view>

#include "core/comm/comm_datasaver.h"

namespace vendrix::comm_eventRecorder {

inline constexpr const char* kFileName = "EventRecorder";

// Stores the device time now and adds 1 to the count, in one write.
void record(std::string_view name);
// Seconds since the last occurrence on the device clock; nothing when never recorded, or when
// the stored time lies ahead of the clock (it was set back since) by more than a minute.
std::optional<double> lastOccur(std::string_view name);
bool hasOccurredRecently(std::string_view name, double seconds);
bool hasOccured(std::string_view name);
long long timesOccured(std::string_view name);
long long incTimesOccured(std::string_view name);
// The count goes to 0; the time of the last occurrence stays.
void resetTimesOccured(std::string_view name);

DataSaver& store();
// Reads "EventRecorder" again, as a new run would.
void reload();

} // namespace vendrix::comm_eventRecorder
