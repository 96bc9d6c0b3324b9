/*
 * Keeps a map from section name to function and calls those functions when a dump is made.
 */
#include "app/dump_sections.h"

#include <map>

namespace vendrix::app {

namespace {
std::map<std::string, DumpSection>& sections() {
    // Built on first use, so registration works however early it comes.
    static std::map<std::string, DumpSection> s;
    return s;
}
} // namespace

void registerDumpSection(const std::string& name, DumpSection fn) {
    // A second registration under the same name replaces the first.
    sections()[name] = std::move(fn);
}
void unregisterDumpSection(const std::string& name) {
    sections().erase(name);
}

nlohmann::json makeDump() {
    nlohmann::json j = nlohmann::json::object();
    for (auto& [name, fn] : sections())
        j[name] = fn ? fn() : nullptr;
    return j;
}

} // namespace vendrix::app
