/*
 * Keeps the list of pending local notifications, the permission state and the scripted answers in
 * memory, and holds the one service object of the run. Scheduling or cancelling edits m_pending
 * and then calls changed(), which does nothing in ScriptedNotifications and rewrites the documents
 * file in DesktopNotifications. The desktop constructor reads that file back, so reminders and
 * their ids outlive a run. Callers reach the service through notificationService(), which makes
 * the desktop one on first use.
 */
#include "platform/notifications.h"

#include <algorithm>

#include "engine/clock.h"
#include "engine/device_profile.h"
#include "engine/files.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/numbers.h"
#include "engine/timer.h"

namespace vendrix::platform {

using json = nlohmann::json;

namespace {

constexpr const char* kFile = "local_notifications";
// The game keeps a handful of reminders pending.
constexpr std::uintmax_t kMaxFileBytes = 256 * 1024;

// Null until a service is set or first asked for, and null again after
// setNotificationService(nullptr).
std::shared_ptr<NotificationService>& slot() {
    static std::shared_ptr<NotificationService> s;
    return s;
}

json toJson(const LocalNotification& n) {
    return {{"id", n.id}, {"seconds", n.seconds}, {"fireAtMs", n.fireAtMs}, {"options", n.options}};
}

} // namespace

// Without a listener the notification is dropped; it is not kept for a listener set later.
void NotificationService::deliver(const json& custom) {
    if (m_listener) m_listener(custom);
}

namespace {
bool isAndroid() {
    return engine::currentDevice().platform == engine::Platform::Android;
}
} // namespace

// API level 32 starts allowed; level 33, and every platform other than Android, starts refused.
ScriptedNotifications::ScriptedNotifications()
    : m_enabled(isAndroid() && engine::currentDevice().androidApiLevel < 33) {}

void ScriptedNotifications::registerForPush() {
    ++m_registrations;
    // Only the first registration can allow notifications, so setRegistrationGrants() has to come
    // before it. Later registrations, and those on Android, are just counted.
    if (!isAndroid() && m_registrations == 1 && m_registrationGrants) m_enabled = true;
}

std::string ScriptedNotifications::deviceToken() {
    ++m_tokenQueries;
    return m_token;
}

void ScriptedNotifications::requestPermission(const PermissionRequest& request,
                                              PermissionCallback callback) {
    m_requests.push_back(request);
    // The answer is taken and m_enabled set at once; only the callback waits for the timer. A
    // refusal hands over an empty list and leaves m_enabled as it was.
    bool grant = true;
    if (!m_answers.empty()) {
        grant = m_answers.front();
        m_answers.pop_front();
    }
    if (grant) m_enabled = true;
    std::vector<std::string> granted;
    if (grant) granted.push_back(request.permission);
    // The callback and the list are captured by value and the service is not, so the timer may run
    // after the service is gone.
    engine::performWithDelay(0, [callback = std::move(callback), granted] {
        if (callback) callback(granted);
    });
}

int ScriptedNotifications::schedule(double seconds, const json& options) {
    LocalNotification n;
    n.id = m_nextId++;
    n.seconds = seconds;
    // Scheduled 5 seconds ahead at clock time 2000, it falls due at 7000.
    n.fireAtMs = engine::Clock::get().nowMs() + seconds * 1000;
    n.options = options;
    m_pending.push_back(std::move(n));
    changed();
    // n was moved from, so the id is read from the stored entry.
    return m_pending.back().id;
}

void ScriptedNotifications::cancel(int id) {
    auto it = std::remove_if(m_pending.begin(), m_pending.end(),
                             [id](const LocalNotification& n) { return n.id == id; });
    // An unknown id ends here, so the desktop file is not rewritten for nothing.
    if (it == m_pending.end()) return;
    m_pending.erase(it, m_pending.end());
    changed();
}

void ScriptedNotifications::cancelAll() {
    m_pending.clear();
    changed();
}

json ScriptedNotifications::dump() const {
    json pending = json::array();
    for (const auto& n : m_pending)
        pending.push_back(toJson(n));
    json requests = json::array();
    for (const auto& r : m_requests)
        requests.push_back(r.permission);
    return {{"pending", pending},
            {"enabled", m_enabled},
            {"registrations", m_registrations},
            {"permissionRequests", requests}};
}

DesktopNotifications::DesktopNotifications() {
    // The desktop has a push token of its own from the start.
    setToken("desktop-push-token");
    auto read =
        engine::readDataFile(engine::pathForFile(kFile, engine::BaseDir::Documents), kMaxFileBytes);
    if (read.status != engine::ReadStatus::Ok) return;
    json j = engine::parseJson(read.text);
    // The object test comes first because indexing an array by key throws. A missing "pending"
    // reads as null and is refused here too.
    if (!j.is_object() || !j["pending"].is_array()) {
        engine::logLine("notifications: the stored local notifications are unreadable");
        return;
    }
    for (const auto& e : j["pending"]) {
        if (!e.is_object()) continue;
        const auto idAt = e.find("id");
        const auto id = idAt != e.end() ? engine::jsonInteger<int>(*idAt) : std::nullopt;
        // An entry without a usable id could not be cancelled, so it is skipped while the rest
        // still load.
        if (!id) continue;
        LocalNotification n;
        n.id = *id;
        const auto seconds = e.find("seconds");
        n.seconds = seconds != e.end() && seconds->is_number() ? seconds->get<double>() : 0.0;
        const auto options = e.find("options");
        n.options = options != e.end() ? *options : json::object();
        // A new run has a new frame clock: what was due later stays pending, due from now.
        n.fireAtMs = engine::Clock::get().nowMs() + n.seconds * 1000;
        // New ids start above the stored ones: after ids 3 and 7 the next is 8. The saturating add
        // keeps the largest int from overflowing.
        m_nextId = std::max(m_nextId, engine::saturatingAdd(n.id, 1));
        m_pending.push_back(std::move(n));
    }
}

void DesktopNotifications::changed() {
    json pending = json::array();
    for (const auto& n : m_pending)
        pending.push_back(toJson(n));
    engine::logLine("notifications: " + std::to_string(m_pending.size()) + " pending");
    // The whole list is written each time. A failed write is only logged, and the list in memory
    // stays in force.
    if (!engine::writeDataFile(engine::pathForFile(kFile, engine::BaseDir::Documents),
                               json{{"pending", pending}}.dump(), kMaxFileBytes))
        engine::logLine("notifications: could not save the local notifications");
}

NotificationService& notificationService() {
    auto& s = slot();
    if (!s) s = std::make_shared<DesktopNotifications>();
    return *s;
}

ScriptedNotifications* scriptedNotifications() {
    return dynamic_cast<ScriptedNotifications*>(&notificationService());
}

// The former service is destroyed here unless someone else shares it, so references from
// notificationService() must not be kept across this call.
void setNotificationService(std::shared_ptr<NotificationService> service) {
    slot() = std::move(service);
}

} // namespace vendrix::platform
