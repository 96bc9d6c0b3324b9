// Player pictures against the dev server's picture route behind the recording proxy: answers
// given at once, one download for many waiters, the failure texts, a failed or garbled answer
// that keeps the picture already on disk, the cache hours and the own player's late callback.
#include <gtest/gtest.h>

#include "core/core_fixture.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/texture.h"
#include "social/CurrentUserData.h"
#include "social/Player.h"
#include "social/PlayerImageHandler.h"
#include "social/UserData.h"
#include "support/frames.h"
#include "support/recorder.h"
#include "support/remote_values.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;

namespace {

// Device time in seconds at the start of each test; at() counts from here.
constexpr double kStart = 1'800'000'000;
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8);

// One call of a picture callback. The flag separates the immediate answer (false) from one that
// brings a newly stored picture (true).
struct Answer {
    PlayerImageHandler::File file;
    bool updated = false;
};

// Routes the handler's downloads through the recorder, so a test can count them or script their
// replies, and gives it a device clock that can be moved past the cache time.
class PlayerImageTest : public test::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_TRUE(recorder.ok());
        engine::Clock::get().setDeviceStart(kStart);
        remote = std::make_unique<testing_support::RemoteValues>();
        engine::http::reset();
        CurrentUserData::resetForNewRun();
        UserData::resetForNewRun();
        players::resetForNewRun();
        PlayerImageHandler::resetForNewRun();
        recorder.clear();
        // The recorder stands in front of the server's picture route. Its log was cleared just
        // before, so pictureRequests() counts from zero in each test.
        recorder.target(server.url("/test/picture"));
        // The key becomes the last part of the URL. Set after the handler's reset, so that it
        // applies to the state the test uses.
        handler().setUrlMaker(
            [this](const std::string& key) { return recorder.base() + "/" + key; });
        // One second keeps the stalled reply in the failure test short: it has to end as an error
        // before settle() can return.
        handler().setTimeoutMs(1000);
    }
    void TearDown() override {
        PlayerImageHandler::resetForNewRun();
        players::resetForNewRun();
        engine::http::reset();
        remote.reset();
        CoreTest::TearDown();
    }
    static PlayerImageHandler& handler() { return PlayerImageHandler::getInstance(); }

    // Every answer a request got, in order.
    std::vector<Answer>& ask(const Player& p, std::vector<Answer>& into, bool big = false) {
        // The callback holds a reference to the vector and may run again when a download ends, so
        // the vector must outlive the request. Tests call settle() or reset the HTTP client before
        // their vectors go out of scope.
        handler().getImagePath(p, {.isBig = big}, [&into](const auto& f, bool updated) {
            into.push_back({f, updated});
        });
        return into;
    }
    size_t pictureRequests() const { return recorder.requests().size(); }
    // Lets every request in flight finish.
    static void settle() {
        // Needed before counting answers or requests, as downloads finish only while frames are
        // pumped. A failed ASSERT here leaves settle() but not the test that called it.
        ASSERT_TRUE(vt::pumpUntil([] { return engine::http::pendingCount() == 0; }));
    }
    // Sets the device clock to an absolute offset from kStart, not a further step: at(71 h)
    // followed by at(73 h) moves it on by about 2 hours, not 73.
    void at(double seconds) {
        auto& c = engine::Clock::get();
        c.shiftDevice(kStart + seconds - c.deviceUnixSeconds());
    }
    // Where the handler keeps the picture for a key. The file name is the bare key, with no
    // extension.
    std::filesystem::path picture(const std::string& key) const {
        return PlayerImageHandler::pictureDir() / key;
    }

    // Members are destroyed in reverse order, so the recorder goes before the server it forwards
    // to.
    vt::DevServer server{"test"};
    vt::Recorder recorder;
    std::unique_ptr<testing_support::RemoteValues> remote;
};

