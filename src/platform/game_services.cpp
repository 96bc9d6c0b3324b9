/*
 * Simulates a game service whose state changes at once but whose answers arrive later. Calls on
 * the plug-in update the sign-in flag or the JSON store, then pass an event to answer(), which
 * queues it with its listener; a frame hook calls pump() to deliver. The service kind, fixed at
 * construction, decides the shape of sign-in, sign-out and score events. Scripted outcomes are
 * used up in order, and without them sign-ins succeed and score loads answer from the store.
 * gameServicePlugin() creates the plug-in and installs the hook on first use.
 */
#include "platform/game_services.h"

#include <utility>

#include "engine/files.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace vendrix::platform {

using json = nlohmann::json;
using engine::Platform;

namespace {

constexpr const char* kStoreFile = "game_services";
// The scores of one leaderboard and a few dozen achievements.
constexpr std::uintmax_t kMaxStoreBytes = 256 * 1024;

std::unique_ptr<GameServicePlugin>& slot() {
    static std::unique_ptr<GameServicePlugin> p;
    return p;
}

// A number stored or given under key, or def (a damaged store file or odd params).
double numberAt(const json& j, const std::string& key, double def) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : def;
}

// The first of these names that holds a string wins, so leaderboardId goes before category when
// both are given. With none, the id is empty.
std::string idOf(const json& params) {
    for (const char* k : {"leaderboardId", "category", "id", "achievementId"})
        if (params.contains(k) && params[k].is_string()) return params[k].get<std::string>();
    return {};
}

} // namespace

GameServiceKind gameServiceKindFor(const engine::DeviceProfile& device) {
    // A simulated iOS device falls through to the generic network.
    if (device.platform == Platform::iOS && !device.isSimulator) return GameServiceKind::GameCenter;
    if (device.platform == Platform::Android) return GameServiceKind::PlayGames;
    return GameServiceKind::Generic;
}

GameServicePlugin::GameServicePlugin(GameServiceKind kind) : m_kind(kind) {
    auto read = engine::readDataFile(engine::pathForFile(kStoreFile, engine::BaseDir::Documents),
                                     kMaxStoreBytes);
    // A file that cannot be read, a missing one included, starts an empty store without a log
    // line; only content that is not a JSON object is logged.
    m_store = read.status == engine::ReadStatus::Ok ? engine::parseJson(read.text) : json::object();
    if (!m_store.is_object()) {
        engine::logLine("game services: the stored scores are unreadable; starting empty");
        m_store = json::object();
    }
    // Indexing a missing key creates a null, which is then replaced, so both sections are objects
    // from here on and request() can index them unchecked. One damaged section is emptied without
    // losing the other.
    for (const char* k : {"scores", "achievements"})
        if (!m_store[k].is_object()) m_store[k] = json::object();
}

void GameServicePlugin::save() {
    if (!engine::writeDataFile(engine::pathForFile(kStoreFile, engine::BaseDir::Documents),
                               m_store.dump(), kMaxStoreBytes))
        engine::logLine("game services: could not save scores");
}

void GameServicePlugin::answer(GameServiceListener listener, json event) {
    // Without a listener the event is dropped, so it does not show in pendingAnswers() either.
    if (listener) m_queue.emplace_back(std::move(listener), std::move(event));
}

void GameServicePlugin::pump() {
    // The queue is moved out first because a listener may call back into the plug-in and add
    // answers. Those go to m_queue and wait for the next pump, instead of changing the container
    // being looped over.
    auto batch = std::move(m_queue);
    m_queue.clear();
    for (auto& [listener, event] : batch)
        listener(event);
}

SignInOutcome GameServicePlugin::nextSignIn() {
    if (m_signIns.empty()) return SignInOutcome::Succeed;
    auto o = m_signIns.front();
    m_signIns.pop_front();
    return o;
}

