// Picture uploads against the storage gateway and the upload server of the peers: each route
// stores a picture that an unsigned GET of the computed public address reads back; the store and
// the server refuse a wrong signature, an expired pre-signed address, a wrong authorization, a
// foreign bucket and a ".." path; a stalled upload server ends in its time-out while frames run.
// The signed-in player's ID token goes with every upload-server request, so its profile picture
// is taken; other players' pictures and share pictures of other forms are refused elsewhere
// (hostile_client_test).
#include <ctime>
#include <memory>

#include <gtest/gtest.h>

#include "backend/FileUploader.h"
#include "backend/ImageUploader.h"
#include "backend/S3Signer.h"
#include "core/core_fixture.h"
#include "engine/clock.h"
#include "engine/http.h"
#include "engine/runtime.h"
#include "platform/auth_service.h"
#include "support/frames.h"
#include "support/peers.h"
#include "support/recorder.h"
#include "support/remote_values.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;

namespace {

struct Answer {
    bool called = false, ok = false;
    std::optional<std::string> url;
    int framesWaited = 0;
};

class UploadsTest : public test::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
        ASSERT_TRUE(peers().uploadServer().is_object()) << "no upload server settings";
        // The store refuses requests a quarter of an hour off its clock: run on the real one.
        engine::Clock::get().setDeviceStart(static_cast<double>(std::time(nullptr)));
        deployment::setAll(peers().deployment());
        FileUploader::resetForNewRun();
        ImageUploader::resetForNewRun();
        remote = std::make_unique<testing_support::RemoteValues>();
        // The player on this device, whose profile picture the upload server takes.
        account = peers().signIn(vt::uniqueId("uploader"));
        ASSERT_FALSE(account.uid.empty());
        platform::auth::setServiceUrl(peers().setting("authUrl"));
        platform::auth::setAccount(account.uid, account.refreshToken);
    }
    void TearDown() override {
        engine::http::reset();
        FileUploader::resetForNewRun();
        ImageUploader::resetForNewRun();
        platform::auth::resetForNewRun();
        remote.reset();
        CoreTest::TearDown();
    }
    static const vt::Peers& peers() { return vt::Peers::get(); }
    static const json& store() { return peers().uploadServer(); }

    // A picture of its own in the documents folder: a PNG header and bytes unique to the test.
    std::string picture(const std::string& name) {
        std::string bytes = "\x89PNG\r\n\x1a\n" + vt::uniqueId("pixels") + std::string(3000, '\0');
        // Every byte value after the header; the header stays, for the server takes pictures only.
        for (size_t i = 8; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(bytes[i] ^ static_cast<char>(i * 31));
        writeDoc(name, bytes);
        return bytes;
    }
    static FileUploader::Callback into(Answer& a) {
        return [&a](bool ok, std::optional<std::string> url) {
            a.called = true;
            a.ok = ok;
            a.url = std::move(url);
        };
    }
    // Frames of the game, each with its HTTP poll, until the answer came.
    static void await(Answer& a, int budgetMs = 15000) {
        EXPECT_TRUE(vt::pumpUntil(
            [&] {
                ++a.framesWaited;
                return a.called;
            },
            budgetMs))
            << "no answer";
    }
    // The deployment's settings with the store's credentials added, scrambled as a deployment
    // that accepts keys on the device gives them.
    static json withCredentials(const std::string& secret) {
        return peers().withStoreKeys(peers().deployment(), secret);
    }
    static std::string amzDate(std::time_t t) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        char buf[20];
        std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
        return buf;
    }
    static vt::HttpReply uploadServer(const std::string& route,
                                      const std::vector<std::string>& headers,
                                      const std::string& body) {
        return vt::httpRequest("POST", peers().setting("uploadServerUrl") + route, headers, body,
                               true);
    }

    std::unique_ptr<testing_support::RemoteValues> remote;
    vt::Account account;
};

