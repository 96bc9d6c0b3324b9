// The reminder scheduler's remote values. A value that is absent, null or false gives the key's
// built-in default, so the switches that are on by default cannot be turned off from the remote
// side; a value of the wrong kind gives the default too.
#pragma once
#include <optional>

#include <nlohmann/json.hpp>

#include "core/app_configuration.h"

namespace vendrix::noti_config {

std::optional<nlohmann::json> value(app_configuration::Key key);
bool flag(app_configuration::Key key);
// The number, or fallback when neither the value nor the default is one.
double number(app_configuration::Key key, double fallback = 0);
std::optional<nlohmann::json> list(app_configuration::Key key);

} // namespace vendrix::noti_config
