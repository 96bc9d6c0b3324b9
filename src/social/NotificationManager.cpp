/*
 * Plans local reminders from the hours in which the player tends to play, and asks for permission
 * to send them. Solved answers feed counts per weekday and hour; activityPatterns() ranks these,
 * slotList() turns them into times, and scheduleFull() gives each time a text and places it. The
 * reminders live in three lists with the same order: the slots in memory, and the pending entries
 * and ids in the store. levelStarted() and solvedQuestion() decide when the plan is stale and call
 * schedule(), which replaces a few reminders or all of them. Times are local seconds counted from
 * year 1.
 */
#include "social/NotificationManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "board/FillPuzzle.h"
#include "core/NetworkClock.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/comm/comm_datasaver.h"
#include "core/comm/firebase_analytics.h"
#include "engine/log.h"
#include "engine/numbers.h"
#include "social/CurrentUserData.h"
#include "social/NotiContent.h"
#include "social/noti_config.h"
#include "social/notifications_handler.h"
#include "ui/popup.h"

namespace vendrix::NotificationManager {

using json = nlohmann::json;
namespace cfg = app_configuration;
using NotiContent::Content;
using NotiContent::NotiContentType;

namespace {

// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr LocalSeconds kYear1ToEpoch = 719162LL * kDay;
// Indexed by weekdayOf() - 1, so Sunday comes first. The names are part of the stored count keys:
// changing one would orphan the counts saved under it.
constexpr const char* kDayNames[] = {"su", "m", "tu", "w", "th", "f", "sa"};
constexpr const char* kReminderSound = "noti.mp3";
// Counts read from the remote side are kept to what a schedule can use.
constexpr long long kMaxWeeklySlots = 52;

// The file's keys.
constexpr const char* kActivityStats = "activityStats";
constexpr const char* kPending = "pendingNotifications";
constexpr const char* kLastActivity = "lastActivityTime";
constexpr const char* kLastSchedule = "lastScheduleTime";
constexpr const char* kReminderIds = "reminderIds";

// All state of the module, so that resetForNewRun() can clear it with one assignment. The puzzle
// is a copy and does not depend on the board staying alive.
struct Run {
    std::unique_ptr<DataSaver> store;
    State state;
    std::optional<NotiContent::LivePuzzle> puzzle;
    std::optional<std::vector<Slot>> cachedSlots;
    LocalSeconds cachedAt = 0;
    std::vector<Ask> asks;
};
Run& run() {
    static Run r;
    return r;
}

DataSaver& store() {
    auto& r = run();
    // Play counts per hour of the week and a few reminder ids.
    if (!r.store)
        r.store = std::make_unique<DataSaver>(kFileName, DataSaver::Rules{.maxBytes = 256 * 1024});
    return *r.store;
}

// A stored time; absent (or unreadable) counts as 0.
LocalSeconds storedTime(const char* key) {
    // With 0 the elapsed time becomes the whole span since year 1, over 60 billion seconds, so
    // something that never happened counts as long overdue.
    return DataSaver::wholeNumber(store().get(key)).value_or(0);
}

long long remoteCount(cfg::Key key, long long lo, long long hi) {
    // A value that gives no whole number counts as 0 before the clamp. For the weekly counts, 80
    // becomes 52 and -1 becomes 0.
    auto n = engine::truncateTo<long long>(noti_config::number(key));
    return std::clamp<long long>(n.value_or(0), lo, hi);
}

double remoteSeconds(cfg::Key key) {
    return noti_config::number(key);
}

bool simpleMode() {
    return noti_config::flag(cfg::NotiSimpleMode);
}

std::optional<QuietHours> quietHours() {
    auto v = noti_config::list(cfg::NotiQuietHours);
    // Anything but exactly two numbers means no quiet hours at all.
    if (!v || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number()) return std::nullopt;
    auto s = engine::truncateTo<int>((*v)[0].get<double>());
    auto e = engine::truncateTo<int>((*v)[1].get<double>());
    if (!s || !e) return std::nullopt;
    return QuietHours{*s, *e};
}

// ---- the stored list of reminders ----

json& pendingList() {
    // The reference points into the store's data, so edits through it change the stored list
    // itself. A missing or malformed value is replaced by an empty array first.
    json& p = store().data()[kPending];
    if (!p.is_array()) p = json::array();
    return p;
}

std::vector<int> reminderIds() {
    std::vector<int> ids;
    const json v = store().get(kReminderIds);
    if (v.is_array())
        for (const auto& e : v)
            if (auto id = engine::jsonInteger<int>(e)) ids.push_back(*id);
    return ids;
}

void storeReminderIds(const std::vector<int>& ids) {
    store().set(kReminderIds, ids, true);
}

// Cancels the reminders this game placed, in this run or an earlier one.
void cancelOwnReminders() {
    // The stored ids cover earlier runs, the slots cover this one; an id in both is simply
    // cancelled twice. The slots keep their ids here, so the caller has to clear them afterwards.
    for (int id : reminderIds())
        notifications_handler::cancelNotification(id);
    for (const auto& s : run().state.slots)
        if (s.id) notifications_handler::cancelNotification(*s.id);
    storeReminderIds({});
}

// solvedQuestion() reads these fields to find the reminders that an answer has made stale. Absent
// values are left out, not stored as null.
json pendingEntry(const Content& c) {
    json e = {{"type", NotiContent::toString(c.type)}};
    if (c.levelId) e["levelId"] = *c.levelId;
    if (c.questionId) e["questionId"] = *c.questionId;
    return e;
}

notifications_handler::NotificationOptions reminderOptions(const Content& c) {
    notifications_handler::NotificationOptions o;
    o.alert = c.message;
    o.badge = 1;
    o.sound = kReminderSound;
    json custom = {{"messageType", NotiContent::toString(c.type)}};
    if (c.levelId) custom["levelId"] = *c.levelId;
    if (c.questionId) custom["questionId"] = *c.questionId;
    o.custom = std::move(custom);
    return o;
}

// The puzzle pointer leads into run(), so a context must not be kept beyond the next change of the
// live puzzle. During level 12 the next level is 13; with no level reported it follows the highest
// solved one, 41 after 40 and 1 for a new player. The clamp keeps the + 1 within int.
NotiContent::Context context() {
    const auto& r = run();
    NotiContent::Context c;
    c.puzzle = r.puzzle ? &*r.puzzle : nullptr;
    c.levelIndex = r.state.levelPlaying;
    if (r.state.levelPlaying)
        c.nextLevelIndex = *r.state.levelPlaying + 1;
    else
        c.nextLevelIndex = static_cast<int>(
            std::clamp<long long>(
                DataSaver::wholeNumber(app_settings::get(app_settings::maxSolvedLevelKey))
                    .value_or(0),
                0, 1'000'000) +
            1);
    return c;
}

const std::vector<Slot>& currentSlots() {
    auto& r = run();
    const LocalSeconds t = now();
    const double cacheSec = remoteSeconds(cfg::NotiTimeCacheTime);
    // Written as a negated "less than" so that a cache time that is not a number leads to a fresh
    // list. Until the cache expires, new play counts and settings do not change the slots.
    if (!r.cachedSlots || !(static_cast<double>(t - r.cachedAt) < cacheSec)) {
        auto patterns =
            activityPatterns(store().get(kActivityStats),
                             remoteCount(cfg::NotiActivityThreshold, 0, 1LL << 40), quietHours());
        r.cachedSlots = slotList(patterns, t, config());
        r.cachedAt = t;
    }
    return *r.cachedSlots;
}

void recordMomentOfPlay() {
    // With tracking off the last activity time stays untouched as well.
    if (!noti_config::flag(cfg::NotiEnableTracking)) return;
    const LocalSeconds t = now();
    json& stats = store().data()[kActivityStats];
    if (!stats.is_object()) stats = json::object();
    const std::string key = activityKey(t);
    long long n = DataSaver::wholeNumber(stats.value(key, json(0))).value_or(0);
    // A moment on Monday at 15:10 raises "m_15", for example from 4 to 5. The addition stops at
    // the largest value and does not wrap.
    stats[key] = engine::saturatingAdd(n, 1LL);
    store().set(kLastActivity, t);
}

// One general reminder per default hour, counted from now: 24 is placed 86400 seconds ahead.
// Neither slots nor pending entries are kept, so once simple mode is off solvedQuestion() finds an
// empty list and makes a full plan.
void scheduleSimple() {
    cancelOwnReminders();
    run().state.slots.clear();
    std::vector<int> ids;
    for (double h : config().defaultHours) {
        notifications_handler::NotificationOptions o;
        o.alert = NotiContent::general().message;
        o.badge = 1;
        o.sound = kReminderSound;
        ids.push_back(notifications_handler::scheduleNotification(3600 * h, o));
    }
    storeReminderIds(ids);
    store().data()[kPending] = json::array();
    // schedule() returns right after this function and skips its own time stamp, so it is set
    // here.
    store().set(kLastSchedule, now());
}

bool canReplaceSelectively(const std::vector<int>& positions) {
    // No positions means a full plan, and so do more than three; a position listed twice counts
    // twice.
    if (positions.empty() || positions.size() > 3) return false;
    const auto& slots = run().state.slots;
    const json& pending = pendingList();
    const LocalSeconds t = now();
    for (int p : positions) {
        // Positions start at 1 and must exist in both lists. After a restart the slots are empty
        // while the stored entries remain, which leads to a full plan.
        if (p < 1 || p > static_cast<int>(slots.size()) || p > static_cast<int>(pending.size()))
            return false;
        const auto& s = slots[static_cast<size_t>(p - 1)];
        // A reminder whose time has come can no longer be exchanged. One such position rejects the
        // whole selection.
        if (!s.id || s.at <= t) return false;
    }
    return true;
}

// Gives the chosen reminders a new text for the same time and content type and leaves the others
// in place. It relies on canReplaceSelectively() having checked the positions, since it reads the
// slots and their ids unchecked.
void scheduleSelective(const std::vector<int>& positions) {
    auto& slots = run().state.slots;
    json& pending = pendingList();
    std::vector<int> ids = reminderIds();
    const auto ctx = context();
    for (int p : positions) {
        auto& slot = slots[static_cast<size_t>(p - 1)];
        // The slot gets its new id below, so a position listed twice cancels the reminder of the
        // first pass and leaves one in place, not two.
        notifications_handler::cancelNotification(*slot.id);
        std::erase(ids, *slot.id);
        json& entry = pending[static_cast<size_t>(p - 1)];
        const json type = entry.is_object() ? entry.value("type", json()) : json();
        auto kind =
            type.is_string() ? NotiContent::typeFromString(type.get<std::string>()) : std::nullopt;
        // An entry without a known type gets a general text.
        Content c = NotiContent::contentOf(kind.value_or(NotiContentType::GENERAL), ctx);
        const double delay = static_cast<double>(slot.at - now());
        slot.id = notifications_handler::scheduleNotification(delay, reminderOptions(c));
        ids.push_back(*slot.id);
        entry = pendingEntry(c);
    }
    storeReminderIds(ids);
}

void scheduleFull() {
    // This must come before the slots are cleared, because it also takes ids from them.
    cancelOwnReminders();
    auto& r = run();
    r.state.slots.clear();
    json pending = json::array();
    std::vector<int> ids;
    const std::vector<Slot> slots = currentSlots();
    const auto ctx = context();
    const LocalSeconds t = now();
    int position = 0;
    for (const auto& slot : slots) {
        // Each call gets the position that the last one returned, and 0 before the first, so the
        // content types rotate over this one schedule.
        auto [content, at] = NotiContent::nextRotated(position, ctx);
        position = at;
        LocalSeconds delay = slot.at - t;
        // Slots from the cache may have passed meanwhile. One due an hour ago gives -3600 and is
        // placed a day from now.
        if (delay <= 0) delay = kDay;
        int id = notifications_handler::scheduleNotification(static_cast<double>(delay),
                                                             reminderOptions(content));
        // The three lists grow together, so position p means index p - 1 in each. Selective
        // replacement depends on this.
        r.state.slots.push_back({id, slot.at});
        pending.push_back(pendingEntry(content));
        ids.push_back(id);
    }
    store().data()[kPending] = std::move(pending);
    storeReminderIds(ids);
}

// ---- the pre-prompt ----

struct PromptTexts {
    const char* title;
    const char* line1;
    const char* line2;
};

std::optional<PromptTexts> promptTexts(const std::string& event) {
    if (event == Event::PRIZE)
        return PromptTexts{"مساعدات يوميّة 👍",
                           "هل تود أن تحصل على إشعار عند توفر دولاب حظ ومساعدات أخرى؟",
                           "إضغط سماح/Allow "};
    if (event == Event::LEVEL)
        return PromptTexts{"لا تفوت أي فرصة للفوز 🏆", "لا تفوت أي تحديث أو إشعار للعبة ",
                           "إضغط سماح/Allow ليصلك كل جديد!"};
    if (event == Event::OPEN)
        return PromptTexts{"العب مع الأصدقاء 👫", "لأفضل تجربة ولتتمتع باللعبة بشكل أفضل",
                           "إضغط سماح/Allow لتلعب مع الأصدقاء!"};
    // For an unknown event the prompt still appears, without title and text.
    return std::nullopt;
}

// What follows the system's answer: with notifications allowed now, the first reminders and the
// player's data with the new push token.
void afterSystemAsk(std::optional<bool> mayBeGranted) {
    // No answer and a refusal both end here. After a yes the actual permission is still checked,
    // because the answer only says that it may be granted.
    if (!mayBeGranted || !*mayBeGranted) return;
    if (!notifications_handler::areNotificationsEnabled()) return;
    firstScheduleEver();
    CurrentUserData::sync();
}

void askSystem(const std::string& event) {
    notifications_handler::setupNotifications(json(event), afterSystemAsk);
}

void showPrePrompt(const std::string& event) {
    auto texts = promptTexts(event);
    popup::PopupParams p;
    p.newMethod = true;
    p.width = 800;
    if (texts) {
        p.title = texts->title;
        p.text = std::string(texts->line1) + "\n" + texts->line2;
    }
    p.textFontSize = 34;
    p.positiveText = "سماح 👍";
    p.negativeText = "لا 👎";
    p.buttonWidth = 260;
    p.buttonTxtSize = 48;
    // Shared by both callbacks, so that a popup closed after a button press is not reported a
    // second time as a refusal.
    auto answered = std::make_shared<bool>(false);
    const std::string category = "noti_" + event;
    p.onComplete = [event, category, answered](const std::string& id, const engine::Event&) {
        *answered = true;
        // The system's own question comes only after this yes; any other button counts as no.
        if (id == "positive") {
            askSystem(event);
            firebase_analytics::report(category, "noti_positive");
        } else {
            firebase_analytics::report(category, "noti_negative");
        }
    };
    // Closed without a button: the player said no as well.
    p.onClosed = [category, answered] {
        if (!*answered) firebase_analytics::report(category, "noti_negative");
    };
    auto shown = popup::show(std::move(p));
    if (shown && shown->content) shown->content->name = "pushPrePrompt";
}

} // namespace

// ---------------------------------------------------------------- times

LocalSeconds now() {
    using namespace std::chrono;
    // This is local wall time on a year 1 scale, so compare it only with values made here, not
    // with Unix times.
    auto local = NetworkClock::localTime();
    return floor<seconds>(local.time_since_epoch()).count() + kYear1ToEpoch;
}

int weekdayOf(LocalSeconds t) {
    // 0001-01-01 was a Monday.
    long long days = t >= 0 ? t / kDay : (t - kDay + 1) / kDay;
    // Gives 1 for Sunday to 7 for Saturday. Day 0 gives (0 + 1) % 7 + 1 = 2, a Monday.
    return static_cast<int>(((days + 1) % 7 + 7) % 7) + 1;
}

LocalSeconds dayStart(LocalSeconds t) {
    // Rounds down below zero too: -1 belongs to day -1, which starts at -86400. Plain division
    // would give day 0.
    long long days = t >= 0 ? t / kDay : (t - kDay + 1) / kDay;
    return days * kDay;
}

std::string_view dayName(int day) {
    return day >= 1 && day <= 7 ? kDayNames[day - 1] : "";
}

std::string activityKey(LocalSeconds t) {
    // The hour is rounded to the nearest: Monday 14:30 gives "m_15" and Saturday 23:40 gives
    // "sa_24". Hour 24 stays with the day that is ending, so readers of these keys must accept it.
    const LocalSeconds inDay = t - dayStart(t);
    const long long hour = inDay / 3600;
    const long long minute = inDay % 3600 / 60;
    return std::string(dayName(weekdayOf(t))) + "_" + std::to_string(hour + (minute >= 30 ? 1 : 0));
}

// ---------------------------------------------------------------- patterns

bool QuietHours::contains(int hour) const {
    // The end hour itself is not quiet.
    if (start < end) return start <= hour && hour < end;
    // The range passes midnight: with 22 to 7, hours 23 and 3 are quiet and 7 is not. Equal start
    // and end make every hour quiet.
    return hour >= start || hour < end;
}

// Turns the stored counts into days ranked by total, each with its hours ranked by count.
// Malformed keys, rare hours and quiet hours are left out, and a day with no hour left does not
// appear, so each day returned has at least one hour.
std::vector<DayPattern> activityPatterns(const json& stats, long long threshold,
                                         const std::optional<QuietHours>& quiet) {
    std::vector<DayPattern> days;
    if (!stats.is_object()) return days;
    for (const auto& [key, value] : stats.items()) {
        auto sep = key.find('_');
        if (sep == std::string::npos || sep == 0 || sep + 1 >= key.size()) continue;
        const std::string name = key.substr(0, sep), digits = key.substr(sep + 1);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        int day = 0;
        for (int d = 1; d <= 7; ++d)
            if (name == dayName(d)) day = d;
        auto hour = engine::parseInteger<int>(digits);
        auto count = DataSaver::wholeNumber(value);
        // A count equal to the threshold is enough. Hour 24 is valid, since activityKey() produces
        // it.
        if (!day || !hour || *hour > 24 || !count || *count < threshold) continue;
        if (quiet && quiet->contains(*hour)) continue;
        auto it = std::find_if(days.begin(), days.end(),
                               [day](const DayPattern& p) { return p.day == day; });
        if (it == days.end()) {
            days.push_back({day, {}, 0});
            // push_back may move the elements, so the iterator is taken anew.
            it = days.end() - 1;
        }
        it->hours.push_back({*hour, *count});
        it->total = engine::saturatingAdd(it->total, *count);
    }
    for (auto& d : days)
        std::sort(d.hours.begin(), d.hours.end(), [](const HourCount& a, const HourCount& b) {
            // Equal counts put the earlier hour first, and equal totals below the earlier day, so
            // the result is the same each time. slotList() takes the front elements as the best.
            return a.count != b.count ? a.count > b.count : a.hour < b.hour;
        });
    std::sort(days.begin(), days.end(), [](const DayPattern& a, const DayPattern& b) {
        return a.total != b.total ? a.total > b.total : a.day < b.day;
    });
    return days;
}

std::optional<LocalSeconds> bestTimeInWindow(const std::vector<DayPattern>& patterns,
                                             LocalSeconds from, LocalSeconds to) {
    std::optional<LocalSeconds> best;
    long long bestCount = 0;
    // One step per date, each keeping the time of day of the window's start.
    for (LocalSeconds cursor = from; cursor <= to; cursor += kDay) {
        const int day = weekdayOf(cursor);
        for (const auto& p : patterns) {
            if (p.day != day) continue;
            for (const auto& h : p.hours) {
                const LocalSeconds candidate = dayStart(cursor) + h.hour * 3600LL;
                // The first and last dates are only partly inside. In a window from Monday 22:00
                // to Tuesday 22:00, Monday 15:00 is out however high its count, and Tuesday 15:00
                // is in.
                if (candidate < from || candidate > to) continue;
                // Only a higher count replaces the best, so among equals the earlier date wins.
                if (!best || h.count > bestCount) best = candidate, bestCount = h.count;
            }
        }
    }
    return best;
}

// ---------------------------------------------------------------- slots

std::string_view toString(NotiSlotType kind) {
    switch (kind) {
    case NotiSlotType::NEXT_DAY:
        return "next_day";
    case NotiSlotType::AFTER_THREE_DAYS:
        return "three_days";
    case NotiSlotType::AFTER_WEEK:
        return "after_week";
    case NotiSlotType::NEXT_WEEKS_BEST_HOUR:
        return "next_weeks_best_hour";
    case NotiSlotType::NEXT_WEEKS_BEST_DAY:
        return "next_weeks_best_day";
    case NotiSlotType::DEFAULT:
        break;
    }
    return "default";
}

Config config() {
    Config c;
    c.weeksBestHour = remoteCount(cfg::NotiWeeksBestHour, 0, kMaxWeeklySlots);
    c.weeksBestDay = remoteCount(cfg::NotiWeeksBestDay, 0, kMaxWeeklySlots);
    // Cleared first, so a missing remote list leaves no default hours and slotList() uses its own
    // fallbacks.
    c.defaultHours.clear();
    if (auto list = noti_config::list(cfg::NotiDfltTimes))
        for (const auto& h : *list)
            if (h.is_number() && std::isfinite(h.get<double>()) && h.get<double>() >= 0 &&
                c.defaultHours.size() < kMaxWeeklySlots)
                c.defaultHours.push_back(h.get<double>());
    c.useTracking = noti_config::flag(cfg::NotiUseTracking);
    return c;
}

// Builds the times in order: three near slots, then weekly ones at the best hour and on the best
// day, then default hours as filler. The near slots exist even without any play counts.
std::vector<Slot> slotList(const std::vector<DayPattern>& patterns, LocalSeconds t,
                           const Config& c) {
    auto hoursAhead = [t](double h) {
        return t + static_cast<LocalSeconds>(std::llround(h * 3600));
    };
    auto entry = [&c](size_t i, double fallback) {
        // The first three default hours serve the near slots; a shorter list falls back to 24, 72
        // and 168.
        return i < c.defaultHours.size() ? c.defaultHours[i] : fallback;
    };
    struct Window {
        NotiSlotType kind;
        double from, to, fallback;
    };
    const Window windows[] = {{NotiSlotType::NEXT_DAY, 12, 36, entry(0, 24)},
                              {NotiSlotType::AFTER_THREE_DAYS, 48, 72, entry(1, 72)},
                              {NotiSlotType::AFTER_WEEK, 144, 183, entry(2, 168)}};
    std::vector<Slot> slots;
    for (const auto& w : windows) {
        std::optional<LocalSeconds> at;
        if (c.useTracking) at = bestTimeInWindow(patterns, hoursAhead(w.from), hoursAhead(w.to));
        // A window without a suitable play hour takes its fallback, which need not lie inside the
        // window.
        slots.push_back({w.kind, at.value_or(hoursAhead(w.fallback))});
    }

    // The best weekday-hour: the first of the highest count, days by total, then their hours.
    std::optional<std::pair<int, int>> bestDayHour;
    long long bestCount = 0;
    for (const auto& p : patterns)
        for (const auto& h : p.hours)
            if (!bestDayHour || h.count > bestCount)
                bestDayHour = {p.day, h.hour}, bestCount = h.count;
    if (bestDayHour) {
        // The cursor walks from date to date; a slot stands at its date and hour, so hour 24
        // (midnight at the end of the day) keeps the weeks apart by seven days.
        LocalSeconds cursor = dayStart(slots.back().at + 3 * kDay);
        auto weekly = [&](NotiSlotType kind, int day, int hour, long long times) {
            for (long long i = 0; i < times; ++i) {
                // Moves on to the next date with the wanted weekday, or stays if it is there
                // already. From Thursday (5) to Monday (2), -3 becomes 4 days; the + 7 is needed
                // because % keeps the minus sign.
                cursor += ((day - weekdayOf(cursor)) % 7 + 7) % 7 * kDay;
                slots.push_back({kind, cursor + hour * 3600LL});
                // Both weekly calls share the cursor, so the best-day weeks follow the best-hour
                // weeks and do not overlap them.
                cursor += 7 * kDay;
            }
        };
        weekly(NotiSlotType::NEXT_WEEKS_BEST_HOUR, bestDayHour->first, bestDayHour->second,
               c.weeksBestHour);
        // The best day can differ from the day of the best hour: with Monday 9 at one hour and
        // Friday 6 + 5, the best hour is Monday's and the best day is Friday with 11. The list
        // cannot be empty here, since bestDayHour came from it.
        const DayPattern& bestDay = patterns.front();
        weekly(NotiSlotType::NEXT_WEEKS_BEST_DAY, bestDay.day, bestDay.hours.front().hour,
               c.weeksBestDay);
    }
    // With no play counts, six default hours and two weeks of each kind, the limit is min(6, 7) =
    // 6, so entries 3 to 5 are added to the three near slots. The minimum also keeps the index
    // inside the list. Slots beyond the limit are not cut.
    const size_t limit = std::min<size_t>(
        c.defaultHours.size(), static_cast<size_t>(c.weeksBestHour + c.weeksBestDay + 3));
    while (slots.size() < limit)
        slots.push_back({NotiSlotType::DEFAULT, hoursAhead(c.defaultHours[slots.size()])});
    return slots;
}

// ---------------------------------------------------------------- scheduling

void schedule(const std::vector<int>& positions) {
    if (!notifications_handler::areNotificationsEnabled()) return;
    if (simpleMode()) {
        scheduleSimple();
        return;
    }
    if (canReplaceSelectively(positions))
        scheduleSelective(positions);
    else
        scheduleFull();
    // A selective replacement counts as a schedule too and restarts the elapsed time.
    store().set(kLastSchedule, now());
}

void firstScheduleEver() {
    // The time is not stored while notifications are off, so a player who allows them later still
    // gets this first plan.
    if (store().get(kLastSchedule).is_null()) schedule();
}

void levelStarted(const FillPuzzle& puzzle, int levelIndex) {
    auto& r = run();
    // Puzzle and level are set before any scheduling, because context() builds the texts from
    // them.
    r.puzzle = NotiContent::livePuzzleOf(puzzle);
    r.state.puzzleLive = true;
    r.state.levelPlaying = levelIndex;
    if (simpleMode()) {
        schedule();
        return;
    }
    const double elapsed = static_cast<double>(now() - storedTime(kLastSchedule));
    if (elapsed > remoteSeconds(cfg::NotiScheduleOnStartThreshold)) schedule();
}

void solvedQuestion(const FillPuzzle& puzzle, int levelIndex, std::string_view answer,
                    bool levelCompleted) {
    auto& r = run();
    // Counted in simple mode as well, before the return below.
    ++r.state.answersFound;
    // 1.
    if (simpleMode()) return;
    // 2.
    if (static_cast<double>(now() - storedTime(kLastActivity)) >=
        remoteSeconds(cfg::NotiActivityInterval))
        recordMomentOfPlay();
    // 3.
    r.state.levelPlaying = levelIndex;
    if (levelCompleted) {
        // With the clue copy gone, context() offers no live puzzle, so texts built from here on
        // cannot quote the finished level.
        r.puzzle.reset();
        r.state.puzzleLive = false;
    } else {
        r.puzzle = NotiContent::livePuzzleOf(puzzle);
        r.state.puzzleLive = true;
    }
    // 4.
    if (!notifications_handler::areNotificationsEnabled()) return;
    // 5-7.
    const double elapsed = static_cast<double>(now() - storedTime(kLastSchedule));
    if (pendingList().empty()) {
        schedule();
        return;
    }
    const double forceAfter = remoteSeconds(cfg::NotiForceRescheduleAfter);
    // A value of 0 turns the forced plan off.
    if (forceAfter > 0 && elapsed > forceAfter) {
        schedule();
        return;
    }
    // A recent plan is left alone while the level goes on; completing the level passes this check.
    if (!levelCompleted && elapsed < remoteSeconds(cfg::NotiSkipRescheduleBefore)) return;
    // 8.
    const bool selective = noti_config::flag(cfg::NotiSelectiveReschedule);
    std::vector<int> positions;
    const json pending = pendingList();
    for (size_t i = 0; i < pending.size(); ++i) {
        const json& e = pending[i];
        if (!e.is_object()) continue;
        const std::string type =
            e.value("type", json()).is_string() ? e["type"].get<std::string>() : "";
        const bool sameLevel = engine::jsonInteger<int>(e.value("levelId", json())) == levelIndex;
        const json q = e.value("questionId", json());
        const bool namesAnswer = q.is_string() && q.get<std::string>() == answer;
        // Completing a level makes its question and progress reminders stale. During the level
        // only a question about the answer just found does so.
        const bool rules[] = {type == "question" && levelCompleted,
                              type == "question" && sameLevel && namesAnswer,
                              type == "progress" && levelCompleted};
        for (bool holds : rules) {
            if (!holds) continue;
            // If level 12 is completed with the answer that entry 1 names, and entry 2 is a
            // progress note, the positions become 1, 1, 2, which is still within the limit of
            // three. An entry without a slot in memory leads to a full plan at once.
            if (selective && i < r.state.slots.size()) {
                positions.push_back(static_cast<int>(i) + 1);
            } else {
                schedule();
                return;
            }
        }
    }
    // 9.
    if (!positions.empty()) schedule(positions);
}

const State& state() {
    return run().state;
}

// ---------------------------------------------------------------- the permission ask

bool askForPushNotificaiton(const std::string& event, bool forced) {
    if (notifications_handler::areNotificationsEnabled()) return false;
    // Any stored value means the player was asked before. A forced ask passes this check, but not
    // the one for notifications already enabled.
    if (!app_settings::get(app_settings::notiAsked).is_null() && !forced) return false;
    run().asks.push_back({event, forced});
    // A forced ask goes straight to the system's question, without the pre-prompt.
    if (forced) {
        askSystem(event);
        firebase_analytics::report("noti_" + event, "noti_forced");
        return true;
    }
    firebase_analytics::report("noti_" + event, "noti_shown");
    showPrePrompt(event);
    return true;
}

const std::vector<Ask>& asks() {
    return run().asks;
}

json dumpSection() {
    json out = json::array();
    for (const auto& a : run().asks)
        out.push_back({{"event", a.event}, {"forced", a.forced}});
    return out;
}

json remindersSection() {
    const auto& r = run();
    json slots = json::array();
    // A slot that has no id is listed with null, so indexes here still match the pending list in
    // the file data.
    for (const auto& s : r.state.slots)
        slots.push_back({{"id", s.id ? json(*s.id) : json()}, {"at", s.at}});
    return {{"file", store().data()},
            {"slots", slots},
            {"levelPlaying", r.state.levelPlaying ? json(*r.state.levelPlaying) : json()},
            {"puzzleLive", r.state.puzzleLive},
            {"now", now()}};
}

void resetForNewRun() {
    // The object is assigned in place, so references from state() and asks() stay valid and read
    // as empty. The store is opened again on next use; placed reminders are not cancelled.
    run() = Run{};
    NotiContent::resetForNewRun();
}

} // namespace vendrix::NotificationManager