TEST_F(UploadsTest, EachRouteStoresAPictureReadBackUnsignedFromItsAddress) {
    const std::string folder = "vendrix/profileImage/";
    struct {
        const char* route;
        bool withKeys;
    } routes[] = {{"raw", false}, {"multipart", false}, {"signedUrl", false}, {"direct", true}};
    for (const auto& r : routes) {
        SCOPED_TRACE(r.route);
        deployment::setAll(r.withKeys ? withCredentials(store().value("secretAccessKey", ""))
                                      : peers().deployment());
        FileUploader::resetForNewRun();
        auto& up = FileUploader::getInstance();
        // The player's own picture, each route's upload replacing the one before.
        std::string name = account.uid;
        std::string bytes = picture(name);
        auto route = ImageUploader::strategyFor(r.route, up);
        ASSERT_TRUE(route);
        Answer a;
        route->upload(name, engine::BaseDir::Documents, folder, into(a));
        EXPECT_FALSE(a.called) << "the route answers on a later frame";
        await(a);
        ASSERT_TRUE(a.ok) << (logged.empty() ? "" : logged.back());
        std::string expected = up.getBaseUrl() + folder + name;
        EXPECT_EQ(a.url, expected);
        EXPECT_EQ(expected.rfind(store().value("publicBase", "?"), 0), 0u)
            << "the computed address is the gateway's";
        auto back = vt::httpRequest("GET", expected); // no signature at all
        EXPECT_EQ(back.status, 200) << back.body;
        EXPECT_EQ(back.body, bytes);
    }
    // Nothing readable lies where nothing was stored: the GET above proves the upload.
    EXPECT_NE(
        vt::httpRequest("GET", FileUploader::getInstance().getBaseUrl() + folder + "never").status,
        200);
}

TEST_F(UploadsTest, TheDeploymentsRemoteConfigurationSendsKindsThroughSignedAddresses) {
    auto fetched = vt::httpRequest("GET", peers().setting("remoteConfigUrl")).json();
    ASSERT_TRUE(fetched.is_object() && fetched["entries"].contains("uploadStrategy"))
        << fetched.dump();
    remote->set("uploadStrategy",
                json::parse(fetched["entries"]["uploadStrategy"].get<std::string>()));
    auto& images = ImageUploader::getInstance();
    for (const auto& k : ImageUploader::builtInKinds())
        EXPECT_EQ(images.kind(k.name)->route, "signedUrl") << k.name;

    // The profile picture under the account id, where the picture loader looks for it.
    std::string uid = account.uid;
    std::string bytes = picture(uid);
    Answer profile;
    ASSERT_TRUE(images.uploadProfileImage(uid, engine::BaseDir::Documents, into(profile)));
    await(profile);
    ASSERT_TRUE(profile.ok);
    EXPECT_EQ(profile.url, images.getProfileImageUrl(uid));
    EXPECT_EQ(vt::httpRequest("GET", images.getProfileImageUrl(uid)).body, bytes);

    // A share picture gets a time-stamped name in its kind's folder.
    picture("trivia.jpg");
    Answer share;
    ASSERT_TRUE(
        images.upload("triviaShare", "trivia.jpg", engine::BaseDir::Documents, into(share)));
    await(share);
    ASSERT_TRUE(share.ok);
    EXPECT_EQ(
        share.url->rfind(FileUploader::getInstance().getBaseUrl() + "vendrix/triviaShare/", 0), 0u);
    EXPECT_EQ(share.url->substr(share.url->size() - 4), ".jpg");
    EXPECT_EQ(vt::httpRequest("GET", *share.url).status, 200);
}

TEST_F(UploadsTest, TheStoreRefusesAWrongSignatureAndAnExpiredAddress) {
    std::string secret = store().value("secretAccessKey", "");
    std::string wrong = secret;
    wrong[5] = wrong[5] == 'a' ? 'b' : 'a';
    deployment::setAll(withCredentials(wrong));
    FileUploader::resetForNewRun();
    std::string name = vt::uniqueId("forged");
    picture(name);
    Answer forged;
    FileUploader::getInstance().uploadDirect(name, engine::BaseDir::Documents,
                                             "vendrix/profileImage/", into(forged));
    await(forged);
    EXPECT_FALSE(forged.ok);
    EXPECT_FALSE(forged.url.has_value());
    EXPECT_TRUE(loggedContains("HTTP 403"));
    auto& up = FileUploader::getInstance();
    auto target = FileUploader::targetOf("vendrix/profileImage/", name);
    EXPECT_NE(vt::httpRequest("GET", up.publicUrl(target)).status, 200);

    // Pre-signed addresses made here with the store's key: one for now works, one signed two
    // hours ago for a minute does not.
    S3Signer::Credentials creds{store().value("accessKeyId", ""), secret, "us-east-1"};
    std::string host = up.storageHost();
    std::string path = "/" + up.settings().bucket + "/" + S3Signer::uriEncode(target.key(), true);
    auto presigned = [&](std::time_t at, long expires) {
        return "http://" + host + path + "?" +
               S3Signer::presignQuery("PUT", host, path, creds, amzDate(at), expires,
                                      {{"x-amz-acl", "public-read"}});
    };
    std::time_t now = std::time(nullptr);
    Answer expired, fresh;
    up.uploadWithSignedUrl(name, engine::BaseDir::Documents, presigned(now - 7200, 60), "pub",
                           into(expired));
    await(expired);
    EXPECT_FALSE(expired.ok);
    EXPECT_TRUE(loggedContains("Failed to upload file using signed URL: HTTP 403"));
    EXPECT_NE(vt::httpRequest("GET", up.publicUrl(target)).status, 200);
    up.uploadWithSignedUrl(name, engine::BaseDir::Documents, presigned(now, 60),
                           up.publicUrl(target), into(fresh));
    await(fresh);
    EXPECT_TRUE(fresh.ok) << "the same address signed for now is taken";
    EXPECT_EQ(vt::httpRequest("GET", up.publicUrl(target)).status, 200);
}

