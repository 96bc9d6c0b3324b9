// Stand-in for the phone's notification services: registration with the push service and its
// device token, the system permission to show notifications (with Android's runtime permission
// request), local notifications scheduled a number of seconds ahead, and the delivery of
// notifications that arrive (or that launched the app) to one listener.
//
// ScriptedNotifications keeps everything in memory and answers as a test scripts it: the token
// the service reports, whether notifications are allowed, what the next permission requests
// answer; it counts registrations and token queries. DesktopNotifications is the same service
// for the desktop game: it keeps the pending local notifications in the documents file
// "local_notifications" and logs what it schedules. Answers never come inside a call: a
// permission answer arrives on a later frame.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendrix::platform {

struct LocalNotification {
    int id = 0;
    double seconds = 0;     // how far ahead it was scheduled
    double fireAtMs = 0;    // frame-clock time at which it falls due
    nlohmann::json options; // {alert, badge, sound, custom?}
};

// The Android runtime permission request with its explanations.
struct PermissionRequest {
    std::string permission;
    std::string urgency;
    std::string rationaleTitle, rationaleText;
    std::string settingsRedirectTitle, settingsRedirectText;
};

using PermissionCallback = std::function<void(const std::vector<std::string>& grantedPermissions)>;
using NotificationListener = std::function<void(const nlohmann::json& custom)>;

class NotificationService {
  public:
    virtual ~NotificationService() = default;
    // Registers the app with the push service (on iOS the first registration asks the player).
    virtual void registerForPush() = 0;
    // The push token as the service reports it: "unknown" or empty while it has none.
    virtual std::string deviceToken() = 0;
    virtual bool areEnabled() const = 0;
    // Shows the system request; the granted permissions arrive on a later frame.
    virtual void requestPermission(const PermissionRequest& request,
                                   PermissionCallback callback) = 0;
    // A local notification seconds from now; its id (never 0) at once.
    virtual int schedule(double seconds, const nlohmann::json& options) = 0;
    virtual void cancel(int id) = 0;
    virtual void cancelAll() = 0;
    virtual std::vector<LocalNotification> pending() const = 0;

    // Where arriving notifications go; deliver() hands one over (a push, or the notification
    // that launched the app).
    void setListener(NotificationListener listener) { m_listener = std::move(listener); }
    void deliver(const nlohmann::json& custom);

  private:
    NotificationListener m_listener;
};

class ScriptedNotifications : public NotificationService {
  public:
    // Android before 13 allows notifications from the install on; elsewhere they wait for the
    // player's answer (iOS asks at the first registration, Android 13 at the runtime request).
    ScriptedNotifications();
    void registerForPush() override;
    std::string deviceToken() override;
    bool areEnabled() const override { return m_enabled; }
    void requestPermission(const PermissionRequest& request, PermissionCallback callback) override;
    int schedule(double seconds, const nlohmann::json& options) override;
    void cancel(int id) override;
    void cancelAll() override;
    std::vector<LocalNotification> pending() const override { return m_pending; }

    // ---- scripting ----
    void setToken(std::string token) { m_token = std::move(token); }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // What the next permission requests answer (granted or refused); with none scripted the
    // player grants. A grant also allows notifications from then on.
    void scriptPermission(bool grant) { m_answers.push_back(grant); }
    // Whether the first registration for push allows notifications where it asks the player
    // (iOS); true by default.
    void setRegistrationGrants(bool grants) { m_registrationGrants = grants; }
    int registrations() const { return m_registrations; }
    int tokenQueries() const { return m_tokenQueries; }
    const std::vector<PermissionRequest>& permissionRequests() const { return m_requests; }
    // The run's record for the runner's dump.
    nlohmann::json dump() const;

  protected:
    virtual void changed() {}
    std::vector<LocalNotification> m_pending;
    int m_nextId = 1;

  private:
    std::string m_token = "unknown";
    bool m_enabled = false;
    bool m_registrationGrants = true;
    std::deque<bool> m_answers;
    int m_registrations = 0;
    int m_tokenQueries = 0;
    std::vector<PermissionRequest> m_requests;
};

class DesktopNotifications : public ScriptedNotifications {
  public:
    DesktopNotifications(); // reads "local_notifications"

  protected:
    void changed() override;
};

// The service of this run: a DesktopNotifications made on first use unless one was set.
NotificationService& notificationService();
// The same when it is scripted (the default is); nullptr for a service of another kind.
ScriptedNotifications* scriptedNotifications();
// nullptr: the next use makes the default again (tests, a new run).
void setNotificationService(std::shared_ptr<NotificationService> service);

} // namespace vendrix::platform
