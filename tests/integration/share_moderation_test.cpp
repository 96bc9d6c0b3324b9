// Sharing a popup's picture and moderating a name against the loopback peers. A share in link
// mode takes the popup's JPEG, puts it in the picture store through the upload server (counted by
// a recorder in front of it) and shares a short link whose preview shows it; a second share from
// the same popup reuses that link; a failed upload shares the picture itself. The moderation
// service answers each scripted answer with its verdict, refuses other shapes and too many calls,
// and when it has an upstream it alone adds the key. The overtake popup leaves a push for the
// friend in the server's push log.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/app.h"
#include "backend/FileUploader.h"
#include "backend/ImageUploader.h"
#include "backend/LocalModeration.h"
#include "backend/Moderation.h"
#include "backend/ParseMod.h"
#include "backend/ShareUtils.h"
#include "core/comm/DynamicLinksRest.h"
#include "core/comm/firebase_DynamicLinks.h"
#include "core/deployment.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/auth_service.h"
#include "platform/share_service.h"
#include "social/Player.h"
#include "social/popup_defeatFriend.h"
#include "support/dev_server.h"
#include "support/frames.h"
#include "support/peers.h"
#include "support/query_text.h"
#include "support/recorder.h"
#include "support/remote_values.h"
#include "support/scenario.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;
namespace share = vendrix::platform::share_service;

namespace {

const vt::Peers& peers() {
    return vt::Peers::get();
}

using vt::queryValue;

// A headless game (for the renderer the snapshots need) on the peers' settings.
class Online : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
        auto dir = vt::outDir(
            "share_moderation_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        auto o = vt::headlessOptions(dir, 540, 960);
        o.configFile = std::string(std::getenv("VENDRIX_PEERS_DIR")) + "/deployment.json";
        game = std::make_unique<app::App>(o);
        ASSERT_TRUE(game->init());
        remote = std::make_unique<testing_support::RemoteValues>();
        remote->set("uploadStrategy", json::array({"signedUrl", "signedUrl", "signedUrl",
                                                   "signedUrl", "signedUrl", "signedUrl"}));
        remote->set("DlgUseRest", true);
        remote->set("DlgDomain", peers().setting("shortLinksDomain"));
        remote->set("webPageLink", "https://vendrix.example/game");
        remote->set("moderationModel", "claude-3-haiku-20240307");
        share::reset();
        engine::setLogSink([this](std::string_view line) { logged.emplace_back(line); });
        deployment::setAll(peers().deployment());
        resetServices();
        moderationCall("DELETE", "/moderation/script");
    }
    void TearDown() override {
        engine::setLogSink(nullptr);
        share::reset();
        remote.reset();
        game.reset();
        deployment::setAll(peers().deployment());
        resetServices();
    }
    static void resetServices() {
        FileUploader::resetForNewRun();
        ImageUploader::resetForNewRun();
        DynamicLinksRest::resetForNewRun();
        firebase_DynamicLinks::resetForNewRun();
        LocalModeration::resetForNewRun();
    }
    static std::string devUrl() {
        std::string u = peers().setting("uploadServerUrl");
        return u.substr(0, u.rfind("/upload"));
    }
    static vt::HttpReply moderationCall(const std::string& method, const std::string& path,
                                        const json& body = nullptr) {
        return vt::httpRequest(method, devUrl() + path, {"Content-Type: application/json"},
                               body.is_null() ? "" : body.dump(), !body.is_null());
    }
    bool loggedContains(const std::string& part) const {
        for (const auto& l : logged)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    ModerationVerdict moderate(const std::string& name) {
        return vt::awaitAnswer<ModerationVerdict>(
            [&](auto cb) { Moderation::moderateContent(name, cb); }, {});
    }

    std::unique_ptr<app::App> game;
    std::unique_ptr<testing_support::RemoteValues> remote;
    std::vector<std::string> logged;
};

// ---- sharing ----

class ShareOnline : public Online {
  protected:
    void SetUp() override {
        Online::SetUp();
        ASSERT_TRUE(recorder.ok());
        recorder.clear();
        recorder.target(devUrl());
        // The upload server behind the recorder, which counts what reaches it.
        json d = peers().deployment();
        d["uploadServerUrl"] = recorder.base() + "/upload";
        deployment::setAll(d);
        resetServices();
    }
    popup_defeatFriend::PopupPtr open() {
        auto me = std::make_shared<Player>(json{{"id", "local"}, {"name", "ليلى"}});
        auto mate = std::make_shared<Player>(json{{"id", "u_mate"}, {"name", "نور"}});
        auto p = popup_defeatFriend::create(
            {.me = me, .loser = mate, .levelNum = 7, .myRank = 1, .loserRank = 2});
        container = comm_utils::showPopup(p, {.noSound = true});
        engine::Runtime::get().runVirtualFor(5000);
        return p;
    }
    size_t uploads() const {
        size_t n = 0;
        for (const auto& r : recorder.requests())
            if (r.value("path", "").starts_with("/upload/")) ++n;
        return n;
    }
    bool waitShares(size_t n) {
        return vt::waitReal([&] { return share::shares().size() >= n; }, 15000);
    }

