/*
 * Puts one interface over the platform's game service, settling the differences between Android
 * and the others call by call. A sign-in runs from login through the plugin to onLogin, which sets
 * the connected flag and tells the listeners, or records a refusal that autoLoginAllowed weighs
 * later. A high score or achievement request that fails clears that flag again. Answers can arrive
 * after the object is gone, so callbacks that touch it hold a weak m_alive and check it first.
 */
#include "core/comm/comm_QuibGameCenter.h"

#include <type_traits>

#include "core/app_configuration.h"
#include "core/comm/comm_eventRecorder.h"
#include "engine/device_profile.h"
#include "engine/log.h"
#include "engine/numbers.h"
#include "engine/timer.h"

namespace vendrix {

using json = nlohmann::json;
using engine::logLine;

namespace {

constexpr const char* kRefused = "gcWasRefused";

// Empty before the first getInstance and again after resetInstance; callers get a reference, so
// filling or resetting it changes the one shared pointer.
std::unique_ptr<comm_QuibGameCenter>& slot() {
    static std::unique_ptr<comm_QuibGameCenter> p;
    return p;
}

// Of overlapping sign-ins only the first answer to arrive is handled: one flag for the module.
bool& answered() {
    static bool a = false;
    return a;
}

bool onIOS() {
    return engine::currentDevice().platform == engine::Platform::iOS;
}

bool contains(const std::string& s, const char* word) {
    return s.find(word) != std::string::npos;
}

// A field of a service answer, or def when the answer lacks it or holds another kind of value:
// an odd answer is a failed or empty one, never a crash.
template <class T> T field(const json& answer, const char* key, T def) {
    if (!answer.is_object()) return def;
    auto it = answer.find(key);
    if (it == answer.end()) return def;
    // The raw value is returned, null included, so with a null def a key holding null and a
    // missing key look the same to the caller.
    if constexpr (std::is_same_v<T, json>) {
        return *it;
    } else if constexpr (std::is_same_v<T, bool>) {
        return it->is_boolean() ? it->get<bool>() : def;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return it->is_string() ? it->get<std::string>() : def;
    } else {
        return engine::jsonInteger<T>(*it).value_or(def);
    }
}

} // namespace

comm_QuibGameCenter& comm_QuibGameCenter::getInstance() {
    auto& p = slot();
    if (!p) {
        p = std::make_unique<comm_QuibGameCenter>(getServiceName());
        // Runs once for each object created, after the constructor's own init; on an Android
        // simulator this is therefore the second init.
        if (engine::currentDevice().isSimulator) platform::gameServicePlugin().init("vendrix", {});
    }
    return *p;
}

// Destroying the object expires m_alive, so answers still under way are dropped by their guards.
// References obtained from getInstance earlier dangle from here on; the next getInstance builds a
// new object.
void comm_QuibGameCenter::resetInstance() {
    slot().reset();
    answered() = false;
}

std::string comm_QuibGameCenter::getServiceName() {
    return onIOS() ? "Game Center" : "Google Play";
}

bool comm_QuibGameCenter::autoLoginAllowed(bool reviewWindowOpen, long long maxSolvedLevel) {
    if (reviewWindowOpen) return true;
    namespace cfg = app_configuration;
    long long minLevel = cfg::getInt(cfg::gcAutoLoginLevel).value_or(0);
    double memorySec = cfg::getNumber(cfg::gcRefuseMemorySec).value_or(300);
    // The first test means "at least minLevel": with 10 configured, 10 > 9 passes and 9 > 9 does
    // not. A refusal within memorySec blocks, and so does a count of three or more. login does not
    // consult this, so the caller has to ask before an automatic sign-in.
    return maxSolvedLevel > minLevel - 1 &&
           !comm_eventRecorder::hasOccurredRecently(kRefused, memorySec) &&
           comm_eventRecorder::timesOccured(kRefused) < 3;
}

comm_QuibGameCenter::comm_QuibGameCenter(std::string serviceName) {
    (void)serviceName;
    // Every platform other than iOS gets "google". login hands the value to init for Game Center
    // and the generic network; the Play Games branch does not use it.
    gs = onIOS() ? "gamecenter" : "google";
    init();
}

comm_QuibGameCenter::~comm_QuibGameCenter() = default;

platform::GameServicePlugin& comm_QuibGameCenter::plugin() {
    return platform::gameServicePlugin();
}

bool comm_QuibGameCenter::onAndroid() const {
    return engine::currentDevice().platform == engine::Platform::Android;
}

void comm_QuibGameCenter::init() {
    // Play Games is started here; Game Center and the generic network start at sign-in.
    if (onAndroid()) plugin().init("", {});
}

void comm_QuibGameCenter::refreshOnResume(bool on) {
    // The object follows the application's system events but takes no action on them.
    if (on != autoRefresh) autoRefresh = on;
}

void comm_QuibGameCenter::onLogin(const json& answer, const OnSuccess& onSuccess) {
    // Only an absent or null errorCode passes: an answer with errorCode 0 counts as failed even
    // when isError is false.
    bool failed = field(answer, "isError", false) || !field(answer, "errorCode", json()).is_null();
    if (failed) {
        logLine("fail to login");
        bool refused;
        if (onAndroid()) {
            refused = field(answer, "isCancelled", false);
        } else {
            std::string msg = field(answer, "errorMessage", std::string());
            // Without a cancel flag the refusal is read from the answer: the sign-in must have
            // been shown, data must be an explicit false (a missing one is null and does not
            // match), and the message must hold both words. The match is case-sensitive and wants
            // one l: "canceled by user" passes, "cancelled by user" does not.
            refused = loginWasShown && field(answer, "data", json()) == false &&
                      contains(msg, "user") && contains(msg, "canceled");
        }
        if (refused) {
            logLine("cancelled by user");
            // Recorded before the count is read, so that the times given to refuseListener take in
            // this refusal.
            comm_eventRecorder::record(kRefused);
            if (refuseListener)
                refuseListener(json{{"times", comm_eventRecorder::timesOccured(kRefused)}});
        }
        // A failure leaves _isConnected as it was and never reaches onSuccess; only a refusal is
        // reported, through refuseListener.
        return;
    }
    // Set before the listeners run, so code they call already finds the flag true. loginListener
    // comes ahead of this sign-in's own onSuccess.
    _isConnected = true;
    if (loginListener) loginListener();
    if (onSuccess) onSuccess(*this);
}

platform::GameServiceListener comm_QuibGameCenter::signInListener(OnSuccess onSuccess) {
    std::weak_ptr<int> alive = m_alive;
    return [this, alive, onSuccess](const json& event) {
        if (alive.expired()) return;
        const std::string type = field(event, "type", std::string());
        // This event and the logout below are handled ahead of the answered check, so neither uses
        // up the one answer the sign-in is waiting for.
        if (type == "showSignIn") {
            loginWasShown = true;
            return;
        }
        // The service tells of a sign-out whenever it happens, long after the sign-in's answer.
        if (type == "logout") {
            signedOut();
            return;
        }
        if (answered()) return;
        // Set before onLogin, because a callback there may start another login, which clears the
        // flag; setting it afterwards would shut out that login's answer.
        answered() = true;
        onLogin(event, onSuccess);
        // Cleared only now, since onLogin needs it to tell a refusal from other failures.
        loginWasShown = false;
    };
}

void comm_QuibGameCenter::login(bool userInitiated, OnSuccess onSuccess) {
    logLine(std::string("QuibGameCentre: login called ") + (userInitiated ? "true" : "false") +
            " " + (onSuccess ? "function" : "nil"));
    // Must precede the plugin calls: an answer that came back during the call would otherwise be
    // dropped as already handled.
    answered() = false;
    auto& p = plugin();
    // The service in use decides, not the platform alone: the iOS simulator has no Game Center,
    // and the generic network's start-up answer is no sign-in.
    if (p.kind() == platform::GameServiceKind::GameCenter) {
        // Here init is itself the sign-in, and its listener goes on receiving later events such as
        // a sign-out.
        p.init(gs, signInListener(std::move(onSuccess)));
    } else if (p.kind() == platform::GameServiceKind::PlayGames) {
        std::weak_ptr<int> alive = m_alive;
        p.login(userInitiated, [this, alive, onSuccess](const json& answer) {
            if (alive.expired()) return;
            // Once an answer has been handled, the same callback serves only to notice a later
            // sign-out.
            if (answered()) {
                if (field(answer, "phase", std::string()) == "logout") signedOut();
                return;
            }
            answered() = true;
            if (field(answer, "phase", std::string()) == "login") onLogin(answer, onSuccess);
        });
    } else {
        logLine("QuibGameCentre: call init");
        std::weak_ptr<int> alive = m_alive;
        p.init(gs, [this, alive, userInitiated, onSuccess](const json& event) {
            if (alive.expired()) return;
            logLine("start init listener");
            // data defaults to true, so an answer without it counts as a successful start; only
            // isError or an explicit false means there is no service.
            if (field(event, "isError", false) || field(event, "data", json(true)) == false) {
                logLine("fail to init, no GS installed?");
                noGsInDevice = true;
                return;
            }
            // The start-up answer leaves answered() alone, so the flag is still free for the
            // sign-in that begins here.
            plugin().login(userInitiated, signInListener(onSuccess));
        });
    }
}

void comm_QuibGameCenter::show(const std::string& view, const json& params) {
    currentView = view;
    plugin().show(view, params);
}

void comm_QuibGameCenter::hide(const std::string& view, const json& params) {
    currentView = view;
    plugin().hide(view, params);
}

// Android calls the plugin directly, so currentView keeps its earlier value there, as it does in
// showLeaderboards; elsewhere show records the view.
void comm_QuibGameCenter::showAchievements() {
    if (onAndroid())
        plugin().show("achievements", json::object());
    else
        show(View::Achievements);
}

void comm_QuibGameCenter::isConnected(const std::function<void(bool)>& callback) {
    if (!callback) return;
    // The plugin is asked and _isConnected is neither read nor updated, so the callback runs when
    // the plugin answers. On other platforms it runs before this method returns.
    if (onAndroid()) {
        plugin().isConnected(
            [callback](const json& a) { callback(field(a, "isConnected", false)); });
        return;
    }
    callback(_isConnected);
}

void comm_QuibGameCenter::showLeaderboards(const json& category, const json& timeScope,
                                           const json& social) {
    if (onAndroid()) {
        plugin().show("leaderboards", json::object()); // every board; the arguments stay here
        return;
    }
    // Null arguments are left out instead of being sent as null; with all three null the service
    // gets an empty leaderboard object.
    json params = json::object();
    if (!category.is_null()) params["category"] = category;
    if (!timeScope.is_null()) params["timeScope"] = timeScope;
    if (!social.is_null()) params["social"] = social;
    show(View::Leaderboards, {{"leaderboard", params}});
}

void comm_QuibGameCenter::requestFriend(const json& message, const json& playerIds,
                                        const json& emails) {
    json ids = playerIds;
    if (playerIds.is_number() || playerIds.is_string()) {
        // A single id becomes a one-element array with the prefix: 12345 and "12345" both give
        // ["G:12345"]. The string is taken with get because dump would keep its quotes. An array
        // passes unchanged, so its ids must already be in the form the service expects.
        std::string id = playerIds.is_string() ? playerIds.get<std::string>() : playerIds.dump();
        ids = json::array({"G:" + id});
    }
    // A lone address is wrapped into an array; anything else, null included, goes through as
    // given.
    json mails = emails.is_string() ? json::array({emails}) : emails;
    show(View::FriendRequest,
         {{"message", message}, {"playerIDs", ids}, {"emailAddresses", mails}});
}

void comm_QuibGameCenter::resetAll() {
    if (onAndroid()) return; // Game Center only
    logLine("resetAll");
    plugin().request("resetAchievements", json::object(), {});
}

// Calling it again while signed out changes nothing and logs nothing. No listener is told of the
// change.
void comm_QuibGameCenter::signedOut() {
    if (_isConnected) logLine("QuibGameCentre: signed out");
    _isConnected = false;
}

// Wraps a request's listener so that any answer with isError, whatever its cause, also clears the
// connected flag. The guard covers only that step: the caller's listener still gets the answer
// after this object is gone, so it must look after its own lifetime.
platform::GameServiceListener
comm_QuibGameCenter::followingFailures(std::function<void(const json&)> listener) {
    std::weak_ptr<int> alive = m_alive;
    return [this, alive, listener = std::move(listener)](const json& answer) {
        // A call that failed finds the player signed out: what follows waits for a sign-in.
        if (!alive.expired() && field(answer, "isError", false)) signedOut();
        if (listener) listener(answer);
    };
}

void comm_QuibGameCenter::setHighScore(const std::string& leaderboardId, double score) {
    // Android names the board leaderboardId, the others category. The empty listener means the
    // caller never learns the outcome; a failure shows only in the connected flag.
    json params = onAndroid() ? json{{"leaderboardId", leaderboardId}, {"score", score}}
                              : json{{"category", leaderboardId}, {"score", score}};
    plugin().request("setHighScore", params, followingFailures({}));
}

void comm_QuibGameCenter::unlockAchievement(const std::string& id,
                                            std::function<void(const json&)> listener,
                                            const json& percentOrSteps,
                                            std::optional<bool> showsBanner) {
    json params = {{"id", id}};
    if (onAndroid()) {
        // On Android a value that is not a number is left out, and showsBanner has no effect.
        // Elsewhere any value but null is sent as percent, and the banner shows unless the caller
        // passes false.
        if (percentOrSteps.is_number()) params["steps"] = percentOrSteps;
    } else {
        if (!percentOrSteps.is_null()) params["percent"] = percentOrSteps;
        params["showsBanner"] = showsBanner.value_or(true);
    }
    plugin().request("unlockAchievement", params, followingFailures(std::move(listener)));
}

void comm_QuibGameCenter::resetAchievements() {
    if (!onAndroid()) plugin().request("resetAchievements", json::object(), {});
}

void comm_QuibGameCenter::loadLocalPlayerScore(const std::string& leaderboardId,
                                               std::function<void(const json&)> reply) {
    std::weak_ptr<int> alive = m_alive;
    // One answer: the service's, or the failure when it stays silent.
    auto once = std::make_shared<bool>(false);
    // The timer and the request each hold a copy of this lambda, so the flag is shared through a
    // pointer; a plain captured bool would let each copy reply once.
    auto callback = [once, reply](const json& r) {
        if (*once) return;
        *once = true;
        if (reply) reply(r);
    };
    const json failure = {
        {"errorType", "فشل في تسجيل الدخول لل" + getServiceName() + "\nحاول لاحقاً"}};
    // The timer is not cancelled when an answer arrives; its late failure is turned away by once.
    // If the object is destroyed first, neither path calls reply.
    engine::performWithDelay(kScoreTimeoutMs, [alive, callback, failure] {
        if (alive.expired()) return;
        logLine("QuibGameCentre: no answer to the score load");
        callback(failure);
    });
    if (onAndroid()) {
        plugin().request("loadScores", {{"leaderboardId", leaderboardId}},
                         [this, alive, callback](const json& answer) {
                             if (alive.expired()) return;
                             // Stored even when the timeout has already replied, so a late answer
                             // still updates the field. An answer without data stores null and
                             // passes null on.
                             localPlayerScore = field(answer, "data", json());
                             callback(localPlayerScore);
                         });
        return;
    }
    // The range asks for a single entry because the entries are not read: the player's own result
    // is taken from localPlayerScore in the answer.
    json params = {{"leaderboard",
                    {{"category", leaderboardId},
                     {"playerScope", "Global"},
                     {"timeScope", TimeScope::AllTime},
                     {"range", {1, 1}}}},
                   {"category", leaderboardId}};
    plugin().request("loadScores", params,
                     [alive, leaderboardId, callback, failure](const json& answer) {
                         if (alive.expired()) return;
                         const json mine = field(answer, "localPlayerScore", json());
                         if (mine.is_object() && mine.contains("value")) {
                             // The reply spells its key leaderBoardId, with a capital B, unlike
                             // the key sent on Android. rank is null when the service gives none.
                             callback({{"leaderBoardId", leaderboardId},
                                       {"score", mine["value"]},
                                       {"rank", field(mine, "rank", json())}});
                             return;
                         }
                         long long code = field(answer, "errorCode", 0LL);
                         // This code is answered as a score of 0 with no rank, so the caller sees
                         // a result and not errorType. A missing or non-integer code reads as 0
                         // and falls through to the failure.
                         if (code == 17) {
                             callback({{"leaderBoardId", leaderboardId}, {"score", 0}});
                             return;
                         }
                         // Code 6 is a failed sign-in; any other failure is reported the same way
                         // rather than leaving the caller waiting for an answer that never comes.
                         callback(failure);
                     });
}

void comm_QuibGameCenter::loadLocalPlayer() {
    std::weak_ptr<int> alive = m_alive;
    plugin().request("loadLocalPlayer", {{"reload", true}}, [this, alive](const json& a) {
        // An answer without data, such as a failed one, replaces the player loaded earlier with
        // null; loadFriends treats its list the same way.
        if (!alive.expired()) localPlayer = field(a, "data", json());
    });
}

void comm_QuibGameCenter::loadFriends() {
    std::weak_ptr<int> alive = m_alive;
    plugin().request("loadFriends", json::object(), [this, alive](const json& a) {
        if (!alive.expired()) friends = field(a, "data", json());
    });
}

// Clears state but does not end the object: m_alive stays valid, so a load still under way can
// fill localPlayer or friends again. The connected flag, localPlayerScore and refuseListener keep
// their values.
void comm_QuibGameCenter::destroy() {
    refreshOnResume(false);
    loginListener = nullptr;
    currentView.clear();
    localPlayer = nullptr;
    friends = nullptr;
}

} // namespace vendrix