TEST_F(PlayerImageTest, AnswersAtOnceWithoutDownloadForBuiltInGuestAndUnsafeNames) {
    struct Case {
        json record;
        std::string file;
    };
    // In order: a built-in avatar named by the record, the guest id, an img that climbs out of its
    // folder, and an id that does the same. The last two must not become paths, so they get the
    // default picture of another player.
    const Case cases[] = {
        {{{"id", "u1"}, {"img", "a3.png"}}, "res2/avatars/a3.png"},
        {{{"id", "local"}}, "res2/map/avatar_me.png"},
        {{{"id", "u2"}, {"img", "../../settings2"}}, "res2/map/avatar_other.png"},
        {{{"id", "../evil"}}, "res2/map/avatar_other.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.dump());
        std::vector<Answer> got;
        ask(Player(c.record), got);
        settle();
        // Counted after settle(), so a late second answer would show up here as well.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].file.filename, c.file);
        EXPECT_EQ(got[0].file.baseDirectory, engine::baseDir(engine::BaseDir::Resource));
        EXPECT_FALSE(got[0].updated);
    }
    EXPECT_EQ(pictureRequests(), 0u);
}

TEST_F(PlayerImageTest, ThreeWaitersShareOneDownload) {
    Player friendOf(json{{"id", "f1"}});
    std::vector<Answer> a, b, c;
    // The three calls run from left to right before any frame is pumped, so the second and third
    // find the first one's download still in flight.
    ask(friendOf, a, true), ask(friendOf, b), ask(friendOf, c);
    // Read before settle(): the default picture is delivered inside the ask() call itself. The big
    // flag changes this default only; the downloaded file is the same for both sizes.
    EXPECT_EQ(a.at(0).file.filename, "res2/popup/profile/avatar_other_big.png");
    EXPECT_EQ(b.at(0).file.filename, "res2/map/avatar_other.png");
    settle();
    EXPECT_EQ(pictureRequests(), 1u);
    // Two answers per waiter: the default at once, then the shared file marked as updated.
    for (auto* got : {&a, &b, &c}) {
        ASSERT_EQ(got->size(), 2u);
        EXPECT_EQ(got->at(1).file.filename, "f1");
        EXPECT_EQ(got->at(1).file.baseDirectory, PlayerImageHandler::pictureDir());
        EXPECT_TRUE(got->at(1).updated);
    }
    auto bytes = engine::readFile(picture("f1"));
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(engine::decodesAsPicture(*bytes));

    // Now cached: answered at once, no second download.
    std::vector<Answer> d;
    ask(friendOf, d);
    settle();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].file.filename, "f1");
    EXPECT_EQ(pictureRequests(), 1u);
}

TEST_F(PlayerImageTest, FailedOrGarbledDownloadKeepsTheOldPictureAndNextRequestTriesAgain) {
    struct Case {
        json rule;
        std::string error;
    };
    // Statuses 401, 403 and 404 have their own texts and the other failures share one. A 200 reply
    // whose body does not decode as a picture counts as a failure too, so the status alone is not
    // enough to store a file.
    const Case cases[] = {
        {{{"action", "reply"}, {"status", 401}, {"text", "no"}}, "Unauthorized"},
        {{{"action", "reply"}, {"status", 403}, {"text", "no"}}, "Access denied"},
        {{{"action", "reply"}, {"status", 404}, {"text", "no"}}, "File not found"},
        {{{"action", "reply"}, {"status", 500}, {"text", "no"}}, "Network error"},
        {{{"action", "reply"}, {"status", 200}, {"text", "<html>not a picture</html>"}},
         "Network error"},
        // The client retries a GET once when a reused connection closes: both attempts drop.
        {{{"action", "drop"}, {"times", 2}}, "Network error"},
        {{{"action", "stall"}}, "Network error"},
    };
    const std::string old = "old picture bytes";
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule.dump());
        // A new key for each case (f1, f2 and so on), so no case inherits the file or the handler
        // state of the one before.
        const std::string key = "f" + std::to_string(++n);
        recorder.clear();
        // Puts a file on disk without the handler's help, to show that a failed download neither
        // overwrites nor deletes it.
        ASSERT_TRUE(engine::writeFileAtomic(picture(key), old));
        recorder.script(c.rule);
        std::vector<std::string> errors;
        int waiters = 0;
        // Two waiters on one key: the failure has to reach both, not just the one that started the
        // download.
        for (int i = 0; i < 2; ++i)
            handler().download(key, [&](const auto& f, bool) {
                ++waiters;
                if (f.isError) errors.push_back(f.error);
            });
        settle();
        EXPECT_EQ(waiters, 2);
        EXPECT_EQ(errors, std::vector<std::string>(2, c.error));
        EXPECT_EQ(engine::readFile(picture(key)), old);

        // The tile keeps the default picture; the next request downloads again and succeeds.
        recorder.clear(); // a drop the client did not retry must not hit the next request
        // Taken after the clear, so the comparison below counts only the requests of the new
        // ask().
        const size_t before = pictureRequests();
        std::vector<Answer> got;
        ask(Player(json{{"id", key}}), got);
        settle();
        // Two answers mean that the old file on disk was not taken for a valid cached picture: a
        // cached one would give a single answer, as in the test above.
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[1].file.filename, key);
        EXPECT_EQ(pictureRequests(), before + 1);
        EXPECT_NE(engine::readFile(picture(key)), old);
    }
}

