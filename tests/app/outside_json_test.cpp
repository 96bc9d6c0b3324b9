// Every reader of JSON from outside the program (data files, deployment settings, levels, sheet
// tables, particle files, remote values and their cache, server replies, the sign-in and trivia
// files, the ad SDK's event data) takes a text nested a reasonable depth and refuses one nested
// deeper than the shared limit, with its usual default for bad input.
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "board/puzzles.h"
#include "core/comm/DynamicLinksRest.h"
#include "core/comm/comm_datasaver.h"
#include "core/comm/firebase_config.h"
#include "core/deployment.h"
#include "engine/emitter.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "platform/auth_service.h"
#include "platform/dynamic_links.h"
#include "platform/remote_config.h"
#include "platform/signin_providers.h"
#include "rewards/ads/comm_admobWrapper.h"
#include "screens/TriviaData.h"
#include "social/FirebaseDbRest.h"
#include "support/remote_values.h"
#include "support/reply_server.h"

using namespace vendrix;
namespace fs = std::filesystem;

namespace {

// Arrays n deep: "[[[...]]]".
std::string nested(size_t n) {
    // nested(3) is "[[[]]]", and nested(0) is an empty text.
    return std::string(n, '[') + std::string(n, ']');
}

// The scan and the parser get the same texts and must agree on each one.
TEST(JsonDepth, TheScanCountsOnlyRealNesting) {
    struct Case {
        const char* what;
        std::string text;
        bool tooDeep;
    };
    // 500 brackets that would be far too deep if they counted, but they stand inside a quoted
    // text.
    const std::string quoted = "\"" + std::string(500, '[') + "\"";
    // The rows also bound the limit itself: the siblings reach 101 levels with their outer array
    // and must pass, while 200 open braces must not. The mixed row is one level too deep only
    // because its object counts along with the arrays.
    const Case cases[] = {
        {"at the limit", nested(engine::kMaxJsonDepth), false},
        {"one past it", nested(engine::kMaxJsonDepth + 1), true},
        {"objects count as well", std::string(200, '{'), true},
        {"mixed", "{\"a\":" + nested(engine::kMaxJsonDepth) + "}", true},
        {"brackets inside a text", "[" + quoted + "]", false},
        {"an escaped quote keeps the text open", "[\"\\\"" + std::string(500, '[') + "\"]", false},
        {"siblings do not add up", "[" + nested(100) + "," + nested(100) + "]", false},
        {"left open", std::string(100000, '['), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::jsonNestsTooDeep(c.text), c.tooDeep) << c.what;
        // every text here that is not too deep is good JSON
        EXPECT_EQ(engine::parseJson(c.text).is_discarded(), c.tooDeep) << c.what;
    }
}

// Gives every test an empty directory that serves both as the documents and as the resource
// folder, so write() can plant files of either kind.
class OutsideJsonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        m_dir = fs::temp_directory_path() / ("vendrix-outside-json-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // The old folders have to be read before the new ones are set, or TearDown would have
        // nothing to go back to.
        m_oldDocs = engine::baseDir(engine::BaseDir::Documents);
        m_oldRes = engine::baseDir(engine::BaseDir::Resource);
        engine::setBaseDir(engine::BaseDir::Documents, m_dir);
        engine::setBaseDir(engine::BaseDir::Resource, m_dir);
        // The refused texts would fill the log, so it is silenced; the former sink comes back from
        // the same call.
        m_prevSink = engine::setLogSink([](std::string_view) {});
    }
    void TearDown() override {
        engine::setLogSink(m_prevSink);
        engine::setBaseDir(engine::BaseDir::Documents, m_oldDocs);
        engine::setBaseDir(engine::BaseDir::Resource, m_oldRes);
        // Some readers below load or set deployment values, which would otherwise stay for the
        // next test.
        deployment::setAll({});
        fs::remove_all(m_dir);
    }
    void write(const std::string& name, const std::string& text) {
        // A failed write ends only this helper. The reader that called it goes on, but the test is
        // already marked as failed.
        ASSERT_TRUE(engine::writeFileAtomic(m_dir / name, text));
    }

    fs::path m_dir, m_oldDocs, m_oldRes;
    engine::LogSink m_prevSink;
};

