/*
 * Tests the backup of a player's numbers in a device cloud, using an in-memory store whose raw
 * text and write and sync counts can be inspected. SetUp picks an iOS device first, then resets
 * the player modules, then installs the store. The tests write through the P functions and compare
 * with the store, or put text into it directly and read back through P. Sign-in state, the saved
 * cloudId and the device decide whether a value is returned.
 */
#include "social/PlayerCloudData.h"

#include "core/Hint.h"
#include "social_fixture.h"

namespace vendrix::test {
namespace {

using nlohmann::json;
namespace P = PlayerCloudData;

class CloudBackupTest : public SocialTest {
  protected:
    void SetUp() override {
        SocialTest::SetUp();
        useDevice("ios-phone");
        freshPlayerModules();
        cloud = useCloud();
    }
    std::shared_ptr<platform::MemoryDeviceCloud> cloud;
};

TEST_F(CloudBackupTest, WritesNumbersAsText) {
    P::SetMaxSolved(57, false);
    EXPECT_EQ(cloud->read("maxSolved"), "57");
    EXPECT_EQ(cloud->syncCount(), 0) << "left to the store's own schedule";
    EXPECT_EQ(P::GetMaxSolved(), 57);
    P::SetCoins(300, true);
    EXPECT_EQ(cloud->syncCount(), 1);
    P::SetHints(Hint::BULB, 4);
    EXPECT_EQ(cloud->read("bulbKey"), "4");
    EXPECT_EQ(P::GetHints(Hint::BULB), 4);
    EXPECT_EQ(P::GetHints(9), std::nullopt);
    // Only text that is a plain whole number counts: a quoted number, a fraction, a word, empty
    // text, null and an array read as no value, not as 0.
    for (const char* bad : {"\"57\"", "5.5", "x", "", "null", "[1]"}) {
        cloud->putFromCloud("coinsKey", bad);
        EXPECT_EQ(P::GetCoins(), std::nullopt) << bad;
    }
}

TEST_F(CloudBackupTest, SignedInPlayersHaveNoBackup) {
    P::SetMaxSolved(57, false);
    CurrentUserData::setUser("u1");
    EXPECT_EQ(P::GetMaxSolved(), std::nullopt);
    P::SetCoins(70);
    EXPECT_EQ(cloud->read("coinsKey"), std::nullopt);
    // The one write is SetMaxSolved before sign-in, so SetCoins(70) never reached the store.
    EXPECT_EQ(cloud->writeCount(), 1);
    P::reset();
    EXPECT_EQ(cloud->read("maxSolved"), std::nullopt) << "reset works for a signed-in player";
    EXPECT_EQ(cloud->syncCount(), 1);
}

TEST_F(CloudBackupTest, ResetDeletesTheFiveKeys) {
    for (const char* k : {"maxSolved", "coinsKey", "flashKey", "bulbKey", "paintKey", "other"})
        cloud->putFromCloud(k, "1");
    P::reset();
    EXPECT_EQ(cloud->dump()["values"], json({{"other", "1"}}));
}

TEST_F(CloudBackupTest, BackupOfAnotherCloudAccountIsNotRead) {
    cloud->setIdentity("account-A");
    P::SetMaxSolved(40, false);
    EXPECT_EQ(app_settings::get(app_settings::cloudId), "account-A");
    cloud->setIdentity("account-B");
    EXPECT_EQ(P::GetMaxSolved(), std::nullopt) << "written under another account";
    // A write saves the current account id and so adopts the whole backup: the 40 written under
    // account-A becomes readable under account-B.
    P::SetCoins(12);
    EXPECT_EQ(app_settings::get(app_settings::cloudId), "account-B");
    EXPECT_EQ(P::GetMaxSolved(), 40) << "the first write takes the new account";
    cloud->setIdentity(std::nullopt);
    EXPECT_EQ(P::GetCoins(), 12) << "no account: no check";
}

TEST_F(CloudBackupTest, IdentityCheckCanBeSwitchedOff) {
    remote->setActive("pcdCheckId", "false");
    cloud->setIdentity("account-A");
    P::SetMaxSolved(40, false);
    EXPECT_TRUE(app_settings::get(app_settings::cloudId).is_null());
    // This saved id differs from the store's account-A, which would hide the 40 if the check were
    // on.
    app_settings::set(app_settings::cloudId, "account-Z");
    EXPECT_EQ(P::GetMaxSolved(), 40);
}

TEST_F(CloudBackupTest, NoBackupOffIOS) {
    useDevice("android-phone");
    freshPlayerModules();
    P::SetCoins(70, true);
    EXPECT_EQ(P::GetCoins(), std::nullopt);
    EXPECT_FALSE(platform::deviceCloud().isAvailable());
}

} // namespace
} // namespace vendrix::test
