#include "core/comm/picker.h"

#include "engine/clock.h"

namespace vendrix::picker {

std::optional<nlohmann::json> pick(const nlohmann::json& value, std::optional<int> draw100) {
    if (!value.is_array() || value.empty() || !value.front().is_array()) return value;
    int r = draw100 ? *draw100 : static_cast<int>(engine::Clock::get().randomInt(1, 100));
    for (const auto& pair : value) {
        // A malformed pair (remote input) is passed over rather than trusted.
        if (!pair.is_array() || pair.size() < 2 || !pair[0].is_number()) continue;
        if (pair[0].get<double>() >= r) return pair[1];
    }
    return std::nullopt;
}

} // namespace vendrix::picker
