// A clock the player cannot move by changing the phone's time: once per run it takes the time
// from the Date header of an HTTP reply (the deployment's "timeUrl") and from then on adds the
// device up-time passed since. Until then, and when no address is set, it is the device clock.
// The first sync sends "OnClockSynced" {name, time} on the engine's global dispatcher.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vendrix::NetworkClock {

// A local date-time (the wall time of the phone's time zone).
using LocalTime = std::chrono::local_time<std::chrono::milliseconds>;

// The GET the clock sends. ok false is a network error (no reply at all).
struct HttpReply {
    bool ok = false;
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
};
using HttpDone = std::function<void(const HttpReply&)>;
using HttpGet = std::function<void(const std::string& url, HttpDone done)>;
// Replaces the GET (tests); nullptr restores the engine's HTTP client.
void setHttpGet(HttpGet get);

// Starts a sync unless synced or one is running. A failed one is tried again on the next call.
void sync();
bool isSynced();
bool isSyncing();
// Server time at sync plus the up-time since, or the device's local time before; never nothing.
LocalTime localTime();
// Unix seconds on the same scale synced or not.
long long timestamp();
// Unix milliseconds, whole.
long long serverTimeStamp();
// "%Y-%m-%d" of localTime once synced; nothing before.
std::optional<std::string> todayDate();
// Device up-time in milliseconds.
double upTime();

// Back to an unsynced clock, as at launch; a reply still on its way is ignored.
void reset();

// An HTTP date (IMF-fixdate, RFC 850 or asctime form) as Unix seconds; nothing when it does not
// parse. A two-digit year is read as the latest one not more than 50 years after referenceYear.
std::optional<long long> parseHttpDate(std::string_view text, int referenceYear = 0);
// "%Y-%m-%d" and "%Y-%m-%d %H:%M:%S" of a local time.
std::string formatDate(LocalTime t);
std::string formatDateTime(LocalTime t);
// The stored stamps' "%F-%T" ("2026-03-01-10:00:00") of a local time, and back; nothing for a
// text that is not exactly such a date and time.
std::string formatStamp(LocalTime t);
std::optional<LocalTime> parseStamp(std::string_view text);

} // namespace vendrix::NetworkClock
