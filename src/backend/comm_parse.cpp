/*
 * Reads the backend settings from the remote configuration into one process-wide Config and passes
 * the address and the two keys to ParseMod.
 */
#include "backend/comm_parse.h"

#include "backend/ParseMod.h"
#include "core/app_configuration.h"

namespace vendrix::comm_parse {

namespace cfg = app_configuration;

namespace {
Config& state() {
    static Config c;
    return c;
}
} // namespace

void init() {
    auto& c = state();
    if (c.configured) return;
    // Set even if the keys turn out empty, so a later init does not read them again until
    // resetForNewRun clears the flag.
    c.configured = true;
    c.serverUrl = cfg::getString(cfg::parseUrl).value_or("");
    c.appId = cfg::getString(cfg::parseAppId).value_or("");
    c.restKey = cfg::getString(cfg::parseRestKey).value_or("");
    c.filesDir = cfg::getString(cfg::filesDir).value_or("");
    ParseMod::getInstance().init(c.serverUrl, c.appId, c.restKey);
}

const Config& config() {
    return state();
}

void resetForNewRun() {
    state() = Config{};
    ParseMod::getInstance().resetForNewRun();
}

} // namespace vendrix::comm_parse
