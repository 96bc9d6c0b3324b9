// Values that live for one run of the game and are never saved: a plain key-value map shared by
// every module. The trivia popup leaves here what the player uncovered in it, and the map page
// takes it from here when it acts on it.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vendrix::SessionVals {

// Setting null removes the key.
void set(std::string_view key, const nlohmann::json& value);
// The value under key, or nothing.
std::optional<nlohmann::json> get(std::string_view key);

// Empty again, as at the start of a run.
void clear();

} // namespace vendrix::SessionVals
