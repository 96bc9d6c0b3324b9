#include "social/NotificationManager.h"

#include "core/app_settings.h"
#include "core/comm/comm_datasaver.h"
#include "engine/clock.h"
#include "social/notifications_handler.h"

namespace vendrix::NotificationManager {

namespace {
State& mut() {
    static State s;
    return s;
}
} // namespace

void levelStarted(std::string_view puzzleId, int levelNumber) {
    auto& s = mut();
    s.levelPlaying = levelNumber;
    s.puzzleId = std::string(puzzleId);
    s.lastPlayDeviceSec = engine::Clock::get().deviceUnixSeconds();
}

void solvedQuestion(std::string_view puzzleId, int levelNumber, std::string_view /*answer*/,
                    bool levelFinished) {
    auto& s = mut();
    ++s.answersFound;
    s.lastPlayDeviceSec = engine::Clock::get().deviceUnixSeconds();
    if (levelFinished) {
        s.levelPlaying.reset();
        s.puzzleId.clear();
    } else {
        s.levelPlaying = levelNumber;
        s.puzzleId = std::string(puzzleId);
    }
}

const State& state() {
    return mut();
}

namespace {

std::vector<Ask> g_asks;
PrePrompt g_prePrompt;

void askSystem(const std::string& event) {
    notifications_handler::setupNotifications({{"event", event}}, {});
}

} // namespace

bool askForPushNotificaiton(const std::string& event, bool forced) {
    if (notifications_handler::areNotificationsEnabled()) return false;
    long long asked =
        DataSaver::wholeNumber(app_settings::get(app_settings::notiAsked)).value_or(0);
    if (asked > 0 && !forced) return false;
    g_asks.push_back({event, forced});
    if (forced || !g_prePrompt) {
        askSystem(event);
        return true;
    }
    g_prePrompt(event, [event](bool accepted) {
        if (accepted) askSystem(event);
    });
    return true;
}

void setPrePrompt(PrePrompt prompt) {
    g_prePrompt = std::move(prompt);
}

const std::vector<Ask>& asks() {
    return g_asks;
}

nlohmann::json dumpSection() {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& a : g_asks)
        out.push_back({{"event", a.event}, {"forced", a.forced}});
    return out;
}

void resetForNewRun() {
    mut() = State{};
    g_asks.clear();
    g_prePrompt = nullptr;
}

} // namespace vendrix::NotificationManager
