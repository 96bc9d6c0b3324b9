// Waiting for network answers as the game does: frames of the virtual clock, each with its HTTP
// poll, until a condition holds or a real-time budget runs out.
#pragma once
#include <chrono>
#include <functional>
#include <optional>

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

// Starts a call with a one-argument callback and waits for its answer; `none` when it never came.
template <class Reply, class Call> Reply awaitAnswer(const Call& call, Reply none) {
    std::optional<Reply> got;
    call([&](const Reply& r) { got = r; });
    EXPECT_TRUE(pumpUntil([&] { return got.has_value(); })) << "no answer";
    return got.value_or(std::move(none));
}

} // namespace vendrix::testing
