// Reads remote configuration for the puzzle engine.
// The core installs its remote-configuration reader here at start-up; until it does (and in tests)
// it is a plain in-memory table. An absent value is null; callers apply their own defaults.
#pragma once
#include <functional>
#include <string>
#include <nlohmann/json.hpp>

namespace vendrix::core_access {

struct Hooks {
    std::function<nlohmann::json(const std::string&)> remote; // remote configuration
};

// Replaces the hooks; a hook left empty keeps the in-memory table.
void install(Hooks hooks);
// Back to an empty in-memory table (tests).
void resetToMemory();

nlohmann::json remote(const std::string& key);
nlohmann::json remoteOr(const std::string& key, const nlohmann::json& def);
// The in-memory remote table (tests set overrides through it).
void setRemoteForTests(const std::string& key, const nlohmann::json& value);

} // namespace vendrix::core_access