TEST_F(UploadsTest, TheUploadServerRefusesStrangersForeignBucketsAndDotDot) {
    std::string name = vt::uniqueId("refused");
    picture(name);
    auto base = FileUploader::getInstance().settings();
    using Route = void (FileUploader::*)(const std::string&, FileUploader::BaseDir,
                                         const std::string&, FileUploader::Callback);
    const Route routes[] = {&FileUploader::rawUpload, &FileUploader::MultipartUpload,
                            &FileUploader::uploadBySignedUrl};
    struct {
        const char* name;
        std::string auth, bucket, remotePath;
    } cases[] = {
        {"wrong authorization", "not-the-value-00000", base.bucket, "vendrix/profileImage/"},
        {"foreign bucket", base.serverAuth, "someone-elses-bucket", "vendrix/profileImage/"},
        {"dot-dot in the folder", base.serverAuth, base.bucket, "vendrix/../profileImage/x.png"},
        {"dot-dot as the name", base.serverAuth, base.bucket, "vendrix/profileImage/.."},
        {"outside the game's folders", base.serverAuth, base.bucket, "other/x.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = base;
        s.serverAuth = c.auth;
        s.bucket = c.bucket;
        FileUploader up(s);
        for (Route route : routes) {
            Answer a;
            (up.*route)(name, engine::BaseDir::Documents, c.remotePath, into(a));
            await(a);
            EXPECT_FALSE(a.ok);
            EXPECT_FALSE(a.url.has_value());
        }
    }
    // The same refusals as the server words them.
    std::string auth = "Authorization: " + base.serverAuth;
    struct {
        const char* name;
        std::vector<std::string> headers;
        long status;
    } raw[] = {
        {"no authorization",
         {"X-File-Name: a.png", "X-Bucket: " + base.bucket, "X-Path: vendrix/x/"},
         401},
        {"foreign bucket",
         {auth, "X-File-Name: a.png", "X-Bucket: other", "X-Path: vendrix/x/"},
         403},
        {"dot-dot",
         {auth, "X-File-Name: a.png", "X-Bucket: " + base.bucket, "X-Path: vendrix/../"},
         400},
        {"slash in the name",
         {auth, "X-File-Name: x/a.png", "X-Bucket: " + base.bucket, "X-Path: vendrix/x/"},
         400},
    };
    for (const auto& c : raw)
        EXPECT_EQ(uploadServer("/rawUpload", c.headers, "bytes").status, c.status) << c.name;
    EXPECT_EQ(uploadServer("/upload", {auth, "Content-Type: multipart/form-data; boundary=zz"},
                           "--zz\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\ncut off")
                  .status,
              400)
        << "a form that ends early";
    EXPECT_EQ(
        uploadServer("/rawUpload",
                     {auth, "X-File-Name: 2020_01_01_00_00_00_1000.png", "X-Bucket: " + base.bucket,
                      "X-Path: vendrix/triviaShare/", "Content-Type: application/octet-stream"},
                     std::string(store().value("maxBytes", 0) + 1, 'x'))
            .status,
        413);
    EXPECT_EQ(uploadServer(
                  "/uploadBySignedUrl", {auth, "Content-Type: application/json"},
                  json{{"filename", "a.png"}, {"bucket", "other"}, {"path", "vendrix/x/"}}.dump())
                  .status,
              403);
    EXPECT_EQ(
        uploadServer("/uploadBySignedUrl", {auth, "Content-Type: application/json"}, "{not json")
            .status,
        400);
}

TEST_F(UploadsTest, TheSignedRouteAsksFirstAndPutsOnlyOnAGoodAnswer) {
    vt::Recorder rec;
    ASSERT_TRUE(rec.ok());
    rec.clear();
    rec.target(peers().setting("uploadServerUrl"));
    auto s = FileUploader::getInstance().settings();
    s.serverUrl = rec.base();
    FileUploader up(s);

    // A missing file: the address is asked for (and handed out), then nothing is sent.
    Answer missing;
    up.uploadBySignedUrl(account.uid, engine::BaseDir::Documents, "vendrix/profileImage/",
                         into(missing));
    await(missing);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(loggedContains("Failed to open file"));
    EXPECT_EQ(rec.requests().size(), 1u);
    auto target = FileUploader::targetOf("vendrix/profileImage/", account.uid);
    EXPECT_NE(vt::httpRequest("GET", up.publicUrl(target)).status, 200);

    // Answers that are no usable grant: no PUT follows, whatever else they hold.
    std::string name = vt::uniqueId("refused-grant");
    picture(name);
    const json replies[] = {
        {{"success", false}, {"uploadUrl", "http://127.0.0.1:9/x"}, {"url", "http://pub/x"}},
        {{"success", true}, {"url", "http://pub/x"}},
        json::array({1, 2}),
    };
    for (const auto& body : replies) {
        SCOPED_TRACE(body.dump());
        rec.clear();
        rec.reply("POST", "/uploadBySignedUrl", 200, body);
        Answer a;
        up.uploadBySignedUrl(name, engine::BaseDir::Documents, "vendrix/profileImage/", into(a));
        await(a);
        EXPECT_FALSE(a.ok);
        EXPECT_FALSE(a.url.has_value());
        EXPECT_EQ(rec.requests().size(), 1u);
    }
    EXPECT_TRUE(loggedContains("Failed to get signed URL"));
    // A grant under another status is no grant either.
    rec.clear();
    rec.reply("POST", "/uploadBySignedUrl", 201,
              {{"success", true}, {"uploadUrl", "x"}, {"url", "y"}});
    Answer created;
    up.uploadBySignedUrl(name, engine::BaseDir::Documents, "vendrix/profileImage/", into(created));
    await(created);
    EXPECT_FALSE(created.ok);
}

TEST_F(UploadsTest, AStalledUploadServerTimesOutWhileFramesRun) {
    vt::Recorder rec;
    ASSERT_TRUE(rec.ok());
    rec.clear();
    rec.fault("POST", "/rawUpload", "stall", 0);
    rec.fault("POST", "/upload", "stall", 0);
    rec.fault("POST", "/uploadBySignedUrl", "stall", 0);
    auto s = FileUploader::getInstance().settings();
    s.serverUrl = rec.base();
    s.timeoutMs = 1000;
    FileUploader up(s);
    std::string name = vt::uniqueId("stalled");
    picture(name);
    using Route = void (FileUploader::*)(const std::string&, FileUploader::BaseDir,
                                         const std::string&, FileUploader::Callback);
    struct {
        const char* name;
        Route route;
    } routes[] = {{"raw", &FileUploader::rawUpload},
                  {"multipart", &FileUploader::MultipartUpload},
                  {"signedUrl", &FileUploader::uploadBySignedUrl}};
    Answer answers[3];
    for (int i = 0; i < 3; ++i) {
        (up.*routes[i].route)(name, engine::BaseDir::Documents, "vendrix/profileImage/",
                              into(answers[i]));
        EXPECT_FALSE(answers[i].called)
            << routes[i].name << ": the call returned before any answer";
    }
    int frames = 0;
    bool all = vt::pumpUntil(
        [&] {
            ++frames;
            return answers[0].called && answers[1].called && answers[2].called;
        },
        10000);
    ASSERT_TRUE(all) << "every request ends in its time-out";
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(answers[i].ok) << routes[i].name;
        EXPECT_FALSE(answers[i].url.has_value()) << routes[i].name;
    }
    EXPECT_TRUE(loggedContains("timed out"));
    // The game kept drawing frames while the server said nothing (each frame waits at most 5 ms
    // for the network, so a second of silence is well over a hundred frames).
    EXPECT_GT(frames, 50);
    EXPECT_EQ(rec.requests().size(), 3u) << "each route asked the server once";
}

} // namespace