// Shared by login() and Game Center's init(); each call uses up one scripted outcome. The
// signed-in flag changes here, so signedIn() can be true before the listener has heard of it. A
// failed or cancelled attempt leaves an earlier sign-in in place.
void GameServicePlugin::signIn(bool viaInit, GameServiceListener listener) {
    auto outcome = nextSignIn();
    const char* type = viaInit ? "init" : "login";
    if (m_kind == GameServiceKind::PlayGames) {
        // Starts as the success event; the other outcomes replace it.
        json e = {{"name", "login"}, {"phase", "login"}, {"isError", false}};
        switch (outcome) {
        case SignInOutcome::Succeed:
            m_signedIn = true;
            // Kept as a copy, since the same listener is still needed for the answer below and may
            // hear a "logout" from signOut() much later.
            m_authListener = listener;
            break;
        case SignInOutcome::Cancel:
            e = {{"name", "login"},
                 {"phase", "login"},
                 {"isError", true},
                 {"errorCode", 12501},
                 {"errorMessage", "Sign-in cancelled"},
                 {"isCancelled", true}};
            break;
        case SignInOutcome::Fail:
        case SignInOutcome::NoService:
            e = {{"name", "login"},
                 {"phase", "login"},
                 {"isError", true},
                 {"errorCode", 7},
                 {"errorMessage", "Network error"}};
            break;
        case SignInOutcome::OtherPhase:
            // The flag is left alone: the listener gets an event without an error that is still no
            // log-in.
            e = {{"name", "login"}, {"phase", "logout"}, {"isError", false}};
            break;
        }
        answer(listener, e);
        return;
    }
    // Game Center and the generic network show their sign-in view unless already signed in.
    bool showsView = !m_signedIn && outcome != SignInOutcome::Fail;
    // Queued ahead of the result, so a first successful sign-in gives two events, "showSignIn" and
    // then the outcome. A repeated one gives only the outcome.
    if (showsView) answer(listener, {{"type", "showSignIn"}});
    switch (outcome) {
    case SignInOutcome::Succeed:
    // Only Play Games has a separate phase to answer with, so here this outcome counts as a
    // success.
    case SignInOutcome::OtherPhase:
        m_signedIn = true;
        m_authListener = listener;
        answer(listener, {{"type", type}, {"data", true}});
        break;
    case SignInOutcome::Cancel:
        answer(listener,
               {{"type", type},
                {"data", false},
                {"isError", true},
                {"errorCode", 2},
                {"errorMessage", "The requested operation has been canceled by the user."}});
        break;
    case SignInOutcome::Fail:
    case SignInOutcome::NoService:
        answer(listener, {{"type", type},
                          {"data", false},
                          {"isError", true},
                          {"errorCode", 3},
                          {"errorMessage", "The server is not reachable."}});
        break;
    }
}

void GameServicePlugin::init(const std::string& serviceName, GameServiceListener listener) {
    if (m_kind == GameServiceKind::GameCenter) {
        signIn(true, std::move(listener));
        return;
    }
    if (m_kind == GameServiceKind::PlayGames) { // started once; sign-in is login()'s
        m_initialised = true;
        answer(listener, {{"type", "init"}, {"data", true}});
        return;
    }
    // The generic network: init only starts the service.
    if (!m_signIns.empty() && m_signIns.front() == SignInOutcome::NoService) {
        // Only NoService is taken by init; any other outcome stays for login(). Scripted as
        // NoService then Cancel, init fails and the following login is cancelled.
        m_signIns.pop_front();
        answer(listener, {{"type", "init"},
                          {"data", false},
                          {"isError", true},
                          {"errorMessage", "no game service for " + serviceName}});
        return;
    }
    m_initialised = true;
    answer(listener, {{"type", "init"}, {"data", true}});
}

void GameServicePlugin::signOut(bool tell) {
    m_signedIn = false;
    // Taking the listener out means a second sign-out has nobody to tell. It is forgotten even
    // when tell is false.
    auto listener = std::exchange(m_authListener, nullptr);
    if (!tell) return;
    if (m_kind == GameServiceKind::PlayGames)
        answer(listener, {{"name", "login"}, {"phase", "logout"}, {"isError", false}});
    else
        answer(listener, {{"type", "logout"}, {"data", false}});
}

void GameServicePlugin::login(bool, GameServiceListener listener) {
    signIn(false, std::move(listener));
}

void GameServicePlugin::isConnected(GameServiceListener listener) {
    // The flag is read now, not at delivery, so a sign-in or sign-out before the next pump is not
    // reflected in this answer.
    answer(listener, {{"isConnected", m_signedIn}});
}

