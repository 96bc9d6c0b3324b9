#include "fuzz/support.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/clock.h"
#include "engine/runtime.h"

namespace vendrix::fuzz {

namespace http = engine::http;

namespace {

struct Script {
    std::vector<http::Response> replies;
    size_t next = 0;
    int answered = 0;
};

Script& script() {
    static Script s;
    return s;
}

http::Response replyOf(std::string_view part) {
    http::Response r;
    if (part.starts_with("! ")) {
        r.isError = true;
        r.errorMessage = "fuzz: no reply";
        return r;
    }
    r.status = 200;
    if (part.size() >= 4 && part[3] == ' ' && part[0] >= '1' && part[0] <= '5' && part[1] >= '0' &&
        part[1] <= '9' && part[2] >= '0' && part[2] <= '9') {
        r.status = (part[0] - '0') * 100 + (part[1] - '0') * 10 + (part[2] - '0');
        part.remove_prefix(4);
    }
    r.response = std::string(part);
    return r;
}

} // namespace

std::vector<http::Response> replyScript(std::string_view input) {
    std::vector<http::Response> out;
    while (!input.empty() && out.size() < 64) {
        size_t end = input.find('\0');
        out.push_back(replyOf(input.substr(0, end)));
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }
    return out;
}

void startRun(std::vector<http::Response> replies) {
    // Nothing a run before wrote stays: every input meets the same documents folder.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(workDir() / "docs", ec))
        std::filesystem::remove_all(entry.path(), ec);
    http::reset();
    engine::resetEngine();
    engine::Clock::get().setDeviceStart(1798761600); // 2027-01-01
    auto& s = script();
    s.replies = std::move(replies);
    s.next = 0;
    s.answered = 0;
    http::answerInProcess([](const http::Request& req) {
        auto& s = script();
        ++s.answered;
        if (s.replies.empty()) {
            http::Response r;
            r.isError = true;
            return r;
        }
        http::Response r = s.replies[std::min(s.next, s.replies.size() - 1)];
        if (s.next < s.replies.size()) ++s.next;
        r.url = req.url;
        return r;
    });
}

void settle(int frames) {
    auto& rt = engine::Runtime::get();
    for (int i = 0; i < frames; ++i) {
        http::poll();
        rt.stepVirtual();
        if (http::busyCount() == 0 && i > 2) {
            // Timers of a few frames more (a retry, a delayed answer) still run.
            http::poll();
            rt.stepVirtual(3);
            http::poll();
            if (http::busyCount() == 0) break;
        }
    }
}

int requestsAnswered() {
    return script().answered;
}

void failOnUnhandledErrors() {
    auto& rt = engine::Runtime::get();
    if (!rt.hasUnhandledErrors()) return;
    for (const auto& e : rt.takeUnhandledErrors())
        std::fprintf(stderr, "unhandled error: %s\n%s\n", e.message.c_str(), e.trace.c_str());
    std::abort();
}

} // namespace vendrix::fuzz
