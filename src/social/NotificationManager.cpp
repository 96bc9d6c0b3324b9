#include "social/NotificationManager.h"

#include "engine/clock.h"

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

void resetForNewRun() {
    mut() = State{};
}

} // namespace vendrix::NotificationManager
