/*
 * Runs a launch in two halves over one shared State, which holds the trace and the launch
 * notification. runFirstSteps() saves the notification, resets what an earlier run left in the
 * services, then sets up configuration, settings, services and listeners, calling note() as it
 * goes. runLastSteps() must come after it, because it opens the first scene and then handles the
 * saved notification. The game-services login is put on a timer, so its trace entry appears
 * whenever that timer fires.
 */
#include "app/startup.h"

#include <cmath>

#include "app/ad_overlay.h"
#include "app/back_key.h"
#include "app/core_services.h"
#include "app/deep_links.h"
#include "app/life_cycle.h"
#include "app/player_services.h"
#include "backend/comm_parse.h"
#include "board/puzzles_config.h"
#include "core/NetworkClock.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/comm/comm_QuibGameCenter.h"
#include "core/comm/comm_datasaver.h"
#include "core/comm/comm_device.h"
#include "core/comm/comm_eventRecorder.h"
#include "core/comm/crash_report.h"
#include "core/comm/firebase_analytics.h"
#include "core/comm/remoteConfSetup.h"
#include "core/comm/utils.h"
#include "core/comm/utils_screen.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "platform/game_services.h"
#include "rewards/aches/Aches.h"
#include "screens/scene_main_menu.h"
#include "social/NotificationManager.h"
#include "social/SignIn.h"
#include "ui/DText.h"
#include "core/Sounds.h"
#include "ui/imageUtil.h"