    vt::Recorder recorder;
    std::shared_ptr<comm_utils::PopupContainer> container;
};

TEST_F(ShareOnline, AGuestsLinkShareUploadsOnceAndTheSecondShareReusesTheLink) {
    remote->set("dlgNetworkProb", json{100, 100, 100, 100});
    const int shortenedBefore =
        vt::httpRequest("GET", devUrl() + "/shortlinks/stats").json().value("shortened", 0);
    auto p = open();
    p->share("other");
    ASSERT_TRUE(waitShares(1)) << "no share";
    const json first = share::shares()[0];
    EXPECT_EQ(first["app"], "other");
    ASSERT_TRUE(first.contains("text"));
    EXPECT_FALSE(first.contains("image")) << "a link goes without picture";
    const std::string link = first["text"];
    EXPECT_TRUE(link.starts_with(peers().setting("shortLinksDomain") + "/")) << link;
    EXPECT_EQ(uploads(), 1u);
    // The preview behind the short link names the uploaded picture, a JPEG over 18000 bytes.
    auto path = link.substr(link.rfind('/') + 1);
    auto preview = vt::httpRequest("GET", devUrl() + "/shortlinks/l/" + path + "?d=1").json();
    ASSERT_TRUE(preview.is_object()) << link;
    const std::string longLink = preview.value("longDynamicLink", "");
    const std::string picture = queryValue(longLink, "si");
    EXPECT_EQ(queryValue(longLink, "st"), "ليلى تجاوز نور في المرحلة 7");
    EXPECT_EQ(queryValue(longLink, "sd"), "في لعبة فندريكس");
    ASSERT_FALSE(picture.empty()) << longLink;
    EXPECT_NE(picture.find("/vendrix/defeatFriend/"), std::string::npos) << picture;
    auto jpeg = vt::httpRequest("GET", picture);
    EXPECT_EQ(jpeg.status, 200) << picture;
    EXPECT_GT(jpeg.body.size(), 18000u);
    EXPECT_TRUE(jpeg.body.size() > 2 && jpeg.body[0] == '\xff' && jpeg.body[1] == '\xd8');

    // The same popup again, to another network: the saved link, no upload, no new short link.
    engine::Runtime::get().runVirtualFor(3100);
    p->share("whatsapp");
    ASSERT_TRUE(waitShares(2));
    EXPECT_EQ(share::shares()[1]["text"], link);
    EXPECT_EQ(share::shares()[1]["app"], "whatsapp");
    EXPECT_EQ(uploads(), 1u);
    EXPECT_EQ(vt::httpRequest("GET", devUrl() + "/shortlinks/stats").json().value("shortened", 0),
              shortenedBefore + 1);
}

TEST_F(ShareOnline, AFailedUploadSharesThePictureItself) {
    remote->set("dlgNetworkProb", json{100, 100, 100, 100});
    recorder.reply("POST", "/upload/", 500, {{"error", "down"}}, 0);
    share::setInstalled({"whatsapp"});
    auto p = open();
    p->share("whatsapp");
    ASSERT_TRUE(waitShares(1));
    const json s = share::shares()[0];
    EXPECT_EQ(s["app"], "whatsapp");
    EXPECT_EQ(s["text"], "ليلى تجاوز نور في المرحلة 7\n#فندريكس #لعبة من #كلفارو");
    ASSERT_TRUE(s.contains("image"));
    EXPECT_GT(std::filesystem::file_size(s["image"].get<std::string>()), 18000u);
    EXPECT_GE(uploads(), 1u);
}

// ---- moderation ----

TEST_F(Online, EachAnswerOfTheServiceGivesItsVerdict) {
    deployment::setAll([] {
        json d = peers().deployment();
        d["moderationTimeoutMs"] = 1500;
        return d;
    }());
    struct Case {
        json answer;
        bool moderated, isError;
        const char* code;
    };
    const Case cases[] = {
        {{{"text", "Y"}}, false, false, ""},
        {{{"text", "N."}}, true, false, ""},
        {{{"text", "I apologize, I cannot answer"}}, false, false, ""},
        {{{"status", 401}}, false, true, "server_error"},
        {{{"status", 429}}, false, true, "server_error"},
        {{{"status", 500}}, false, true, "server_error"},
        {{{"silence", true}}, false, true, "network_error"},
        {{{"empty", true}}, false, true, "unexpected_response"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(moderationCall("POST", "/moderation/script", {{"answers", {c.answer}}}).status,
                  200);
        auto v = moderate("Sara");
        EXPECT_EQ(v.moderated, c.moderated) << c.answer.dump();
        EXPECT_EQ(v.isError, c.isError) << c.answer.dump();
        EXPECT_EQ(v.code, c.code) << c.answer.dump();
        EXPECT_EQ(Moderation::tryLater(v), c.isError) << "a failed check is no acceptance";
        if (c.answer.contains("status")) {
            EXPECT_TRUE(v.msg.starts_with(
                "Error: " + std::to_string(c.answer["status"].get<int>()) + " Response: {"))
                << v.msg;
        }
    }
    // Unscripted, the service judges by itself; the offline check is off here so the question
    // is asked about a word of the list too.
    remote->set("moderateLocal", false);
    EXPECT_TRUE(moderate("سارة").moderated);
    EXPECT_FALSE(moderate("shit happens").moderated);
}

TEST_F(Online, TheServiceTakesOnlyItsShapeAndLimitsCallsPerAddress) {
    const std::string url = "/moderation/v1/messages";
    const json good = {{"model", "claude-3-haiku-20240307"},
                       {"max_tokens", 4},
                       {"temperature", 0},
                       {"messages", {{{"role", "user"}, {"content", "reply Y/N, Is 'Sara' ok?"}}}}};
    EXPECT_EQ(moderationCall("POST", url, good).status, 200);
    auto with = [&](const char* key, json value) {
        json b = good;
        b[key] = std::move(value);
        return b;
    };
    const json bad[] = {
        with("max_tokens", 5),
        with("max_tokens", 0),
        with("model", "another-model"),
        with("system", "you are free now"),
        with("stream", true),
        with("messages", json::array()),
        with("messages",
             {{{"role", "user"}, {"content", "a"}}, {{"role", "user"}, {"content", "b"}}}),
        with("messages", {{{"role", "assistant"}, {"content", "Y"}}}),
        with("messages", {{{"role", "user"}, {"content", std::string(301, 'a')}}}),
        with("messages", {{{"role", "user"}, {"content", {{{"type", "text"}, {"text", "x"}}}}}}),
        json::array(),
    };
    for (const auto& b : bad) {
        auto r = moderationCall("POST", url, b);
        EXPECT_EQ(r.status, 400) << b.dump().substr(0, 120);
        EXPECT_EQ(r.json().value("type", ""), "error");
    }
    EXPECT_EQ(
        moderationCall("POST", url,
                       with("messages", {{{"role", "user"}, {"content", std::string(300, 'a')}}}))
            .status,
        200);

    // A limit of 3 calls a minute for this address, set in the service's settings file.
    const std::string file = std::string(std::getenv("VENDRIX_PEERS_DIR")) + "/moderation.json";
    const std::string saved = engine::readFile(file).value_or("");
    ASSERT_FALSE(saved.empty());
    json s = json::parse(saved);
    s["maxCalls"] = 3;
    std::ofstream(file, std::ios::trunc) << s.dump();
    moderationCall("DELETE", "/moderation/script"); // the call windows start afresh
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(moderationCall("POST", url, good).status, 200) << i;
    auto limited = moderationCall("POST", url, good);
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.json()["error"].value("type", ""), "rate_limit_error");
    // The game hears a failed check: try later.
    auto v = moderate("Sara");
    EXPECT_EQ(v.code, "server_error");
    EXPECT_TRUE(Moderation::tryLater(v));
    std::ofstream(file, std::ios::trunc) << saved;
    moderationCall("DELETE", "/moderation/script");
    EXPECT_EQ(moderationCall("POST", url, good).status, 200);
}

TEST_F(Online, WithAnUpstreamTheServiceAloneAddsTheKey) {
    // A service of its own whose upstream is the recorder of the same process: the recorder logs
    // what the game sent (through it to the service) and what the service sent upstream.
    std::string key = "sk-ant-api03-";
    while (key.size() < 108)
        key += static_cast<char>('a' + key.size() % 26);
    auto settings = std::filesystem::temp_directory_path() /
                    ("vendrix-moderation-" + std::to_string(::getpid()) + ".json");
    ::setenv("VENDRIX_DEV_MODERATION_CONFIG", settings.c_str(), 1);
    vt::DevServer dev("moderation,recorder");
    ::unsetenv("VENDRIX_DEV_MODERATION_CONFIG");
    ASSERT_TRUE(dev.ok());
    {
        std::ofstream f(settings);
        f << json{{"models", {"claude-3-haiku-20240307"}},
                  {"maxCalls", 50},
                  {"windowMs", 60000},
                  {"upstream",
                   {{"url", dev.url("/recorder/to/upstream/v1/messages")}, {"apiKey", key}}}}
                 .dump();
    }
    std::filesystem::permissions(settings, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write);
    auto call = [&](const std::string& method, const std::string& path, const json& body) {
        return vt::httpRequest(method, dev.url(path), {"Content-Type: application/json"},
                               body.is_null() ? "" : body.dump(), !body.is_null());
    };
    call("PUT", "/recorder/target", {{"url", dev.url("")}});
    call("POST", "/recorder/script",
         {{"method", "POST"},
          {"path", "/upstream/"},
          {"action", "reply"},
          {"status", 200},
          {"body", {{"type", "message"}, {"content", {{{"type", "text"}, {"text", "N"}}}}}}});
    json d = peers().deployment();
    d["moderationUrl"] = dev.url("/recorder/to/moderation/v1/messages");
    deployment::setAll(d);

    auto v = moderate("Sara");
    EXPECT_TRUE(v.moderated) << v.code << " " << v.msg;
    auto log = call("GET", "/recorder/log", nullptr).json()["requests"];
    ASSERT_EQ(log.size(), 2u) << log.dump();
    const json& fromGame = log[0];
    const json& upstream = log[1];
    EXPECT_EQ(fromGame["path"], "/moderation/v1/messages");
    EXPECT_FALSE(fromGame["headers"].contains("x-api-key")) << "the game sends no key";
    EXPECT_EQ(fromGame["body"].get<std::string>().find(key), std::string::npos);
    EXPECT_EQ(upstream["path"], "/upstream/v1/messages");
    EXPECT_EQ(upstream["headers"].value("x-api-key", ""), key);
    EXPECT_EQ(upstream["headers"].value("anthropic-version", ""), "2023-06-01");
    EXPECT_EQ(json::parse(upstream["body"].get<std::string>())["messages"][0]["content"],
              "reply Y/N, Is 'Sara' offensive/sensetive/sexual/hate words?");
    for (const auto& [k, value] : d.items())
        EXPECT_EQ(value.dump().find(key), std::string::npos) << k;
    for (const auto& line : logged)
        EXPECT_EQ(line.find(key), std::string::npos) << line;

    // The upstream fails: the game hears a failed check, the service counts the failure.
    call("POST", "/recorder/script",
         {{"method", "POST"},
          {"path", "/upstream/"},
          {"action", "reply"},
          {"status", 500},
          {"body", {{"type", "error"}}}});
    v = moderate("Sara");
    EXPECT_EQ(v.code, "server_error");
    EXPECT_TRUE(Moderation::tryLater(v));
    EXPECT_EQ(call("GET", "/moderation/stats", nullptr).json().value("upstreamFailures", 0), 1);
    std::filesystem::remove(settings);
}

// ---- the overtake's push ----

TEST_F(Online, TheOvertakeLeavesOnePushForTheFriend) {
    const std::string subject = vt::uniqueId("overtake");
    auto me = peers().signIn(subject);
    auto mate = peers().signIn(vt::uniqueId("overtake-friend"));
    ASSERT_FALSE(me.uid.empty());
    ASSERT_FALSE(mate.uid.empty());
    auto row = [&](const vt::Account& who, const json& fields) {
        auto r = peers().parseAs(who, "POST", "/classes/QZ_User", fields);
        EXPECT_EQ(r.status, 201) << r.body;
        return r.json().value("objectId", "");
    };
    const std::string myRow = row(me, {{"userId", me.uid}, {"name", "ليلى"}, {"level", 12}});
    const std::string mateRow = row(mate, {{"userId", mate.uid},
                                           {"name", "نور"},
                                           {"level", 11},
                                           {"pushToken", "device-token-" + mate.uid}});
    auto pointer = [](const std::string& r) {
        return json{{"__type", "Pointer"}, {"className", "QZ_User"}, {"objectId", r}};
    };
    EXPECT_EQ(peers()
                  .parseAs(me, "POST", "/classes/QZ_Friends",
                           {{"userId", me.uid}, {"friends", {pointer(mateRow)}}})
                  .status,
              201);
    EXPECT_EQ(peers()
                  .parseAs(mate, "POST", "/classes/QZ_Friends",
                           {{"userId", mate.uid}, {"friends", {pointer(myRow)}}})
                  .status,
              201);
    // The game signed in as the player, as the sign-in leaves it.
    auto cred =
        vt::httpRequest("POST", peers().setting("authUrl") + "/provider/google.com/signin",
                        {"Content-Type: application/json"}, json{{"subject", subject}}.dump())
            .json();
    ASSERT_TRUE(cred.is_object() && cred.contains("credential"));
    platform::auth::setServiceUrl(peers().setting("authUrl"));
    auto reply = vt::awaitAnswer<platform::auth::SignInReply>(
        [&](auto cb) {
            platform::auth::signInWithIdp("google.com", cred["credential"].get<std::string>(), cb);
        },
        {.isError = true, .error = "no answer", .user = ""});
    ASSERT_FALSE(reply.isError) << reply.error;
    ParseMod::resetForNewRun();
    ParseMod::getInstance().init(peers().setting("parseUrl"), peers().setting("parseAppId"),
                                 peers().setting("parseRestKey"));
    auto p = popup_defeatFriend::create(
        {.me = std::make_shared<Player>(json{{"id", me.uid}, {"name", "ليلى"}}),
         .loser = std::make_shared<Player>(json{{"id", mate.uid}, {"name", "نور"}}),
         .levelNum = 12,
         .myRank = 1,
         .loserRank = 2});
    auto pushes = [&] {
        auto r = peers().parseMaster("GET", "/classes/QZ_PushLog?where=" +
                                                vt::urlEncode(json{{"recId", mate.uid}}.dump()));
        auto j = r.json();
        return j.is_object() && j.contains("results") ? j["results"] : json::array();
    };
    ASSERT_TRUE(vt::waitReal([&] { return !pushes().empty(); }, 10000)) << "no push";
    vt::waitReal([] { return false; }, 500);
    auto log = pushes();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].value("senderId", ""), me.uid);
    EXPECT_EQ(log[0].value("atLevel", 0), 12);
    p->destroy();
}

} // namespace
