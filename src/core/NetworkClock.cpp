/*
 * Keeps a server time together with the up-time at which it arrived, and builds later readings on
 * that pair. sync() sends one GET, onReply() parses its Date header and stores the pair, and
 * unixNow() adds the up-time passed since; before a sync it gives device time. localTime(),
 * timestamp() and serverTimeStamp() all start from unixNow(). The date parsers take a text only as
 * a whole, and the generation number lets reset() disown requests still on their way.
 */
#include "core/NetworkClock.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/deployment.h"
#include "engine/clock.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace vendrix::NetworkClock {

using namespace std::chrono;

namespace {

struct State {
    bool synced = false;
    bool syncing = false;
    double serverUnixAtSync = 0; // seconds, UTC
    double upTimeAtSyncMs = 0;
    unsigned generation = 0; // replies of an older generation are stale
    HttpGet get;
};

State& state() {
    static State s;
    return s;
}

void engineGet(const std::string& url, HttpDone done) {
    engine::http::Request req;
    req.url = url;
    // Only the Date header counts; the page itself may be any web page, but not a huge one.
    req.maxBodyBytes = 1024 * 1024;
    // The callback takes over done, so it stays alive until the reply comes.
    engine::http::request(
        std::move(req), [done = std::move(done)](const engine::http::Response& r) {
            done(HttpReply{!r.isError, static_cast<int>(r.status), r.responseHeaders});
        });
}

double unixNow() {
    auto& s = state();
    if (!s.synced) return engine::Clock::get().deviceUnixSeconds();
    // A server time of 1000 taken at up-time 5000 ms reads 1002.5 at up-time 7500 ms. The device's
    // wall clock plays no part in this branch.
    return s.serverUnixAtSync + (upTime() - s.upTimeAtSyncMs) / 1000.0;
}

// ---- HTTP dates ----

class Cursor {
  public:
    explicit Cursor(std::string_view s) : m_s(s) {}
    bool done() const { return m_i == m_s.size(); }
    bool lit(std::string_view t) {
        // Near the end substr gives a shorter piece, which compares unequal, so no separate length
        // check is needed.
        if (m_s.substr(m_i, t.size()) != t) return false;
        m_i += t.size();
        return true;
    }
    // Exactly n digits (or 1..n when lenient, for asctime's space-padded day).
    std::optional<int> digits(size_t n) {
        if (m_i + n > m_s.size()) return std::nullopt;
        int v = 0;
        for (size_t k = 0; k < n; ++k) {
            char c = m_s[m_i + k];
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            v = v * 10 + (c - '0');
        }
        // The position moves only once all n characters have proved to be digits; a failed read
        // leaves the cursor where it was.
        m_i += n;
        return v;
    }
    std::string_view word() {
        size_t b = m_i;
        while (m_i < m_s.size() && std::isalpha(static_cast<unsigned char>(m_s[m_i])))
            ++m_i;
        return m_s.substr(b, m_i - b);
    }

