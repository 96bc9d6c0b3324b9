// The reminder scheduler with a year of play behind it: a full schedule (activity analysis, the
// nine slots, their texts, cancelling and placing nine notifications, writing "noti_data") beside
// writing that data file alone, and the activity analysis and slot list alone against the full
// schedule. Target: a full schedule under 2 ms. Prints both ratios.
// Run: build/bench/bench_reminders
#include <filesystem>
#include <random>

#include <benchmark/benchmark.h>

#include "board/FillPuzzle.h"
#include "board/puzzles.h"
#include "core/app_settings.h"
#include "core/comm/comm_datasaver.h"
#include "engine/clock.h"
#include "engine/files.h"
#include "platform/notifications.h"
#include "ratios.h"
#include "social/NotificationManager.h"

using namespace vendrix;
namespace NM = vendrix::NotificationManager;
using json = nlohmann::json;

namespace {

// A year of a player's moments of play: mostly evenings, more at weekends, some mornings.
json yearOfActivity() {
    std::mt19937 rng(55);
    json stats = json::object();
    const char* days[] = {"su", "m", "tu", "w", "th", "f", "sa"};
    for (int day = 0; day < 365; ++day) {
        const int weekday = day % 7;
        const int sessions = (weekday == 5 || weekday == 6) ? 6 : 3;
        for (int s = 0; s < sessions; ++s) {
            std::normal_distribution<double> hour(rng() % 4 == 0 ? 8.0 : 21.0, 1.5);
            int h = std::clamp(static_cast<int>(std::lround(hour(rng))), 0, 24);
            auto key = std::string(days[weekday]) + "_" + std::to_string(h);
            stats[key] = stats.value(key, 0) + 1;
        }
    }
    return stats;
}

struct Setup {
    Setup() {
        auto docs = std::filesystem::temp_directory_path() / "vendrix-bench-reminders";
        std::filesystem::remove_all(docs);
        std::filesystem::create_directories(docs);
        engine::setBaseDir(engine::BaseDir::Documents, docs);
        app_settings::reload();
        FillPuzzle::reloadSaver();
        noti = std::make_shared<platform::ScriptedNotifications>();
        noti->setEnabled(true);
        platform::setNotificationService(noti);
        engine::Clock::get().setDeviceStart(1'772'445'600); // 2026-03-02 10:00 UTC
        DataSaver(NM::kFileName).set("activityStats", yearOfActivity());
        NM::resetForNewRun();
        auto built = Puzzle::create(*puzzles::get(7));
        puzzle = std::move(built.puzzle);
        NM::levelStarted(*puzzle, 7);
    }
    std::shared_ptr<platform::ScriptedNotifications> noti;
    std::unique_ptr<FillPuzzle> puzzle;
};

Setup& setup() {
    static Setup s;
    return s;
}

} // namespace

static void BM_FullScheduleAfterAYearOfPlay(benchmark::State& state) {
    auto& s = setup();
    for (auto _ : state) {
        // Past the slot cache's five minutes, so the analysis runs every time.
        engine::Clock::get().shiftDevice(301);
        NM::schedule();
        benchmark::DoNotOptimize(s.noti->pending().size());
    }
    state.SetLabel(std::to_string(s.noti->pending().size()) + " reminders");
}
BENCHMARK(BM_FullScheduleAfterAYearOfPlay)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// The reference: the scheduler's data file written with the same year in it, and nothing else.
static void BM_WriteTheDataFileAlone(benchmark::State& state) {
    setup();
    DataSaver saver(NM::kFileName);
    const json stats = yearOfActivity();
    for (auto _ : state)
        saver.set("activityStats", stats);
}
BENCHMARK(BM_WriteTheDataFileAlone)->Unit(benchmark::kMicrosecond)->Repetitions(5);

static void BM_PatternsAndSlotsOfAYear(benchmark::State& state) {
    const json stats = yearOfActivity();
    const auto config = NM::Config{};
    for (auto _ : state) {
        auto patterns = NM::activityPatterns(stats, 3, std::nullopt);
        auto slots = NM::slotList(patterns, 739'000LL * NM::kDay + 36000, config);
        benchmark::DoNotOptimize(slots);
    }
    state.SetLabel(std::to_string(stats.size()) + " weekday-hours");
}
BENCHMARK(BM_PatternsAndSlotsOfAYear)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
    return vendrix::bench::runWithRatios(
        argc, argv,
        {{"BM_FullScheduleAfterAYearOfPlay", "BM_WriteTheDataFileAlone",
          "writing its data file alone"},
         {"BM_PatternsAndSlotsOfAYear", "BM_FullScheduleAfterAYearOfPlay",
          "the full schedule: the analysis's share"}});
}
