/*
 * Judges a name in up to three stages, each of which can end the matter: the local word check, a
 * random draw, then a question to a remote service over HTTP. moderateContent runs the first two
 * and hands a reduced form of the name to claudeModerationText, which builds the prompt, posts it
 * and turns the first content text of the reply into a verdict through verdictOf. Failures travel
 * in the same ModerationVerdict as real answers, so a caller must look at isError before it reads
 * a false as a rejection.
 */
#include "backend/Moderation.h"

#include <nlohmann/json.hpp>

#include "backend/LocalModeration.h"
#include "core/app_configuration.h"
#include "core/deployment.h"
#include "engine/clock.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/timer.h"

namespace vendrix::Moderation {

using nlohmann::json;

namespace {

constexpr const char* kApiVersion = "2023-06-01";

std::string trim(std::string s) {
    const char* ws = " \t\r\n\f\v";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

ModerationVerdict verdict(bool moderated) {
    ModerationVerdict v;
    v.moderated = moderated;
    return v;
}

// The moderated flag stays false, so code that tests only that flag never accepts a name whose
// check failed.
ModerationVerdict failure(std::string code, std::string msg = {}) {
    return {.moderated = false, .isError = true, .code = std::move(code), .msg = std::move(msg)};
}

// A setting that is missing, not a number, zero or negative falls back to kDefaultTimeoutMs, so
// the request is never sent with a zero or negative limit.
double timeoutMs() {
    auto v = deployment::get("moderationTimeoutMs");
    return v.is_number() && v.get<double>() > 0 ? v.get<double>() : kDefaultTimeoutMs;
}

} // namespace

std::string reduced(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // Bytes above 0x7f pass untested, which keeps multi-byte UTF-8 characters whole. Digits,
        // punctuation and control characters such as line breaks drop out: "J0hn_Doe 7" becomes
        // "JhnDoe ".
        if (c > 0x7f || c == ' ' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            out += static_cast<char>(c);
    }
    return out;
}

std::string question(std::string_view templ, std::string_view name) {
    std::string out;
    for (size_t i = 0; i < templ.size(); ++i) {
        // Only the template is scanned, so a "%s" inside the name is not expanded again. The bound
        // on i + 1 lets a lone "%" at the end be copied as it is.
        if (templ[i] == '%' && i + 1 < templ.size() && templ[i + 1] == 's') {
            out.append(name);
            ++i;
        } else {
            out += templ[i];
        }
    }
    return out;
}

bool verdictOf(std::string_view answer) {
    std::string a = trim(LocalModeration::lowered(answer));
    // One closing full stop is dropped and the rest trimmed again, so " Yes. " is compared as
    // "yes". The comparisons below need the whole answer to match: "yes, it is" is not taken as a
    // yes.
    if (!a.empty() && a.back() == '.') a = trim(a.substr(0, a.size() - 1));
    if (a == "y" || a == "yes") return false;
    if (a == "n" || a == "no") return true;
    if (a.find("apologize") != std::string::npos ||
        a.find("do not feel comfortable") != std::string::npos)
        return false;
    // Any other text, an empty one included, is logged and counts as acceptance.
    engine::logLine("Warning: Unexpected moderator response: " + std::string(answer));
    return true;
}

void claudeModerationText(std::string_view text, Callback cb) {
    auto url = deployment::getString("moderationUrl");
    // The prompt takes its own copy of the name, so the view need not outlive this call. Without a
    // configured template the name alone is the prompt.
    const std::string prompt = question(
        app_configuration::getString(app_configuration::moderationPrompt).value_or("%s"), text);
    if (!url) {
        // No service in this deployment: the check cannot be made, so it is no acceptance.
        engine::logLine("moderation: no moderation service is set");
        ModerationVerdict v = failure("network_error", "Network error: no moderation service");
        // Later, as every answer of the service comes.
        engine::performWithDelay(0, [cb = std::move(cb), v] { cb(v); });
        return;
    }
    // The reply is cut at four tokens, enough for the one-word answers verdictOf compares. The
    // nested braces under "messages" make an array holding one object with role and content.
    json body = {
        {"model", app_configuration::getString(app_configuration::moderationModel).value_or("")},
        {"max_tokens", 4},
        {"temperature", 0},
        {"messages", json::array({{{"role", "user"}, {"content", prompt}}})}};
    engine::http::Request req;
    req.url = *url;
    req.method = "POST";
    req.headers = {{"Content-Type", "application/json"}, {"anthropic-version", kApiVersion}};
    req.body = body.dump();
    req.timeoutMs = timeoutMs();
    req.maxBodyBytes = 64 * 1024;
    engine::http::request(std::move(req), [cb = std::move(cb)](const engine::http::Response& r) {
        if (r.isError) {
            // The response text, when there is any, is preferred over the client's own error
            // message.
            cb(failure("network_error",
                       "Network error: " + (r.response.empty() ? r.errorMessage : r.response)));
            return;
        }
        // Only 200 goes on to parsing; another success status such as 204 is reported as a
        // server_error too.
        if (r.status != 200) {
            cb(failure("server_error",
                       "Error: " + std::to_string(r.status) + " Response: " + r.response));
            return;
        }
        // With exceptions turned off, malformed JSON gives a discarded value. It is not an object,
        // so it falls through to unexpected_response at the end.
        json reply = json::parse(r.response, nullptr, false);
        if (reply.is_object()) {
            auto content = reply.find("content");
            // The order of these tests matters: front() may be called only on an array known to
            // hold something, and find() below needs an object.
            if (content != reply.end() && content->is_array() && !content->empty() &&
                content->front().is_object()) {
                auto t = content->front().find("text");
                if (t != content->front().end() && t->is_string()) {
                    cb(verdict(verdictOf(t->get<std::string>())));
                    return;
                }
            }
        }
        cb(failure("unexpected_response"));
    });
}

void moderateContent(std::string_view text, Callback cb) {
    // The word check sees the full text, digits and signs included, before reduced() strips them.
    // A hit rejects at once, with no draw and no request.
    if (app_configuration::getBool(app_configuration::moderateLocal).value_or(true) &&
        LocalModeration::inappropriateText(text)) {
        cb(verdict(false));
        return;
    }
    const long long r = engine::Clock::get().randomInt(1, 100);
    const double prob = app_configuration::getNumber(app_configuration::moderateProb).value_or(100);
    // The draw is at most 100, so the default of 100 always asks the service and 0 never does.
    // With 30, a draw of 30 asks and a draw of 31 accepts the name unasked.
    if (prob >= static_cast<double>(r)) {
        claudeModerationText(reduced(text), std::move(cb));
        return;
    }
    cb(verdict(true));
}

} // namespace vendrix::Moderation
