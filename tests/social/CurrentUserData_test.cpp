/*
 * Exercises the current-user functions through sign-ins, edits, snapshot merges and logouts, then
 * compares the results with three witnesses: the JSON documents on disk, the calls recorded by the
 * inbox, and the list of sign events. The functions keep the current user between calls, so a case
 * first chooses a user, and what it reads or writes afterwards belongs to that user's store.
 * freshPlayerModules followed by a new read plays the part of a later run. The phase-name test at
 * the end needs none of this state and runs without the fixture.
 */
#include "social/CurrentUserData.h"

#include <filesystem>

#include "core/user_ids.h"
#include "social_fixture.h"

namespace vendrix::test {
namespace {

using nlohmann::json;
namespace U = CurrentUserData;

class CurrentUserTest : public SocialTest {};

TEST_F(CurrentUserTest, SameIdTwiceChangesNothing) {
    EXPECT_EQ(U::setUser("u1"), true);
    // The pointer is kept because a store closed and opened again would give back the same name,
    // so the getName check alone could not tell the difference.
    DataSaver* store = U::userStore();
    U::setName("Huda");
    // setUser has three answers: true for a change, false for a refused id, and no value when the
    // id is already current. They are compared explicitly because an optional holding false still
    // counts as true in a condition.
    EXPECT_EQ(U::setUser("u1"), std::nullopt);
    EXPECT_EQ(U::userStore(), store) << "no store reopened";
    EXPECT_EQ(inbox->calls, std::vector<std::string>{"start u1"}) << "no second listener";
    EXPECT_EQ(U::getName(), "Huda");
}

// Whatever the order of users, at most one inbox listener runs, and it is the current valid
// user's.
TEST_F(CurrentUserTest, OneListenerForTheCurrentAccount) {
    struct Case {
        std::vector<std::string> users; // "-" logs out
        std::vector<std::string> calls;
    };
    // In the fourth row from the top the single "stop" comes from the logout. The row after it
    // adds a second logout and a guest, and neither adds a call, since no listener is left to stop
    // and a guest starts none. In the last row u1 returns and is started afresh.
    const Case cases[] = {
        {{"u1", "u2"}, {"start u1", "stop", "start u2"}},
        {{"u1", "local"}, {"start u1", "stop"}},
        {{"local", "u1"}, {"start u1"}},
        {{"u1", "-"}, {"start u1", "stop"}},
        {{"u1", "-", "-", "local"}, {"start u1", "stop"}},
        {{"u1", "u2", "-", "u1"}, {"start u1", "stop", "start u2", "stop", "start u1"}},
    };
    for (const auto& c : cases) {
        // The rows share one fixture, so each has to begin with nobody. The saved id is cleared as
        // well, because the first use of the modules would take it up and start a listener that
        // the row does not expect.
        freshPlayerModules();
        app_settings::set(app_settings::userId, nullptr);
        inbox->calls.clear();
        inbox->running = 0;
        for (const auto& u : c.users) {
            if (u == "-")
                U::logout();
            else
                U::setUser(u);
        }
        EXPECT_EQ(inbox->calls, c.calls) << ::testing::PrintToString(c.users);
        EXPECT_EQ(inbox->running, U::isValid() ? 1 : 0) << ::testing::PrintToString(c.users);
    }
}

TEST_F(CurrentUserTest, LogoutClearsTheUserOnce) {
    U::setUser("u1");
    ASSERT_EQ(readDocJson("settings2")["userId"], "u1");
    U::logout();
    EXPECT_FALSE(readDocJson("settings2").contains("userId"));
    EXPECT_EQ(U::getId(), "local");
    EXPECT_FALSE(U::isValid());
    // The exact list also shows that the earlier setUser announced nothing by itself.
    EXPECT_EQ(signEvents, std::vector<json>{json({{"phase", "signedOut"}})});
    // A store stays open after logout, under its own name and apart from the guest's
    // "ud_statelocal", although getId answers "local" in both situations.
    ASSERT_NE(U::userStore(), nullptr);
    EXPECT_EQ(U::userStore()->fileName(), "ud_statenil");
    EXPECT_EQ(U::getPublicData(), std::nullopt) << "no id, no public record";
}

TEST_F(CurrentUserTest, EachUserHasItsOwnStoreInTheUsersFolder) {
    U::setUser("local");
    U::setName("guest name");
    U::setUser("u1");
    U::setName("Omar");
    U::setImage("b7.png");
    U::mergeIntoSnapshot({{"level", 12}, {"img", "b7.png"}});
    U::logout();
    U::setName("nobody");
    EXPECT_EQ(readDocJson("users/ud_statelocal")["userData"], json({{"name", "guest name"}}));
    EXPECT_EQ(readDocJson("users/ud_stateu1")["userData"],
              json({{"name", "Omar"}, {"img", "b7.png"}}));
    EXPECT_EQ(readDocJson("users/ud_statenil")["userData"], json({{"name", "nobody"}}));
    // The iterator does not descend into subfolders, so the stores under users/ are not visited.
    // rfind from position 0 can match only at the start, which makes a result of 0 mean "begins
    // with ud_state".
    for (const auto& e : std::filesystem::directory_iterator(m_dir))
        EXPECT_NE(e.path().filename().string().rfind("ud_state", 0), 0u)
            << e.path() << ": per-user stores stay out of the data files' folder";

    // Signing in again later (a new run) finds the account's snapshot and record as they were.
    freshPlayerModules();
    app_settings::reload();
    // The logout above removed the saved id, so this is a real change and answers true, not the
    // empty value of a repeated id.
    EXPECT_EQ(U::setUser("u1"), true);
    EXPECT_EQ(U::getName(), "Omar");
    EXPECT_EQ(U::getImage(), "b7.png");
    EXPECT_EQ(U::getUploadedData(), json({{"level", 12}, {"img", "b7.png"}}));
}

TEST_F(CurrentUserTest, GuestsAndImages) {
    EXPECT_EQ(U::getData(), std::nullopt);
    EXPECT_EQ(U::getUploadedData(), std::nullopt) << "no store open yet";
    U::setUser("local");
    EXPECT_EQ(U::getId(), "local");
    EXPECT_FALSE(U::isValid());
    // No name was set for this guest, so the default guest name is returned.
    EXPECT_EQ(U::getName(), "ضيف");
    U::setImage("a3.png");
    EXPECT_EQ(U::getImage(), std::nullopt) << "a guest has no picture of his own";
    EXPECT_TRUE(signEvents.empty()) << "a guest's avatar change is not announced";

    U::setUser("u1");
    U::setImage("a3.png");
    EXPECT_EQ(U::getImage(), "a3.png");
    ASSERT_EQ(signEvents.size(), 1u);
    EXPECT_EQ(signEvents[0]["phase"], "imageChanged");
    EXPECT_EQ(signEvents[0]["userData"]["img"], "a3.png");
    U::setImage("a3.png");
    EXPECT_EQ(signEvents.size(), 1u) << "the same avatar changes nothing";
    U::setImage(std::nullopt);
    // Removing a picture stores a marker instead of erasing the key. A merge can then tell
    // "deleted" from "not mentioned", while getImage reads the marker as no picture.
    EXPECT_EQ(readDocJson("users/ud_stateu1")["userData"]["img"], U::deleteMarker());
    EXPECT_EQ(U::getImage(), std::nullopt);
}

TEST_F(CurrentUserTest, SnapshotMerge) {
    struct Case {
        json before, record, after;
    };
    const json del = U::deleteMarker();
    // A key in the record overwrites, a key it lacks stays, and the marker removes its key. In the
    // third row the marker meets a snapshot without "img": c goes from 3 to 4 and the marker
    // itself must not be stored.
    const Case cases[] = {
        {json::object(), {{"level", 5}, {"img", "a1.png"}}, {{"level", 5}, {"img", "a1.png"}}},
        {{{"img", "a1.png"}, {"c", 3}}, {{"img", del}}, {{"c", 3}}},
        {{{"c", 3}}, {{"img", del}, {"c", 4}}, {{"c", 4}}},
        {{{"name", "x"}}, {{"name", "y"}, {"objectId", "o1"}}, {{"name", "y"}, {"objectId", "o1"}}},
        {{{"level", 5}}, json::object(), {{"level", 5}}},
    };
    U::setUser("u1");
    for (const auto& c : cases) {
        // Writing the snapshot directly replaces it whole, so no row inherits keys from the one
        // before.
        U::userStore()->set("uploadedUserData", c.before);
        U::mergeIntoSnapshot(c.record);
        EXPECT_EQ(U::getUploadedData(), c.after) << c.before << " + " << c.record;
        EXPECT_EQ(readDocJson("users/ud_stateu1")["uploadedUserData"], c.after);
    }
}

TEST_F(CurrentUserTest, ProgressAgainstTheSnapshot) {
    U::setUser("u1");
    // The reported level is the one after the last solved: 9 gives 10 here.
    app_settings::set(app_settings::maxSolvedLevelKey, 9);
    coinsManager::setValues({.coins = 40, .spins = 3, .flash = 2, .bulb = 1, .paint = 0});
    EXPECT_EQ(U::getProgress().toJson(),
              json({{"level", 10}, {"h1", 2}, {"h2", 1}, {"h3", 0}, {"s", 3}, {"c", 40}}));
    json changes = {{"name", "kept"}};
    EXPECT_TRUE(U::addProgressDifference(changes)) << "an empty snapshot differs everywhere";
    // Six progress keys are added beside the "name" already there, which makes 7; the function
    // extends the object it is given and does not clear it.
    EXPECT_EQ(changes.size(), 7u);
    // The coins are stored as 40.0 on purpose: JSON numbers compare by value, so 40 and 40.0 must
    // not count as a difference.
    U::mergeIntoSnapshot({{"level", 10}, {"h1", 2}, {"h2", 1}, {"h3", 0}, {"s", 3}, {"c", 40.0}});
    changes = json::object();
    EXPECT_FALSE(U::addProgressDifference(changes));
    EXPECT_EQ(changes, json::object());
    coinsManager::setValues({.coins = 41, .spins = 3, .flash = 2, .bulb = 1, .paint = 0});
    EXPECT_TRUE(U::addProgressDifference(changes));
    EXPECT_EQ(changes, json({{"c", 41}}));
}

TEST_F(CurrentUserTest, PublicRecord) {
    U::setUser("u1");
    U::setName("Sara");
    U::setImage("b2.png");
    app_settings::set(app_settings::maxSolvedLevelKey, 4);
    // Comparing the whole object also proves that country and pushToken are left out while they
    // are unset.
    EXPECT_EQ(U::getPublicData(),
              json({{"name", "Sara"}, {"level", 5}, {"userId", "u1"}, {"img", "b2.png"}}));
    app_settings::set(app_settings::userCountry, "sa");
    noti->setToken("tok-1");
    auto p = U::getPublicData();
    EXPECT_EQ((*p)["country"], "sa");
    EXPECT_EQ((*p)["pushToken"], "tok-1");
}

TEST_F(CurrentUserTest, SavedIdAtFirstUse) {
    // setUser is not called here: the first getId has to take up the saved id and start its
    // listener.
    app_settings::set(app_settings::userId, "u7");
    EXPECT_EQ(U::getId(), "u7");
    EXPECT_EQ(inbox->calls, std::vector<std::string>{"start u7"});

    freshPlayerModules();
    inbox->calls.clear();
    app_settings::set(app_settings::userId, "../settings2");
    EXPECT_EQ(U::getId(), "local") << "a damaged saved id sets nobody";
    EXPECT_TRUE(inbox->calls.empty());
    EXPECT_EQ(readDocJson("settings2")["userId"], "../settings2") << "and is not thrown away";
}

TEST_F(CurrentUserTest, IdsThatAreNotWellFormedAreRefused) {
    U::setUser("u1");
    for (const char* bad : {"a/b", "..", "../settings2", "u1/../../fans", "x?y", "a.json"}) {
        EXPECT_EQ(U::setUser(std::string(bad)), false) << bad;
        EXPECT_EQ(U::getId(), "u1") << bad;
    }
    EXPECT_EQ(inbox->calls, std::vector<std::string>{"start u1"});
    EXPECT_EQ(readDocJson("settings2")["userId"], "u1");
}

// A player whose id spells a data file's name writes his store and picture beside his own kind,
// never over the game's files.
TEST_F(CurrentUserTest, AnIdNamedLikeADataFile) {
    app_settings::set(app_settings::soundOn, false);
    ASSERT_EQ(U::setUser("settings2"), true);
    // Read only after setUser, which itself saves the user id in this document; a copy taken
    // earlier would differ for that reason alone.
    std::string settings = readDoc("settings2");
    U::setName("Evil");
    U::setImage("a1.png");
    U::mergeIntoSnapshot({{"level", 99}});
    auto picture = user_ids::picturePath(U::getId());
    ASSERT_TRUE(engine::writeFileAtomic(engine::pathForFile(picture, engine::BaseDir::Documents),
                                        "\x89PNG not really"));
    EXPECT_EQ(readDoc("settings2"), settings);
    EXPECT_EQ(readDocJson("settings2")["soundKey"], false);
    EXPECT_EQ(readDocJson("users/ud_statesettings2")["userData"]["name"], "Evil");
    EXPECT_TRUE(std::filesystem::exists(docPath("pics/settings2")));
    app_settings::reload();
    EXPECT_EQ(app_settings::get(app_settings::soundOn), false);
}

} // namespace
} // namespace vendrix::test

namespace vendrix::test {
namespace {

TEST(SignEventPhases, NamesBothWays) {
    using P = CurrentUserData::SignPhase;
    for (auto p : {P::SignedIn, P::SignedOut, P::ImageChanged, P::PopupClosed})
        EXPECT_EQ(CurrentUserData::signPhaseOf({{"phase", CurrentUserData::toString(p)}}), p);
    EXPECT_EQ(CurrentUserData::toString(P::PopupClosed), "popupClosed");
    // Phase names are case-sensitive, and a number, a missing phase or a value that is not an
    // object must give no value instead of an exception.
    for (const nlohmann::json& bad :
         {nlohmann::json({{"phase", "signedin"}}), nlohmann::json({{"phase", 1}}),
          nlohmann::json::object(), nlohmann::json("signedIn")})
        EXPECT_EQ(CurrentUserData::signPhaseOf(bad), std::nullopt) << bad;
}

} // namespace
} // namespace vendrix::test
