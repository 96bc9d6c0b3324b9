/*
 * Builds long links locally and has them shortened by one POST to a configured service. The
 * endpoint and a call counter live in a single static State that the functions share. buildLink()
 * needs no configuration, while shortenLink() fails until configure() has given it an endpoint
 * that is not empty. Failures of shortening reach the callback as records made by failure(), not
 * as exceptions.
 */
#include "platform/dynamic_links.h"

#include <optional>
#include <utility>

#include "engine/http.h"
#include "engine/json_text.h"

namespace vendrix::platform::dynamic_links {

using json = nlohmann::json;

namespace {

struct State {
    // Unset and empty differ: after configure("") isConfigured() is true, yet shortenLink() still
    // fails.
    std::optional<std::string> endpoint;
    int shortens = 0;
};
State& state() {
    static State s;
    return s;
}

json failure(std::string why) {
    return json{{"isError", true}, {"error", std::move(why)}};
}

} // namespace

void configure(std::string shortenEndpoint) {
    state().endpoint = std::move(shortenEndpoint);
}

bool isConfigured() {
    return state().endpoint.has_value();
}

// Fields follow the order of the table, not of the record, and those that are not strings are
// skipped. For example, domain "D", link "a" and iOSBundleID "b" give "D?link=a&ibi=b". The domain
// goes in unescaped, the other values are URL-encoded.
std::string buildLink(const json& record) {
    if (!record.is_object()) return {};
    static const std::pair<const char*, const char*> keys[] = {
        {"androidPackageName", "apn"},     {"iOSBundleID", "ibi"},
        {"iOSAppStoreID", "isi"},          {"iPadBundleID", "ipbi"},
        {"androidFallbackURL", "afl"},     {"iOSFallbackURL", "ifl"},
        {"iPadFallbackURL", "ipfl"},       {"otherPlatformFallbackUrl", "ofl"},
        {"socialMetaTagTitle", "st"},      {"socialMetaTagDescriptionText", "sd"},
        {"socialMetaTagImageURL", "si"},   {"analyticsCampaign", "utm_campaign"},
        {"analyticsMedium", "utm_medium"}, {"analyticsSource", "utm_source"},
    };
    std::string out = record.contains("domain") && record["domain"].is_string()
                          ? record["domain"].get<std::string>()
                          : std::string();
    if (record.contains("link") && record["link"].is_string())
        out += "?link=" + engine::http::urlEncode(record["link"].get<std::string>());
    for (auto& [field, key] : keys)
        if (record.contains(field) && record[field].is_string())
            out += std::string("&") + key + "=" +
                   engine::http::urlEncode(record[field].get<std::string>());
    return out;
}

void shortenLink(const std::string& longLink, ReplyCallback cb) {
    // Counted before the endpoint check, so attempts that fail for lack of a service count too.
    ++state().shortens;
    if (!state().endpoint || state().endpoint->empty()) {
        // This reply comes inside the call, before shortenLink() returns, so callers must be ready
        // for it at once.
        if (cb) cb(failure("no short-link service"));
        return;
    }
    engine::http::Request req;
    req.url = *state().endpoint;
    req.method = "POST";
    req.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    req.body = json{{"longDynamicLink", longLink}}.dump();
    req.maxBodyBytes = 64 * 1024;
    // The callback is captured by copy, so the handler does not depend on this function's
    // parameters still existing.
    engine::http::request(std::move(req), [cb](const engine::http::Response& res) {
        if (!cb) return;
        if (!res.ok()) {
            // An error reported by the request gives its own message; otherwise the status is
            // told, such as "HTTP 404".
            cb(failure(res.isError ? res.errorMessage : "HTTP " + std::to_string(res.status)));
            return;
        }
        auto j = engine::parseJson(res.response);
        if (!j.is_object() || !j.contains("shortLink") || !j["shortLink"].is_string()) {
            cb(failure("no short link in the answer"));
            return;
        }
        cb(json{{"url", j["shortLink"]}});
    });
}

int shortenCount() {
    return state().shortens;
}

void resetForNewRun() {
    // Drops the endpoint along with the count, so configure() has to be called again.
    state() = State{};
}

} // namespace vendrix::platform::dynamic_links
