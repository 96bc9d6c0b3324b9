/*
 * Builds long links from JSON records and has them shortened over HTTP. buildUrl is the full path:
 * longLink writes the text, and when the record asks for it shortenUrl posts that text to the
 * address found by endpoint(). A failure at any point of the shortening ends in the callback with
 * the long link, so the caller gets a link to use either way. The one shared state is the
 * remembered service address, which resetForNewRun clears.
 */
#include "core/comm/DynamicLinksRest.h"

#include <utility>

#include "core/app_configuration.h"
#include "core/deployment.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/numbers.h"
#include "engine/json_text.h"

namespace vendrix::DynamicLinksRest {

using json = nlohmann::json;

namespace {

// Record field -> query key, in the order written after "link".
constexpr std::pair<const char*, const char*> kKeys[] = {
    {"androidPackageName", "apn"},
    {"iOSBundleID", "ibi"},
    {"iOSAppStoreID", "isi"},
    {"androidMinimumAppVersion", "amv"},
    {"iOSMinimumAppVersion", "imv"},
    {"androidFallbackURL", "afl"},
    {"iOSFallbackURL", "ifl"},
    {"otherPlatformFallbackUrl", "ofl"},
    {"socialMetaTagTitle", "st"},
    {"socialMetaTagDescriptionText", "sd"},
    {"socialMetaTagImageURL", "si"},
    {"analyticsCampaign", "utm_campaign"},
    {"analyticsMedium", "utm_medium"},
    {"analyticsSource", "utm_source"},
    {"analyticsTerm", "utm_term"},
    {"analyticsContent", "utm_content"},
    {"navigationInfoForcedRedirectEnabled", "efr"},
};

// read tells "not looked up yet" from "looked up and nothing set", so a missing address is
// remembered as well.
struct Address {
    bool read = false;
    std::optional<std::string> url;
};
Address& address() {
    static Address a;
    return a;
}

// The first call settles the answer until resetForNewRun, so a remote value that arrives after it
// goes unnoticed. An empty remote text counts as not set and falls through to the deployment's
// address.
const std::optional<std::string>& endpoint() {
    auto& a = address();
    if (a.read) return a.url;
    a.read = true;
    if (auto remote = app_configuration::getString(app_configuration::dlrShortenUrl);
        remote && !remote->empty()) {
        // The remote address is taken whole, with no key added; only the deployment's address gets
        // "?key=" below.
        a.url = *remote;
    } else if (auto base = deployment::getString("shortLinksEndpoint")) {
        auto key = deployment::getString("shortLinksApiKey").value_or("");
        a.url = *base + "?key=" + engine::http::urlEncode(key);
    }
    return a.url;
}

// A field's value as query text: texts as they stand, numbers in decimal, true as "1"; absent,
// null and false write nothing.
std::optional<std::string> valueText(const json& v) {
    // The string case must come first and use get: dump() would put quotation marks around the
    // text.
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) return v.dump(); // whole numbers in decimal, of any size
    if (v.is_boolean() && v.get<bool>()) return std::string("1");
    return std::nullopt;
}

} // namespace

std::string urlEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // Bytes above 127 are negative where char is signed, and c >> 4 would then index before
        // the start of hex. For example "a b/é" in UTF-8 gives "a+b%2F%C3%A9".
        auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            out += "%0D%0A";
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A record with domain "D", link "a/b" and androidPackageName "p" gives "D?link=a%2Fb&apn=p". The
// domain goes in unencoded, and a record that is not an object gives an empty text.
std::string longLink(const json& record) {
    if (!record.is_object()) return {};
    std::string out;
    if (auto d = record.find("domain"); d != record.end() && d->is_string())
        out = d->get<std::string>();
    if (auto l = record.find("link"); l != record.end())
        if (auto v = valueText(*l)) out += "?link=" + urlEncode(*v);
    // The order comes from kKeys and not from the record, so equal records give equal links.
    for (auto& [field, key] : kKeys) {
        auto it = record.find(field);
        if (it == record.end()) continue;
        if (auto v = valueText(*it)) out += std::string("&") + key + "=" + urlEncode(*v);
    }
    return out;
}

void shortenUrl(const std::string& link,
                std::function<void(const std::optional<std::string>&)> cb) {
    const auto& url = endpoint();
    if (!url) {
        engine::logLine("short link not asked: no short-link service");
        // Without a service the callback runs before shortenUrl returns; with one it runs when the
        // response is delivered.
        if (cb) cb(std::nullopt);
        return;
    }
    engine::http::Request req;
    req.url = *url;
    req.method = "POST";
    req.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    req.body = json{{"longDynamicLink", link}}.dump();
    // Caps the answer at 64 KiB; the reply is expected to hold little more than one link.
    req.maxBodyBytes = 64 * 1024;
    // cb is captured by value because the caller's reference may be gone when the answer arrives.
    engine::http::request(std::move(req), [cb](const engine::http::Response& res) {
        std::optional<std::string> shortLink;
        // The status is not tested here: an answer counts only if it holds a non-empty "shortLink"
        // text, and anything else ends as no link.
        if (!res.isError && !res.response.empty()) {
            auto j = engine::parseJson(res.response);
            if (j.is_object() && j.contains("shortLink") && j["shortLink"].is_string() &&
                !j["shortLink"].get<std::string>().empty())
                shortLink = j["shortLink"].get<std::string>();
        }
        if (!shortLink)
            engine::logLine("short link not made: " + (res.isError
                                                           ? res.errorMessage
                                                           : "HTTP " + std::to_string(res.status)));
        if (cb) cb(shortLink);
    });
}

void buildUrl(const json& record, LinkCallback cb) {
    std::string link = longLink(record);
    // Only a JSON true asks for shortening; a missing field, 1 or "true" leaves the long link.
    bool shorten = record.is_object() && record.contains("shorten") &&
                   record["shorten"].is_boolean() && record["shorten"].get<bool>();
    if (!shorten) {
        if (cb) cb(LinkResult{link, std::nullopt});
        return;
    }
    // The long link is copied into the callback, as it is the answer when shortening fails.
    shortenUrl(link, [link, cb](const std::optional<std::string>& s) {
        if (cb) cb(s ? LinkResult{*s, true} : LinkResult{link, false});
    });
}

std::optional<std::string> serviceAddress() {
    return endpoint();
}

void resetForNewRun() {
    address() = Address{};
}

} // namespace vendrix::DynamicLinksRest
