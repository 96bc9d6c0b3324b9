/*
 * Sends each lookup and each settings write to its hook when one is installed, and otherwise to a
 * table in one process-wide State. The choice is made per hook on every call, so reads can be
 * hooked while writes still go to memory.
 */
#include "board/core_access.h"

namespace vendrix::core_access {

namespace {
struct State {
    nlohmann::json remote = nlohmann::json::object();
    nlohmann::json settings = nlohmann::json::object();
    Hooks hooks;
};
State& state() {
    static State s;
    return s;
}
} // namespace

void install(Hooks hooks) {
    state().hooks = std::move(hooks);
}

void resetToMemory() {
    // Assigning a fresh State drops the installed hooks together with both tables.
    state() = State{};
}

nlohmann::json remote(const std::string& key) {
    auto& s = state();
    if (s.hooks.remote) return s.hooks.remote(key);
    auto it = s.remote.find(key);
    return it == s.remote.end() ? nlohmann::json() : *it;
}

nlohmann::json remoteOr(const std::string& key, const nlohmann::json& def) {
    auto v = remote(key);
    // A null returned by a hook counts as absent too, while false, 0 and an empty string are real
    // values and are kept.
    return v.is_null() ? def : v;
}

nlohmann::json setting(const std::string& key) {
    auto& s = state();
    if (s.hooks.getSetting) return s.hooks.getSetting(key);
    auto it = s.settings.find(key);
    return it == s.settings.end() ? nlohmann::json() : *it;
}

void setSetting(const std::string& key, const nlohmann::json& value) {
    auto& s = state();
    if (s.hooks.setSetting) return s.hooks.setSetting(key, value);
    if (value.is_null())
        s.settings.erase(key);
    else
        s.settings[key] = value;
}

void setRemoteForTests(const std::string& key, const nlohmann::json& value) {
    if (value.is_null())
        state().remote.erase(key);
    else
        state().remote[key] = value;
}

} // namespace vendrix::core_access
