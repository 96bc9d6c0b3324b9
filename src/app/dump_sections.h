// The runner's dump: named sections, each a JSON value made when the dump is written. The app
// registers the display tree and the stage; other modules add their own (wallet, settings, ...).
#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace vendrix::app {

using DumpSection = std::function<nlohmann::json()>;
void registerDumpSection(const std::string& name, DumpSection fn);
void unregisterDumpSection(const std::string& name);
nlohmann::json makeDump();

} // namespace vendrix::app