TEST_F(PlayerImageTest, OwnPhotoIsServedFromCacheFor72HoursThenDownloadedAgain) {
    CurrentUserData::setUser("me1");
    // Taken after setUser(), since the current player depends on the signed-in id.
    auto me = players::getCurrentPlayer();
    ASSERT_TRUE(me->isMe());
    std::vector<Answer> first;
    ask(*me, first);
    settle();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].file.filename, "res2/map/avatar_me.png");
    EXPECT_EQ(pictureRequests(), 1u);

    // 71 * 3600 = 255,600 seconds, still inside the 259,200 seconds of 72 hours: one answer, with
    // the stored file, and no new request.
    at(71 * 3600);
    std::vector<Answer> second;
    ask(*me, second);
    settle();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].file.filename, "me1");
    EXPECT_EQ(pictureRequests(), 1u);

    // 73 * 3600 = 262,800 seconds, past the limit: the player gets an immediate answer and then
    // the downloaded one, and the request count goes from 1 to 2.
    at(73 * 3600);
    std::vector<Answer> third;
    ask(*me, third);
    settle();
    EXPECT_EQ(third.size(), 2u);
    EXPECT_EQ(pictureRequests(), 2u);
}

TEST_F(PlayerImageTest, FreshOwnPhotoReachesTheLastAskerOnce) {
    CurrentUserData::setUser("me2");
    recorder.fault("GET", "", "stall", 0); // the own download never answers
    auto me = players::getCurrentPlayer();
    std::vector<Answer> earlier, last;
    // Both calls get the default picture at once, so each vector holds one answer before the photo
    // is reported.
    ask(*me, earlier);
    ask(*me, last);

    // The profile upload wrote the new photo and reports it.
    ASSERT_TRUE(engine::writeFileAtomic(picture("me2"), "new photo"));
    handler().setLocalPlayerCachedImage("me2");
    // The second report finds nobody waiting, as the first used up the callback. Without that,
    // last would hold three answers.
    handler().setLocalPlayerCachedImage("me2");
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[1].file.filename, "me2");
    EXPECT_TRUE(last[1].updated);
    // For the own player only the latest callback is kept for this report, so the earlier asker
    // still has just its default picture.
    EXPECT_EQ(earlier.size(), 1u);
    // Drops the stalled download while the two vectors its callbacks refer to still exist.
    engine::http::reset();
}

// ---- the player registry ----

