// Picture kinds: folders and name rules, the size-limit and route tables read from remote
// configuration (1-based positions, bad entries falling back), the exact limit, the remote path
// each kind hands its route, and the refusals that answer at once.
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "backend/ImageUploader.h"
#include "core/core_fixture.h"
#include "support/remote_values.h"

using namespace vendrix;
using json = nlohmann::json;

namespace {

// A route that records what it was handed and answers nothing.
struct Handed {
    std::string route, fileName, remotePath;
    // Counts the uploads that reached a route, which lets a test prove that a refusal stopped
    // before one.
    int count = 0;
};

// The uploader gets each route as a unique_ptr, out of the test's reach, so the route writes into
// a Handed that the fixture owns. It drops the callback without calling it: if a test sees its
// callback run, the answer came from ImageUploader itself.
class RecordingRoute : public UploadStrategy {
  public:
    RecordingRoute(std::string name, Handed& h) : m_name(std::move(name)), m_h(h) {}
    void upload(const std::string& fileName, FileUploader::BaseDir, const std::string& remotePath,
                FileUploader::Callback) override {
        m_h.route = m_name;
        m_h.fileName = fileName;
        m_h.remotePath = remotePath;
        ++m_h.count;
    }

  private:
    std::string m_name;
    Handed& m_h;
};

// Runs ImageUploader on recording routes, with a fixed clock and remote values the test controls.
// Tests that set remote values call make() afterwards, so the uploader is built with them in
// place.
class ImageUploaderTest : public test::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        remote = std::make_unique<testing_support::RemoteValues>();
        engine::Clock::get().setDeviceStart(1'767'322'245); // 2026-01-02 02:50:45 UTC
        // Three hours ahead of UTC, so local and UTC names differ: a stamp taken from UTC would
        // read 02_50_45 and fail the match on 05_50_45.
        engine::Clock::get().setUtcOffsetSeconds(3 * 3600);
    }
    void TearDown() override {
        // The remote values go first, while what CoreTest set up still stands, in reverse of
        // SetUp.
        remote.reset();
        CoreTest::TearDown();
    }
    // The uploader holds a pointer to files and its route factory captures the fixture, so it must
    // not outlive the test. The factory receives the name of the chosen route, which is how
    // handed.route shows the choice.
    ImageUploader make() {
        return ImageUploader(&files, [this](std::string_view route) {
            return std::make_unique<RecordingRoute>(std::string(route), handed);
        });
    }
    void writeBytes(const std::string& name, size_t n) { writeDoc(name, std::string(n, 'x')); }

    std::unique_ptr<testing_support::RemoteValues> remote;
    // Empty settings are enough, because the recording routes replace the real uploads.
    FileUploader files{FileUploader::Settings{}};
    Handed handed;
};

// The number is the kind's 1-based position in both remote lists, so renumbering a kind would give
// it another kind's limit and route. Without lists the limit is 614400 bytes (600 * 1024) and the
// route is "direct".
TEST_F(ImageUploaderTest, KindsFoldersAndRules) {
    struct {
        std::string_view name;
        int number;
        const char* folder;
        ImageUploader::NameRule rule;
    } table[] = {
        {ImageUploader::IMAGE_TYPES::PROFILE, 1, "vendrix/profileImage/",
         ImageUploader::NameRule::Preserve},
        {ImageUploader::IMAGE_TYPES::DEFEAT_FRIEND, 2, "vendrix/defeatFriend/",
         ImageUploader::NameRule::Timestamp},
        {ImageUploader::IMAGE_TYPES::PAGE_COMPLETE, 3, "vendrix/pageComplete/",
         ImageUploader::NameRule::Timestamp},
        {ImageUploader::IMAGE_TYPES::BOOK_COMPLETE, 4, "vendrix/bookComplete/",
         ImageUploader::NameRule::Timestamp},
        {ImageUploader::IMAGE_TYPES::REVEAL_SECRET, 5, "vendrix/revealSecret/",
         ImageUploader::NameRule::Timestamp},
        {ImageUploader::IMAGE_TYPES::TRIVIA_SHARE, 6, "vendrix/triviaShare/",
         ImageUploader::NameRule::Timestamp},
    };
    auto up = make();
    for (const auto& row : table) {
        const auto* k = up.kind(row.name);
        ASSERT_NE(k, nullptr) << row.name;
        EXPECT_EQ(k->number, row.number);
        EXPECT_EQ(k->folder, row.folder);
        EXPECT_EQ(k->naming, row.rule);
        EXPECT_EQ(k->sizeLimit, 614400) << "no remote list";
        EXPECT_EQ(k->route, "direct") << "no remote list";
    }
}

