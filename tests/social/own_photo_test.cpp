// The player's own sign-in photo: a download replaces the photo file only with a picture that came
// with a 2xx answer; the profile sync downloads it once, tells the player pictures, uploads it and
// remembers it, and a failed upload is tried again by the next sync without failing the sync.
#include <gtest/gtest.h>

#include "core/user_ids.h"
#include "engine/files.h"
#include "engine/http.h"
#include "social_fixture.h"
#include "support/dev_server.h"
#include "support/frames.h"

namespace vendrix::test {
namespace {

using nlohmann::json;
namespace U = CurrentUserData;
namespace vt = vendrix::testing;

// Runs the photo code against a local web server, while the upload and the picture listener are
// replaced by recorders. The server is shared by the whole suite; the recorders are set anew for
// each test.
class OwnPhotoTest : public SocialTest {
  protected:
    static void SetUpTestSuite() { server = std::make_unique<vt::DevServer>("test"); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        SocialTest::SetUp();
        ASSERT_TRUE(server && server->ok());
        U::setUser("photoUser1");
        U::setName("ريم");
        // The name is put into the snapshot as well, so the sync finds it already written and its
        // results hold only the photo part.
        U::mergeIntoSnapshot({{"name", "ريم"}});
        // Answers at once with uploadSucceeds, so a test chooses the outcome by setting that flag
        // before it syncs.
        U::setProfileImageUploader(
            [this](const std::string& uid, const U::PhotoPath& path, std::function<void(bool)> cb) {
                uploads.push_back(uid + " " + path.filename);
                cb(uploadSucceeds);
            });
        U::setOwnPictureCachedListener([this](const std::string& uid) { cached.push_back(uid); });
    }
    // Both callbacks capture this fixture, so they are removed before it is destroyed.
    void TearDown() override {
        U::setProfileImageUploader(nullptr);
        U::setOwnPictureCachedListener(nullptr);
        engine::http::reset();
        SocialTest::TearDown();
    }
    std::string photoFile() const { return readDoc(U::getPhotoPath().filename); }
    bool download(const std::string& url) {
        return vt::awaitAnswer<bool>([&](auto cb) { U::downloadImage(url, cb); }, false);
    }
    // The download needs the real server, hence pumpUntil; the delayed upload needs only virtual
    // time. The sync answers before the upload runs, which is why the extra 50 ms are required
    // before uploads is inspected. If no answer comes, the pair is false and null.
    std::pair<bool, json> syncNow() {
        std::optional<std::pair<bool, json>> got;
        U::sync([&](bool ok, const json& results) { got = {ok, results}; });
        EXPECT_TRUE(vt::pumpUntil([&] { return got.has_value(); }));
        engine::Runtime::get().runVirtualFor(50); // the upload waits 10 ms after the resize
        return got.value_or(std::pair<bool, json>{false, nullptr});
    }
    // Changes only the photo address of the stored record. It needs a signed-in user, since
    // value() throws on an empty record.
    void setPhotoUrl(const std::string& url) {
        auto rec = U::getData().value();
        rec.photoUrl = url;
        U::setData(rec);
    }

    static std::unique_ptr<vt::DevServer> server;
    std::vector<std::string> uploads, cached;
    bool uploadSucceeds = true;
};
std::unique_ptr<vt::DevServer> OwnPhotoTest::server;

// Status and content are both required: the 403 carries a real picture, and the echo answers 200
// without one. Comparing the file's content after each failure shows that a rejected download does
// not touch the earlier photo.
TEST_F(OwnPhotoTest, OnlyAPictureWithA2xxAnswerReplacesThePhoto) {
    EXPECT_EQ(U::getPhotoPath().filename, user_ids::picturePath("photoUser1"));
    ASSERT_TRUE(download(server->url("/test/picture")));
    const std::string good = photoFile();
    ASSERT_NE(good, "<missing>");
    struct Case {
        const char* name;
        std::string path;
    };
    for (const auto& c : {Case{"a picture with 403", "/test/picture?status=403"},
                          Case{"an error page", "/test/status/404"},
                          Case{"a 200 that is no picture", "/test/echo"}}) {
        EXPECT_FALSE(download(server->url(c.path))) << c.name;
        EXPECT_EQ(photoFile(), good) << c.name << ": the old photo stays";
    }
    EXPECT_FALSE(download("file:///etc/passwd")) << "only web addresses are fetched";
}

// After a successful upload the address itself is stored under "uploadedPhoto". The second sync
// finds the same address there and leaves the photo out of its results altogether.
TEST_F(OwnPhotoTest, TheFirstSyncDownloadsAndUploadsThePhotoOnceLaterOnesSkipIt) {
    const std::string url = server->url("/test/picture");
    setPhotoUrl(url);
    auto [ok, results] = syncNow();
    EXPECT_TRUE(ok);
    EXPECT_EQ(results, (json{{"photo", true}}));
    EXPECT_EQ(cached, std::vector<std::string>{"photoUser1"});
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(U::userStore()->get("uploadedPhoto"), url);

    auto again = syncNow();
    EXPECT_TRUE(again.first);
    EXPECT_EQ(again.second, json::object()) << "nothing pending";
    EXPECT_EQ(uploads.size(), 1u);
}

// The address is stored only once an upload succeeds, so after the failure the next sync uploads
// again, making two. A different address no longer matches the stored one, so the photo part runs
// again, and its failure shows in the results while the sync itself still reports success.
TEST_F(OwnPhotoTest, AFailedUploadNeverFailsTheSyncAndIsTriedAgain) {
    const std::string url = server->url("/test/picture");
    setPhotoUrl(url);
    uploadSucceeds = false;
    EXPECT_TRUE(syncNow().first);
    EXPECT_EQ(U::userStore()->get("uploadedPhoto"), nullptr);
    uploadSucceeds = true;
    EXPECT_TRUE(syncNow().first);
    EXPECT_EQ(uploads.size(), 2u);
    EXPECT_EQ(U::userStore()->get("uploadedPhoto"), url);

    // A photo address that gives no picture: the photo part fails, the sync still does not.
    setPhotoUrl(server->url("/test/status/403"));
    auto [ok, results] = syncNow();
    EXPECT_TRUE(ok);
    EXPECT_EQ(results, (json{{"photo", false}}));
}

// The first call has no file to give, so it answers nothing and starts the download in the
// background. Once the listener has fired, the same call returns the path.
TEST_F(OwnPhotoTest, RemoteImageAnswersTheFileOrStartsItsDownload) {
    setPhotoUrl(server->url("/test/picture"));
    EXPECT_EQ(U::getLocalPlayerRemoteImage(), std::nullopt);
    ASSERT_TRUE(vt::pumpUntil([&] { return !cached.empty(); }));
    // Lets the delayed upload run, since it starts only after the picture has been announced.
    engine::Runtime::get().runVirtualFor(50);
    auto path = U::getLocalPlayerRemoteImage();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->filename, user_ids::picturePath("photoUser1"));
    EXPECT_EQ(uploads.size(), 1u);
    U::logout();
    EXPECT_EQ(U::getLocalPlayerRemoteImage(), std::nullopt) << "nobody signed in";
}

} // namespace
} // namespace vendrix::test
