/*
 * Asks for notification permission, passes scheduling and cancelling on to the platform service,
 * caches the push token and reacts to a "new release" message. The permission flow splits by
 * device: newer Android gets an explicit request with a real answer, other devices get a timed
 * callback after registration. The number of asks is kept in the app settings and so limits them
 * across runs, while the token lives in memory.
 */
#include "social/notifications_handler.h"

#include "core/comm/Browser.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/app_version.h"
#include "core/comm/comm_datasaver.h"
#include "core/comm/firebase_analytics.h"
#include "engine/clock.h"
#include "engine/device_profile.h"
#include "engine/native.h"
#include "engine/timer.h"
#include "platform/notifications.h"
#include "ui/Toast.h"

namespace vendrix::notifications_handler {

namespace cfg = app_configuration;
using json = nlohmann::json;

namespace {

constexpr const char* kRationaleTitle = "من بعد إذنك";
constexpr const char* kRationaleText =
    "بدون إذن ستفوّت أخبار وميزات من اللعبة, نعدك لن نكون مزعجين. رجاء إمنح إذن إرسال إشعارات من "
    "الإعدادات";
constexpr const char* kRefusedToast = "لتجربة أفضل قم بتفعيل الإشعارات من الإعدادات 🎉";
constexpr const char* kUpdateTitle = "يتوفر تحديث للتطبيق";
constexpr const char* kUpdateBody = "يحوي تحسينات وإضافات. هل تريد التحديث الان ؟";

// storedAtMs has meaning only while token is set.
struct TokenCache {
    std::optional<std::string> token;
    double storedAtMs = 0;
};
TokenCache& tokenCache() {
    static TokenCache c;
    return c;
}

platform::NotificationService& service() {
    return platform::notificationService();
}

double nowMs() {
    return engine::Clock::get().nowMs();
}

// Android has a runtime permission for notifications from API level 33 on; older Android takes the
// same timed route as iOS.
bool asksRuntimePermission() {
    const auto& d = engine::currentDevice();
    return d.platform == engine::Platform::Android && d.androidApiLevel >= 33;
}

// The callback gets true when kAndroidPermission is among the granted names and nothing, rather
// than false, when it is not. The toast and the analytics report come before the callback.
void askAndroid(std::function<void(std::optional<bool>)> callback) {
    platform::PermissionRequest req{kAndroidPermission, "Critical",      kRationaleTitle,
                                    kRationaleText,     kRationaleTitle, kRationaleText};
    service().requestPermission(
        req, [callback = std::move(callback)](const std::vector<std::string>& granted) {
            bool ok = false;
            for (const auto& p : granted)
                ok = ok || p == kAndroidPermission;
            if (!ok) {
                Toast::show(kRefusedToast);
                firebase_analytics::report("noti_native", "negative");
            }
            if (callback) callback(ok ? std::optional<bool>(true) : std::nullopt);
        });
}

} // namespace

json NotificationOptions::toJson() const {
    json j = {{"alert", alert}, {"badge", badge}, {"sound", sound}};
    // The custom key is left out altogether when there is no payload, instead of being sent as
    // null.
    if (!custom.is_null()) j["custom"] = custom;
    return j;
}

bool areNotificationsEnabled() {
    return service().areEnabled();
}

// The returned true says that an ask was started, not that permission was given; nothing is
// returned once the limit is reached, and the callback is then not called.
std::optional<bool> setupNotifications(const json&,
                                       std::function<void(std::optional<bool>)> callback) {
    // Registration precedes the limit check, so a device that has used up its asks still registers
    // for push.
    service().registerForPush();
    long long count =
        DataSaver::wholeNumber(app_settings::get(app_settings::notiAsked)).value_or(0);
    if (count >= kMaxPermissionRequests) return std::nullopt;
    // Counted before the question appears, so an ask that is never answered still uses up one of
    // the attempts.
    app_settings::set(app_settings::notiAsked, count + 1);
    if (asksRuntimePermission()) {
        askAndroid(std::move(callback));
    } else {
        // The registration itself brings up the system question; its answer is not reported,
        // so the caller looks again a while later.
        engine::performWithDelay(kIosPermissionWaitMs, [callback = std::move(callback)] {
            // This true means the wait is over, not that the player agreed;
            // areNotificationsEnabled() gives the actual state.
            if (callback) callback(true);
        });
    }
    return true;
}

int scheduleNotification(double seconds, const NotificationOptions& options) {
    return service().schedule(seconds, options.toJson());
}

// Without an id, every notification is cancelled, so a caller that has lost its id must not pass
// the empty value on.
void cancelNotification(std::optional<int> id) {
    if (id)
        service().cancel(*id);
    else
        service().cancelAll();
}

std::optional<std::string> getDeviceToken() {
    auto& c = tokenCache();
    if (c.token && nowMs() - c.storedAtMs < kTokenCacheMs) return c.token;
    // Dropped before asking the service, so a failed refresh leaves no expired token behind.
    c.token.reset();
    std::string token = service().deviceToken();
    // Neither an empty token nor "unknown" is cached, so the next call asks the service again.
    if (token.empty() || token == "unknown") return std::nullopt;
    c.token = token;
    c.storedAtMs = nowMs();
    return token;
}

// Nothing means the message is of another type and is left to the caller; true means it was dealt
// with, even when no alert was shown.
std::optional<bool> handleMsg(const json& custom) {
    if (!custom.is_object() || custom.value("type", json()) != "new release") return std::nullopt;
    auto release = app_version::parseValue(custom.value("releaseNumber", json()));
    auto installed = app_version::parse(app_version::installed());
    // A release number or installed version that does not parse ends here without an alert, as
    // does an installed version equal to or above the release.
    if (!release || !installed || app_version::compare(*installed, *release) >= 0) return true;
    std::string body = kUpdateBody;
    if (auto it = custom.find("dialogBody"); it != custom.end() && it->is_string())
        body = it->get<std::string>();
    engine::native::showAlert(kUpdateTitle, body, {"لاحقا", "نعم"},
                              [](const engine::native::AlertEvent& e) {
                                  // Index 2 is the second label, "نعم"; the other button and other
                                  // alert actions do nothing.
                                  if (e.action != "clicked" || e.index != 2) return;
                                  if (auto link = cfg::getString(cfg::appPageLinkKey))
                                      Browser::openURL(*link);
                              });
    return true;
}

void resetForNewRun() {
    tokenCache() = TokenCache{};
}

} // namespace vendrix::notifications_handler
