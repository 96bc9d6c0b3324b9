// Stand-in for the phone's game service (leaderboards, achievements, the player and friends).
// It answers in the shape of the platform it plays: iOS (a Game Center-like service with a
// sign-in view), Android (a Play Games-like plug-in with a login phase and a cancel flag) or the
// generic game network of the desktop. Scores and achievements live in the documents file
// "game_services". Answers never come inside a call: they queue and arrive from pump(), which the
// game calls once per frame. Tests script what the next sign-ins and score loads answer.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/device_profile.h"

namespace vendrix::platform {

using GameServiceListener = std::function<void(const nlohmann::json& event)>;

enum class SignInOutcome {
    Succeed,    // the player signs in (after the sign-in view where the platform shows one)
    Cancel,     // the player closes the sign-in view
    Fail,       // the service fails without showing any view
    OtherPhase, // Android: the first answer is of another phase than "login"
    NoService,  // generic: the service is not installed (its init fails)
};
enum class ScoreOutcome { Stored, NotSignedIn, NoScoreYet, OtherError, Silent };

// Which service answers: Game Center on an iOS device, Play Games on Android, the generic game
// network anywhere else (the desktop simulator included).
enum class GameServiceKind { GameCenter, PlayGames, Generic };
GameServiceKind gameServiceKindFor(const engine::DeviceProfile& device);

class GameServicePlugin {
  public:
    explicit GameServicePlugin(GameServiceKind kind);

    GameServiceKind kind() const { return m_kind; }
    // Starts the service; Game Center also signs in through it (Play Games signs in by login).
    void init(const std::string& serviceName, GameServiceListener listener);
    // Android and generic: sign in.
    void login(bool userInitiated, GameServiceListener listener);
    // Android asks the plug-in: answers {"isConnected": bool} later.
    void isConnected(GameServiceListener listener);
    // Commands: "setHighScore" {leaderboardId|category, score}; "unlockAchievement" {id, percent
    // | steps, showsBanner}; "loadScores" {leaderboardId|category}; "loadLocalPlayer";
    // "loadFriends"; "resetAchievements". Scores and achievements of a player who is not signed
    // in fail (error code 6) and are not kept.
    void request(const std::string& command, const nlohmann::json& params,
                 GameServiceListener listener);
    void show(const std::string& view, const nlohmann::json& params);
    void hide(const std::string& view, const nlohmann::json& params);

    // Delivers the queued answers; answers queued meanwhile wait for the next call.
    void pump();
    int pendingAnswers() const { return static_cast<int>(m_queue.size()); }

    // ---- scripting (tests, --script) ----
    void scriptSignIn(SignInOutcome outcome) { m_signIns.push_back(outcome); }
    void scriptScoreLoad(ScoreOutcome outcome) { m_scoreLoads.push_back(outcome); }
    bool signedIn() const { return m_signedIn; }
    // The player signs out of the service (in its own app): the listener of the last sign-in
    // hears it ("logout"), unless tell is false (then only the next call finds it out).
    void signOut(bool tell = true);
    // Views shown and banners raised, newest last.
    const nlohmann::json& shownViews() const { return m_views; }
    const nlohmann::json& banners() const { return m_banners; }
    nlohmann::json stored() const { return m_store; }

  private:
    void answer(GameServiceListener listener, nlohmann::json event);
    void signIn(bool viaInit, GameServiceListener listener);
    void save();
    SignInOutcome nextSignIn();

    GameServiceKind m_kind;
    bool m_signedIn = false;
    bool m_initialised = false;
    GameServiceListener m_authListener; // of the last sign-in that succeeded
    std::deque<std::pair<GameServiceListener, nlohmann::json>> m_queue;
    std::deque<SignInOutcome> m_signIns;
    std::deque<ScoreOutcome> m_scoreLoads;
    nlohmann::json m_store; // {"scores": {id: n}, "achievements": {id: n}}
    nlohmann::json m_views = nlohmann::json::array();
    nlohmann::json m_banners = nlohmann::json::array();
};

// The plug-in of this run, made for the current device on first use.
GameServicePlugin& gameServicePlugin();
void resetGameServicePlugin(); // the next use makes a new one (tests, a new run)

} // namespace vendrix::platform
