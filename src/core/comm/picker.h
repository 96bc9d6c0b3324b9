// Choosing by percent: a list of (cumulative percent threshold, result) pairs gives the result of
// the first pair whose threshold reaches a draw from 1 to 100. Any other value passes unchanged.
#pragma once
#include <optional>

#include <nlohmann/json.hpp>

namespace vendrix::picker {

// Nothing when no threshold reaches the draw. draw100 is the whole number 1..100 to use; without
// it the engine's random generator draws one.
std::optional<nlohmann::json> pick(const nlohmann::json& value,
                                   std::optional<int> draw100 = std::nullopt);

} // namespace vendrix::picker
