// What the puzzle engine reads from the application core: remote-configuration values and the
// player's settings. The core installs its stores here at start-up; until it does (and in tests)
// both are plain in-memory tables. An absent value is null; callers apply their own defaults.
#pragma once
#include <functional>
#include <string>
#include <nlohmann/json.hpp>

namespace vendrix::core_access {

struct Hooks {
    std::function<nlohmann::json(const std::string&)> remote;     // remote configuration
    std::function<nlohmann::json(const std::string&)> getSetting; // settings store
    std::function<void(const std::string&, const nlohmann::json&)> setSetting;
};

// Replaces the hooks; a hook left empty keeps the in-memory table.
void install(Hooks hooks);
// Back to empty in-memory tables (tests).
void resetToMemory();

nlohmann::json remote(const std::string& key);
nlohmann::json remoteOr(const std::string& key, const nlohmann::json& def);
nlohmann::json setting(const std::string& key);
void setSetting(const std::string& key, const nlohmann::json& value);
// The in-memory remote table (tests set overrides through it).
void setRemoteForTests(const std::string& key, const nlohmann::json& value);

} // namespace vendrix::core_access