  private:
    std::string_view m_s;
    size_t m_i = 0;
};

// The order matters: toUnix() compares the index found here with chrono's weekday number, where
// Sunday is 0.
constexpr std::string_view kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::string_view kLongDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The weekday's number (0 for Sunday) when w names one in the list; -1 otherwise.
template <size_t N> int weekdayIn(std::string_view w, const std::string_view (&list)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (list[i] == w) return static_cast<int>(i);
    return -1;
}

int monthOf(std::string_view w) {
    for (int m = 0; m < 12; ++m)
        if (kMonths[m] == w) return m + 1;
    return 0;
}

bool timeOfDay(Cursor& c, int& h, int& mi, int& s) {
    auto hh = c.digits(2);
    if (!hh || !c.lit(":")) return false;
    auto mm = c.digits(2);
    if (!mm || !c.lit(":")) return false;
    auto ss = c.digits(2);
    if (!ss) return false;
    h = *hh, mi = *mm, s = *ss;
    // Second 60 passes here because this function does not know the date; toUnix() decides whether
    // a leap second may stand there. Negative values cannot occur, since digits() takes no sign.
    return h < 24 && mi < 60 && s <= 60;
}

// The last second a four-digit year names: 9999-12-31 23:59:59 UTC.
constexpr long long kLastNamedSecond = 253402300799;

// A date is taken only as a whole: a real day of a year from 1 on, named by its own weekday.
std::optional<long long> toUnix(int weekday, int y, int mo, int d, int h, int mi, int s) {
    year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // ok() must come before the conversion to sys_days, which would quietly turn 29 February 1994
    // into 1 March.
    if (y < 1 || !ymd.ok()) return std::nullopt;
    if (std::chrono::weekday{sys_days{ymd}}.c_encoding() != static_cast<unsigned>(weekday))
        return std::nullopt;
    // A leap second comes only at the very end of a month (23:59:60 of its last day); it reads
    // as the first second after it, which must still be a time the date could name.
    if (s == 60 &&
        (h != 23 || mi != 59 ||
         ymd != year_month_day{year_month_day_last{ymd.year(), month_day_last{ymd.month()}}}))
        return std::nullopt;
    auto days = sys_days(ymd).time_since_epoch().count();
    // 6 November 1994 is day 9075, so 08:49:37 gives 9075 * 86400 + 31777 = 784111777. The cast
    // comes first because from 2038 on the product no longer fits 32 bits. A leap second needs no
    // special step: 60 adds up to the next midnight.
    long long t = static_cast<long long>(days) * 86400 + h * 3600 + mi * 60 + s;
    if (t > kLastNamedSecond) return std::nullopt;
    return t;
}

// Widths are fixed and done() must hold at the end, so a one-digit day or anything after "GMT" is
// refused.
std::optional<long long> parseImf(std::string_view t) {
    // Sun, 06 Nov 1994 08:49:37 GMT
    Cursor c(t);
    int wd = weekdayIn(c.word(), kDays);
    if (wd < 0 || !c.lit(", ")) return std::nullopt;
    auto d = c.digits(2);
    if (!d || !c.lit(" ")) return std::nullopt;
    int mo = monthOf(c.word());
    if (!mo || !c.lit(" ")) return std::nullopt;
    auto y = c.digits(4);
    int h, mi, s;
    // The tests run from left to right and stop at the first failure, so h, mi and s are read
    // further down only after timeOfDay() has set them.
    if (!y || !c.lit(" ") || !timeOfDay(c, h, mi, s) || !c.lit(" GMT") || !c.done())
        return std::nullopt;
    return toUnix(wd, *y, mo, *d, h, mi, s);
}

std::optional<long long> parseRfc850(std::string_view t, int referenceYear) {
    // Sunday, 06-Nov-94 08:49:37 GMT
    Cursor c(t);
    int wd = weekdayIn(c.word(), kLongDays);
    if (wd < 0 || !c.lit(", ")) return std::nullopt;
    auto d = c.digits(2);
    if (!d || !c.lit("-")) return std::nullopt;
    int mo = monthOf(c.word());
    if (!mo || !c.lit("-")) return std::nullopt;
    auto yy = c.digits(2);
    int h, mi, s;
    if (!yy || !c.lit(" ") || !timeOfDay(c, h, mi, s) || !c.lit(" GMT") || !c.done())
        return std::nullopt;
    // The two digits first get the reference year's century. With 2026, 94 becomes 2094, which is
    // beyond 2076 and so drops to 1994, while 30 stays 2030.
    int y = referenceYear / 100 * 100 + *yy;
    if (y > referenceYear + 50) y -= 100;
    return toUnix(wd, y, mo, *d, h, mi, s);
}

std::optional<long long> parseAsctime(std::string_view t) {
    // Sun Nov  6 08:49:37 1994
    Cursor c(t);
    int wd = weekdayIn(c.word(), kDays);
    if (wd < 0 || !c.lit(" ")) return std::nullopt;
    int mo = monthOf(c.word());
    if (!mo || !c.lit(" ")) return std::nullopt;
    std::optional<int> d;
    // The separating space is already consumed, so another one is the padding of a one-digit day:
    // "Nov  6" reads one digit, "Nov 16" reads two.
    if (c.lit(" "))
        d = c.digits(1);
    else
        d = c.digits(2);
    int h, mi, s;
    if (!d || !c.lit(" ") || !timeOfDay(c, h, mi, s) || !c.lit(" ")) return std::nullopt;
    auto y = c.digits(4);
    if (!y || !c.done()) return std::nullopt;
    return toUnix(wd, *y, mo, *d, h, mi, s);
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The year in UTC by the device clock. parseHttpDate() needs it only for two-digit years when its
// caller gave no reference year.
int deviceYear() {
    auto secs = static_cast<long long>(std::floor(engine::Clock::get().deviceUnixSeconds()));
    year_month_day ymd{floor<days>(sys_seconds{seconds{secs}})};
    return static_cast<int>(ymd.year());
}

void onReply(unsigned generation, const HttpReply& reply) {
    auto& s = state();
    // A reply asked for before a reset() carries an older number. It must be dropped before the
    // next line, or it would clear the syncing flag of a newer request.
    if (generation != s.generation || s.synced) return;
    // Cleared ahead of the checks, so each failure below leaves the way open for another sync().
    s.syncing = false;
    // The status is not looked at: an error page with a Date header still tells the time.
    if (!reply.ok) {
        engine::logLine("NetworkClock: Sync Network error!");
        return;
    }
    auto header = engine::http::findHeader(reply.headers, "Date");
    std::optional<long long> unix;
    if (header) {
        unix = parseHttpDate(*header);
        if (!unix) engine::logLine("NetworkClock: the Date header does not parse");
    }
    // Covers both a missing header and one that did not parse. Nothing has been stored yet, so
    // readings stay on device time.
    if (!unix) {
        engine::logLine("dateString is NIL !!!");
        return;
    }
    // Both values describe the moment the reply arrived. They are stored before synced is set, and
    // synced before the event goes out, because localTime() in the event and any listener asking
    // for the time must already get server time.
    s.serverUnixAtSync = static_cast<double>(*unix);
    s.upTimeAtSyncMs = upTime();
    s.synced = true;
    engine::Runtime::get().dispatchEvent(
        "OnClockSynced", {{"name", "OnClockSynced"}, {"time", formatDateTime(localTime())}});
}

} // namespace

void setHttpGet(HttpGet get) {
    state().get = std::move(get);
}

void sync() {
    auto& s = state();
    if (s.synced || s.syncing) return;
    auto url = deployment::getString("timeUrl");
    if (!url) return; // no time address: the clock stays on device time
    if (url->rfind("https://", 0) != 0 && url->rfind("http://", 0) != 0) {
        engine::logLine("NetworkClock: the time address is not http or https; not syncing");
        return;
    }
    // Must be set before the GET goes out: a reply that comes inside the call clears the flag, and
    // setting it afterwards would block later syncs.
    s.syncing = true;
    unsigned generation = s.generation;
    // A copy: the reply may come inside the call and may even replace the GET.
    HttpGet get = s.get ? s.get : HttpGet(engineGet);
    get(*url, [generation](const HttpReply& r) { onReply(generation, r); });
}

bool isSynced() {
    return state().synced;
}
bool isSyncing() {
    return state().syncing;
}

LocalTime localTime() {
    // The zone offset is added to the UTC seconds, so the result holds wall-clock digits. It is
    // asked for on each call rather than stored at sync.
    double local = unixNow() + engine::Clock::get().utcOffsetSeconds();
    return LocalTime{milliseconds{static_cast<long long>(std::floor(local * 1000.0))}};
}

long long timestamp() {
    return static_cast<long long>(std::floor(unixNow()));
}

long long serverTimeStamp() {
    return static_cast<long long>(std::floor(unixNow() * 1000.0));
}

std::optional<std::string> todayDate() {
    if (!state().synced) return std::nullopt;
    return formatDate(localTime());
}

double upTime() {
    return engine::Clock::get().upTimeMs();
}

// A GET set through setHttpGet() stays in place; the time pair and both flags are cleared, and the
// new generation shuts out older replies.
void reset() {
    auto& s = state();
    s.synced = s.syncing = false;
    s.serverUnixAtSync = s.upTimeAtSyncMs = 0;
    ++s.generation;
}

std::optional<long long> parseHttpDate(std::string_view text, int referenceYear) {
    text = trim(text);
    // An asctime date has exactly 24 characters and the longest RFC 850 one 33, so these bounds
    // turn away only what no parser could take.
    if (text.size() < 24 || text.size() > 40) return std::nullopt;
    // The order of the tries cannot change the result: a comma follows the short day name in the
    // first form, a space in the second, and the third spells the day in full.
    if (auto t = parseImf(text)) return t;
    if (auto t = parseAsctime(text)) return t;
    return parseRfc850(text, referenceYear > 0 ? referenceYear : deviceYear());
}

std::string formatDate(LocalTime t) {
    year_month_day ymd{floor<days>(t)};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

std::string formatDateTime(LocalTime t) {
    auto dayStart = floor<days>(t);
    // Taking midnight off leaves the time of day, and floor drops the milliseconds: 10:00:00.999
    // prints as 10:00:00.
    hh_mm_ss hms{floor<seconds>(t - dayStart)};
    char buf[16];
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", static_cast<int>(hms.hours().count()),
                  static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
    return formatDate(t) + buf;
}

std::string formatStamp(LocalTime t) {
    std::string s = formatDateTime(t);
    // The date part contains no space, so the first one found is the one between date and time.
    auto sp = s.find(' ');
    if (sp != std::string::npos) s[sp] = '-';
    return s;
}

std::optional<LocalTime> parseStamp(std::string_view text) {
    int y, mo, d, h, mi, sec;
    char tail;
    const std::string s(text);
    // The final %c is there to catch trailing text: a full stamp fills six values, and one more
    // character makes it seven.
    if (std::sscanf(s.c_str(), "%d-%d-%d-%d:%d:%d%c", &y, &mo, &d, &h, &mi, &sec, &tail) != 6)
        return std::nullopt;
    year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // Second 60 is let through and carries over in the sum below, so 10:00:60 becomes 10:01:00.
    if (!ymd.ok() || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 60)
        return std::nullopt;
    return time_point_cast<milliseconds>(local_days{ymd} + hours{h} + minutes{mi} + seconds{sec});
}

} // namespace vendrix::NetworkClock
