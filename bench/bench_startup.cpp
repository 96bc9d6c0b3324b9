// Start-up to the first frame of the main menu, headless at 1080x1920.
// BM_ProcessStartToFirstMenuFrame starts the game's own process, which builds the menu, runs one
// frame, draws it into a picture and ends: the time counts from the process start to the picture
// written (its file closed, seen through inotify); the counter to_exit_ms goes on to the process's
// end, exit included. BM_InProcessStartToFirstMenuFrame, the reference, times the same inside one
// process, from making the game to the first menu frame drawn into its picture, without the
// process's own start and exit: the start the process makes (App::start), one frame and the
// picture. Prints the ratio of the two (target 1.5 or less).
// Run: build/bench/bench_startup
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/app.h"
#include "engine/composer.h"
#include "ratios.h"
#include "screens/scene_main_menu.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path scratch(const char* name) {
    auto dir = fs::path(VENDRIX_BINARY_DIR) / "bench-out" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void headlessEnvironment() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

struct ProcessTimes {
    double firstFrameS = 0, endS = 0;
    bool ok = false;
};

// The game started with a fresh data folder; its output goes nowhere.
ProcessTimes runGame(const fs::path& dir) {
    ProcessTimes times;
    fs::remove_all(dir / "data");
    fs::remove(dir / "menu.png");
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || inotify_add_watch(watch, dir.c_str(), IN_CLOSE_WRITE) < 0) return times;
    const std::string bin = std::string(VENDRIX_BINARY_DIR) + "/vendrix";
    const std::string data = (dir / "data").string(), shot = (dir / "menu.png").string();
    std::vector<std::string> args = {bin,  "--headless", "--size", "1080x1920",    "--data-dir",
                                     data, "--frames",   "1",      "--screenshot", shot};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto t0 = Clock::now();
    const int spawned = posix_spawn(&pid, bin.c_str(), &io, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&io);
    if (spawned != 0) {
        close(watch);
        return times;
    }
    int status = 0;
    bool exited = false;
    while (!exited) {
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 1) > 0) {
            const auto at = Clock::now();
            alignas(inotify_event) char buf[4096];
            const ssize_t n = read(watch, buf, sizeof buf);
            for (ssize_t off = 0; off < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
                if (e->len && std::string(e->name) == "menu.png" && times.firstFrameS == 0)
                    times.firstFrameS = std::chrono::duration<double>(at - t0).count();
                off += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        exited = waitpid(pid, &status, WNOHANG) == pid;
    }
    times.endS = std::chrono::duration<double>(Clock::now() - t0).count();
    close(watch);
    times.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && times.firstFrameS > 0;
    return times;
}

void BM_ProcessStartToFirstMenuFrame(benchmark::State& state) {
    headlessEnvironment();
    const auto dir = scratch("startup_process");
    double toExit = 0;
    for (auto _ : state) {
        const ProcessTimes t = runGame(dir);
        if (!t.ok) {
            state.SkipWithError("the game did not start or wrote no picture");
            return;
        }
        state.SetIterationTime(t.firstFrameS);
        toExit += t.endS;
    }
    state.counters["to_exit_ms"] = toExit * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ProcessStartToFirstMenuFrame)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

void BM_InProcessStartToFirstMenuFrame(benchmark::State& state) {
    headlessEnvironment();
    const auto dir = scratch("startup_in_process");
    vendrix::app::Options o;
    o.headless = true;
    o.size = std::make_pair(1080, 1920);
    o.dataDir = (dir / "data").string();
    for (auto _ : state) {
        fs::remove_all(dir / "data");
        auto t0 = Clock::now();
        vendrix::app::App game(o);
        if (!game.init() || !game.start()) {
            state.SkipWithError("the game did not start");
            return;
        }
        game.frame();
        // Writing the picture waits until the frame is really drawn.
        game.shot((dir / "menu.png").string());
        auto t1 = Clock::now();
        if (vendrix::engine::Composer::get().currentSceneName() !=
            vendrix::scene_main_menu::kName) {
            state.SkipWithError("the first scene is not the menu");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_InProcessStartToFirstMenuFrame)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vendrix::bench::runWithRatios(
        argc, argv,
        {{"BM_ProcessStartToFirstMenuFrame", "BM_InProcessStartToFirstMenuFrame",
          "the in-process start", 1.5}});
}
