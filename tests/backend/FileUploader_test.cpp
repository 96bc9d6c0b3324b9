// The uploader without a network: where a remote path lands (folder, name, object key), the
// public address formula and its settings for a store off the formula, the credentials read from
// scrambled deployment settings, and the answers every route gives without a file or keys.
#include <gtest/gtest.h>

#include "backend/FileUploader.h"
#include "backend/obfuscator.h"
#include "core/core_fixture.h"
#include "engine/http.h"
#include "engine/runtime.h"

using namespace vendrix;
using json = nlohmann::json;

namespace {

// Exercises the uploader from its path and address functions up to its upload routes, with no
// server behind them. Tests either build a local FileUploader from settings() or fill the
// deployment values and read the shared getInstance(). Upload results come back through a
// callback: into() stores them in an Answer, and pump() turns the HTTP and runtime loops until
// that Answer is marked called. TearDown resets the HTTP state and the shared uploader before the
// base fixture goes.
class FileUploaderTest : public test::CoreTest {
  protected:
    void TearDown() override {
        engine::http::reset();
        FileUploader::resetForNewRun();
        CoreTest::TearDown();
    }
    static FileUploader::Settings settings() {
        FileUploader::Settings s;
        s.bucket = "vendrix-pics";
        s.region = "fra1";
        s.endpoint = "example-storage.com";
        s.serverUrl = "http://127.0.0.1:9"; // nothing listens there
        return s;
    }
    // Runs frames until cb answered (at most a few seconds of real time for refused connections).
    struct Answer {
        // ok starts as true, so a check for false passes only once the callback has run and
        // written it.
        bool called = false, ok = true;
        std::optional<std::string> url;
    };
    // The callback keeps a reference to the Answer, so the Answer must outlive it: declare it in
    // the test body and pump before it leaves scope.
    static FileUploader::Callback into(Answer& a) {
        return [&a](bool ok, std::optional<std::string> url) {
            a.called = true;
            a.ok = ok;
            a.url = std::move(url);
        };
    }
    // Gives up silently after 2000 rounds, so the caller has to check called, or a value that only
    // the callback changes.
    static void pump(const Answer& a) {
        for (int i = 0; i < 2000 && !a.called; ++i) {
            engine::http::poll(2);
            engine::Runtime::get().stepVirtual();
        }
    }
};

// The remote path is cut after its last slash: what precedes is the folder, slash included, and
// the rest is the name. When nothing follows the slash, the name is the last component of the
// local path, so "vendrix/profileImage/" with "sub/dir/u42" gives "u42".
TEST_F(FileUploaderTest, TargetsOfRemotePaths) {
    struct {
        const char *remote, *file, *folder, *name, *url;
    } cases[] = {
        {"vendrix/profileImage/", "sub/dir/u42", "vendrix/profileImage/", "u42",
         "https://vendrix-pics.fra1.example-storage.com/vendrix/profileImage/u42"},
        {"vendrix/triviaShare/2026_01_02_03_04_05_1234.jpg", "trivia.jpg", "vendrix/triviaShare/",
         "2026_01_02_03_04_05_1234.jpg",
         "https://vendrix-pics.fra1.example-storage.com/vendrix/triviaShare/"
         "2026_01_02_03_04_05_1234.jpg"},
        {"top.png", "local.png", "", "top.png",
         "https://vendrix-pics.fra1.example-storage.com/top.png"},
        {"/lead/and/trail/", "x.jpg", "/lead/and/trail/", "x.jpg",
         "https://vendrix-pics.fra1.example-storage.com/lead/and/trail/x.jpg"},
        {"a//b.jpg", "x.jpg", "a//", "b.jpg",
         "https://vendrix-pics.fra1.example-storage.com/a/b.jpg"},
    };
    FileUploader up(settings());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remote);
        auto t = FileUploader::targetOf(c.remote, c.file);
        EXPECT_EQ(t.folder, c.folder);
        EXPECT_EQ(t.name, c.name);
        EXPECT_EQ(t.key(), std::string(c.folder) + c.name) << "the key keeps the folder as given";
        // The address tidies slashes that the key keeps: for "a//b.jpg" the key is "a//b.jpg" but
        // the address ends in "/a/b.jpg", and a leading slash is dropped as well.
        EXPECT_EQ(up.publicUrl(t), c.url);
    }
    EXPECT_EQ(up.getBaseUrl(), "https://vendrix-pics.fra1.example-storage.com/");
    EXPECT_EQ(up.publicUrl(FileUploader::targetOf("top.png", "l")), up.getBaseUrl() + "top.png");
}

TEST_F(FileUploaderTest, StoreOffTheFormulaByScheme_HostAndPathStyle) {
    auto s = settings();
    s.scheme = "http";
    s.host = "127.0.0.1:7480";
    // With an explicit host, region and endpoint drop out of the address, and path style moves the
    // bucket from the host name to the first path segment.
    s.pathStyle = true;
    FileUploader up(s);
    EXPECT_EQ(up.getBaseUrl(), "http://127.0.0.1:7480/vendrix-pics/");
    auto t = FileUploader::targetOf("vendrix/profileImage/", "u 1");
    EXPECT_EQ(up.publicUrl(t), "http://127.0.0.1:7480/vendrix-pics/vendrix/profileImage/u 1");
    // The request address is percent-encoded while the public one keeps the space as it is.
    EXPECT_EQ(up.storageUrl(t), "http://127.0.0.1:7480/vendrix-pics/vendrix/profileImage/u%201");
    // The virtual-host form signs and sends to the bucket's own host.
    FileUploader hosted(settings());
    EXPECT_EQ(hosted.storageHost(), "fra1.example-storage.com");
    EXPECT_EQ(hosted.storageUrl(t),
              "https://vendrix-pics.fra1.example-storage.com/vendrix/profileImage/u%201");
}

