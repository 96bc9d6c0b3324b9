/*
 * Sets up remote configuration in a fixed order: the setting lookup, the service, the reader, the
 * backend's own step if one was installed, then the first fetch. Two function-local statics hold
 * the run-once flag and that step, so both last between calls.
 */
#include "core/comm/remoteConfSetup.h"

#include <memory>

#include "core/app_configuration.h"
#include "core/comm/firebase_config.h"
#include "core/deployment.h"
#include "platform/remote_config.h"

namespace vendrix::remoteConfSetup {

namespace {
bool& done() {
    static bool d = false;
    return d;
}
std::function<void()>& backendSetUp() {
    static std::function<void()> fn;
    return fn;
}
} // namespace

void setBackendSetUp(std::function<void()> fn) {
    backendSetUp() = std::move(fn);
}

void run() {
    if (done()) return;
    // Set before the steps, so a call to run() from inside one of them returns at once.
    done() = true;
    // Links, hosts and ids of the key table come from the deployment settings.
    app_configuration::setSettingLookup([](std::string_view name) -> std::optional<nlohmann::json> {
        auto v = deployment::get(name);
        if (v.is_null()) return std::nullopt;
        return v;
    });
    if (auto url = deployment::getString("remoteConfigUrl"))
        platform::setRemoteConfigService(std::make_shared<platform::HttpRemoteConfig>(*url));
    else
        platform::setRemoteConfigService(nullptr);
    firebase_config::init();
    if (backendSetUp()) backendSetUp()();
    firebase_config::refresh();
}

void resetForNewRun() {
    done() = false;
}

} // namespace vendrix::remoteConfSetup
