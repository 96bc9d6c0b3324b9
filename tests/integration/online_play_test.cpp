// The whole game on the loopback peers, played as a player plays it: the menu's Google strip to
// sign in, Start, the shelf and the map to a level, the banner's buttons; the runner's network
// wait lets each script wait for the replies in real time. Each device is a data folder of its
// own; a device is closed and started again as a player quits and comes back. Covered: a sign-in
// cut off before its merge, two devices racing on one account, a friend request heard by the
// running game, a sign-in kept across an Android restart, a long provider name, and the network
// wait itself.
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/runner.h"
#include "core/coinsManager.h"
#include "engine/clock.h"
#include "engine/device_profile.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/text.h"
#include "platform/auth_service.h"
#include "platform/realtime_database.h"
#include "platform/signin_providers.h"
#include "social/CurrentUserData.h"
#include "social/NotificationCenter.h"
#include "social/SignIn.h"
#include "support/frames.h"
#include "support/peers.h"
#include "support/recorder.h"
#include "support/remote_values.h"
#include "support/scenario.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;

namespace {

// A player who has seen every explanation, at a level, with some coins.
json seenEverything(long long maxSolved) {
    return {{"maxSolvedLevelKey", maxSolved},
            {"mapShowProg", maxSolved},
            {"lastPlayedLevel", maxSolved},
            {"allBooksShown", 1},
            {"gameExplained", true},
            {"hintExplained", {true, true, true, true}},
            {"paintShExp", true},
            {"cardScaleExp", true},
            {"proverbExp", true}};
}

class OnlinePlay : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
        root = vt::outDir(std::string("online_") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        platform::signin::reset();
    }
    void TearDown() override {
        close();
        platform::signin::reset();
        platform::auth::resetForNewRun();
        engine::setCurrentDevice(engine::defaultDeviceProfile());
    }
    static const vt::Peers& peers() { return vt::Peers::get(); }

    // A device: its data folder, with the settings and coins it starts with.
    std::filesystem::path device(const std::string& name, long long maxSolved, long long coins) {
        auto dir = root / name;
        std::filesystem::create_directories(dir / "data");
        EXPECT_TRUE(
            engine::writeFileAtomic(dir / "data" / "settings2", seenEverything(maxSolved).dump()));
        EXPECT_TRUE(engine::writeFileAtomic(dir / "data" / coinsManager::kFileName,
                                            json{{coinsManager::kCoinsKey, coins}}.dump()));
        return dir;
    }
    // The game opened on a device, as a player opens it: the deployment's settings (with the
    // changes given), start-up, the application's start event.
    void start(const std::filesystem::path& dir, const std::string& profile = "android-phone",
               const json& changes = json::object()) {
        close();
        const bool tablet = profile == "android-tablet" || profile == "ipad";
        auto o = vt::headlessOptions(dir, tablet ? 768 : 540, tablet ? 1024 : 960);
        o.device = profile;
        json settings = peers().deployment();
        for (const auto& [k, v] : changes.items())
            settings[k] = v;
        o.configFile = (dir / "deployment.json").string();
        ASSERT_TRUE(engine::writeFileAtomic(o.configFile, settings.dump()));
        game = std::make_unique<app::App>(o);
        ASSERT_TRUE(game->init());
        // Every level won is worth an upload, whatever the player's friends and country.
        remote = std::make_unique<testing_support::RemoteValues>();
        remote->set("forcedPolicy", 1);
        // The notification pre-prompt of the start stays away: the scripts sign in on the menu.
        remote->set("notiAskOpenLevels", json::array());
        runner = std::make_unique<app::Runner>(*game);
        ASSERT_TRUE(game->enterGame());
        engine::Runtime::get().dispatchSystem("applicationStart");
    }
    // The player quits: the game ends wherever it stood.
    void close() {
        runner.reset();
        game.reset();
        remote.reset();
    }
    void steps(const json& s) { ASSERT_TRUE(runner->run(s)) << runner->error(); }

