#include "app/core_services.h"

#include "app/dump_sections.h"
#include "app/player_services.h"
#include "core/app_configuration.h"
#include "core/coinsManager.h"
#include "core/comm/crash_report.h"
#include "core/comm/firebase_analytics.h"
#include "core/comm/remoteConfSetup.h"
#include "core/comm/utils.h"
#include "engine/audio.h"
#include "platform/analytics.h"
#include "ui/DText.h"
#include "ui/Sounds.h"

namespace vendrix::app {

void startCoreServices() {
    resetPlayerServices();
    crash_report::configure();
    remoteConfSetup::run();
    if (app_configuration::getBool(app_configuration::fbAnalyInit).value_or(true))
        firebase_analytics::init();
    coinsManager::reload();
    // The curves screens name, the sound player with its ticks and master volume, and the
    // layered text's resume refresh: all before the first screen is built.
    comm_utils::init();
    Sounds::load();
    installDText();

    registerDumpSection("analytics", [] { return platform::reportRecordJson(); });
    registerDumpSection("wallet", [] { return coinsManager::dumpSection(); });
    registerDumpSection("sounds", [] {
        nlohmann::json plays = nlohmann::json::array();
        for (const auto& p : engine::audio::plays()) {
            nlohmann::json one = {{"file", p.file}, {"volume", p.volume}, {"timeMs", p.timeMs}};
            if (!p.label.empty()) one["name"] = p.label;
            plays.push_back(std::move(one));
        }
        return plays;
    });
    startPlayerServices();
}

void stopCoreServices() {
    stopPlayerServices();
    unregisterDumpSection("analytics");
    unregisterDumpSection("wallet");
    unregisterDumpSection("sounds");
}

} // namespace vendrix::app
