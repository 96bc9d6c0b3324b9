// The profile dialog as a player meets it: the game entered at the menu with the name-moderation
// service of server/dev on loopback, the dialog opened from the side panel's head, names typed
// into its field, and the toasts and "SignEvent" "popupClosed" events seen on the way.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/deployment.h"
#include "engine/audio.h"
#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/text.h"
#include "screens/DrazzPanel.h"
#include "social/popup_PlayerProfile.h"
#include "social/popup_PlayerProfile_internal.h"
#include "support/dev_server.h"
#include "support/menu_play.h"
#include "support/peers.h"
#include "ui/Toast.h"

namespace vendrix::testing {

class ProfilePlay : public MenuPlay {
  protected:
    static void SetUpTestSuite() { moderation = std::make_unique<DevServer>("moderation"); }
    static void TearDownTestSuite() { moderation.reset(); }

    void beforeEntry() override {
        ASSERT_TRUE(moderation && moderation->ok());
        deployment::setAll({{"moderationUrl", moderation->url("/moderation/v1/messages")},
                            {"moderationTimeoutMs", 1500},
                            {"timeUrl", "http://time.test/now"}});
        httpRequest("DELETE", moderation->url("/moderation/script"), {}, "", false);
        signEvents = engine::Runtime::get().addEventListener("SignEvent", [this](engine::Event& e) {
            if (e.data.value("phase", "") == "popupClosed") closedEvents.push_back(e.data["data"]);
            return false;
        });
    }
    void TearDown() override {
        engine::Runtime::get().removeEventListener("SignEvent", signEvents);
        MenuPlay::TearDown();
    }

    // The menu with its intro over.
    void startAt(const std::string& folder, const nlohmann::json& remoteKeys = {},
                 const nlohmann::json& settings = {}, std::pair<int, int> size = {540, 960},
                 const char* device = "android-phone") {
        startMenu(folder, remoteKeys, settings, size, device);
        wait(5000);
    }
    // Through the side panel's head, as a player opens it.
    std::shared_ptr<popup_PlayerProfile::Dialog> openProfile() {
        // The panel stays open under the dialog: a second opening needs only the head.
        if (auto p = DrazzPanel::current(); !p || !p->showing) {
            tapObject("burgerArea");
            wait(1200);
        }
        tapObject("panelItem_profile");
        wait(1500);
        return popup_PlayerProfile::current();
    }
    // The moderation service's next answers, in order.
    static void scriptModeration(const nlohmann::json& answers) {
        auto r = httpRequest("POST", moderation->url("/moderation/script"),
                             {"Content-Type: application/json"},
                             nlohmann::json{{"answers", answers}}.dump(), true);
        ASSERT_EQ(r.status, 200) << r.body;
    }
    // Taps the name, types the name into the field and presses the return key.
    void typeName(const std::string& name) {
        tapObject("editNameArea");
        wait(300);
        run(nlohmann::json::array({{{"type", name}, {"clear", true}, {"submit", true}}}));
    }
    // Waits in real time until the moderation service has answered.
    void awaitVerdict() {
        run(nlohmann::json::array({{{"wait_network", {{"route", "/moderation"}}}}}));
        wait(100);
    }
    // The texts of the toasts showing now.
    static std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (const auto& o : engine::Display::get().top()->children())
            if (auto t = std::dynamic_pointer_cast<Toast::ToastView>(o))
                for (const auto& c : t->children())
                    if (auto text = std::dynamic_pointer_cast<engine::Text>(c))
                        out.push_back(text->text());
        return out;
    }
    static int soundsNamed(const std::string& name) {
        int n = 0;
        for (const auto& p : engine::audio::plays())
            n += p.label == name;
        return n;
    }

    static std::unique_ptr<DevServer> moderation;
    std::vector<nlohmann::json> closedEvents;
    engine::ListenerId signEvents = 0;
};

inline std::unique_ptr<DevServer> ProfilePlay::moderation;

} // namespace vendrix::testing
