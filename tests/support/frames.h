// Waiting for network answers as the game does: frames of the virtual clock, each with its HTTP
// poll, until a condition holds or a real-time budget runs out.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "engine/http.h"
#include "engine/runtime.h"

namespace vendrix::testing {

inline bool pumpUntil(const std::function<bool()>& done, int budgetMs = 15000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        engine::http::poll(5);
        engine::Runtime::get().stepVirtual();
    }
    return true;
}

// Wall-clock milliseconds since the epoch, as the servers stamp their records.
inline int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Frames for ms of real time at a real pace (with nothing in flight the HTTP poll does not wait,
// and the frame clock would race ahead); true as soon as `heard` holds.
inline bool waitReal(const std::function<bool()>& heard, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (heard()) return true;
        engine::http::poll(5);
        engine::Runtime::get().stepVirtual();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return heard();
}

// Starts a call with a one-argument callback and waits for its answer; `none` when it never came.
template <class Reply, class Call> Reply awaitAnswer(const Call& call, Reply none) {
    std::optional<Reply> got;
    call([&](const Reply& r) { got = r; });
    EXPECT_TRUE(pumpUntil([&] { return got.has_value(); })) << "no answer";
    return got.value_or(std::move(none));
}

} // namespace vendrix::testing
