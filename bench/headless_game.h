// The headless game the scene benchmarks measure in: 1080x1920, its documents in
// bench-out/<name>/data (emptied first), with a runner to step it. Without a headless display the
// benchmark is skipped.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app/app.h"
#include "app/runner.h"

namespace vendrix::bench {

struct HeadlessGame {
    std::unique_ptr<app::App> game;
    std::unique_ptr<app::Runner> runner;

    // False (and the benchmark skipped) when the game does not start.
    bool start(benchmark::State& state, const std::string& name) {
        auto dir = std::filesystem::path(VENDRIX_BINARY_DIR) / "bench-out" / name;
        std::filesystem::remove_all(dir);
        app::Options o;
        o.headless = true;
        o.size = std::make_pair(1080, 1920);
        o.dataDir = (dir / "data").string();
        game = std::make_unique<app::App>(o);
        if (!game->init()) {
            state.SkipWithError("no headless display");
            return false;
        }
        runner = std::make_unique<app::Runner>(*game);
        return true;
    }
};

} // namespace vendrix::bench