void GameServicePlugin::request(const std::string& command, const json& params,
                                GameServiceListener listener) {
    // Params that are not an object become an empty one, so the lookups below fall back to their
    // defaults.
    json p = params.is_object() ? params : json::object();
    std::string id = idOf(p);
    // Refused before the store is touched, so nothing is saved. loadScores checks the sign-in
    // itself further down, and the remaining commands work without one.
    if ((command == "setHighScore" || command == "unlockAchievement") && !m_signedIn) {
        answer(listener, {{"type", command},
                          {"isError", true},
                          {"errorCode", 6},
                          {"errorMessage", "The local player has not been authenticated."}});
        return;
    }
    if (command == "setHighScore") {
        double score = numberAt(p, "score", 0.0);
        auto& s = m_store["scores"];
        // Only the best score is kept: with 120 stored, 90 changes nothing and 150 replaces it. A
        // lower score is still answered as a success.
        if (!s.contains(id) || !s[id].is_number() || s[id].get<double>() < score) s[id] = score;
        save();
        answer(listener, {{"type", command}, {"data", true}});
    } else if (command == "unlockAchievement") {
        auto& a = m_store["achievements"];
        // Steps go before percent, and with neither the achievement counts as fully unlocked at
        // 100.
        double amount = p.contains("steps") && p["steps"].is_number() ? p["steps"].get<double>()
                        : p.contains("percent") && p["percent"].is_number()
                            ? p["percent"].get<double>()
                            : 100.0;
        // With 3 stored, steps of 2 give 5. A percent overwrites instead, even with a smaller
        // number: 50 stored and percent 20 leaves 20.
        if (p.contains("steps")) amount += numberAt(a, id, 0.0); // incremental: steps add up
        a[id] = amount;
        save();
        // A banner is raised unless showsBanner is exactly false, and again on each repeated
        // unlock.
        if (!p.contains("showsBanner") || p["showsBanner"] != false) m_banners.push_back(id);
        answer(listener, {{"type", command}, {"data", {{"achievementId", id}}}});
    } else if (command == "loadScores") {
        auto outcome = ScoreOutcome::Stored;
        if (!m_scoreLoads.empty()) {
            outcome = m_scoreLoads.front();
            m_scoreLoads.pop_front();
        }
        const auto& s = m_store["scores"];
        // Only the Stored outcome is checked against the real state; a scripted error stands
        // whatever is stored. The check also guards the reads of s[id] below, because indexing a
        // const JSON object with a missing key is undefined.
        if (outcome == ScoreOutcome::Stored && (!m_signedIn || !s.contains(id)))
            outcome = m_signedIn ? ScoreOutcome::NoScoreYet : ScoreOutcome::NotSignedIn;
        json e = {{"type", command}};
        switch (outcome) {
        case ScoreOutcome::Stored: {
            json score = {{"value", s[id]}, {"rank", 1}, {"playerID", "local"}, {"category", id}};
            e["data"] = json::array({score});
            e["localPlayerScore"] = score;
            break;
        }
        case ScoreOutcome::NotSignedIn:
            e.update({{"isError", true}, {"errorCode", 6}, {"errorMessage", "not signed in"}});
            break;
        case ScoreOutcome::NoScoreYet:
            e.update({{"isError", true}, {"errorCode", 17}, {"errorMessage", "no score"}});
            break;
        case ScoreOutcome::OtherError:
            e.update({{"isError", true}, {"errorCode", 3}, {"errorMessage", "network"}});
            break;
        case ScoreOutcome::Silent:
            // Leaves before answer(), so nothing is queued, though the scripted outcome has been
            // used up.
            return; // no answer ever comes
        }
        if (m_kind == GameServiceKind::PlayGames) {
            // The Android plug-in hands over its own record: the score or an error type.
            json d = outcome == ScoreOutcome::Stored
                         ? json{{"score", s[id]}, {"rank", 1}, {"leaderboardId", id}}
                         : json{{"errorType", e.value("errorMessage", "error")}};
            // The event is rebuilt, so isError and errorCode are gone on Android. A missing score
            // arrives as data {"errorType": "no score"}, and listeners have to look inside data to
            // notice it.
            e = {{"name", "loadScores"}, {"data", d}};
        }
        answer(listener, e);
    } else if (command == "loadLocalPlayer") {
        answer(listener, {{"type", command}, {"data", {{"playerID", "local"}, {"alias", "لاعب"}}}});
    } else if (command == "loadFriends") {
        answer(listener, {{"type", command}, {"data", json::array()}});
    } else if (command == "resetAchievements") {
        // Scores stay, and so do the banners already recorded.
        m_store["achievements"] = json::object();
        save();
        answer(listener, {{"type", command}, {"data", true}});
    } else {
        // An unknown command is answered as well, so a listener waiting for it is not left
        // hanging.
        answer(listener, {{"type", command}, {"isError", true}, {"errorMessage", "unknown"}});
    }
}

void GameServicePlugin::show(const std::string& view, const json& params) {
    // Showing and hiding append to the same list, which makes it a history of calls and not the
    // set of views now open.
    m_views.push_back({{"view", view}, {"params", params}, {"shown", true}});
}

void GameServicePlugin::hide(const std::string& view, const json& params) {
    m_views.push_back({{"view", view}, {"params", params}, {"shown", false}});
}

GameServicePlugin& gameServicePlugin() {
    auto& p = slot();
    if (!p) p = std::make_unique<GameServicePlugin>(gameServiceKindFor(engine::currentDevice()));
    // The service's answers reach the game at the next frame.
    static bool hooked = false;
    // The hook is added once per process and looks the plug-in up on each frame, so it also serves
    // one made after a reset. Adding it for every new plug-in would pump several times a frame.
    // The null check covers frames between a reset and the next use.
    if (!hooked) {
        hooked = true;
        engine::Runtime::get().addFrameHook([](double) {
            if (slot()) slot()->pump();
        });
    }
    return *p;
}

void resetGameServicePlugin() {
    // Queued answers, scripted outcomes and the sign-in are lost, while saved scores are read from
    // the file again by the next plug-in. References from gameServicePlugin() are invalid
    // afterwards.
    slot().reset();
}

} // namespace vendrix::platform
