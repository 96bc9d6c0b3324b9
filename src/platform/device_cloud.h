// Stand-in for the phone's device-cloud key-value store (iOS only): numbers under text keys, kept
// in the documents file "device_cloud". On other platforms it is absent: reads give nothing and
// writes are dropped.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vendrix::platform::device_cloud {

bool isAvailable();
std::optional<nlohmann::json> get(std::string_view key);
void set(std::string_view key, const nlohmann::json& value);
// Pushes pending writes to the cloud at once (the stand-in writes every set at once anyway).
void synchronize();
// Reads the file again (a new run, in tests).
void reload();

} // namespace vendrix::platform::device_cloud
