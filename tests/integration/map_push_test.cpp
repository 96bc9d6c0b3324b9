// The notice a completed page sends to friends, end to end on the loopback peers: a player signs in
// from the menu's Google strip, goes through the shelf to the map, plays level 10 on the board and
// returns to the map; the map asks the backend to tell the player's friends, and the server's push
// log holds a push to the friend, who has a push token. The rows and the friendship are set up on
// the server beforehand, each written with its owner's ID token as the other devices would have
// left them; the scripts wait for the replies in real time.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/runner.h"
#include "core/app_settings.h"
#include "engine/composer.h"
#include "engine/files.h"
#include "engine/runtime.h"
#include "platform/auth_service.h"
#include "platform/signin_providers.h"
#include "screens/scene_page.h"
#include "social/CurrentUserData.h"
#include "support/peers.h"
#include "support/remote_values.h"
#include "support/scenario.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;

namespace {

const vt::Peers& peers() {
    return vt::Peers::get();
}

// The player's "QZ_User" row, written with the player's own ID token; its objectId.
std::string userRow(const vt::Account& owner, const json& fields) {
    auto r = peers().parseAs(owner, "POST", "/classes/QZ_User", fields);
    EXPECT_EQ(r.status, 201) << r.body;
    return r.json().value("objectId", "");
}

json pointer(const std::string& row) {
    return {{"__type", "Pointer"}, {"className", "QZ_User"}, {"objectId", row}};
}

json pushLogFor(const std::string& recId) {
    auto r = peers().parseMaster("GET", "/classes/QZ_PushLog?where=" +
                                            vt::urlEncode(json{{"recId", recId}}.dump()));
    auto j = r.json();
    return j.is_object() && j.contains("results") ? j["results"] : json::array();
}

TEST(MapPush, AFriendIsToldOfTheCompletedPage) {
    ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
    // The two accounts; the player's is the one the game will sign in with.
    const std::string subject = vt::uniqueId("mappush");
    auto me = peers().signIn(subject);
    auto mate = peers().signIn(vt::uniqueId("mappush-friend"));
    ASSERT_FALSE(me.uid.empty());
    ASSERT_FALSE(mate.uid.empty());
    const std::string token = "device-token-" + mate.uid;
    const std::string myRow = userRow(me, {{"userId", me.uid}, {"name", "ليلى"}, {"level", 10}});
    const std::string mateRow =
        userRow(mate, {{"userId", mate.uid}, {"name", "سامي"}, {"level", 4}, {"pushToken", token}});
    for (const auto& [owner, other] : {std::pair{&me, mateRow}, std::pair{&mate, myRow}}) {
        auto r =
            peers().parseAs(*owner, "POST", "/classes/QZ_Friends",
                            {{"userId", owner->uid}, {"friends", json::array({pointer(other)})}});
        ASSERT_EQ(r.status, 201) << r.body;
    }

    auto dir = vt::outDir("map_push");
    auto options = vt::headlessOptions(dir, 540, 960);
    options.configFile = (dir / "deployment.json").string();
    ASSERT_TRUE(engine::writeFileAtomic(options.configFile, peers().deployment().dump()));
    platform::signin::reset();
    auto game = std::make_unique<app::App>(options);
    ASSERT_TRUE(game->init());
    // The notification pre-prompt of the start stays away: the script signs in on the menu.
    testing_support::RemoteValues remote;
    remote.set("notiAskOpenLevels", json::array());
    app::Runner runner(*game);
    // A player on level 10 who has seen every explanation; no ads on the way.
    const json settings = json::parse(R"({"maxSolvedLevelKey": 9, "mapShowProg": 9,
        "lastPlayedLevel": 9, "gameExplained": true, "hintExplained": [true, true, true, true],
        "paintShExp": true, "cardScaleExp": true, "proverbExp": true})");
    for (const auto& [k, v] : settings.items())
        app_settings::set(k, v);
    ASSERT_TRUE(game->enterGame());
    engine::Runtime::get().dispatchSystem("applicationStart");
    auto steps = [&](const json& s) { ASSERT_TRUE(runner.run(s)) << runner.error(); };
    steps(json::array({{{"platform", {{"ads", {{"fill", "nofill"}}}}}},
                       {{"wait", 6000}},
                       {{"signin", {{"google", {{"subject", subject}, {"name", "ليلى"}}}}}}}));
    ASSERT_NE(runner.findObject("googleSignIn"), nullptr);
    steps(json::array({{{"tap", "googleSignIn"}}, {{"wait_network", json::object()}}}));
    ASSERT_TRUE(CurrentUserData::isValid());
    ASSERT_EQ(CurrentUserData::getId(), me.uid);
    ASSERT_EQ(app_settings::get(app_settings::maxSolvedLevelKey), 9);
    // The account has no avatar yet: the profile dialog asks for one; the player picks one and
    // closes the dialog.
    steps(json::array({{{"wait", 1500}}}));
    ASSERT_NE(runner.findObject("avatarPicker"), nullptr);
    steps(vt::firstAvatarSteps());

    // Through the shelf to the map, and level 10 from its spot.
    steps(json::parse(R"([{"wait": 1500}, {"tap": "startButton"},
                          {"wait_until": {"scene": "scene_books"}, "timeout": 8000}, {"wait": 4000},
                          {"tap": "bookTap1"},
                          {"wait_until": {"scene": "scene_page"}, "timeout": 8000},
                          {"wait": 1500}, {"tap": "tapArea_10"},
                          {"wait_until": {"scene": "scene_board"}, "timeout": 4000},
                          {"wait": 1500}, {"play_level": {"msPerCell": 50}},
                          {"wait_until": {"object": "levelDoneNext"}, "timeout": 6000},
                          {"wait": 2800}, {"tap": "levelDoneNext"},
                          {"wait_until": {"scene": "scene_page"}, "timeout": 4000}])"));
    ASSERT_EQ(app_settings::get(app_settings::justCompletePage), 1);

    // The map asks once it knows the player has a friend; the server writes the push before
    // it answers.
    steps(json::array({{{"wait_network", {{"route", "/functions/QZ_sendPushToFriends"}}}}}));
    ASSERT_EQ(scene_page::pushes().size(), 1u) << "the map asks once";
    const std::string island = scene_page::pushes()[0]["data"]["island"];
    const json log = pushLogFor(mate.uid);
    ASSERT_EQ(log.size(), 1u) << "one push for the friend in QZ_PushLog: " << log.dump();
    EXPECT_EQ(log[0]["pushToken"], token);
    EXPECT_NE(log[0].dump().find(island), std::string::npos)
        << "the push carries the page's text: " << log[0].dump();
    EXPECT_TRUE(pushLogFor(me.uid).empty()) << "the sender is not told";

    game.reset();
    platform::signin::reset();
    platform::auth::resetForNewRun();
}

} // namespace