    // The menu's Google strip, for the account of that subject, and the replies waited for.
    static json signInSteps(const std::string& subject, const std::string& name = "ليلى") {
        return json::array({{{"wait", 6000}},
                            {{"signin", {{"google", {{"subject", subject}, {"name", name}}}}}},
                            {{"tap", "googleSignIn"}},
                            {{"wait_network", json::object()}}});
    }
    // From the menu: Start, the first book, the level's spot on the map, the level played to its
    // win, and the replies the win sent waited for.
    json playLevelSteps(int level) const {
        auto arrive = [](const char* scene, double settleMs) {
            return json::array(
                {{{"wait_until", {{"scene", scene}}}, {"timeout", 8000}}, {{"wait", settleMs}}});
        };
        // The menu's buttons settle a few seconds after it shows.
        json s = json::array({{{"wait", 3500}}, {{"tap", "startButton"}}});
        for (auto& x : arrive("scene_books", 3000))
            s.push_back(x);
        s.push_back({{"tap", "bookTap1"}});
        for (auto& x : arrive("scene_page", 2500))
            s.push_back(x);
        s.push_back({{"shot", (root / ("map_" + std::to_string(level) + ".png")).string()}});
        s.push_back({{"tap", "tapArea_" + std::to_string(level)}});
        for (auto& x : arrive("scene_board", 1500))
            s.push_back(x);
        s.push_back({{"play_level", json::object()}});
        s.push_back({{"wait_until", {{"object", "levelDoneNext"}}}, {"timeout", 6000}});
        s.push_back({{"wait_network", json::object()}});
        return s;
    }

    // The player's row as the server holds it.
    static json row(const std::string& uid) {
        auto r = peers().parseMaster("GET", "/classes/QZ_User?where=" +
                                                vt::urlEncode(json{{"userId", uid}}.dump()));
        auto rows = r.json().value("results", json::array());
        EXPECT_EQ(rows.size(), 1u) << r.body;
        return rows.empty() ? json::object() : rows[0];
    }
    static std::vector<std::string> friendsOf(const std::string& uid) {
        return peers().friendsOf(uid);
    }
    json stored(const std::filesystem::path& dir, const std::string& file) const {
        return vt::readJson(dir / "data" / file);
    }
    json userStore(const std::filesystem::path& dir, const std::string& uid) const {
        return vt::readJson(dir / "data" / "users" / ("ud_state" + uid));
    }
    // Another player, on another device, asking this device's player to be friends.
    vt::Account askToBeFriends(const std::string& tag, const std::string& toUid) {
        auto asker = peers().askToBeFriends(tag, "بدر", toUid);
        EXPECT_EQ(asker.failure, "");
        return asker.account;
    }
    // Frames at the real pace until a banner shows (the listener's stream is real time).
    static bool bannerShows(int ms) {
        return vt::waitReal(
            [] {
                auto b = NotificationCenter::current();
                return b && b->isShown;
            },
            ms);
    }

    std::filesystem::path root;
    std::unique_ptr<app::App> game;
    std::unique_ptr<app::Runner> runner;
    std::unique_ptr<testing_support::RemoteValues> remote;
};

// The row held level 16 and 155 coins; a new device signed in while the row could not be read
// and the game was closed at the "no earlier data" question. At the next start the merge runs
// first, so the device takes the cloud's progress and the next win builds on it.
TEST_F(OnlinePlay, ASignInCutOffBeforeItsMergeMergesAtTheNextStartBeforeAnyUpload) {
    vt::Recorder rec;
    ASSERT_TRUE(rec.ok());
    rec.clear();
    rec.target(peers().setting("parseUrl"));
    const std::string subject = vt::uniqueId("cut");
    auto account = peers().signIn(subject);
    ASSERT_FALSE(account.uid.empty());
    const std::string uid = account.uid;
    ASSERT_EQ(peers()
                  .parseMaster("POST", "/classes/QZ_User",
                               {{"userId", uid}, {"name", "سابق"}, {"level", 16}, {"c", 155}})
                  .status,
              201);

    // Parse is down for the device: every read of the row fails.
    rec.reply("GET", "/classes/QZ_User", 503, {{"code", 1}, {"error", "down"}}, 0);
    auto dir = device("new", 1, 104);
    start(dir, "android-phone", {{"parseUrl", rec.base()}});
    steps(signInSteps(subject));
    steps({{{"wait_until", {{"object", "popupButton_positive"}}}, {"timeout", 3000}},
           {{"shot", (root / "no_earlier_data.png").string()}}});
    EXPECT_EQ(userStore(dir, uid).value("mergePending", false), true);
    close();

    // Parse is back; the game starts again on the same device.
    rec.clear();
    rec.target(peers().setting("parseUrl"));
    start(dir, "android-phone", {{"parseUrl", rec.base()}});
    steps({{{"wait", 500}}, {{"wait_network", json::object()}}});
    EXPECT_TRUE(CurrentUserData::isValid());
    EXPECT_EQ(stored(dir, "settings2")["maxSolvedLevelKey"], 15) << "the cloud's level taken";
    EXPECT_EQ(coinsManager::coins(), 155) << "and its wallet";
    EXPECT_EQ(userStore(dir, uid).value("mergePending", true), false);
    for (auto& r : rec.requests()) {
        if (r["method"] != "PUT" && r["method"] != "POST") continue;
        EXPECT_EQ(r["body"].get<std::string>().find("\"level\""), std::string::npos)
            << "nothing but the profile went up before a win: " << r.dump();
    }

    steps(playLevelSteps(16));
    json after = row(uid);
    EXPECT_EQ(after.value("level", 0), 17);
    EXPECT_GE(after.value("c", 0), 155);
}

