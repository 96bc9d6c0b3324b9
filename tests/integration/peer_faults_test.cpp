// Peers failing during play: the whole game on the loopback peers, with the recording proxy of
// server/dev between the game and one peer (that peer's address in the deployment points at the
// proxy). While the peer is faulty it answers 500, stalls past the game's time-out, drops the
// connection or answers an HTML page; the player goes through one moment of play (a sign-in, a
// level won, a friend request, the own photo going up, the login merge with a cloud row). Then
// the peer comes back and the player goes on as players do: the game is opened again.
//
// Each case checks that nothing the player earned is lost (the solved levels, the wallet, the
// level statistics and progress files on the device, and the row on the server once the game
// has recovered), that the network is quiet and no spinner stands once the game's own time-out
// has passed, and that the moment completes by itself once the peer is back.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backend/ImageUploader.h"
#include "core/coinsManager.h"
#include "engine/http.h"
#include "platform/realtime_database.h"
#include "social/CurrentUserData.h"
#include "social/NotificationCenter.h"
#include "support/online_play.h"
#include "support/recorder.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;

namespace {

enum class Peer { Parse, Rtdb, Auth, Upload, Gateway };
enum class Fault { Status500, Stall, Drop, Garbage };
enum class Moment { SignIn, LevelWin, FriendRequest, PictureUpload, LoginMerge };

const char* name(Peer p) {
    switch (p) {
    case Peer::Parse:
        return "parse";
    case Peer::Rtdb:
        return "rtdb";
    case Peer::Auth:
        return "auth";
    case Peer::Upload:
        return "upload";
    case Peer::Gateway:
        return "gateway";
    }
    return "";
}
const char* name(Fault f) {
    switch (f) {
    case Fault::Status500:
        return "status500";
    case Fault::Stall:
        return "stall";
    case Fault::Drop:
        return "drop";
    case Fault::Garbage:
        return "garbage";
    }
    return "";
}
const char* name(Moment m) {
    switch (m) {
    case Moment::SignIn:
        return "signIn";
    case Moment::LevelWin:
        return "levelWin";
    case Moment::FriendRequest:
        return "friendRequest";
    case Moment::PictureUpload:
        return "pictureUpload";
    case Moment::LoginMerge:
        return "loginMerge";
    }
    return "";
}

// Whether the game sends anything to that peer in that moment (each case checks that it does).
// The photo's upload reads and writes no row; a level win and the login merge send nothing to
// the realtime database (its listener opens at the sign-in), and a win, a friend request and the
// photo's upload need no new token from the account service within the token's hour. The upload
// server and the storage gateway take part in the photo's upload only: the gateway behind the
// proxy is reached by the route that signs on the device (a deployment holding the store's
// keys), for a pre-signed address of the upload server names the gateway itself.
bool takesPart(Peer p, Moment m) {
    switch (p) {
    case Peer::Parse:
        return m != Moment::PictureUpload;
    case Peer::Rtdb:
        return m == Moment::SignIn || m == Moment::FriendRequest;
    case Peer::Auth:
        return m == Moment::SignIn || m == Moment::LoginMerge;
    case Peer::Upload:
    case Peer::Gateway:
        return m == Moment::PictureUpload;
    }
    return false;
}

struct Case {
    Peer peer;
    Fault fault;
    Moment moment;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << name(c.peer) << " " << name(c.fault) << " " << name(c.moment);
}

std::vector<Case> table() {
    std::vector<Case> out;
    for (auto m : {Moment::SignIn, Moment::LevelWin, Moment::FriendRequest, Moment::PictureUpload,
                   Moment::LoginMerge})
        for (auto p : {Peer::Parse, Peer::Rtdb, Peer::Auth, Peer::Upload, Peer::Gateway})
            if (takesPart(p, m))
                for (auto f : {Fault::Status500, Fault::Stall, Fault::Drop, Fault::Garbage})
                    out.push_back({p, f, m});
    return out;
}

// The longest time-out of the game's requests to that peer, in real milliseconds. Parse's reads
// and writes (4 s) and the upload server's requests are set short for the run (remote
// configuration and deployment); Parse's cloud functions keep the requests' 30 s, the others are
// the game's own.
constexpr double kParseDataTimeoutMs = 4000;
double timeoutOf(Peer p) {
    switch (p) {
    case Peer::Parse:
        return 30000;
    case Peer::Upload:
        return 4000;
    case Peer::Rtdb:
        return 15000;
    case Peer::Auth:
        return 15000;
    case Peer::Gateway:
        return 4000;
    }
    return 0;
}

class PeerFaults : public vt::OnlinePlay, public ::testing::WithParamInterface<Case> {
  protected:
    static void SetUpTestSuite() {
        recorders[0] = std::make_unique<vt::Recorder>();
        recorders[1] = std::make_unique<vt::Recorder>(true);
    }
    static void TearDownTestSuite() {
        for (auto& r : recorders)
            r.reset();
    }
    // The proxy of this case: the gateway's at the root of its own address (its requests are
    // signed over the host and the path), the others' under /recorder/to.
    static vt::Recorder& proxy() { return *recorders[GetParam().peer == Peer::Gateway ? 1 : 0]; }
    void SetUp() override {
        OnlinePlay::SetUp();
        for (auto& r : recorders)
            ASSERT_TRUE(r && r->ok()) << "the recording proxy did not start";
        backOnline();
    }
    void TearDown() override {
        OnlinePlay::TearDown();
        proxy().clear();
    }

