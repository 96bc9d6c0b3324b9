// ServicesTest plus the player modules: a scripted notification service, a recording inbox
// listener, an in-memory device cloud where the device has one, and the "SignEvent"s sent.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/services_fixture.h"
#include "platform/device_cloud.h"
#include "platform/notifications.h"
#include "social/CurrentUserData.h"
#include "social/InboxListener.h"
#include "social/UserCountry.h"
#include "social/notifications_handler.h"
#include "ui/Toast.h"

namespace vendrix::test {

// Records every start and stop, and which id is listened to now.
class RecordingInbox : public InboxListener {
  public:
    void startInvitesListener(const std::string& userId) override {
        calls.push_back("start " + userId);
        ++running;
    }
    void stopInvitesListener() override {
        calls.push_back("stop");
        --running;
    }
    std::vector<std::string> calls;
    int running = 0;
};

class SocialTest : public ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        inbox = std::make_shared<RecordingInbox>();
        setInboxListener(inbox);
        freshPlayerModules();
        engine::Runtime::get().addEventListener("SignEvent", [this](engine::Event& e) {
            signEvents.push_back(e.data);
            return false;
        });
    }
    void TearDown() override {
        setInboxListener(nullptr);
        platform::setNotificationService(nullptr);
        platform::setDeviceCloud(nullptr);
        freshPlayerModules();
        Toast::reset();
        ServicesTest::TearDown();
    }
    // The player modules as a new run finds them; the services stay scripted.
    void freshPlayerModules() {
        CurrentUserData::resetForNewRun();
        UserCountry::resetForNewRun();
        notifications_handler::resetForNewRun();
        noti = std::make_shared<platform::ScriptedNotifications>();
        platform::setNotificationService(noti);
    }
    // A device cloud that tests script, on a device that has one.
    std::shared_ptr<platform::MemoryDeviceCloud> useCloud() {
        auto cloud = std::make_shared<platform::MemoryDeviceCloud>();
        platform::setDeviceCloud(cloud);
        return cloud;
    }
    void frames(double ms) { engine::Runtime::get().runVirtualFor(ms); }

    std::shared_ptr<RecordingInbox> inbox;
    std::shared_ptr<platform::ScriptedNotifications> noti;
    std::vector<nlohmann::json> signEvents;
};

} // namespace vendrix::test
