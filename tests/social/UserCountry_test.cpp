/*
 * Checks the country table and the look-up that finds a user's country by asking web services one
 * after another. The table tests compare codes, names and flag pictures. The look-up tests share
 * one local server, where the path of a URL says how a service behaves and which code it gives.
 * deploy() points the settings at such paths, lookup() drives the network and the frame clock
 * until the callback comes, and asked() reads the server's log to show who was contacted and in
 * what order. Because that log and the saved country outlive a single look-up, they have to be
 * cleared before a fresh count.
 */
#include "social/UserCountry.h"

#include <chrono>
#include <set>

#include "engine/http.h"
#include "social_fixture.h"
#include "support/dev_server.h"

namespace vendrix::test {
namespace {

using nlohmann::json;
using vendrix::testing::DevServer;
namespace C = UserCountry;

// The row count is pinned, so adding or removing a country means changing 93 here too. Codes must
// be unique, but names need not be: "ps" and "il" share one.
TEST(CountryTable, NamesAndFlags) {
    EXPECT_EQ(C::countries().size(), 93u);
    std::set<std::string_view> codes;
    for (const auto& e : C::countries()) {
        EXPECT_TRUE(codes.insert(e.code).second) << e.code << " twice";
        EXPECT_EQ(e.code.size(), 2u);
    }
    struct Case {
        std::optional<std::string> code;
        std::optional<std::string> name;
    };
    // "SA" beside "sa" shows that case is ignored. An unknown code, an empty one and an absent one
    // give no name instead of a fallback country.
    const Case cases[] = {
        {"ps", "palestine"},   {"il", "palestine"},    {"sa", "saudia"},
        {"gb", "uk"},          {"us", "usa"},          {"ae", "uae"},
        {"nz", "new zealand"}, {"cr", "costarica"},    {"hk", "hongkong"},
        {"kr", "south korea"}, {"za", "south africa"}, {"SA", "saudia"},
        {"xx", std::nullopt},  {"", std::nullopt},     {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The view borrows the string inside c.code, which lives in the cases array for longer
        // than the call.
        auto code = c.code ? std::optional<std::string_view>(*c.code) : std::nullopt;
        EXPECT_EQ(C::getCountryName(code), c.name) << c.code.value_or("<none>");
    }
    // The picture is named after the country's name, not its code: "gb" is called "uk", so its
    // file is uk.png.
    EXPECT_EQ(C::getCountryFlag("gb"), "res2/friends/flags/uk.png");
    EXPECT_EQ(C::getCountryFlag("xx"), std::nullopt);
}

TEST(CountryTable, EveryCountryHasItsFlagPicture) {
    for (const auto& e : C::countries()) {
        auto flag = C::getCountryFlag(e.code);
        // Fatal on purpose, because the next statement dereferences the optional.
        ASSERT_TRUE(flag) << e.code;
        EXPECT_TRUE(engine::fileExists(engine::pathForFile(*flag, engine::BaseDir::Resource)))
            << *flag;
    }
}

class CountryLookupTest : public SocialTest {
  protected:
    static void SetUpTestSuite() { server = std::make_unique<DevServer>("geoip"); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        SocialTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no look-up runs against
        // a server that did not start.
        ASSERT_TRUE(server->ok());
        blocking("DELETE", "/geoip/log");
    }

    // Every service answers as its mode says, with its code.
    struct Modes {
        // The part before the slash picks the behaviour and the part after it the code. The four
        // default codes differ, so the code that comes back tells which service supplied it.
        std::string firebase = "ok/SA", geoplugin = "ok/EG", ipApi = "ok/JO",
                    ipgeolocation = "ok/AE";
        std::string apiKey = "0123456789abcdef0123456789abcdef";
    };
    // Modes left out of the argument stay "ok", so a test names only the services that should
    // misbehave. The "/country" ending on the first URL is what asked() later reports for that
    // service.
    void deploy(const Modes& m) {
        deployment::setAll({{"countryLookupUrl", server->url("/geoip/" + m.firebase + "/country")},
                            {"geopluginUrl", server->url("/geoip/" + m.geoplugin)},
                            {"ipApiUrl", server->url("/geoip/" + m.ipApi)},
                            {"ipgeolocationUrl", server->url("/geoip/" + m.ipgeolocation)},
                            {"ipgeolocationApiKey", m.apiKey}});
        C::resetForNewRun();
    }

    // Turns the asynchronous request into a plain call by polling at most 500 times. No answer and
    // an empty body look the same to the caller: both give "".
    std::string blocking(const std::string& method, const std::string& path) {
        std::optional<std::string> body;
        engine::http::Request r;
        r.url = server->url(path);
        r.method = method;
        engine::http::request(r, [&](const engine::http::Response& res) { body = res.response; });
        for (int i = 0; i < 500 && !body; ++i)
            engine::http::poll(10);
        return body.value_or("");
    }
    // The forms asked, in order ("country", "json.gp", "json", "ipgeo", "custom").
    std::vector<std::string> asked() {
        std::vector<std::string> out;
        // Parsing without exceptions gives a discarded value for bad text, which is not an array,
        // so a failed read of the log ends as an empty list.
        json log = json::parse(blocking("GET", "/geoip/log"), nullptr, false);
        if (!log.is_array()) return out;
        for (const auto& p : log) {
            std::string s = p.get<std::string>();
            // "/geoip/ok/EG/json.gp" becomes "json.gp". With no slash, rfind gives npos, and npos
            // + 1 wraps to 0, which keeps the whole string.
            out.push_back(s.substr(s.rfind('/') + 1));
        }
        return out;
    }

    struct Outcome {
        bool called = false;
        std::optional<std::string> code;
        double wallMs = 0;
    };
    // One look-up, the network and the frame clock moved on until it answers (or 8 s pass).
    Outcome lookup() {
        Outcome o;
        // Real time, unlike the stepped frame clock, so the loop ends even if no callback comes;
        // called then stays false.
        auto start = std::chrono::steady_clock::now();
        C::getCountryCode([&o](std::optional<std::string> code) {
            o.called = true;
            o.code = code;
        });
        while (!o.called && std::chrono::steady_clock::now() - start < std::chrono::seconds(8)) {
            engine::http::poll(5);
            engine::Runtime::get().stepVirtual();
        }
        o.wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        return o;
    }
    std::optional<std::string> saved() { return C::getCountrySavedCode(); }

    static std::unique_ptr<DevServer> server;
};
std::unique_ptr<DevServer> CountryLookupTest::server;

TEST_F(CountryLookupTest, FirstGoodAnswerWins) {
    struct Case {
        const char* what;
        Modes modes;
        std::optional<std::string> code;
        std::vector<std::string> asked;
    };
    // In the last case the upper-case key keeps "ipgeo" from being asked. The custom row then asks
    // the geoplugin address a second time, which explains the repeated "json.gp", and its answer
    // lacks the country again, so no code is left.
    const Case cases[] = {
        {"first answers", {}, "SA", {"country"}},
        {"not JSON", {.firebase = "notjson/SA"}, "EG", {"country", "json.gp"}},
        {"three letters refused", {.firebase = "ok/SAU"}, "EG", {"country", "json.gp"}},
        {"error, no member, a number",
         {.firebase = "error/SA", .geoplugin = "missing/EG", .ipApi = "number/JO"},
         "AE",
         {"country", "json.gp", "json", "ipgeo"}},
        {"a key not of the service's form is not sent",
         {.firebase = "missing/SA",
          .geoplugin = "missing/EG",
          .ipApi = "missing/JO",
          .apiKey = "0123456789ABCDEF0123456789ABCDEF"},
         std::nullopt, // the custom row defaults to the geoplugin endpoint
         {"country", "json.gp", "json", "json.gp"}},
    };
    for (const auto& c : cases) {
        deploy(c.modes);
        // A saved country is answered without asking anyone, so the code from the previous case
        // would otherwise hide this one.
        app_settings::set(app_settings::userCountry, nullptr);
        blocking("DELETE", "/geoip/log");
        auto o = lookup();
        EXPECT_TRUE(o.called) << c.what;
        EXPECT_EQ(o.code, c.code) << c.what;
        EXPECT_EQ(asked(), c.asked) << c.what;
    }
}

TEST_F(CountryLookupTest, AnswerSavedLowerCaseForGood) {
    deploy({});
    auto o = lookup();
    EXPECT_EQ(o.code, "SA") << "the callback gets the code as the service gave it";
    EXPECT_EQ(saved(), "sa");
    EXPECT_EQ(readDocJson("settings2")["userCountry"], "sa");
    // Later calls answer from the setting at once, without asking anyone.
    std::optional<std::string> now;
    // No polling follows, so the check below passes only if the callback runs inside the call
    // itself.
    C::getCountryCode([&now](std::optional<std::string> c) { now = c; });
    EXPECT_EQ(now, "sa");
    EXPECT_EQ(asked().size(), 1u);
}

TEST_F(CountryLookupTest, SlowServiceTimesOut) {
    deploy({.firebase = "slow/SA", .geoplugin = "hang/EG"});
    auto o = lookup();
    EXPECT_EQ(o.code, "JO");
    // The first two services never answer in time, so the third is reached after two full
    // time-outs. The 100 ms taken off allows for timer inaccuracy.
    EXPECT_GE(o.wallMs, 2 * C::kTimeoutMs - 100) << "two services waited out";
    EXPECT_LT(o.wallMs, 6000) << "and no longer than their time-outs";
    EXPECT_EQ(saved(), "jo");
}

TEST_F(CountryLookupTest, AllFailThenANewLookUp) {
    deploy({.firebase = "error/SA",
            .geoplugin = "notjson/EG",
            .ipApi = "missing/JO",
            .ipgeolocation = "number/AE"});
    auto first = lookup();
    EXPECT_TRUE(first.called);
    EXPECT_EQ(first.code, std::nullopt);
    EXPECT_EQ(saved(), std::nullopt);
    auto n = asked().size();
    // Four services plus the custom row, which falls back to the geoplugin address. The log is not
    // cleared before the second look-up, hence 2 * n, or 10, afterwards.
    EXPECT_EQ(n, 5u);
    auto second = lookup();
    EXPECT_TRUE(second.called);
    EXPECT_EQ(asked().size(), 2 * n) << "a failed look-up is tried again in full";
}

TEST_F(CountryLookupTest, OrderFromRemoteConfigurationAndTheCustomRow) {
    deploy({});
    // Remote values are JSON text, so plain strings go through dump() as well and keep their
    // quotes. "ip-api" fails and "custom" answers, so "firebase", last in the list, is not
    // reached.
    remote->setActive("countryServers", json({"ip-api", "nonsense", "custom", "firebase"}).dump());
    remote->setActive("countryCustomServer",
                      json(server->url("/geoip/ok/QA/custom?field=cc")).dump());
    remote->setActive("countryCustomField", json("cc").dump());
    C::resetForNewRun();
    deploy({.ipApi = "error/JO"});
    auto o = lookup();
    EXPECT_EQ(o.code, "QA");
    EXPECT_EQ(asked(), (std::vector<std::string>{"json", "custom"}))
        << "an unknown key is skipped and the others keep their order";
}

TEST_F(CountryLookupTest, ACallDuringALookUpIsDropped) {
    deploy({.firebase = "slow/SA"});
    std::vector<std::string> calls;
    // Dereferencing c relies on a code being found: the slow first service is given up and the
    // second answers EG by default.
    C::getCountryCode([&calls](std::optional<std::string> c) { calls.push_back("1 " + *c); });
    C::getCountryCode([&calls](std::optional<std::string>) { calls.push_back("2"); });
    auto start = std::chrono::steady_clock::now();
    while (calls.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(6)) {
        engine::http::poll(5);
        engine::Runtime::get().stepVirtual();
    }
    // Runs on after the first answer, so that a late second callback would still show up in calls.
    frames(100);
    EXPECT_EQ(calls, std::vector<std::string>{"1 EG"});
    EXPECT_EQ(asked(), (std::vector<std::string>{"country", "json.gp"})) << "one look-up ran";
}

} // namespace
} // namespace vendrix::test