// Device B uploaded level 18; device A, whose last upload said 8, plays on to level 16 and wins
// it. A reads the row's level first, finds another device wrote since, and merges: it takes the
// row, which keeps B's level and wallet.
TEST_F(OnlinePlay, TwoDevicesOnOneAccountTheOneBehindWinningLevelsNeverLowersTheRow) {
    const std::string subject = vt::uniqueId("two");
    auto a = device("a", 7, 80), b = device("b", 17, 166);
    start(a);
    steps(signInSteps(subject));
    const std::string uid = CurrentUserData::getId();
    ASSERT_TRUE(CurrentUserData::isValid());
    EXPECT_EQ(row(uid).value("level", 0), 8);
    close();

    // B is ten levels ahead of the row: asked, the player keeps B's own progress.
    start(b);
    steps(signInSteps(subject));
    steps({{{"wait_until", {{"object", "popupButton_negative"}}}, {"timeout", 3000}},
           {{"wait", 1000}},
           {{"shot", (root / "choose_progress.png").string()}},
           {{"tap", "popupButton_negative"}},
           {{"wait", 1000}}, // the popup closes before its button's action runs
           {{"wait_network", json::object()}}});
    ASSERT_EQ(CurrentUserData::getId(), uid);
    EXPECT_EQ(row(uid).value("level", 0), 18);
    EXPECT_EQ(row(uid).value("c", 0), 166);
    close();

    // A, offline meanwhile, has solved up to 15 and now wins 16.
    start(a);
    steps({{{"set", {{"maxSolvedLevelKey", 15}, {"mapShowProg", 15}}}}});
    steps(playLevelSteps(16));
    json after = row(uid);
    EXPECT_EQ(after.value("level", 0), 18) << "A never lowers the row on its own";
    EXPECT_EQ(after.value("c", 0), 166);
    EXPECT_EQ(stored(a, "settings2")["maxSolvedLevelKey"], 17) << "A took B's progress";
    EXPECT_GE(coinsManager::coins(), 166) << "B's wallet, with what A's level paid after";
}

class FriendRequestInGame : public OnlinePlay, public ::testing::WithParamInterface<std::string> {};

// Player B asks; A's running game hears it on its inbox listener, shows the banner, and A
// accepts there: both lists hold each other. The simulator runs no listener.
TEST_P(FriendRequestInGame, TheRequestIsHeardByTheRunningGameAndAcceptedOnItsBanner) {
    auto dir = device("a", 4, 100);
    start(dir, GetParam());
    const std::string subject = vt::uniqueId("heard");
    steps(signInSteps(subject));
    const std::string me = CurrentUserData::getId();
    ASSERT_TRUE(CurrentUserData::isValid());
    const bool listens = !engine::currentDevice().isSimulator;
    EXPECT_EQ(platform::rtdb::isListening(), listens);

    auto b = askToBeFriends("asker", me);
    if (!listens) {
        EXPECT_FALSE(bannerShows(2000)) << "the simulator hears nothing";
        return;
    }
    ASSERT_TRUE(bannerShows(5000)) << "no banner within 5 s";
    EXPECT_EQ(NotificationCenter::current()->player->getId(), b.uid);
    steps({{{"wait", 1000}}, // the banner slides in
           {{"shot", (root / "banner.png").string()}},
           {{"friend_banner", "accept"}},
           {{"wait_network", json::object()}}});
    EXPECT_EQ(friendsOf(me), std::vector<std::string>{b.uid});
    EXPECT_EQ(friendsOf(b.uid), std::vector<std::string>{me});
    auto reader = peers().signIn(subject); // A's account, to read A's own inbox
    EXPECT_TRUE(vt::waitReal(
        [&] { return peers().rtdb("GET", "requests/" + me, reader.idToken).body == "null"; }, 3000))
        << "the accepted request left the inbox";
}

