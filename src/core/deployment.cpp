/*
 * Keeps one process-wide JSON object of settings that load or setAll fills and the lookups read.
 * It is an object at all times, empty when nothing usable was given, so the lookups need no check
 * of their own for a failed load.
 */
#include "core/deployment.h"

#include "core/comm/ioUtils.h"
#include "engine/files.h"
#include "engine/log.h"

namespace vendrix::deployment {

namespace {

nlohmann::json& settings() {
    static nlohmann::json s = nlohmann::json::object();
    return s;
}

} // namespace

LoadResult load(const std::string& configFile) {
    // Cleared before reading, so a failed load leaves no values from an earlier one.
    settings() = nlohmann::json::object();
    std::filesystem::path path =
        configFile.empty() ? engine::pathForFile("deployment.json", engine::BaseDir::Documents)
                           : std::filesystem::path(configFile);
    auto read = engine::readRegularFile(path);
    if (read.status != engine::ReadStatus::Ok) {
        // No file in the documents folder is the ordinary offline game; anything else is said.
        if (!configFile.empty() || read.status != engine::ReadStatus::Missing)
            engine::logLine("deployment: cannot read " + path.string() + " (" + read.reason +
                            "); every service is off");
        // Also returned for a file that exists but could not be read.
        return LoadResult::NoFile;
    }
    auto j = ioUtils::decode(read.text);
    if (!j || !j->is_object()) {
        engine::logLine("deployment: " + path.string() +
                        " is not one JSON object; every service is off");
        return LoadResult::Damaged;
    }
    settings() = std::move(*j);
    return LoadResult::Loaded;
}

void setAll(nlohmann::json s) {
    settings() = s.is_object() ? std::move(s) : nlohmann::json::object();
}

// A key holding JSON null counts as absent, in line with get, which returns null in both cases.
bool has(std::string_view key) {
    auto it = settings().find(key);
    return it != settings().end() && !it->is_null();
}

// Returns a copy, which stays valid after a later load or setAll.
nlohmann::json get(std::string_view key) {
    auto it = settings().find(key);
    return it == settings().end() ? nlohmann::json() : *it;
}

std::optional<std::string> getString(std::string_view key) {
    auto it = settings().find(key);
    // The type is tested first because get<std::string> throws on a number or an object.
    if (it == settings().end() || !it->is_string()) return std::nullopt;
    auto s = it->get<std::string>();
    if (s.empty()) return std::nullopt;
    return s;
}

} // namespace vendrix::deployment
