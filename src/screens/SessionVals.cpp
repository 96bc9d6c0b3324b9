/*
 * Keeps one process-wide map behind three functions; get returns a copy, so a changed value must
 * be set again to be stored.
 */
#include "screens/SessionVals.h"

#include <map>

namespace vendrix::SessionVals {

namespace {

std::map<std::string, nlohmann::json, std::less<>>& values() {
    // Built on first use; std::less<> lets find take a string_view without making a string.
    static std::map<std::string, nlohmann::json, std::less<>> v;
    return v;
}

} // namespace

void set(std::string_view key, const nlohmann::json& value) {
    auto& v = values();
    if (value.is_null()) {
        if (auto it = v.find(key); it != v.end()) v.erase(it);
        return;
    }
    v.insert_or_assign(std::string(key), value);
}

std::optional<nlohmann::json> get(std::string_view key) {
    const auto& v = values();
    if (auto it = v.find(key); it != v.end()) return it->second;
    return std::nullopt;
}

void clear() {
    values().clear();
}

} // namespace vendrix::SessionVals
