// The one object between the game and the platform's game service: sign-in (automatic after
// start-up or when the player asks for a leaderboard), the memory of refused sign-ins
// ("gcWasRefused" in the event recorder), the level leaderboard, achievements, the service's own
// views, the player's score, the local player and friends. Every answer arrives later, through
// the listener given with each request.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/game_services.h"

namespace vendrix {

class comm_QuibGameCenter {
  public:
    struct View {
        static constexpr const char* Leaderboards = "leaderboards";
        static constexpr const char* Achievements = "achievements";
        static constexpr const char* FriendRequest = "friendRequest";
        static constexpr const char* plusOne = "plusOne";
    };
    struct TimeScope {
        static constexpr const char* Today = "Today";
        static constexpr const char* Week = "Week";
        static constexpr const char* AllTime = "AllTime";
    };
    using json = nlohmann::json;
    using OnSuccess = std::function<void(comm_QuibGameCenter&)>;

    static comm_QuibGameCenter& getInstance();
    // "Game Center" on iOS, "Google Play" otherwise: spliced into texts shown to the player.
    static std::string getServiceName();
    // The start-up's auto-login rule: always while the store-review window is open; otherwise the
    // player is past gcAutoLoginLevel - 1, refused no sign-in within gcRefuseMemorySec seconds,
    // and refused fewer than 3 times in all.
    static bool autoLoginAllowed(bool reviewWindowOpen, long long maxSolvedLevel);
    // Drops the one object (a new run, in tests).
    static void resetInstance();
    static constexpr double kScoreTimeoutMs = 15000;

    explicit comm_QuibGameCenter(std::string serviceName);
    ~comm_QuibGameCenter();

    void setLoginListener(std::function<void()> fn) { loginListener = std::move(fn); }
    void setRefuseListener(std::function<void(const json&)> fn) { refuseListener = std::move(fn); }
    void init();
    void refreshOnResume(bool on);
    void onLogin(const json& answer, const OnSuccess& onSuccess);
    void login(bool userInitiated = false, OnSuccess onSuccess = nullptr);
    void show(const std::string& view, const json& params = json::object());
    void hide(const std::string& view, const json& params = json::object());
    void showAchievements();
    void isConnected(const std::function<void(bool)>& callback);
    void showLeaderboards(const json& category = nullptr, const json& timeScope = nullptr,
                          const json& social = nullptr);
    void requestFriend(const json& message, const json& playerIds, const json& emails);
    void resetAll();
    void setHighScore(const std::string& leaderboardId, double score);
    void unlockAchievement(const std::string& id, std::function<void(const json&)> listener = {},
                           const json& percentOrSteps = nullptr,
                           std::optional<bool> showsBanner = std::nullopt);
    void resetAchievements();
    // The callback gets {leaderBoardId, score, rank}, or {leaderBoardId, score 0} when there is no
    // score yet, or {errorType} when the score cannot be read or no answer comes within
    // kScoreTimeoutMs; it is always called, once.
    void loadLocalPlayerScore(const std::string& leaderboardId,
                              std::function<void(const json&)> callback);
    void loadLocalPlayer();
    const json& getLocalPlayer() const { return localPlayer; }
    void loadFriends();
    const json& getFriends() const { return friends; }
    void destroy();

    // Fields, named as the rest of the game knows them.
    std::string gs;
    bool _isConnected = false; // signed in; a sign-out or a failed call clears it
    std::function<void()> loginListener;
    std::function<void(const json&)> refuseListener;
    bool loginWasShown = false;
    std::string currentView;
    json localPlayer;
    json friends;
    json localPlayerScore;
    bool autoRefresh = false;
    bool noGsInDevice = false;

  private:
    platform::GameServicePlugin& plugin();
    platform::GameServiceListener signInListener(OnSuccess onSuccess);
    // The player is no longer signed in: the service said so, or a call failed.
    void signedOut();
    platform::GameServiceListener followingFailures(std::function<void(const json&)> listener);
    bool onAndroid() const;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace vendrix
