/*
 * Finds the star record in the nearest source that has it, unpacks the stars of single days from
 * it, and reads the solved level from the same backend row. getStars tries the setting, then the
 * row by its stored id, then a query by user id. Whatever is answered passes through loaded, which
 * fills the shared state that getDateStars reads, so dates give 0 until a load has finished. The
 * queries also store the row's id, which lets later star and level requests read the row directly.
 */
#include "rewards/Daily.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include "backend/ParseMod.h"
#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "engine/log.h"
#include "engine/numbers.h"

namespace vendrix::Daily {

using json = nlohmann::json;
namespace cfg = app_configuration;
namespace R = ParseResponseHandler;

namespace {

constexpr std::chrono::year_month kBuiltInStart{std::chrono::year{2018}, std::chrono::April};

// An unset monthsStars means nothing was loaded yet, while an empty list is a finished load
// without stars. start caches the month that record positions are counted from.
struct State {
    std::optional<json> monthsStars;
    std::optional<std::chrono::year_month> start;
};
State& state() {
    static State s;
    return s;
}

std::string className() {
    return std::string(app_consts::DB_Progress);
}

std::optional<std::string> storedProgressId() {
    json id = app_settings::get(app_settings::progressId);
    // A missing, empty or non-string id counts as none, which sends the callers to the query by
    // user id.
    if (!id.is_string() || id.get<std::string>().empty()) return std::nullopt;
    return id.get<std::string>();
}

json associationOf(const json& assoc) {
    return assoc.is_null() ? app_settings::get(app_settings::associatedWith) : assoc;
}

// The record as the row or the setting keeps it: a list, else nothing.
std::optional<json> recordOf(const json& value) {
    // An empty list is a record too, so a player already known to have no stars is not asked for
    // again.
    if (value.is_array()) return value;
    return std::nullopt;
}

void loaded(const json& record, const StarsCallback& cb) {
    // Set before the callback runs, so the callback can already use getDateStars.
    state().monthsStars = record;
    if (cb) cb(record);
}

void queryStars(const std::string& userId, StarsCallback cb) {
    ParseMod::getInstance().queryKeys(
        className(), {{"userId", userId}}, {"objectId", "daily"}, [cb](const R::RawReply& raw) {
            // No reply at all: nothing changes and nobody is told.
            if (!raw.ok) return;
            auto c = R::handleQueryKeys(raw);
            if (c.status != Status::SUCCESS && c.status != Status::NOT_FOUND) {
                // An error answer says nothing about the player's stars: nothing is kept, so the
                // row is asked for again next time.
                engine::logLine("Daily: the stars query failed: " + c.message());
                loaded(json::array(), cb);
                return;
            }
            // Stays empty when there is no row or its "daily" is not a list. It is stored in
            // either case, so later calls answer from the setting.
            json record = json::array();
            if (c.status == Status::SUCCESS && c.value.is_array() && !c.value.empty()) {
                const json& row = c.value[0];
                if (row.is_object() && row.value("objectId", json()).is_string())
                    app_settings::set(app_settings::progressId, row["objectId"]);
                if (auto r = recordOf(row.is_object() ? row.value("daily", json()) : json()))
                    record = *r;
            }
            app_settings::set(app_settings::dailySolved, record);
            loaded(record, cb);
        });
}

void readStarsById(const std::string& objectId, StarsCallback cb) {
    ParseMod::getInstance().getObject(className(), objectId, [cb](const R::RawReply& raw) {
        auto c = R::handleGetObject(raw);
        // The retry forces the query because the stored id is still in the settings and would lead
        // straight back to this read.
        if (c.status != Status::SUCCESS) {
            // A stale id, a server error or no reply: look the row up by the player instead.
            getStars(cb, true);
            return;
        }
        auto record = recordOf(c.value.is_object() ? c.value.value("daily", json()) : json());
        // Unlike the query, a row read by id without a list stores nothing: the caller gets an
        // empty list and the row can be read again later.
        if (record) app_settings::set(app_settings::dailySolved, *record);
        loaded(record.value_or(json::array()), cb);
    });
}

// Takes a date such as "16 April 2018", with or without a time of day, and keeps only its month.
// Trailing spaces are accepted, but other text after the year must read as a full time, so "16
// April 2018 00:00:00" passes and "16 April 2018 x" gives nothing.
std::optional<std::chrono::year_month> readStartMonth(const std::string& text) {
    std::tm tm{};
    const char* end = strptime(text.c_str(), "%d %b %Y", &tm);
    if (!end) return std::nullopt;
    while (*end == ' ')
        ++end;
    if (*end != '\0') {
        std::tm full{};
        const char* e2 = strptime(text.c_str(), "%d %b %Y %H:%M:%S", &full);
        if (!e2 || *e2 != '\0') return std::nullopt;
    }
    // tm counts years from 1900 and months from 0, so 118 and 3 become April 2018.
    return std::chrono::year{tm.tm_year + 1900} / std::chrono::month(tm.tm_mon + 1);
}

} // namespace

// ---------------------------------------------------------------- the star record

void getStars(StarsCallback cb, bool forceQuery) {
    // 1.
    if (auto record = recordOf(app_settings::get(app_settings::dailySolved))) {
        // A stored record wins even when forceQuery is set; that flag only skips the read by id.
        loaded(*record, cb);
        return;
    }
    // 2.
    if (auto uid = associatedUserId(associationOf(nullptr))) {
        auto id = storedProgressId();
        if (id && !forceQuery)
            readStarsById(*id, std::move(cb));
        else
            queryStars(*uid, std::move(cb));
        return;
    }
    // 3.
    loaded(json::array(), cb);
}

const std::optional<json>& monthsStars() {
    return state().monthsStars;
}

int dayStars(const json& record, long long monthIndex, int day) {
    if (!record.is_array() || monthIndex < 0 || day < 1 || day > 31) return 0;
    const bool firstHalf = day <= 16;
    // Day 20 of month 1 is in element 2 * 1 + 2 = 4, which is index 3 of the list.
    const long long element = 2 * monthIndex + (firstHalf ? 1 : 2); // from 1
    if (element > static_cast<long long>(record.size())) return 0;
    auto value = engine::jsonInteger<long long>(record[static_cast<size_t>(element - 1)]);
    if (!value) return 0;
    const int shift = 2 * (firstHalf ? day - 1 : day - 17);
    // For day 20 the shift is 2 * (20 - 17) = 6, so an element of 128 gives 128 >> 6 = 2 stars.
    // The mask drops the days above it.
    return static_cast<int>((*value >> shift) & 3);
}

std::chrono::year_month startMonth() {
    auto& s = state();
    // The fallback is cached as well, so it is logged once and a changed setting has no effect
    // until resetForNewRun.
    if (!s.start) {
        auto text = cfg::getString(cfg::dailyStartDate);
        s.start = text ? readStartMonth(*text) : std::nullopt;
        if (!s.start) {
            engine::logLine("Daily: dailyStartDate does not read as a date; using April 2018");
            s.start = kBuiltInStart;
        }
    }
    return *s.start;
}

int getDateStars(std::chrono::year_month_day date) {
    const auto& record = state().monthsStars;
    if (!record) return 0;
    const auto start = startMonth();
    // January 2019 counted from April 2018 is 12 + (1 - 4) = 9. The months are cast to int before
    // subtracting because unsigned values would wrap here. A date before the start gives a
    // negative index, for which dayStars answers 0.
    const long long k = (static_cast<int>(date.year()) - static_cast<int>(start.year())) * 12LL +
                        (static_cast<int>(static_cast<unsigned>(date.month())) -
                         static_cast<int>(static_cast<unsigned>(start.month())));
    return dayStars(*record, k, static_cast<int>(static_cast<unsigned>(date.day())));
}

// ---------------------------------------------------------------- the row's level

std::optional<std::string> associatedUserId(const json& assoc) {
    if (!assoc.is_object()) return std::nullopt;
    // value returns a temporary, and binding it to a const reference keeps it alive until the
    // function ends.
    const json& user = assoc.value("user", json());
    if (!user.is_object()) return std::nullopt;
    const json& id = user.value("id", json());
    if (!id.is_string() || id.get<std::string>().empty()) return std::nullopt;
    // The settings' default record stands for "no account yet": its id is the same on every
    // device, so it must never find a row.
    const json placeholder = app_settings::defaultFor(app_settings::associatedWith);
    if (placeholder.is_object() && placeholder.value("user", json()).is_object() &&
        placeholder["user"].value("id", json()) == id)
        return std::nullopt;
    return id.get<std::string>();
}

long long legacyLevel(const json& value) {
    std::optional<long long> n = engine::jsonInteger<long long>(value);
    // A level stored as -42 reads as 42. The float branch accepts whole values only: 12.0 becomes
    // 12, while 12.5 leaves n empty and ends as 0.
    if (!n && value.is_number_float()) {
        double d = value.get<double>();
        if (std::isfinite(d) && d == std::trunc(d)) n = engine::truncateTo<long long>(d);
    }
    // The smallest long long has no positive counterpart, so it is turned away before llabs could
    // overflow.
    if (!n || *n == std::numeric_limits<long long>::min()) return 0;
    return std::min<long long>(std::llabs(*n), app_consts::levelsCount);
}

void getLevelProgress(std::function<void(const LevelProgress&)> cb, const json& assoc) {
    auto uid = associatedUserId(associationOf(assoc));
    if (!uid) {
        LevelProgress p;
        p.isError = true;
        p.reason = kNoAccountReason;
        if (cb) cb(p);
        return;
    }
    if (auto id = storedProgressId()) {
        ParseMod::getInstance().getObject(className(), *id, [cb](const R::RawReply& raw) {
            auto c = R::handleGetObject(raw);
            if (c.status != Status::SUCCESS) return;
            LevelProgress p;
            p.level = legacyLevel(c.value.is_object() ? c.value.value("level", json()) : json());
            if (cb) cb(p);
        });
        return;
    }
    ParseMod::getInstance().queryKeys(
        className(), {{"userId", *uid}}, {"objectId", "level"}, [cb](const R::RawReply& raw) {
            auto c = R::handleQueryKeys(raw);
            // No row is a valid answer and reports level 0 without an error; other failures leave
            // the callback uncalled.
            if (c.status != Status::SUCCESS && c.status != Status::NOT_FOUND) return;
            LevelProgress p;
            if (c.status == Status::SUCCESS && c.value.is_array() && !c.value.empty() &&
                c.value[0].is_object()) {
                const json& row = c.value[0];
                if (row.value("objectId", json()).is_string())
                    app_settings::set(app_settings::progressId, row["objectId"]);
                p.level = legacyLevel(row.value("level", json()));
            }
            if (cb) cb(p);
        });
}

void resetForNewRun() {
    // Clears memory only: "dailySolved" and "progressId" stay in the settings, so the next
    // getStars can still answer from them.
    state() = State{};
}

} // namespace vendrix::Daily