namespace vendrix::startup {

using json = nlohmann::json;
using namespace engine;

namespace {

// Lives for the whole process, so entries from one run stay until resetForNewRun() replaces it.
struct State {
    std::vector<TraceEntry> trace;
    json launchNotification;
};

State& state() {
    static State s;
    return s;
}

// The picture behind every scene for the whole run, covering the content area.
void showBackground() {
    auto& d = Display::get();
    auto fitted = imageUtil::scaleFill("res2/bg.png", 512, 512, d.actualContentWidth(),
                                       d.actualContentHeight());
    // The image is null when the picture could not be made; the rest of the function treats
    // picture and plain rectangle alike.
    DisplayObjectPtr bg = fitted.image;
    if (!bg) {
        // Without the picture the game still has its colour behind the scenes.
        auto plain = Rect::create(0, 0, d.actualContentWidth(), d.actualContentHeight());
        plain->setFillColor(Color::rgb255(0x1e, 0x2c, 0x95));
        bg = plain;
    }
    bg->name = "background";
    bg->x = d.contentCenterX();
    bg->y = d.contentCenterY();
    d.background()->insert(bg);
    bg->toBack();
    // Starts invisible and fades in over 300 ms.
    bg->alpha = 0;
    transition::to(bg, {.props = {{"alpha", 1}}, .time = 300});
}

// A given seed makes the random sequence repeatable. Otherwise the device time is cut to whole
// seconds, so two starts within the same second share a seed.
void seedRandom(const Launch& launch) {
    auto& clock = Clock::get();
    if (launch.seed)
        clock.seed(*launch.seed);
    else
        clock.seed(static_cast<uint64_t>(std::floor(clock.deviceUnixSeconds())));
}

void startGameServicesTimer() {
    // The rule is checked once, here, and not again when the timer fires. Without a configured
    // wait the login comes after 6000 ms.
    if (!autoLoginRuleHolds()) return;
    double waitMs = app_configuration::getNumber(app_configuration::gcWaitTime).value_or(6000);
    performWithDelay(waitMs, [] { gameServicesLogin(); });
}

} // namespace

// Mostly called after a step's work, so the recorded time is when that step finished;
// gameServicesLogin() notes itself on entry instead.
void note(const std::string& step) {
    auto& c = Clock::get();
    state().trace.push_back({step, c.nowMs(), c.deviceUnixSeconds()});
}

const std::vector<TraceEntry>& trace() {
    return state().trace;
}

json dumpSection() {
    json out = json::array();
    for (const auto& e : state().trace)
        out.push_back({{"step", e.step}, {"ms", e.ms}, {"deviceSeconds", e.deviceSeconds}});
    return out;
}

bool autoLoginRuleHolds() {
    // A stored level that is missing or not a whole number counts as 0.
    long long maxSolved =
        DataSaver::wholeNumber(app_settings::get(app_settings::maxSolvedLevelKey)).value_or(0);
    return comm_QuibGameCenter::autoLoginAllowed(comm_utils::withReviewGuy(1), maxSolved);
}

void gameServicesLogin() {
    note("gameServicesLogin");
    auto& gc = comm_QuibGameCenter::getInstance();
    // Set before login() is called, so that an answer arriving during the call is not missed.
    gc.setLoginListener([] {
        logLine("game services: logged in");
        Aches::submit();
    });
    if (comm_device::isiOS()) {
        gc.refreshOnResume(true);
        gc.login();
    } else {
        gc.login(false);
    }
}

// Asks for push permission when the player's level reaches one of the configured thresholds.
// shouldAct() decides from the level, the thresholds and the level of the last ask, so that ask
// must be stored afterwards.
void pushAskAtStart() {
    json levels = app_configuration::getList(app_configuration::notiAskOpenLevels)
                      .value_or(json::array({2, 10, 20}));
    std::vector<double> thresholds;
    for (const auto& v : levels)
        if (v.is_number()) thresholds.push_back(v.get<double>());
    // The level is the one after the highest solved: 9 solved gives level 10, nothing solved gives
    // level 1.
    long long level =
        DataSaver::wholeNumber(app_settings::get(app_settings::maxSolvedLevelKey)).value_or(0) + 1;
    json lastValue = app_settings::get(app_settings::notiAskOpenLastLevel);
    std::optional<double> last;
    if (lastValue.is_number()) last = lastValue.get<double>();
    if (!comm_utils::shouldAct(static_cast<double>(level), thresholds, last)) return;
    // The last list entry decides, so the list has to be in rising order. With 2, 10, 20 an ask at
    // level 10 is not forced, while one at level 20 or later is.
    bool forced = !thresholds.empty() && thresholds.back() <= static_cast<double>(level);
    NotificationManager::askForPushNotificaiton(NotificationManager::Event::OPEN, forced);
    app_settings::set(app_settings::notiAskOpenLastLevel, level);
}

// The order matters: configuration is set up before the steps that read it, and stored settings
// are reloaded before the login rule reads the solved level. The trace is not cleared here.
void runFirstSteps(const Launch& launch) {
    auto& s = state();
    s.launchNotification = launch.notification;
    // A new run: the stand-ins and modules of the previous one are forgotten.
    app::resetCoreServices();
    NotificationManager::resetForNewRun();
    deep_links::resetForNewRun();
    comm_QuibGameCenter::resetInstance();
    platform::resetGameServicePlugin();
    NetworkClock::reset();

    // The dynamic-links service of this machine delivers its links as "firebaseDynamicLinks"
    // events; it has nothing to set up.
    note("dynamicLinks");
    remoteConfSetup::run();
    // The remote configuration is set up once per process; the backend connection once per run.
    comm_parse::init();
    note("remoteConfig");
    showBackground();
    note("background");
    comm_device::recompute();
    app_settings::reload();
    // The curves screens name, the sound player, the layered text's resume refresh.
    comm_utils::init();
    Sounds::load();
    installDText();
    note("settings");
    comm_device::calcSafeArea();
    note("safeArea");
    seedRandom(launch);
    note("seed");
    crash_report::configure();
    // Analytics starts unless the configuration explicitly says false.
    if (app_configuration::getBool(app_configuration::fbAnalyInit).value_or(true))
        firebase_analytics::init();
    note("crashReports");
    puzzles_config::onStartUp();
    note("levelSet");
    comm_eventRecorder::reload();
    // The achievements waiting for the game services are this documents folder's.
    Aches::reload();
    app::installAdOverlay();
    coinsManager::reload();
    note("recorderAdsWallet");
    NetworkClock::sync();
    note("networkClock");
    app::startPlayerServices();
    note("videoAndNotifications");
    app::startAdLayers();
    note("adsInit");
    // Needs the settings reloaded above, since the auto-login rule reads the highest solved level.
    startGameServicesTimer();
    note("gameServicesTimer");
    life_cycle::install();
    app::installBackKey();
    Composer::get().popupBack.clear();
    note("listeners");
}

// The result is that of opening the main menu; the remaining steps run even when that failed.
bool runLastSteps() {
    bool ok = Composer::get().gotoScene(scene_main_menu::kName);
    note("mainMenu");
    // A launch without a notification leaves no "launchNotification" entry, so the trace is one
    // entry shorter.
    if (!state().launchNotification.is_null()) {
        deep_links::handleNotification(state().launchNotification);
        note("launchNotification");
    }
    pushAskAtStart();
    note("pushAsk");
    deep_links::installListeners();
    note("eventListeners");
    return ok;
}

// Clears just this module's trace and saved notification; the other services are reset at the top
// of runFirstSteps(). Call it before that function, or the new entries are added to the old trace.
void resetForNewRun() {
    state() = State{};
}

} // namespace vendrix::startup
