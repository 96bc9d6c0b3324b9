// Scripting of the phone-service stand-ins from outside: a runner step {"platform": {...}} or the
// deployment settings' "platform" object. Keys: "installed" (a list of share app names), "review"
// ("ready" or "unavailable") and "ads" (how the ad network stand-in answers, and "finish" to end
// the ad on screen). Unknown keys and wrong types are refused with a reason.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace vendrix::platform {

bool applyPlatformSettings(const nlohmann::json& settings, std::string* why = nullptr);
// What the stand-ins hold and recorded, for the runner's dump.
nlohmann::json platformDump();

} // namespace vendrix::platform