// Each credential is split in two: the head is scrambled with the key stored beside it and the
// tail stays readable. The 20-character access key is cut after 16, leaving "0001" as its tail,
// and the 43-character secret after 32. Reading must unscramble the head and append the tail.
TEST_F(FileUploaderTest, SettingsComeFromTheDeploymentWithScrambledCredentials) {
    const std::string access = "AKIDLOOPBACK00000001", secret(43, 's');
    const std::string k1 = "key-one-0001", k2 = "key-two-0002";
    deployment::setAll({
        {"uploadServerUrl", "http://up.example"},
        {"uploadServerAuth", "A1b2C3d4E5f6G7h8I9j0"},
        {"storageBucket", "b"},
        {"storageRegion", "r"},
        {"storageEndpoint", "e.com"},
        {"storageAccessKeyId",
         {{"head", obfuscator::obfuscate(access.substr(0, 16), k1)},
          {"key", k1},
          {"tail", access.substr(16)}}},
        {"storageSecretKey",
         {{"head", obfuscator::obfuscate(secret.substr(0, 32), k2)},
          {"key", k2},
          {"tail", secret.substr(32)}}},
        {"uploadTimeoutMs", 1500},
    });
    const auto& s = FileUploader::getInstance().settings();
    EXPECT_EQ(s.accessKeyId, access);
    EXPECT_EQ(s.secretAccessKey, secret);
    EXPECT_EQ(s.serverUrl, "http://up.example");
    EXPECT_EQ(s.timeoutMs, 1500);
    EXPECT_EQ(FileUploader::getInstance().getBaseUrl(), "https://b.r.e.com/");

    // Damaged credentials count as none: the direct route then refuses with its log line.
    const json damaged[] = {
        {{"head", "not hex!"}, {"key", k1}, {"tail", "0001"}},
        {{"head", obfuscator::obfuscate("abc", k1)}, {"key", k1}},
        "AKIDPLAINTEXT0000001",
    };
    // The cases are a head that cannot be decoded, a short head with no tail, and a bare string in
    // place of the object. The first has a usable tail, yet the result must be empty and not just
    // "0001": a credential is taken whole or not at all.
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.dump());
        json settings = {{"storageBucket", "b"},
                         {"storageRegion", "r"},
                         {"storageEndpoint", "e.com"},
                         {"storageAccessKeyId", d},
                         {"storageSecretKey", d}};
        deployment::setAll(settings);
        // Reset after setAll, so that the next getInstance() takes up these values and not those
        // of the previous round.
        FileUploader::resetForNewRun();
        EXPECT_EQ(FileUploader::getInstance().settings().accessKeyId, "");
        EXPECT_EQ(FileUploader::getInstance().settings().secretAccessKey, "");
    }
}

TEST_F(FileUploaderTest, DirectWithoutCredentialsAndMissingFilesAnswerFalseLater) {
    writeDoc("pic.jpg", "bytes");
    FileUploader up(settings()); // no credentials: the upload server holds them
    Answer direct;
    up.uploadDirect("pic.jpg", engine::BaseDir::Documents, "vendrix/profileImage/", into(direct));
    EXPECT_FALSE(direct.called) << "never inside the call";
    pump(direct);
    EXPECT_TRUE(direct.called);
    EXPECT_FALSE(direct.ok);
    EXPECT_FALSE(direct.url.has_value());
    EXPECT_TRUE(loggedContains("Failed to initialize S3:"));

    using Route = void (FileUploader::*)(const std::string&, FileUploader::BaseDir,
                                         const std::string&, FileUploader::Callback);
    // These two routes share a signature, so one loop covers both; the signed-address upload takes
    // an extra public address and is called separately below.
    struct {
        const char* name;
        Route route;
    } routes[] = {{"raw", &FileUploader::rawUpload}, {"multipart", &FileUploader::MultipartUpload}};
    for (const auto& r : routes) {
        SCOPED_TRACE(r.name);
        Answer a;
        (up.*r.route)("missing.jpg", engine::BaseDir::Documents, "vendrix/x/", into(a));
        EXPECT_FALSE(a.called);
        pump(a);
        EXPECT_TRUE(a.called);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(engine::http::pendingCount(), 0) << "no request without a file";
    }
    EXPECT_TRUE(loggedContains("File error: File does not exist - missing.jpg"));

    Answer put;
    up.uploadWithSignedUrl("missing.jpg", engine::BaseDir::Documents, "http://127.0.0.1:9/x",
                           "http://pub/x", into(put));
    pump(put);
    EXPECT_FALSE(put.ok);
    EXPECT_TRUE(loggedContains("Failed to open file"));
    // pic.jpg was written at the top of the test, so the empty upload address is what causes this
    // refusal.
    Answer noUrl;
    up.uploadWithSignedUrl("pic.jpg", engine::BaseDir::Documents, "", "http://pub/x", into(noUrl));
    pump(noUrl);
    EXPECT_FALSE(noUrl.ok);
}

} // namespace
