// Starts the backend client: init configures the object layer (ParseMod) once from the
// remote keys parseUrl, parseAppId, parseRestKey and filesDir. The client holds no master key:
// the backend's master key bypasses every access rule, so it never reaches a player's device.
#pragma once
#include <string>

namespace vendrix::comm_parse {

struct Config {
    bool configured = false; // init ran
    std::string serverUrl, appId, restKey, filesDir;
    // The backend is usable only with an address and an application id.
    bool usable() const { return !serverUrl.empty() && !appId.empty(); }
};

// The first call reads the keys; later calls do nothing.
void init();
const Config& config();
void resetForNewRun();

} // namespace vendrix::comm_parse
