// Player pictures through the real picture store: a player's photo uploaded as a profile picture
// is what the picture handler downloads for every view of that player, and a player with no photo
// in the store keeps the picture already on the device.
#include <ctime>

#include <gtest/gtest.h>

#include "backend/FileUploader.h"
#include "backend/ImageUploader.h"
#include "core/core_fixture.h"
#include "core/deployment.h"
#include "engine/clock.h"
#include "engine/files.h"
#include "engine/http.h"
#include "platform/auth_service.h"
#include "social/CurrentUserData.h"
#include "social/Player.h"
#include "social/PlayerImageHandler.h"
#include "social/UserData.h"
#include "support/frames.h"
#include "support/peers.h"
#include "support/remote_values.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;

namespace {

// A 1x1 PNG.
const std::string kPng = [] {
    // The array holds zero bytes, so the string cannot be built from it as ordinary C text; its
    // size has to travel with it.
    const unsigned char b[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
        0xda, 0x63, 0x64, 0xf8, 0xcf, 0x50, 0x0f, 0x00, 0x03, 0x86, 0x01, 0x80, 0x5a, 0x34,
        0x7d, 0x6b, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // Passing sizeof b keeps all the bytes. Built from the pointer alone, the string would end at
    // the first zero, after eight bytes, and the comparison with the stored picture would prove
    // very little.
    return std::string(reinterpret_cast<const char*>(b), sizeof b);
}();

class PlayerPicturesStoreTest : public test::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_TRUE(vt::Peers::get().ok()) << "the peers fixture did not start";
        // The store refuses requests a quarter of an hour off its clock: run on the real one.
        engine::Clock::get().setDeviceStart(static_cast<double>(std::time(nullptr)));
        deployment::setAll(vt::Peers::get().deployment());
        // The object lives as long as the test: TearDown releases it explicitly, before the base
        // fixture goes down.
        remote = std::make_unique<testing_support::RemoteValues>();
        auto fetched = vt::httpRequest("GET", vt::Peers::get().setting("remoteConfigUrl")).json();
        ASSERT_TRUE(fetched.is_object() && fetched["entries"].contains("uploadStrategy"));
        // The entry's value is JSON text inside the JSON reply, so it is taken out as a string and
        // parsed a second time.
        remote->set("uploadStrategy",
                    json::parse(fetched["entries"]["uploadStrategy"].get<std::string>()));
        // The classes under test keep process-wide state. It is dropped here, once the deployment
        // and the upload strategy are in place, so no test starts with an account, record or
        // transfer of the one before.
        engine::http::reset();
        FileUploader::resetForNewRun();
        ImageUploader::resetForNewRun();
        CurrentUserData::resetForNewRun();
        UserData::resetForNewRun();
        players::resetForNewRun();
        PlayerImageHandler::resetForNewRun();
    }
    void TearDown() override {
        PlayerImageHandler::resetForNewRun();
        players::resetForNewRun();
        engine::http::reset();
        FileUploader::resetForNewRun();
        ImageUploader::resetForNewRun();
        platform::auth::resetForNewRun();
        remote.reset();
        CoreTest::TearDown();
    }
    // The tests read and write this path directly, going around the handler, to see what is really
    // on disk for a key. Here the key is the player's id.
    static std::filesystem::path picture(const std::string& key) {
        return PlayerImageHandler::pictureDir() / key;
    }
    std::unique_ptr<testing_support::RemoteValues> remote;
};

TEST_F(PlayerPicturesStoreTest, AnUploadedPhotoIsWhatEveryViewOfThePlayerGets) {
    // The upload server stores a profile picture for the signed-in player only.
    auto account = vt::Peers::get().signIn(vt::uniqueId("pic"));
    ASSERT_FALSE(account.uid.empty());
    platform::auth::setServiceUrl(vt::Peers::get().setting("authUrl"));
    platform::auth::setAccount(account.uid, account.refreshToken);
    const std::string uid = account.uid;
    bool called = false, ok = false;
    // The profile picture is stored under the account id.
    writeDoc(uid, kPng);
    // Two results are checked apart: the returned value when the call is made, and the callback's
    // flag later. The callback writes to locals by reference, so the wait below must end before
    // they go out of scope.
    ASSERT_TRUE(ImageUploader::getInstance().uploadProfileImage(
        uid, engine::BaseDir::Documents,
        [&](bool good, std::optional<std::string>) { called = true, ok = good; }));
    ASSERT_TRUE(vt::pumpUntil([&] { return called; }));
    ASSERT_TRUE(ok);

    Player friendOf(json{{"id", uid}});
    std::vector<PlayerImageHandler::File> a, b;
    auto& h = PlayerImageHandler::getInstance();
    // Both views ask before any frame is pumped, so the second request is made without waiting for
    // the first to be answered.
    h.getImagePath(friendOf, {}, [&](const auto& f, bool) { a.push_back(f); });
    h.getImagePath(friendOf, {}, [&](const auto& f, bool) { b.push_back(f); });
    // Each view is called back twice, and the second file is the one examined. Waiting for both
    // lists also shows that neither view lost its callback to the other.
    ASSERT_TRUE(vt::pumpUntil([&] { return a.size() == 2 && b.size() == 2; }));
    EXPECT_EQ(a[1].filename, uid);
    EXPECT_EQ(engine::readFile(picture(uid)), kPng);
}

TEST_F(PlayerPicturesStoreTest, APlayerWithoutAPhotoInTheStoreKeepsThePictureOnTheDevice) {
    const std::string uid = vt::uniqueId("nopic");
    // The picture is plain text, not an image, so it cannot be mistaken for anything the store
    // sent.
    ASSERT_TRUE(engine::writeFileAtomic(picture(uid), "the picture already here"));
    std::vector<PlayerImageHandler::File> got;
    bool failed = false;
    PlayerImageHandler::getInstance().download(uid, [&](const auto& f, bool) {
        got.push_back(f);
        failed = f.isError;
    });
    // Waiting for the callback matters here: without it the file would be found unchanged simply
    // because the download had not finished.
    ASSERT_TRUE(vt::pumpUntil([&] { return !got.empty(); }));
    EXPECT_TRUE(failed);
    // Either message passes, and the text received is printed if it is neither.
    EXPECT_TRUE(got[0].error == "File not found" || got[0].error == "Access denied")
        << got[0].error;
    // Comparing the content, not just the file's existence, also catches an error reply written
    // over the picture.
    EXPECT_EQ(engine::readFile(picture(uid)), "the picture already here");
}

} // namespace