TEST_F(ImageUploaderTest, RemoteLimitAndRouteTables) {
    // Entries are judged one by one. In the second case "big" and null fall back to 614400 while
    // 2048 still reaches kind 3, and the seventh entry, 99, has no kind to go to. An unknown route
    // name or a number gives "direct". In the last case neither the string nor the object counts
    // as a list, so every kind keeps its defaults.
    struct {
        const char* name;
        json limits, routes;
        long long expectLimit[6];
        const char* expectRoute[6];
    } cases[] = {
        {"only the first position given",
         json::array({100000}),
         json::array({"raw"}),
         {100000, 614400, 614400, 614400, 614400, 614400},
         {"raw", "direct", "direct", "direct", "direct", "direct"}},
        {"position 3 signed, odd entries fall back",
         json::array({"big", nullptr, 2048, 1, 2, 3, 99}),
         json::array({"direct", "carrier-pigeon", "signedUrl", 7, "multipart", "raw"}),
         {614400, 614400, 2048, 1, 2, 3},
         {"direct", "direct", "signedUrl", "direct", "multipart", "raw"}},
        {"not lists at all",
         json("614"),
         json{{"1", "raw"}},
         {614400, 614400, 614400, 614400, 614400, 614400},
         {"direct", "direct", "direct", "direct", "direct", "direct"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        remote->set("uploadSizeLimit", c.limits);
        remote->set("uploadStrategy", c.routes);
        auto up = make();
        for (int n = 1; n <= 6; ++n) {
            // Relies on the built-in kinds being stored in number order, and takes just the name
            // from there; the limit and route under test come from up.kind().
            const auto& k = ImageUploader::builtInKinds()[static_cast<size_t>(n - 1)];
            EXPECT_EQ(up.kind(k.name)->sizeLimit, c.expectLimit[n - 1]) << n;
            EXPECT_EQ(up.kind(k.name)->route, c.expectRoute[n - 1]) << n;
        }
    }
}

// upload() returns true once a route has the file. On a refusal it returns false and has already
// called back with false, so these checks need no frames to run.
TEST_F(ImageUploaderTest, SizeLimitIsInclusiveAndRefusalsAnswerAtOnce) {
    auto up = make();
    writeBytes("exact", 614400);
    writeBytes("over", 614401);
    struct Got {
        bool called = false, ok = true;
    };
    auto cb = [](Got& g) {
        return [&g](bool ok, std::optional<std::string>) {
            g.called = true;
            g.ok = ok;
        };
    };
    Got exact, over, missing, badKind;
    EXPECT_TRUE(up.uploadProfileImage("exact", engine::BaseDir::Documents, cb(exact)));
    EXPECT_EQ(handed.count, 1);
    EXPECT_FALSE(exact.called) << "the route answers later";
    EXPECT_FALSE(up.uploadProfileImage("over", engine::BaseDir::Documents, cb(over)));
    EXPECT_TRUE(over.called && !over.ok);
    EXPECT_TRUE(loggedContains("File size exceeds limit: 614401 bytes"));
    EXPECT_FALSE(up.upload("triviaShare", "nope.jpg", engine::BaseDir::Documents, cb(missing)));
    EXPECT_TRUE(missing.called && !missing.ok);
    EXPECT_TRUE(loggedContains("Failed to open file:"));
    // "exact" exists and is within the limit, so the unknown kind alone causes this refusal.
    EXPECT_FALSE(up.upload("selfie", "exact", engine::BaseDir::Documents, cb(badKind)));
    EXPECT_TRUE(badKind.called && !badKind.ok);
    EXPECT_TRUE(loggedContains("Invalid image type: selfie"));
    EXPECT_EQ(handed.count, 1) << "refusals reach no route";

    // A one-entry list limits just the profile kind. The same 100001-byte file is then refused as
    // a profile picture but accepted as triviaShare, which is kind 6 and keeps 614400.
    remote->set("uploadSizeLimit", json::array({100000}));
    auto limited = make();
    writeBytes("trivia.jpg", 100001);
    Got profile, share;
    EXPECT_FALSE(limited.uploadProfileImage("trivia.jpg", engine::BaseDir::Documents, cb(profile)));
    EXPECT_TRUE(limited.upload("triviaShare", "trivia.jpg", engine::BaseDir::Documents, cb(share)));
}

TEST_F(ImageUploaderTest, RemotePathsPerKind) {
    // By position this gives profile "direct", defeatFriend "raw" and pageComplete "signedUrl";
    // triviaShare is beyond the list and falls back to "direct".
    remote->set("uploadStrategy", json::array({"direct", "raw", "signedUrl"}));
    auto up = make();
    writeBytes("u42", 10);
    writeBytes("trivia.jpg", 10);
    writeBytes("noext", 10);
    auto none = [](bool, std::optional<std::string>) {};

    // The profile picture keeps its name: the route gets the folder, whatever the caller says.
    EXPECT_TRUE(up.upload("profile", "u42", engine::BaseDir::Documents, none, "elsewhere/x.jpg"));
    EXPECT_EQ(handed.remotePath, "vendrix/profileImage/");
    EXPECT_EQ(handed.route, "direct");
    // The folder ends in a slash, so targetOf() takes the name from the local file, which is how
    // the picture keeps its name.
    EXPECT_EQ(FileUploader::targetOf(handed.remotePath, "u42").key(), "vendrix/profileImage/u42");

    // Share pictures get the device's local time and a random part; local 2026-01-02 05:50:45.
    const std::regex stamped(R"(vendrix/triviaShare/2026_01_02_05_50_45_[1-9]\d{3}\.jpg)");
    EXPECT_TRUE(up.upload("triviaShare", "trivia.jpg", engine::BaseDir::Documents, none));
    EXPECT_TRUE(std::regex_match(handed.remotePath, stamped)) << handed.remotePath;
    EXPECT_TRUE(up.upload("triviaShare", "noext", engine::BaseDir::Documents, none));
    EXPECT_EQ(handed.remotePath.substr(handed.remotePath.size() - 4), ".jpg");

    EXPECT_TRUE(up.upload("pageComplete", "trivia.jpg", engine::BaseDir::Documents, none));
    EXPECT_EQ(handed.route, "signedUrl");
    // Unlike the profile kind above, a timestamped kind honours the caller's path.
    EXPECT_TRUE(up.upload("defeatFriend", "trivia.jpg", engine::BaseDir::Documents, none,
                          "custom/place.jpg"));
    EXPECT_EQ(handed.remotePath, "custom/place.jpg") << "a caller's path replaces folder and name";
    EXPECT_EQ(handed.route, "raw");
}

// A profile picture keeps its name, so its address follows from the settings, the folder and that
// name; a timestamped name could not be worked out again this way.
TEST_F(ImageUploaderTest, ProfileAddressNeedsNoRequest) {
    FileUploader::Settings s;
    s.bucket = "b";
    s.region = "r";
    s.endpoint = "e.com";
    FileUploader files2(s);
    ImageUploader up(&files2);
    EXPECT_EQ(up.getProfileImageUrl("u42"), "https://b.r.e.com/vendrix/profileImage/u42");
}

// A dot counts as an extension only in the last path component and with something after it, so
// "dir.d/noext" and "trail." both get ".jpg". Letter case is kept. There is no fixture to fix the
// clock here, so only the ending and the length are checked.
TEST(ImageUploaderNames, TimestampNamesTakeTheLastExtension) {
    struct {
        const char *file, *ext;
    } cases[] = {
        {"a.b.png", ".png"}, {"dir.d/noext", ".jpg"}, {"trail.", ".jpg"}, {"x.JPEG", ".JPEG"}};
    for (const auto& c : cases) {
        std::string n = ImageUploader::timestampName(c.file);
        EXPECT_EQ(n.substr(n.size() - std::string(c.ext).size()), c.ext) << c.file;
        // 24 is 19 characters of date and time, as in "2026_01_02_05_50_45", one underscore and
        // four random digits.
        EXPECT_EQ(n.size(), 24 + std::string(c.ext).size()) << n;
    }
}

} // namespace
