/*
 * Finds the player's country code by asking the configured services one after another until one
 * gives a valid code, saves it, and turns codes into names and flag picture paths. getCountryCode
 * answers from the saved setting or starts tryFrom, which calls itself with the next index after
 * each failure. Addresses come from the deployment settings, the order from the remote
 * configuration. The shared state holds the flag that blocks a second look-up, the custom row and
 * a generation number; callbacks compare that number so that nothing from before a reset gets
 * through.
 */
#include "social/UserCountry.h"

#include <memory>

#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/deployment.h"
#include "engine/http.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/timer.h"

namespace vendrix::UserCountry {

namespace cfg = app_configuration;
using json = nlohmann::json;

namespace {

// Deployment settings naming the services. The first is the game's own endpoint, whole; the
// others are the services' base addresses, to which the fixed paths are added.
constexpr const char* kOwnEndpoint = "countryLookupUrl";
constexpr const char* kGeopluginBase = "geopluginUrl";
constexpr const char* kIpApiBase = "ipApiUrl";
constexpr const char* kIpgeolocationBase = "ipgeolocationUrl";
constexpr const char* kIpgeolocationKey = "ipgeolocationApiKey";

struct State {
    bool fetching = false;
    std::optional<GeoIpService> custom;
    // Bumped by a reset, so a look-up of an earlier run never saves or calls back.
    int generation = 0;
};
State& state() {
    static State s;
    return s;
}

// A missing setting reads as empty, which the code below takes as a service that is not
// configured.
std::string base(const char* key) {
    return deployment::getString(key).value_or("");
}

// An empty base stays empty: with the path added it would no longer look unconfigured, and tryFrom
// would send a request to it.
std::string geopluginUrl() {
    std::string b = base(kGeopluginBase);
    return b.empty() ? b : b + "/json.gp";
}

// Takes exactly 32 characters from 0-9 and a-f; upper-case hex is refused. None of these
// characters needs escaping in a URL.
bool isApiKey(const std::string& key) {
    if (key.size() != 32) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Built on first use and kept until the reset, so a remote change during a run does not alter it.
// Without a custom address it uses the geoplugin one, which the default field name matches.
const GeoIpService& customRow() {
    auto& s = state();
    if (!s.custom) {
        GeoIpService row{cfg::getString(cfg::countryCustomServer).value_or(""),
                         cfg::getString(cfg::countryCustomField).value_or("geoplugin_countryCode")};
        if (row.url.empty()) row.url = geopluginUrl();
        s.custom = row;
    }
    return *s.custom;
}

// The type is tested first because get_ref throws on a value that is not a string. "SA" and "sa"
// pass; "USA" and "U1" do not.
bool isTwoLetters(const json& v) {
    if (!v.is_string()) return false;
    const auto& t = v.get_ref<const std::string&>();
    if (t.size() != 2) return false;
    for (char c : t)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

// Changes only A to Z, so the result does not depend on the locale: "IQ" always becomes "iq".
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Entries that are not strings and unknown keys are dropped; duplicates stay and would be asked
// again. Services without an address stay too, and tryFrom steps over them. A missing or malformed
// list gives an empty result, so the look-up ends with nothing.
std::vector<GeoIpService> servicesInOrder() {
    std::vector<GeoIpService> out;
    auto keys = cfg::getList(cfg::countryServers);
    if (!keys || !keys->is_array()) return out;
    for (const auto& k : *keys) {
        if (!k.is_string()) continue;
        if (auto row = service(k.get<std::string>())) out.push_back(*row);
    }
    return out;
}

using Callback = std::function<void(std::optional<std::string>)>;

// Handles the service at index i; each failure moves on to i + 1. The list is shared because the
// requests finish after the caller has returned.
void tryFrom(std::shared_ptr<std::vector<GeoIpService>> services, size_t i, Callback cb,
             int generation) {
    auto& s = state();
    // A stale look-up stops without touching the fetching flag, which may by now belong to a
    // look-up of the new run.
    if (generation != s.generation) return;
    if (i >= services->size()) {
        // Cleared before the callback is scheduled, so the callback can itself start a new
        // look-up.
        s.fetching = false;
        // Later, never inside the call, even when no service was asked at all.
        engine::performWithDelay(0, [cb, generation] {
            // Checked again because a reset may come between scheduling and running.
            if (cb && generation == state().generation) cb(std::nullopt);
        });
        return;
    }
    const GeoIpService& row = (*services)[i];
    // Holds its own copy of the list pointer, so the rows stay alive while a request is under way.
    auto next = [services, i, cb, generation] { tryFrom(services, i + 1, cb, generation); };
    if (row.url.empty()) {
        next();
        return;
    }
    engine::http::Request req;
    req.url = row.url;
    req.timeoutMs = kTimeoutMs;
    req.maxBodyBytes = 64 * 1024;
    engine::http::request(
        req, [field = row.field, next, cb, generation](const engine::http::Response& r) {
            if (generation != state().generation) return;
            if (!r.ok()) {
                next();
                return;
            }
            json body = engine::parseJson(r.response);
            // The order matters: body[field] on a missing member would insert a null, so contains
            // is asked first.
            if (!body.is_object() || !body.contains(field) || !isTwoLetters(body[field])) {
                next();
                return;
            }
            std::string code = body[field].get<std::string>();
            // Saved in lower case but handed on as received: for "SA" this callback gets "SA",
            // while later calls get the saved "sa".
            app_settings::set(app_settings::userCountry, lower(code));
            if (cb) cb(code);
        });
}

} // namespace

// Names are not unique, as "il" and "ps" share one, so a name cannot be turned back into a code.
// The views point at string literals and stay valid for the whole program.
const std::vector<CountryEntry>& countries() {
    static const std::vector<CountryEntry> table = {
        {"af", "afghanistan"}, {"al", "albania"},     {"dz", "algeria"},     {"ar", "argentina"},
        {"am", "armenia"},     {"au", "australia"},   {"at", "austria"},     {"bh", "bahrain"},
        {"bd", "bangladesh"},  {"be", "belgium"},     {"bo", "bolivia"},     {"ba", "bosnia"},
        {"br", "brazil"},      {"bg", "bulgaria"},    {"ca", "canada"},      {"cl", "chile"},
        {"cn", "china"},       {"co", "colombia"},    {"cr", "costarica"},   {"hr", "croatia"},
        {"cu", "cuba"},        {"cz", "czechia"},     {"dk", "denmark"},     {"dj", "djibouti"},
        {"ec", "ecuador"},     {"eg", "egypt"},       {"er", "eritrea"},     {"ee", "estonia"},
        {"et", "ethiopia"},    {"fi", "finland"},     {"fr", "france"},      {"ge", "georgia"},
        {"de", "germany"},     {"gh", "ghana"},       {"gr", "greece"},      {"hk", "hongkong"},
        {"hu", "hungary"},     {"in", "india"},       {"id", "indonesia"},   {"ir", "iran"},
        {"iq", "iraq"},        {"ie", "ireland"},     {"it", "italy"},       {"jm", "jamaica"},
        {"jp", "japan"},       {"jo", "jordan"},      {"kw", "kuwait"},      {"lv", "latvia"},
        {"lb", "lebanon"},     {"ly", "libya"},       {"my", "malaysia"},    {"mx", "mexico"},
        {"ma", "morocco"},     {"nl", "netherlands"}, {"nz", "new zealand"}, {"ng", "nigeria"},
        {"no", "norway"},      {"om", "oman"},        {"pk", "pakistan"},    {"il", "palestine"},
        {"ps", "palestine"},   {"py", "paraguay"},    {"pl", "poland"},      {"pt", "portugal"},
        {"qa", "qatar"},       {"ro", "romania"},     {"ru", "russia"},      {"rw", "rwanda"},
        {"sa", "saudia"},      {"sn", "senegal"},     {"rs", "serbia"},      {"sg", "singapore"},
        {"sk", "slovakia"},    {"si", "slovenia"},    {"so", "somalia"},     {"za", "south africa"},
        {"kr", "south korea"}, {"es", "spain"},       {"sd", "sudan"},       {"se", "sweden"},
        {"ch", "switzerland"}, {"sy", "syria"},       {"th", "thailand"},    {"tn", "tunisia"},
        {"tr", "turkey"},      {"ae", "uae"},         {"gb", "uk"},          {"ua", "ukraine"},
        {"uy", "uruguay"},     {"us", "usa"},         {"ye", "yemen"},       {"zm", "zambia"},
        {"zw", "zimbabwe"},
    };
    return table;
}

// Two kinds of absence: a known key whose service is not configured gives a row with an empty
// address, an unknown key gives nothing at all.
std::optional<GeoIpService> service(std::string_view key) {
    if (key == "firebase") return GeoIpService{base(kOwnEndpoint), "country"};
    if (key == "geoplugin") return GeoIpService{geopluginUrl(), "geoplugin_countryCode"};
    if (key == "ip-api") {
        std::string b = base(kIpApiBase);
        return GeoIpService{b.empty() ? b : b + "/json", "countryCode"};
    }
    if (key == "ipgeolocation") {
        std::string b = base(kIpgeolocationBase);
        std::string apiKey = base(kIpgeolocationKey);
        // The key goes into the address as it stands, so only the service's own form is taken.
        if (b.empty() || !isApiKey(apiKey)) return GeoIpService{"", "country_code2"};
        return GeoIpService{b + "/ipgeo?apiKey=" + apiKey, "country_code2"};
    }
    if (key == "custom") return customRow();
    return std::nullopt;
}

// A saved value that is empty or not a string counts as absent, so getCountryCode looks the
// country up again.
std::optional<std::string> getCountrySavedCode() {
    json v = app_settings::get(app_settings::userCountry);
    if (!v.is_string() || v.get<std::string>().empty()) return std::nullopt;
    return v.get<std::string>();
}

// With a saved code the callback runs inside this call; after a look-up it runs later.
void getCountryCode(Callback cb) {
    if (auto saved = getCountrySavedCode()) {
        if (cb) cb(*saved);
        return;
    }
    auto& s = state();
    if (s.fetching) return;
    // Must be set before tryFrom: with an empty list tryFrom clears it within the call, and
    // setting it afterwards would block later look-ups.
    s.fetching = true;
    auto services = std::make_shared<std::vector<GeoIpService>>(servicesInOrder());
    tryFrom(services, 0, std::move(cb), s.generation);
}

// Either letter case is accepted: "SA" and "sa" both give "saudia". A code outside the table gives
// nothing.
std::optional<std::string> getCountryName(std::optional<std::string_view> code) {
    if (!code) return std::nullopt;
    std::string c = lower(*code);
    for (const auto& e : countries())
        if (e.code == c) return std::string(e.name);
    return std::nullopt;
}

// "KR" gives "south korea" and so "res2/friends/flags/south korea.png", space included. Whether
// the picture exists is not checked.
std::optional<std::string> getCountryFlag(std::optional<std::string_view> code) {
    auto name = getCountryName(code);
    if (!name) return std::nullopt;
    return "res2/friends/flags/" + *name + ".png";
}

// The saved country stays in the settings, so getCountryCode still answers from it after a reset.
// Raising the generation silences replies still on their way.
void resetForNewRun() {
    auto& s = state();
    s.fetching = false;
    s.custom.reset();
    ++s.generation;
}

} // namespace vendrix::UserCountry