    // The peer answers through the proxy as itself.
    void backOnline() const {
        proxy().clear();
        proxy().target(realUrl());
    }
    // Every request to the peer meets the case's fault from now on.
    void failing() const {
        backOnline();
        json rule = {{"times", 0}};
        switch (GetParam().fault) {
        case Fault::Status500:
            rule["action"] = "reply";
            rule["status"] = 500;
            rule["body"] = {{"code", 1}, {"error", "Internal server error"}};
            break;
        case Fault::Stall:
            rule["action"] = "stall";
            break;
        case Fault::Drop:
            rule["action"] = "drop";
            break;
        case Fault::Garbage:
            rule["action"] = "reply";
            rule["status"] = 200;
            rule["text"] = "<html><body>502 Bad Gateway<script>x(</script>";
            break;
        }
        proxy().script(rule);
    }

    std::string settingKey() const {
        switch (GetParam().peer) {
        case Peer::Parse:
            return "parseUrl";
        case Peer::Rtdb:
            return "realtimeDatabaseUrl";
        case Peer::Auth:
            return "authUrl";
        case Peer::Upload:
            return "uploadServerUrl";
        case Peer::Gateway:
            return "storageHost";
        }
        return "";
    }
    std::string realUrl() const {
        if (GetParam().peer == Peer::Gateway) return "http://" + peers().setting("storageHost");
        return peers().setting(settingKey());
    }
    // The deployment's settings of this run: the peer behind the proxy, short time-outs.
    json changes() const {
        json c = {{"uploadTimeoutMs", timeoutOf(Peer::Upload)}};
        if (GetParam().peer != Peer::Gateway) {
            c[settingKey()] = proxy().base();
            return c;
        }
        // The store's keys on the device, and the proxy's address as the store's.
        c["storageHost"] = proxy().host();
        return peers().withStoreKeys(c);
    }
    // The game opened on the device with this run's settings: pictures through pre-signed
    // addresses, as the peers' remote configuration has it, or signed on the device.
    void open(const std::filesystem::path& dir) {
        start(dir, "android-phone", changes());
        const char* route = GetParam().peer == Peer::Gateway ? "direct" : "signedUrl";
        remote->set("uploadStrategy", json::array({route, route, route, route, route, route}));
        remote->set("parseGetTimeout", kParseDataTimeoutMs / 1000);
        remote->set("parseSetTimeout", kParseDataTimeoutMs / 1000);
    }