INSTANTIATE_TEST_SUITE_P(Devices, FriendRequestInGame,
                         ::testing::Values("android-phone", "ios-phone", "android-tablet",
                                           "simulator"),
                         [](const auto& info) {
                             std::string n = info.param;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// On Android the sign-in outlives a restart: the account service's session is kept on the
// device, so the player is still signed in, the menu offers no sign-in, and a friend request
// heard after the restart is accepted with the account's token.
TEST_F(OnlinePlay, AnAndroidRestartKeepsTheSignIn) {
    auto dir = device("a", 4, 100);
    start(dir);
    steps(signInSteps(vt::uniqueId("kept")));
    const std::string me = CurrentUserData::getId();
    ASSERT_TRUE(SignIn::isSignedIn());
    close();

    start(dir);
    steps({{{"wait", 6000}}, {{"wait_network", json::object()}}});
    EXPECT_EQ(CurrentUserData::getId(), me);
    EXPECT_TRUE(SignIn::isSignedIn()) << "the session came back with the game";
    EXPECT_EQ(platform::auth::currentUserId().value_or(""), me);
    auto strip = runner->findObject("googleSignIn");
    EXPECT_TRUE(!strip || !strip->isVisible) << "a signed-in player gets no strip";
    steps({{{"shot", (root / "menu_after_restart.png").string()}}});

    auto b = askToBeFriends("asker", me);
    ASSERT_TRUE(bannerShows(5000));
    steps({{{"friend_banner", "accept"}}, {{"wait_network", json::object()}}});
    EXPECT_EQ(friendsOf(me), std::vector<std::string>{b.uid});
    EXPECT_EQ(friendsOf(b.uid), std::vector<std::string>{me});
}

// A provider name longer than the row takes is cut when sent; the rest of the row lands.
TEST_F(OnlinePlay, AFortyCharacterProviderNameStillLandsItsProgress) {
    const std::string name = "عبد الرحمن بن محمد بن عبد الله آل سعيدان"; // 40 characters
    ASSERT_EQ(engine::utf8ToUtf32(name).size(), 40u);
    auto dir = device("a", 6, 120);
    start(dir);
    steps(signInSteps(vt::uniqueId("long"), name));
    const std::string me = CurrentUserData::getId();
    json r = row(me);
    EXPECT_EQ(r.value("level", 0), 7);
    EXPECT_EQ(r.value("c", 0), 120);
    auto sent = engine::utf8ToUtf32(r.value("name", ""));
    EXPECT_EQ(sent, engine::utf8ToUtf32(name).substr(0, 20));
    EXPECT_EQ(CurrentUserData::getName(), name) << "the device keeps the whole name";
}

// The runner's network wait: in real time, until the network is quiet or a route answered, with
// the frame clock at the real pace meanwhile; a wait that runs out fails the step.
TEST_F(OnlinePlay, TheNetworkWaitStepWaitsInRealTimeForTheReplies) {
    auto dir = device("a", 2, 100);
    start(dir);
    const std::string subject = vt::uniqueId("wait");
    steps(json::array({{{"wait", 6000}},
                       {{"signin", {{"google", {{"subject", subject}, {"name", "ليلى"}}}}}},
                       {{"tap", "googleSignIn"}}}));
    EXPECT_GT(engine::http::busyCount(), 0)
        << "a script ending here would leave the sign-in unfinished";

    double virtualBefore = engine::Clock::get().nowMs();
    auto realBefore = std::chrono::steady_clock::now();
    steps({{{"wait_network", {{"route", "/classes/QZ_User"}}}}});
    steps({{{"wait_network", json::object()}}});
    double realMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - realBefore)
            .count();
    double virtualMs = engine::Clock::get().nowMs() - virtualBefore;
    EXPECT_EQ(engine::http::busyCount(), 0);
    EXPECT_TRUE(CurrentUserData::isValid());
    EXPECT_FALSE(CurrentUserData::isMerging());
    EXPECT_EQ(row(CurrentUserData::getId()).value("level", 0), 3) << "the merge's upload is done";
    EXPECT_LE(virtualMs, realMs + 100) << "the frame clock kept the real pace";

    app::Runner failing(*game);
    EXPECT_FALSE(
        failing.run({{{"wait_network", {{"route", "/never/answered"}, {"timeout", 300}}}}}));
    EXPECT_NE(failing.error().find("no answer from an address holding \"/never/answered\""),
              std::string::npos)
        << failing.error();
    EXPECT_FALSE(failing.run({{{"wait_network", "soon"}}}));
}

// A stream server that sends what no database sends: each such event is dropped with a log
// line, and the listener goes on to hear the good one that follows.
TEST_F(OnlinePlay, AHostileStreamServersEventsAreDroppedAndTheListenerGoesOn) {
    auto b = peers().signIn(vt::uniqueId("sender"));
    ASSERT_EQ(peers()
                  .parseAs(b, "POST", "/classes/QZ_User",
                           {{"userId", b.uid}, {"name", "بدر"}, {"level", 3}})
                  .status,
              201);
    const std::string deep(100000, '[');
    const std::string shut(100000, ']');
    std::string deepPath;
    for (int i = 0; i < 100000; ++i)
        deepPath += "/a";
    std::string deepKey;
    for (int i = 0; i < 100000; ++i)
        deepKey += "a/";
    struct Event {
        const char* what;
        const char* name;
        std::string data;
    };
    const std::vector<Event> hostile = {
        {"a path that is a number", "put", R"({"path": 5, "data": {}})"},
        {"no path", "put", R"({"data": {"x": {"t": 1}}})"},
        {"not JSON", "put", "{{{not json"},
        {"data 100,000 deep", "put", R"({"path": "/", "data": )" + deep + shut + "}"},
        {"a path 100,000 deep", "put", R"({"path": ")" + deepPath + R"(", "data": 1})"},
        {"a patch key 100,000 deep", "patch",
         R"({"path": "/", "data": {")" + deepKey + R"(": 1}})"},
    };
    json events = json::array();
    for (const auto& e : hostile)
        events.push_back({{"event", e.name}, {"data", e.data}});
    events.push_back(
        {{"event", "put"},
         {"data", json{{"path", "/"}, {"data", {{b.uid, {{"t", vt::nowMs()}}}}}}.dump()}});
    std::string rtdb = peers().setting("realtimeDatabaseUrl");
    std::string dev = rtdb.substr(0, rtdb.rfind("/rtdb"));
    auto scripted =
        vt::httpRequest("POST", dev + "/test/sse/script", {"Content-Type: application/json"},
                        json{{"events", events}}.dump());
    ASSERT_EQ(scripted.status, 200) << scripted.body;

    std::vector<std::string> lines;
    auto dir = device("a", 3, 100);
    start(dir, "android-phone", {{"realtimeDatabaseUrl", dev + "/test/sse"}});
    auto previous = engine::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    steps(signInSteps(vt::uniqueId("listener")));
    ASSERT_TRUE(bannerShows(5000)) << "the good event after the hostile ones is heard";
    EXPECT_EQ(NotificationCenter::current()->player->getId(), b.uid);
    EXPECT_TRUE(platform::rtdb::isListening());
    EXPECT_TRUE(platform::rtdb::streamOpen());
    EXPECT_EQ(platform::rtdb::streamConnects(), 1) << "one stream, never dropped";
    engine::setLogSink(previous);
    int dropped = 0;
    for (auto& l : lines)
        dropped += l.find("rtdb: dropped a malformed") != std::string::npos;
    EXPECT_EQ(dropped, static_cast<int>(hostile.size()));
    steps({{{"wait", 500}}});
}

// A deployment value holding CR LF would end its header and start another one: the request is
// refused, with a log line, and nothing of it reaches the server.
TEST_F(OnlinePlay, ADeploymentValueWithALineBreakSendsNoRequestAndNoExtraHeader) {
    vt::Recorder rec;
    ASSERT_TRUE(rec.ok());
    rec.clear();
    rec.target(peers().setting("parseUrl"));
    auto dir = device("a", 3, 100);
    start(dir, "android-phone",
          {{"parseUrl", rec.base()}, {"parseRestKey", "k\r\nX-Evil: injected"}});
    std::vector<std::string> lines;
    auto previous = engine::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    steps(signInSteps(vt::uniqueId("crlf")));
    // The account's row cannot be read: the game asks, as for any failed read.
    steps({{{"wait_until", {{"object", "popupButton_positive"}}}, {"timeout", 3000}}});
    engine::setLogSink(previous);
    EXPECT_TRUE(rec.requests().empty()) << rec.requests().dump();
    bool refused = false;
    for (auto& l : lines) {
        refused = refused || l.find("http: refused: a header name or value holds control "
                                    "characters") != std::string::npos;
        EXPECT_EQ(l.find("injected"), std::string::npos) << "the value stays out of the log";
    }
    EXPECT_TRUE(refused);
}

} // namespace