// The shapes put their own object or list around the value, so a value of exactly kMaxJsonDepth
// levels ends up past the limit.
TEST_F(OutsideJsonTest, EveryReaderRefusesTextNestedPastTheLimit) {
    // Each reader gets `value` inside the shape it expects and says whether it took the text.
    struct Reader {
        const char* name;
        std::function<bool(const std::string& value)> takes;
    };
    const Reader readers[] = {
        {"data file",
         [&](const std::string& v) {
             write("fans", "{\"deep\":" + v + "}");
             // Asks where the data came from, because a saver that turned the file down still
             // exists, only with other contents.
             return DataSaver("fans").loadedFrom() == DataSaver::Source::File;
         }},
        {"deployment settings",
         [&](const std::string& v) {
             write("deployment.json", "{\"deep\":" + v + "}");
             return deployment::load("") == deployment::LoadResult::Loaded;
         }},
        {"level list",
         [](const std::string& v) {
             std::vector<PuzzleRecord> out;
             std::string error;
             // The list and its record add two levels around the value.
             return puzzles::parseList("[{\"id\":\"r1\",\"deep\":" + v + "}]", out, error);
         }},
        {"sheet table",
         [&](const std::string& v) {
             write("sheet.json", "{\"width\":4,\"height\":4,\"frames\":[],\"deep\":" + v + "}");
             return engine::readJsonResource("sheet.json", "image sheet").has_value();
         }},
        {"particle file",
         [&](const std::string& v) {
             write("fire.json", "{\"maxParticles\":1,\"deep\":" + v + "}");
             return engine::Emitter::fromFile("fire.json") != nullptr;
         }},
        {"remote value",
         [](const std::string& v) {
             return firebase_config::decode("[" + v + "]").kind ==
                    firebase_config::Decoded::Kind::Value;
         }},
        {"remote cache",
         [&](const std::string& v) {
             write("rc_cache", "{\"fetchedAt\":1,\"entries\":{\"deep\":" + v + "}}");
             // Nothing is fetched from this address; init has to find the value in the cache file
             // written just before.
             platform::HttpRemoteConfig rc("http://127.0.0.1:9/", "rc_cache");
             rc.init();
             return !rc.getString("deep").empty();
         }},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        // Must come out true, or the two refusals below would prove nothing: a reader that
        // dislikes the shape itself would pass them as well.
        EXPECT_TRUE(r.takes(nested(100)));
        EXPECT_FALSE(r.takes(nested(engine::kMaxJsonDepth)));
        // Far deeper than the limit, where a parser that calls itself for each level could run out
        // of stack instead of refusing.
        EXPECT_FALSE(r.takes(nested(100000)));
    }
}

