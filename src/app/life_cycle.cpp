/*
 * Turns the system's start, resume, suspend and exit events into calls on the ads, the board
 * scene, sign-in and the settings. A start also runs the daily bookkeeping: one wheel spin a day,
 * the streak of days opened and the achievements for loyal players. The suspend handler records an
 * event that entrancePreload reads later to tell a short break from a long one. The handlers share
 * the g_exited flag, which install clears for a new run.
 */
#include "app/life_cycle.h"

#include <chrono>
#include <cstdio>

#include "app/startup.h"
#include "core/NetworkClock.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/comm/comm_datasaver.h"
#include "core/comm/comm_device.h"
#include "core/comm/comm_eventRecorder.h"
#include "core/comm/crash_report.h"
#include "engine/composer.h"
#include "engine/runtime.h"
#include "engine/timer.h"
#include "rewards/aches/Aches.h"
#include "rewards/ads/comm_bannerNetworks.h"
#include "rewards/ads/comm_fullscreenAds.h"
#include "rewards/ads/comm_rewardedInterstitial.h"
#include "rewards/ads/comm_videoNetworks.h"
#include "social/CurrentUserData.h"
#include "social/SignIn.h"

namespace vendrix::life_cycle {

using namespace std::chrono;
using json = nlohmann::json;

namespace {

constexpr double kSignInDelayMs = 100;
constexpr double kStreakAchievementDelayMs = 3000;
constexpr int kStreakForAchievement = 7;
constexpr double kDaysForAchievement = 40;

// Reads a stored number; a missing value or one that is not a whole number counts as 0, which
// dayCheck takes to mean "never stored".
long long setting(std::string_view key) {
    return DataSaver::wholeNumber(app_settings::get(key)).value_or(0);
}

// Gives nothing when another scene shows, so each caller must test the result before it pauses,
// resumes or stops the board.
PausableScene* boardScene() {
    auto& c = engine::Composer::get();
    if (c.currentSceneName() != "scene_board") return nullptr;
    return dynamic_cast<PausableScene*>(c.currentScene().get());
}

// Phones without sticky immersive mode on this machine: nothing to hide.
void stickyImmersive() {}

void onStart() {
    comm_videoNetworks::resume();
    comm_bannerNetworks::resume();
    comm_fullscreenAds::resume();
    comm_videoNetworks::load();
    // Both calls wait for the same delay and keep their order: sign-in is initialised first, then
    // a pending merge is taken up.
    engine::performWithDelay(kSignInDelayMs, [] {
        SignIn::init();
        // A sign-in that ended before its merge decided merges now, before any upload.
        CurrentUserData::resumePendingMerge();
    });
    if (comm_device::isAndroid()) {
        stickyImmersive();
        comm_offerwalls::configure();
    }
    entrancePreload();
    dayCheck();
}

void onResume() {
    app_configuration::refresh();
    NetworkClock::sync();
    comm_fullscreenAds::resume();
    comm_videoNetworks::resume();
    comm_bannerNetworks::resume();
    comm_videoNetworks::load();
    entrancePreload();
    if (comm_device::isAndroid()) stickyImmersive();
    if (auto* board = boardScene()) board->resume();
}

void onSuspend() {
    // entrancePreload looks for this very name, so the two texts must stay equal.
    comm_eventRecorder::record("appSuspended");
    comm_bannerNetworks::pause();
    comm_fullscreenAds::pause();
    comm_videoNetworks::pause();
    if (auto* board = boardScene()) board->pause();
}

bool g_exited = false;

// Once per run, however the exit comes.
void onExit(const std::string& type) {
    if (g_exited) return;
    g_exited = true;
    // The board is stopped before the session flag below is cleared.
    if (auto* board = boardScene()) board->stop();
    crash_report::log("app event " + type);
    app_settings::set(app_settings::fbSessionValid, false);
}

// Days since 1970-01-01 of a "%F" text, nothing when it does not read so.
std::optional<local_days> readDay(const std::string& text) {
    int y = 0;
    unsigned m = 0, d = 0;
    char tail = 0;
    // The extra %c catches trailing text: "2024-03-05" fills three fields and passes,
    // "2024-03-05x" fills four and is refused.
    if (std::sscanf(text.c_str(), "%d-%u-%u%c", &y, &m, &d, &tail) != 3) return std::nullopt;
    year_month_day ymd{year{y}, month{m}, day{d}};
    // Refuses dates that read well but do not exist, such as 2024-02-30.
    if (!ymd.ok()) return std::nullopt;
    return local_days{ymd};
}

void firstOpen(NetworkClock::LocalTime now) {
    json stored = app_settings::get(app_settings::firstOpenDay);
    std::string text = stored.is_string() ? stored.get<std::string>() : "";
    // The first start only stores the day; the age is measured from the next day's check on.
    if (text.empty()) {
        app_settings::set(app_settings::firstOpenDay, NetworkClock::formatDate(now));
        return;
    }
    auto first = readDay(text);
    // A text that cannot be read is left as it stands and gives no achievement.
    if (!first) return;
    // Counted from midnight of the first day, with fractions: a first start on 1 March reaches 40
    // days when 10 April begins.
    duration<double, days::period> since = now - local_time<milliseconds>(*first);
    if (since.count() >= kDaysForAchievement) Aches::unlock(Aches::addicted2);
}

} // namespace

void install() {
    g_exited = false;
    engine::Runtime::get().addEventListener("system", [](engine::Event& e) {
        if (e.type == "applicationStart")
            onStart();
        else if (e.type == "applicationResume")
            onResume();
        else if (e.type == "applicationSuspend")
            onSuspend();
        else if (e.type == "applicationExit")
            onExit(e.type);
        else
            return false;
        // Reached only by the four types handled above, and after their handler has run; other
        // types leave earlier without a note.
        startup::note(e.type);
        return false;
    });
}

void entrancePreload() {
    using namespace app_configuration;
    long long span = getInt(adsFsSpanSec).value_or(0);
    // A span of -1 switches the preload off; a missing value counts as 0 and does not.
    if (span == -1) return;
    // The level the player is on, one past the highest solved; with nothing stored this is 1.
    long long level = setting(app_settings::maxSolvedLevelKey) + 1;
    // The lower of the two thresholds is enough. With the defaults this is min(5, 700) = 5, so the
    // ad loads from the moment level 4 is solved.
    long long firstLevel =
        std::min(getInt(adsFsHomeLevel).value_or(5), getInt(adsFsinGameLevel).value_or(700));
    double resumeSpan = getNumber(adsFsResumeSpanSec).value_or(300);
    // A suspend within the last resumeSpan (300 by default) keeps the ad from loading, so a short
    // break does not fetch one.
    if (firstLevel <= level && !comm_eventRecorder::hasOccurredRecently("appSuspended", resumeSpan))
        comm_fullscreenAds::load("enterance");
}

void dayCheck() {
    auto now = NetworkClock::localTime();
    auto today = floor<days>(now);
    year_month_day ymd{today};
    // Day of the year counted from 1: 1 January gives 1 and 1 February gives 32. It is never 0,
    // which leaves 0 free for "never stored".
    long long d = (today - local_days{ymd.year() / January / 1}).count() + 1;

    long long wheelDaily = setting(app_settings::wheelDaily);
    // The day is stored before the spin is given, so a second check on the same day gives nothing.
    // A daily spin still unused blocks a new one, so they do not pile up.
    if (d != wheelDaily) {
        app_settings::set(app_settings::wheelDaily, d);
        // The first run of an installation gives no daily spin.
        if (wheelDaily != 0 && coinsManager::dailySpins() == 0)
            coinsManager::update({.dailySpins = 1}, "daily");
    }

    long long last = setting(app_settings::lastOpenedDay);
    long long n = setting(app_settings::aggregateOpens);
    // Everything below runs once for each new day, the check for the 40 days included.
    if (last == d) return;
    // Days of the year, as they were always stored: day 366 to day 1 breaks the streak, and a
    // start a whole year later counts as the same day.
    if (last == 0)
        n = 0;
    else if ((d + 365 - last) % 365 == 1)
        n = n + 1;
    else
        n = 1;
    // After the very first start n is 0, so daily starts reach 7 on the eighth day. After a break
    // n begins at 1 and gets there on the seventh. Later days of the same streak ask for the
    // unlock again.
    if (n >= kStreakForAchievement)
        engine::performWithDelay(kStreakAchievementDelayMs,
                                 [] { Aches::unlock(Aches::addicted1); });
    app_settings::set(app_settings::lastOpenedDay, d);
    app_settings::set(app_settings::aggregateOpens, n);
    firstOpen(now);
}

} // namespace vendrix::life_cycle
