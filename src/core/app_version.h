// Version texts of the app and their order. A version is one or more whole numbers joined by
// dots ("135", "1.9", "1.10"); texts compare number by number, so "1.10" is newer than "1.9",
// and missing trailing numbers count as 0 ("1.2" equals "1.2.0").
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendrix::app_version {

// The numbers of a version text; nothing for anything else ("", "1..2", "v1", "1.2b", " 1").
std::optional<std::vector<long long>> parse(std::string_view text);
// A version given as text or as a JSON whole number; nothing for other values.
std::optional<std::vector<long long>> parseValue(const nlohmann::json& value);
// -1, 0 or 1 as a is older than, the same as or newer than b.
int compare(const std::vector<long long>& a, const std::vector<long long>& b);

// The installed version as the platform reports it: Android's whole-number version code, iOS's
// version text, "0" anywhere else.
std::string installed();

} // namespace vendrix::app_version
