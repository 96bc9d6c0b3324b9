// CoreTest plus the services of the application core: a memory remote configuration, fresh
// analytics and crash facades, the wallet, the device cloud and the game-service stand-in, on the
// Android phone unless a test picks another device.
#pragma once
#include <memory>

#include "core/app_configuration.h"
#include "core/coinsManager.h"
#include "core/comm/comm_QuibGameCenter.h"
#include "core/comm/firebase_analytics.h"
#include "core/comm/firebase_crash.h"
#include "core_fixture.h"
#include "engine/audio.h"
#include "engine/device_profile.h"
#include "engine/runtime.h"
#include "platform/analytics.h"
#include "platform/device_cloud.h"
#include "platform/game_services.h"
#include "platform/remote_config.h"
#include "social/CurrentUserData.h"

namespace vendrix::test {

class ServicesTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        engine::resetEngine();
        remote = std::make_shared<platform::MemoryRemoteConfig>();
        platform::setRemoteConfigService(remote);
        useDevice("android-phone");
    }
    void TearDown() override {
        platform::setRemoteConfigService(nullptr);
        comm_QuibGameCenter::resetInstance();
        platform::resetGameServicePlugin();
        engine::setCurrentDevice(engine::defaultDeviceProfile());
        newRun();
        CoreTest::TearDown();
    }
    // A device profile for the rest of the test, as a fresh start on that device.
    void useDevice(const char* id) {
        engine::setCurrentDevice(*engine::deviceProfile(id));
        newRun();
    }
    // What a restart of the game sees: the stores read again, per-run memories forgotten.
    void newRun() {
        app_configuration::setSettingLookup(nullptr);
        app_configuration::resetForNewRun();
        firebase_analytics::resetForNewRun();
        firebase_crash::resetForNewRun();
        platform::resetReportRecord();
        platform::device_cloud::reload();
        app_settings::reload();
        CurrentUserData::resetForNewRun();
        comm_eventRecorder::reload();
        coinsManager::reload();
        comm_QuibGameCenter::resetInstance();
        platform::resetGameServicePlugin();
        engine::audio::clearPlays();
    }
    const std::vector<nlohmann::json>& events() { return platform::reportRecord().events; }

    std::shared_ptr<platform::MemoryRemoteConfig> remote;
};

} // namespace vendrix::test