    // What the player earned, as the device keeps it.
    struct Earned {
        long long solved = 0;
        json wallet, stats, progress;
    };
    Earned earned(const std::filesystem::path& dir) const {
        Earned e;
        e.solved = stored(dir, "settings2").value("maxSolvedLevelKey", 0LL);
        e.wallet = stored(dir, coinsManager::kFileName);
        e.stats = stored(dir, "puzzles_stats_file_1");
        e.progress = stored(dir, "progress");
        return e;
    }
    // Nothing earned before is missing now: no fewer solved levels, no smaller wallet entry, every
    // level's statistics and progress still there.
    static void keeps(const Earned& before, const Earned& now, const std::string& when) {
        EXPECT_GE(now.solved, before.solved) << when;
        if (before.wallet.is_object())
            for (const auto& [k, v] : before.wallet.items())
                if (v.is_number()) {
                    ASSERT_TRUE(now.wallet.is_object() && now.wallet.contains(k)) << when << k;
                    EXPECT_GE(now.wallet[k].get<double>(), v.get<double>()) << when << " " << k;
                }
        for (const json* pair : {&before.stats, &before.progress}) {
            const json& b = *pair;
            const json& n = pair == &before.stats ? now.stats : now.progress;
            if (!b.is_object()) continue;
            for (const auto& [k, v] : b.items())
                EXPECT_TRUE(n.is_object() && n.contains(k)) << when << ": " << k << " lost";
        }
    }
    // Once the game's time-out has passed, nothing is in flight and no spinner stands.
    void settles(const std::string& when) {
        double budget = timeoutOf(GetParam().peer) + 4000;
        EXPECT_TRUE(runner->run({{{"wait_network", {{"timeout", budget}}}}}))
            << when << ": " << runner->error() << "; through the proxy: " << proxied();
        EXPECT_EQ(runner->findObject("loading"), nullptr) << when << ": a spinner still turns";
    }
    // The game started again on the device, signed in again from the strip if the sign-in did
    // not go through before.
    void reopen(const std::filesystem::path& dir, const std::string& subject) {
        close();
        open(dir);
        steps({{{"wait", 6000}}, {{"wait_network", json::object()}}});
        if (auto strip = runner->findObject("googleSignIn"); strip && strip->isVisible)
            steps(signInSteps(subject));
        answerPopups();
    }
    // A player signed in without a photo is asked for an avatar: the first one, saved, and the
    // profile closed.
    void chooseAvatar() {
        auto picker = runner->findObject("avatarPicker");
        if (!picker || !picker->isVisible) return;
        steps({{{"tap", "avatarTile1"}},
               {{"tap", "avatarSave"}},
               {{"wait", 1000}},
               {{"wait_network", json::object()}}});
        if (auto close = runner->findObject("dialogClose"); close && close->isVisible)
            steps({{{"tap", "dialogClose"}}, {{"wait", 1000}}});
    }
    // A merge question left open takes the cloud's side, as in the merge case below.
    void answerPopups() {
        for (int i = 0; i < 3 && runner->findObject("popupButton_positive"); ++i)
            steps({{{"wait", 1000}},
                   {{"tap", "popupButton_positive"}},
                   {{"wait", 1000}},
                   {{"wait_network", json::object()}}});
    }
    // The requests the proxy saw, as "METHOD path" lines.
    static std::string proxied() {
        std::string out;
        for (const auto& r : proxy().requests())
            out += r.value("method", "") + " " + r.value("path", "") + "\n";
        return out;
    }
    std::string devUrl(const std::string& path) const {
        std::string auth = peers().setting("authUrl");
        return auth.substr(0, auth.rfind("/auth")) + path;
    }

