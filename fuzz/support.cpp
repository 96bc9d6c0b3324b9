/*
 * Turns fuzz input into scripted server replies and runs the engine against them. replyScript()
 * cuts the bytes into replies, startRun() clears what the run before left and installs a handler
 * that deals them out, and settle() steps frames until no request is in flight. The script is one
 * static object shared by the handler, startRun() and requestsAnswered(), so a new run replaces
 * the script of the last.
 */
#include "fuzz/support.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "backend/FileUploader.h"
#include "backend/ImageUploader.h"
#include "backend/ParseMod.h"
#include "backend/comm_parse.h"
#include "core/app_configuration.h"
#include "core/comm/DynamicLinksRest.h"
#include "core/deployment.h"
#include "engine/clock.h"
#include "engine/runtime.h"
#include "platform/auth_service.h"
#include "platform/dynamic_links.h"
#include "platform/realtime_database.h"
#include "social/CurrentUserData.h"
#include "social/DBs.h"
#include "social/DynamicLinkGenerator.h"
#include "social/FriendsManager.h"
#include "social/InviteLinkHandler.h"
#include "social/Player.h"
#include "social/PlayerImageHandler.h"
#include "social/UserData.h"
#include "social/UserDataCache.h"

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

// Accepts 100 to 599 followed by a space; "099 " or "12 a" stays part of the body.
bool isStatus(std::string_view s) {
    return s.size() >= 4 && s[3] == ' ' && s[0] >= '1' && s[0] <= '5' && s[1] >= '0' &&
           s[1] <= '9' && s[2] >= '0' && s[2] <= '9';
}

// One reply from the front of the input, which it consumes with the NUL after it.
http::Response takeReply(std::string_view& input) {
    http::Response r;
    // The returned view outlives remove_prefix, which moves only input and not the bytes beneath.
    // With no NUL left, the body runs to the end and input becomes empty.
    auto rest = [&](size_t from) {
        size_t end = input.find('\0', from);
        std::string_view body =
            input.substr(from, end == std::string_view::npos ? end : end - from);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        return body;
    };
    if (input.starts_with("! ")) {
        rest(0);
        r.isError = true;
        r.errorMessage = "fuzz: no reply";
        return r;
    }
    r.status = 200;
    size_t at = 0;
    if (isStatus(input)) {
        r.status = (input[0] - '0') * 100 + (input[1] - '0') * 10 + (input[2] - '0');
        at = 4;
    }
    // "#N " then N bytes: a body that may hold NUL bytes (a picture).
    if (input.size() > at && input[at] == '#') {
        // At most five digits are read, so n stays within 99999, and it is then cut to the bytes
        // left. "404 #3 abc" gives status 404 and body "abc". With no space after the digits, the
        // text is kept as a plain body, '#' included.
        size_t n = 0, i = at + 1;
        while (i < input.size() && i < at + 6 && input[i] >= '0' && input[i] <= '9')
            n = n * 10 + (input[i++] - '0');
        if (i < input.size() && input[i] == ' ') {
            ++i;
            n = std::min(n, input.size() - i);
            r.response = std::string(input.substr(i, n));
            input.remove_prefix(i + n);
            if (input.starts_with('\0')) input.remove_prefix(1);
            return r;
        }
    }
    r.response = std::string(rest(at));
    return r;
}

} // namespace

std::vector<http::Response> replyScript(std::string_view input) {
    std::vector<http::Response> out;
    // Each call consumes at least one byte, so the loop ends; a lone NUL gives a 200 with an empty
    // body. Input past the 64th reply is dropped.
    while (!input.empty() && out.size() < 64)
        out.push_back(takeReply(input));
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
        // With two replies, requests get 0, 1, 1, 1: next rests at 2 and the min brings it back to
        // the last. The empty script has returned above, so size() - 1 cannot wrap.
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
        // The fourth frame is the first that can stop the loop, which leaves time for a first
        // request to start. If the extra frames begin another, the loop goes on.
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

std::shared_ptr<platform::MemoryRemoteConfig>
makeRemoteValues(std::initializer_list<std::pair<const char*, const char*>> values) {
    auto r = std::make_shared<platform::MemoryRemoteConfig>();
    for (const auto& [key, value] : values)
        r->setActive(key, value);
    return r;
}

void useRemoteValues(const std::shared_ptr<platform::MemoryRemoteConfig>& values) {
    // Compares identity, not content: a new object with equal pairs still causes a reset.
    if (&platform::remoteConfigService() == values.get()) return;
    platform::setRemoteConfigService(values);
    app_configuration::resetForNewRun();
}

// Inputs share one process, so state kept here would otherwise make a result depend on the inputs
// run before it.
void resetPlayerModules() {
    DBs::resetForNewRun();
    ParseMod::resetForNewRun();
    comm_parse::resetForNewRun();
    platform::rtdb::resetForNewRun();
    platform::auth::resetForNewRun();
    UserData::resetForNewRun();
    players::resetForNewRun();
    UserDataCache::resetForNewRun();
    FriendsManager::resetForNewRun();
    CurrentUserData::resetForNewRun();
    InviteLinkHandler::resetForNewRun();
    FileUploader::resetForNewRun();
    ImageUploader::resetForNewRun();
    PlayerImageHandler::resetForNewRun();
    DynamicLinkGenerator::resetForNewRun();
    DynamicLinksRest::resetForNewRun();
    platform::dynamic_links::resetForNewRun();
    deployment::setAll(nlohmann::json::object());
}

// Sees only errors already collected, so it belongs after settle().
void failOnUnhandledErrors() {
    auto& rt = engine::Runtime::get();
    if (!rt.hasUnhandledErrors()) return;
    for (const auto& e : rt.takeUnhandledErrors())
        std::fprintf(stderr, "unhandled error: %s\n%s\n", e.message.c_str(), e.trace.c_str());
    std::abort();
}

} // namespace vendrix::fuzz
