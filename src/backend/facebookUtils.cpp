/*
 * Puts the Facebook SDK behind a switch and keeps the player's logged-in setting in step with its
 * events. Most calls first go through isLoaded, which reads the switch and registers onLoginEvent
 * on first use. login and logout store their callback in the shared state and start the SDK's own
 * process; the outcome comes back later through onLoginEvent, which updates the setting, announces
 * the change and calls the stored callback.
 */
#include "backend/facebookUtils.h"

#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "engine/device_profile.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/facebook_sdk.h"

namespace vendrix::facebookUtils {

namespace fb = platform::facebook;

namespace {

struct State {
    // Empty means that the flag has not been read yet, which differs from a layer that was read as
    // off.
    std::optional<bool> loaded;
    LoginCallback loginCb;
    std::function<void()> logoutCb;
};

State& state() {
    static State s;
    return s;
}

void announce(const char* action) {
    engine::Runtime::get().dispatchEvent("OnFbEvent", {{"name", "OnFbEvent"}, {"action", action}});
}

void onLoginEvent(const std::string& phase) {
    auto& s = state();
    if (phase == "login") {
        app_settings::set(app_settings::fbUserLoggedIn, true);
        announce("login");
        // The callback is called through a copy, so it may itself call login and replace the
        // stored one while it is running. The setting is already updated at this point, so the
        // callback sees the new value.
        if (auto cb = s.loginCb) cb({false, true});
    } else if (phase == "logout") {
        app_settings::set(app_settings::fbUserLoggedIn, false);
        announce("logout");
        if (auto cb = s.logoutCb) cb();
    } else if (phase == "loginFailed" || phase == "loginCancelled") {
        app_settings::set(app_settings::fbUserLoggedIn, false);
        if (auto cb = s.loginCb) cb({true, false});
    }
}

// One missing permission is enough to fail; extra granted ones don't matter.
bool hasAll(const fb::AccessToken& t) {
    for (auto& p : permissions()) {
        bool granted = false;
        for (auto& g : t.grantedPermissions)
            granted = granted || g == p;
        if (!granted) return false;
    }
    return true;
}

} // namespace

const std::vector<std::string>& permissions() {
    static const std::vector<std::string> p = {"gaming_profile", "gaming_user_picture", "email"};
    return p;
}

bool isLoaded() {
    auto& s = state();
    if (s.loaded) return *s.loaded;
    // Stored before the SDK calls below, so a call back into isLoaded from them returns at once
    // instead of initialising again.
    s.loaded = app_configuration::getOnceBool(app_configuration::useFbSDK).value_or(false);
    if (!*s.loaded) return false;
    if (app_configuration::getOnceBool(app_configuration::fbCallInit).value_or(false))
        fb::init(onLoginEvent);
    if (app_configuration::getOnceBool(app_configuration::fbCallList).value_or(false))
        fb::setConnectListener(onLoginEvent);
    return true;
}

void login(LoginCallback cb) {
    // With the layer off, cb is dropped without a call, so a caller must not wait for it; an SDK
    // that is not initialised does report an error.
    if (!isLoaded()) return;
    if (!fb::isInitialised()) {
        if (cb) cb({true, false});
        return;
    }
    auto token = fb::currentAccessToken();
    if (!token || !hasAll(*token)) {
        // Stored before the SDK is asked, so that an event arriving during the call already finds
        // it.
        state().loginCb = std::move(cb);
        fb::login(permissions());
        return;
    }
    // A token with all permissions succeeds at once, with no event, announcement or change of the
    // setting.
    if (cb) cb({false, true});
}

void loginDefault() {
    login();
}

void logout(std::function<void()> cb) {
    if (!isLoaded()) return;
    state().logoutCb = std::move(cb);
    fb::logout();
}

void logoutDefault() {
    if (!isLoaded()) return;
    // Cleared right away, without waiting for the SDK's logout event, which clears it again and
    // makes the announcement.
    app_settings::set(app_settings::fbUserLoggedIn, false);
    logout([] {});
}

bool hasPublishPermission() {
    if (!isLoaded()) return false;
    auto token = fb::currentAccessToken();
    return token && hasAll(*token);
}

std::string getCurrentAccessToken() {
    if (!isLoaded() || engine::currentDevice().isSimulator) return "";
    auto token = fb::currentAccessToken();
    return token ? token->token : "";
}

void shareCard3(const std::string& link, const std::string& text, const std::string& /*unused*/,
                const std::string& friendId) {
    if (!isLoaded()) return;
    nlohmann::json people = nlohmann::json::array({friendId});
    // The text goes only into the dialog used outside iOS; the iOS feed dialog gets the link and
    // the friend.
    if (engine::currentDevice().platform == engine::Platform::iOS)
        fb::showDialog("feed", {{"link", link}, {"peopleIds", people}});
    else
        fb::showDialog("link", {{"link", link},
                                {"title", std::string(app_consts::appName)},
                                {"description", text},
                                {"peopleIds", people}});
}

bool isFacebookGraphURL(std::string_view url) {
    return url.find("graph.facebook.com") != std::string_view::npos;
}

std::string getFacebookGraphURL(const std::string& url, int w, int h) {
    std::string size = "width=" + std::to_string(w) + "&height=" + std::to_string(h);
    // Empty in the simulator, with the layer off or without a log-in; the address then carries
    // only the size.
    std::string token = getCurrentAccessToken();
    if (app_configuration::getBool(app_configuration::fbUseToken).value_or(false) && !token.empty())
        return url + "?access_token=" + token + "&" + size;
    return url + "&" + size;
}

void resetForNewRun() {
    state() = State{};
}

} // namespace vendrix::facebookUtils