    static std::unique_ptr<vt::Recorder> recorders[2];
};

std::unique_ptr<vt::Recorder> PeerFaults::recorders[2];

TEST_P(PeerFaults, NothingEarnedIsLostNoScreenWaitsAndTheGameRecovers) {
    const Case c = GetParam();
    const std::string subject = vt::uniqueId(std::string("fault-") + name(c.peer));
    auto dir = device("a", 5, 120);
    std::string me;
    vt::Account asker;

    // Before the fault: what the moment needs already in place.
    if (c.moment == Moment::LoginMerge) {
        auto a = peers().signIn(subject);
        ASSERT_FALSE(a.uid.empty());
        ASSERT_EQ(peers()
                      .parseMaster("POST", "/classes/QZ_User",
                                   {{"userId", a.uid}, {"name", "سابق"}, {"level", 16}, {"c", 155}})
                      .status,
                  201);
    }
    open(dir);
    if (c.moment == Moment::LevelWin || c.moment == Moment::FriendRequest) {
        steps(signInSteps(subject));
        chooseAvatar();
        me = CurrentUserData::getId();
        ASSERT_TRUE(CurrentUserData::isValid());
    }
    const Earned before = earned(dir);

    // The moment, with the peer failing.
    failing();
    switch (c.moment) {
    case Moment::SignIn:
    case Moment::LoginMerge:
        steps(json::array({{{"wait", 6000}},
                           {{"signin", {{"google", {{"subject", subject}, {"name", "ليلى"}}}}}},
                           {{"tap", "googleSignIn"}}}));
        break;
    case Moment::PictureUpload:
        steps(json::array({{{"wait", 6000}},
                           {{"signin",
                             {{"google",
                               {{"subject", subject},
                                {"name", "ليلى"},
                                {"photoUrl", devUrl("/test/picture")}}}}}},
                           {{"tap", "googleSignIn"}}}));
        break;
    case Moment::LevelWin: {
        json play = playLevelSteps(6);
        play.erase(play.size() - 1); // the network is waited for below
        steps(play);
        break;
    }
    case Moment::FriendRequest:
        // Another player asks; the banner may not come while the peer fails.
        asker = askToBeFriends("asker", me);
        if (bannerShows(5000)) steps({{{"wait", 1000}}, {{"friend_banner", "accept"}}});
        break;
    }
    settles("while the peer fails");
    EXPECT_FALSE(proxy().requests().empty()) << "the moment sent nothing to the peer";
    keeps(before, earned(dir), "while the peer fails");
    if (c.moment == Moment::LevelWin) {
        EXPECT_EQ(stored(dir, "settings2").value("maxSolvedLevelKey", 0), 6) << "the win is kept";
    }
    if (me.empty()) me = CurrentUserData::getId();

    // The peer is back. The inbox listener opens its stream again by itself, in the same run
    // (its retries back off to 30 s at most); then the player opens the game again.
    backOnline();
    if (c.peer == Peer::Rtdb) {
        EXPECT_TRUE(vt::waitReal([] { return platform::rtdb::streamOpen(); }, 35000))
            << "the listener's stream is open again";
        if (c.moment == Moment::FriendRequest) {
            EXPECT_TRUE(bannerShows(5000) || friendsOf(me) == std::vector<std::string>{asker.uid})
                << "the request is heard once the stream is back";
        }
    }
    reopen(dir, subject);
    if (c.moment == Moment::FriendRequest && bannerShows(3000)) {
        steps(
            {{{"wait", 1000}}, {{"friend_banner", "accept"}}, {{"wait_network", json::object()}}});
    }
    settles("after the peer is back");
    keeps(before, earned(dir), "after the peer is back");

    ASSERT_TRUE(CurrentUserData::isValid()) << "signed in once the peer is back";
    me = CurrentUserData::getId();
    json r = row(me);
    const long long solved = stored(dir, "settings2").value("maxSolvedLevelKey", 0LL);
    EXPECT_EQ(r.value("level", 0LL), solved + 1) << "the row holds the device's progress";
    EXPECT_EQ(r.value("c", -1LL), coinsManager::coins()) << "and its wallet";
    switch (c.moment) {
    case Moment::LevelWin:
        EXPECT_EQ(solved, 6);
        break;
    case Moment::LoginMerge:
        EXPECT_EQ(solved, 15) << "the cloud's progress taken";
        EXPECT_GE(coinsManager::coins(), 155);
        break;
    case Moment::FriendRequest:
        EXPECT_EQ(friendsOf(me), std::vector<std::string>{asker.uid});
        EXPECT_EQ(friendsOf(asker.uid), std::vector<std::string>{me});
        break;
    case Moment::PictureUpload: {
        auto url = ImageUploader::getInstance().getProfileImageUrl(me);
        auto got = vt::httpRequest("GET", url);
        EXPECT_EQ(got.status, 200) << "the own photo reached the store: " << url;
        break;
    }
    case Moment::SignIn:
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PeerFaults, ::testing::ValuesIn(table()), [](const auto& info) {
    return std::string(name(info.param.peer)) + "_" + name(info.param.fault) + "_" +
           name(info.param.moment);
});

} // namespace