class PlayerRegistryTest : public test::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        CurrentUserData::resetForNewRun();
        UserData::resetForNewRun();
        players::resetForNewRun();
        // This backend never answers by itself. It stores the id and the callback, so a test can
        // look at the placeholder first and then deliver the record when it chooses.
        UserData::setBackend({.getUserData =
                                  [this](const std::string& id, const auto&, auto cb) {
                                      fetches.push_back(id);
                                      pending.push_back(std::move(cb));
                                  },
                              .getUserScore = {}});
    }
    void TearDown() override {
        // The backend's function captures this fixture, so it has to be replaced before the
        // fixture is destroyed.
        UserData::setBackend({});
        UserData::resetForNewRun();
        players::resetForNewRun();
        CoreTest::TearDown();
    }
    std::vector<std::string> fetches;
    // Callbacks in the same order as fetches: pending[0] answers the request for fetches[0].
    std::vector<std::function<void(const ParseReply&)>> pending;
};

TEST_F(PlayerRegistryTest, PlaceholderFillsInWhenTheRecordArrivesAndEveryHolderSeesIt) {
    // The known data fills the level at once, while the missing name makes the registry fetch the
    // record.
    auto p = players::getPlayer("u7", false, json{{"level", 3}});
    EXPECT_EQ(p->getName(), "");
    EXPECT_FALSE(p->isReady());
    EXPECT_EQ(p->country, "");
    EXPECT_EQ(p->level, 3);
    json heard;
    // Receives only the fields that changed, not the whole record.
    p->addListener([&](const Player&, const json& changed) { heard = changed; });
    ASSERT_EQ(fetches, std::vector<std::string>{"u7"});

    ParseReply reply;
    reply.status = Status::SUCCESS;
    reply.data = json{{"name", "سارة"}, {"country", "EG"}, {"level", 3}};
    pending.at(0)(reply);
    // The record is merged into the existing object instead of replacing it; holders of the old
    // pointer would otherwise keep showing the placeholder.
    EXPECT_EQ(players::getPlayer("u7").get(), p.get());
    EXPECT_EQ(p->getName(), "سارة");
    EXPECT_TRUE(p->isReady());
    EXPECT_EQ(heard, (json{{"name", "سارة"}, {"country", "EG"}})); // the level did not change

    int calls = 0;
    players::getPlayerWithData("u7", false, [&](const PlayerPtr& got, const std::string&) {
        EXPECT_EQ(got.get(), p.get());
        ++calls;
    });
    EXPECT_EQ(calls, 1); // ready: answered at once
    // Still the single fetch from the start: a ready player is not requested again.
    EXPECT_EQ(fetches.size(), 1u);
}

TEST_F(PlayerRegistryTest, NamesAndOwnPlayer) {
    struct Case {
        json record;
        std::string name;
        bool ready;
    };
    // A player is ready only with a real name. A missing name and "local" both read as the guest
    // name, but an empty one stays empty. The last case shows that userId is accepted in place of
    // id.
    const Case cases[] = {
        {{{"id", "a"}}, Player::kGuestName, false},
        {{{"id", "a"}, {"name", "local"}}, Player::kGuestName, false},
        {{{"id", "a"}, {"name", ""}}, "", false},
        {{{"id", "a"}, {"name", Player::kGuestName}}, Player::kGuestName, false},
        {{{"userId", "a"}, {"name", "علي"}}, "علي", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.dump());
        Player p(c.record);
        EXPECT_EQ(p.getId(), "a");
        EXPECT_EQ(p.getName(), c.name);
        EXPECT_EQ(p.isReady(), c.ready);
    }
    // Checked before setUser(): the guest id counts as the own player when nobody is signed in.
    EXPECT_TRUE(Player(json{{"id", "local"}}).isMe());
    CurrentUserData::setUser("me3");
    EXPECT_TRUE(Player(json{{"id", "me3"}}).isMe());
    // The whole id has to match; starting with "local" is not enough.
    EXPECT_FALSE(Player(json{{"id", "local2"}}).isMe());
    EXPECT_EQ(Player(json{{"id", "me3"}}).getDefaultAvatar(true),
              "res2/popup/profile/avatar_me_big.png");
}

} // namespace