// The same for what servers, services and stored files of the sign-in and the trivia hand over:
// each reader gets a reply of its own shape with one more field nested `value` deep.
TEST_F(OutsideJsonTest, EveryReplyReaderRefusesTextNestedPastTheLimit) {
    // One server for all readers. Each sets its reply before it sends its request, so the order
    // inside the closures matters.
    vendrix::testing::ReplyServer server;
    ASSERT_TRUE(server.ok());
    testing_support::RemoteValues remote;
    // A trivia document of twenty facts with one more field.
    auto trivia = [](const std::string& v) {
        // Twenty equal facts, with a comma before each but the first. The extra field is placed at
        // the top level, beside the books.
        std::string items;
        for (int i = 0; i < 20; ++i)
            items += std::string(i ? "," : "") + R"({"text": "t"})";
        return R"({"version": 1, "books": {"1": {"items": [)" + items + "]}}, \"deep\": " + v + "}";
    };
    // Runs the HTTP client until done holds (the server answers on its own thread).
    auto until = [](const std::function<bool()>& done) {
        // Bounded, so a reader whose callback never comes fails the test instead of hanging it.
        for (int i = 0; i < 500 && !done(); ++i)
            engine::http::poll(10);
        return done();
    };
    struct Reader {
        const char* name;
        std::function<bool(const std::string& value)> takes;
    };
    const Reader readers[] = {
        {"short link",
         [&](const std::string& v) {
             server.reply(R"({"shortLink": "https://s.example/a", "deep": )" + v + "}");
             platform::dynamic_links::configure(server.url("/shorten"));
             // Stays empty until the callback runs, which keeps "no answer yet" apart from an
             // answer without a link.
             std::optional<nlohmann::json> got;
             platform::dynamic_links::shortenLink("https://l.example/x",
                                                  [&](const nlohmann::json& r) { got = r; });
             // A refused reply calls back as well, only without a "url". The wait stands first, so
             // got is not read while it is empty.
             return until([&] { return got.has_value(); }) && got->contains("url");
         }},
        {"short link of the links module",
         [&](const std::string& v) {
             server.reply(R"({"shortLink": "https://s.example/a", "deep": )" + v + "}");
             // The module is reset before the endpoint is set, so that it works with this server's
             // address and nothing from before.
             DynamicLinksRest::resetForNewRun();
             deployment::setAll({{"shortLinksEndpoint", server.url("/shorten")}});
             // The outer optional says that the callback has run, the inner one whether it brought
             // a link.
             std::optional<std::optional<std::string>> got;
             DynamicLinksRest::shortenUrl("https://l.example/x",
                                          [&](const std::optional<std::string>& r) { got = r; });
             return until([&] { return got.has_value(); }) && got->has_value();
         }},
        {"account service token",
         [&](const std::string& v) {
             server.reply(R"({"user_id": "u1", "id_token": "t", "deep": )" + v + "}");
             platform::auth::setServiceUrl(server.url());
             std::optional<platform::auth::TokenResult> got;
             platform::auth::getIdTokenFor("u1", "r1", [&](const auto& r) { got = r; });
             // Being answered is not enough; the answer must also not be an error.
             return until([&] { return got.has_value(); }) && !got->isError;
         }},
        {"account service sign-in",
         [&](const std::string& v) {
             server.reply(R"({"localId": "u1", "refreshToken": "r1", "deep": )" + v + "}");
             platform::auth::setServiceUrl(server.url());
             std::optional<platform::auth::SignInReply> got;
             platform::auth::signInWithIdp("google.com", "c", [&](const auto& r) { got = r; });
             return until([&] { return got.has_value(); }) && !got->isError;
         }},
        {"sign-in provider's credential",
         [&](const std::string& v) {
             server.reply(R"({"credential": "c1", "deep": )" + v + "}");
             platform::auth::setServiceUrl(server.url());
             std::optional<std::optional<std::string>> got;
             platform::signin::Script account;
             account.subject = "s1";
             platform::signin::credentialFor(platform::signin::Provider::Google, account,
                                             [&](std::optional<std::string> c) { got = c; });
             return until([&] { return got.has_value(); }) && got->has_value();
         }},
        {"sign-in's stored account",
         [&](const std::string& v) {
             // The email is a number on purpose: a side field of the wrong kind must not cost the
             // remembered subject, so depth remains the only reason to refuse.
             write("google_signin", R"({"subject": "s1", "email": 5, "deep": )" + v + "}");
             return platform::signin::googleRememberedSubject() == std::optional<std::string>("s1");
         }},
        {"realtime database reply",
         [](const std::string& v) {
             // No server is needed, since the reply is put into an event by hand and read
             // directly. Two objects lie around the value here.
             DbEvent e;
             e.status = 200;
             e.response = R"({"a": {"deep": )" + v + "}}";
             return !FirebaseDbRest::queryResult(e).isError;
         }},
        {"trivia download",
         [&](const std::string& v) {
             remote.set("triviaUrl", server.url("/triv.json"));
             TriviaData::resetForNewRun();
             // Answers at once with its own copy of the document, so the result stands as soon as
             // prepareData returns.
             TriviaData::setHttpGet([doc = trivia(v)](const std::string&, auto done) {
                 done(TriviaData::HttpReply{true, 200, doc});
             });
             TriviaData::prepareData();
             // Read before the reset below, which would clear it.
             const bool ready = TriviaData::isReady();
             TriviaData::setHttpGet(nullptr);
             TriviaData::resetForNewRun();
             return ready;
         }},
        {"trivia's stored file",
         [&](const std::string& v) {
             remote.set("triviaUrl", server.url("/triv.json"));
             TriviaData::resetForNewRun();
             // The file has to be in place before prepareData looks for it.
             write(TriviaData::kFile, trivia(v));
             // The download that follows never answers: what is ready is the stored file.
             TriviaData::setHttpGet([](const std::string&, auto) {});
             TriviaData::prepareData();
             const bool ready = TriviaData::isReady();
             TriviaData::setHttpGet(nullptr);
             TriviaData::resetForNewRun();
             return ready;
         }},
        {"ad SDK event data",
         [](const std::string& v) {
             comm_admobWrapper::resetForNewRun();
             std::string placement;
             // The callback writes into the local placement, so the module must drop it before
             // this function returns. The second reset does that.
             comm_admobWrapper::initFullscreen([&](const AdEvent& e) { placement = e.placement; },
                                               nlohmann::json::object());
             comm_admobWrapper::onSdkEvent("loaded", "admob", "interstitial",
                                           R"({"adUnitId": "u1", "deep": )" + v + "}");
             comm_admobWrapper::resetForNewRun();
             // The placement is empty until an event arrives, so a refused event leaves it unequal
             // to "u1".
             return placement == "u1";
         }},
    };
    // The same three depths as for the files, against the same shared limit.
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(r.takes(nested(100)));
        EXPECT_FALSE(r.takes(nested(engine::kMaxJsonDepth)));
        EXPECT_FALSE(r.takes(nested(100000)));
    }
    // These modules keep the addresses of the server, which goes away at the end of the test, so
    // they are reset while it still runs. The HTTP client comes last, after the modules that used
    // it.
    platform::dynamic_links::resetForNewRun();
    DynamicLinksRest::resetForNewRun();
    platform::auth::resetForNewRun();
    engine::http::reset();
}

} // namespace
