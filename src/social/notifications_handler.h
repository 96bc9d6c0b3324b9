// The game's one door to the phone's notification services: push registration and the device
// token, the permission to show notifications (asked of the system at most twice in the life of
// the installation, counted in setting "notiAsked"), local notifications, and the one push
// message the game acts on, "new release", which offers the update of the app.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vendrix::notifications_handler {

// What a local notification shows: its text, badge, sound and the record it carries back.
struct NotificationOptions {
    std::string alert;
    int badge = 1;
    std::string sound;
    nlohmann::json custom; // null: none
    nlohmann::json toJson() const;
};

inline constexpr double kTokenCacheMs = 60000;
inline constexpr double kIosPermissionWaitMs = 13000;
inline constexpr int kMaxPermissionRequests = 2;
inline constexpr const char* kAndroidPermission = "android.permission.POST_NOTIFICATIONS";

bool areNotificationsEnabled();
// True when the request ran, nothing past the limit (the push registration runs either way).
// The callback gets true when the permission may have been granted (check
// areNotificationsEnabled again), nothing otherwise; past the limit it is never called.
std::optional<bool> setupNotifications(const nlohmann::json& event,
                                       std::function<void(std::optional<bool>)> callback);
int scheduleNotification(double seconds, const NotificationOptions& options);
// With an id, that pending notification; without, every pending notification of the game.
void cancelNotification(std::optional<int> id = std::nullopt);
// The push token, cached for a minute; nothing while the service has none.
std::optional<std::string> getDeviceToken();
// True for a "new release" message (an alert offers the update when it is newer than the
// installed version); nothing for every other message.
std::optional<bool> handleMsg(const nlohmann::json& custom);

// Forgets the token cache (a new run, in tests).
void resetForNewRun();

} // namespace vendrix::notifications_handler
