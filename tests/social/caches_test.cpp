// The keyed caches: freshness at the second, the files they leave behind and read at the next
// start, damaged files, the level laid over a player's record and the picture ages.
#include <fstream>

#include <gtest/gtest.h>

#include "core/core_fixture.h"
#include "engine/clock.h"
#include "social/DataCache.h"
#include "social/ImageCache.h"
#include "social/UserDataCache.h"

using namespace vendrix;
using json = nlohmann::json;

namespace {

constexpr double kStart = 1'800'000'000; // a whole second on the device clock

class CacheTest : public test::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        engine::Clock::get().setDeviceStart(kStart);
        UserDataCache::resetForNewRun();
    }
    void TearDown() override {
        UserDataCache::resetForNewRun();
        CoreTest::TearDown();
    }
    // Moves the device clock to kStart + seconds.
    void at(double seconds) {
        auto& c = engine::Clock::get();
        c.shiftDevice(kStart + seconds - c.deviceUnixSeconds());
    }
};

TEST_F(CacheTest, EntryIsFreshUntilTheSecondOfItsExpiry) {
    struct Case {
        double hours;
        double readAt; // seconds after the add
        bool fresh;
    } cases[] = {
        {1, 3599, true},           {1, 3600, false},  {1, 3601, false},   {0, 0, false},
        {72, 72 * 3600 - 1, true}, {0.5, 1799, true}, {0.5, 1800, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hours << " h read after " << c.readAt << " s");
        at(0);
        DataCache cache({"cache_t", 72, false});
        cache.add("k", "v", c.hours);
        at(c.readAt);
        EXPECT_EQ(cache.get("k").has_value(), c.fresh);
        // Ignoring expiry always finds it.
        EXPECT_EQ(cache.get("k", true), json("v"));
    }
}

TEST_F(CacheTest, DefaultLifetimeIsTheCachesOwn) {
    DataCache plain({"plain", 72, false});
    DataCache ids({"ids", 1440, false});
    plain.add("a", 1);
    ids.add("a", 1);
    at(72 * 3600 - 1);
    EXPECT_TRUE(plain.get("a"));
    at(72 * 3600);
    EXPECT_FALSE(plain.get("a"));
    at(1440 * 3600 - 1);
    EXPECT_TRUE(ids.get("a"));
}

TEST_F(CacheTest, FileHoldsTheMapAndAStartReadsIt) {
    {
        DataCache cache({"userDataCache", 48, false});
        cache.add("u1", {{"name", "سارة"}, {"level", 12}});
        cache.add("u2", "x", 1);
        cache.remove("u2");
        cache.remove("never-there");
    }
    json file = readDocJson("userDataCache");
    ASSERT_TRUE(file.is_object());
    ASSERT_TRUE(file["info"].is_object());
    EXPECT_EQ(file["info"].size(), 1u);
    EXPECT_EQ(file["info"]["u1"]["expTime"], static_cast<long long>(kStart) + 48 * 3600);
    EXPECT_EQ(file["info"]["u1"]["data"]["name"], "سارة");

    DataCache again({"userDataCache", 48, false});
    EXPECT_EQ(again.get("u1").value_or(json())["level"], 12);
    EXPECT_FALSE(again.get("u2"));
}

TEST_F(CacheTest, StaleEntriesStayInTheFileUnlessCleaningIsAsked) {
    {
        DataCache cache({"c", 72, false});
        cache.add("old", 1, 1);
        cache.add("edge", 2, 2);
        cache.add("new", 3, 10);
    }
    at(2 * 3600); // "old" is past its expiry, "edge" exactly at it
    {
        DataCache kept({"c", 72, false});
        EXPECT_FALSE(kept.get("old"));
        EXPECT_FALSE(kept.get("edge"));
    }
    EXPECT_EQ(readDocJson("c")["info"].size(), 3u);

    DataCache cleaning({"c", 72, true});
    // Strictly past expiry goes; exactly at it stays in the file (and still reads as stale).
    json info = readDocJson("c")["info"];
    EXPECT_FALSE(info.contains("old"));
    EXPECT_TRUE(info.contains("edge"));
    EXPECT_TRUE(info.contains("new"));
    EXPECT_FALSE(cleaning.get("edge"));
    EXPECT_EQ(cleaning.get("edge", true), std::nullopt) << "a stale read forgets it when cleaning";
    EXPECT_EQ(cleaning.get("new"), json(3));
}

TEST_F(CacheTest, AbsentValueIsStoredAsAnEntryThatReadsAsAbsent) {
    DataCache cache({"c", 72, false});
    cache.add("k", nullptr);
    EXPECT_FALSE(cache.get("k"));
    EXPECT_FALSE(cache.get("k", true));
    EXPECT_TRUE(readDocJson("c")["info"].contains("k"));
}

TEST_F(CacheTest, DamagedFilesGiveAnEmptyCacheAndLoseNothingElse) {
    const char* damaged[] = {
        "{not json",
        "[1,2,3]",
        R"({"info": [1, 2]})",
        R"({"info": "text"})",
        R"({"info": {"a": 5, "b": {"expTime": "soon", "data": 1}, "c": {"data": 2}}})",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        writeDoc("dmg", text);
        DataCache cache({"dmg", 72, false});
        EXPECT_FALSE(cache.get("a"));
        EXPECT_FALSE(cache.get("b"));
        EXPECT_FALSE(cache.get("c"));
        // Still works: an add after the damage is kept and read back at the next start.
        cache.add("z", "ok");
        DataCache again({"dmg", 72, false});
        EXPECT_EQ(again.get("z"), json("ok"));
        std::filesystem::remove(docPath("dmg"));
        std::filesystem::remove(docPath("dmg.bak"));
    }
}

TEST_F(CacheTest, ImageAgeLimitIncludesItsLastSecondAndTheFileMustExist) {
    std::ofstream(docPath("u7.png")) << "png";
    ImageCache images({"usrImages", 24, std::nullopt});
    EXPECT_EQ(images.baseDir(), m_dir);
    images.setCache("u7.png");
    images.setCache("gone.png");
    EXPECT_EQ(readDocJson("usrImages")["data"]["u7.png"], static_cast<long long>(kStart));

    at(24 * 3600);
    EXPECT_TRUE(images.isCached("u7.png")) << "exactly 24 hours old";
    EXPECT_FALSE(images.isCached("gone.png")) << "recorded, but the file is not there";
    EXPECT_TRUE(images.isCached("u7.png", 25));
    at(24 * 3600 + 1);
    EXPECT_FALSE(images.isCached("u7.png"));
    // A failed check forgets the entry in memory only; the next setCache writes that.
    EXPECT_FALSE(images.isCached("u7.png", 48));
    EXPECT_TRUE(readDocJson("usrImages")["data"].contains("u7.png"));
    images.setCache("other.png");
    EXPECT_FALSE(readDocJson("usrImages")["data"].contains("u7.png"));
    // A picture fetched before the clock was set back is not young until the clock catches up.
    images.setCache("u7.png");
    at(0);
    EXPECT_FALSE(images.isCached("u7.png"));

    auto ref = images.getCached("any.jpg");
    EXPECT_EQ(ref.filename, "any.jpg");
    EXPECT_EQ(ref.baseDirectory, m_dir);
}

TEST_F(CacheTest, ImageNamesThatLeaveTheFolderAreNeverCached) {
    std::filesystem::create_directories(m_dir / "pics");
    std::ofstream(m_dir / "outside.png") << "png";
    ImageCache images({"imgs", 24, m_dir / "pics"});
    for (const char* name : {"../outside.png", "..", "", "a/../../outside.png"}) {
        SCOPED_TRACE(name);
        images.setCache(name);
        EXPECT_FALSE(images.isCached(name));
    }
}

TEST_F(CacheTest, ImageDataThatIsNotAMapCountsAsEmpty) {
    writeDoc("imgs", R"({"data": [1, 2]})");
    std::ofstream(docPath("a.png")) << "png";
    ImageCache images({"imgs", 24, std::nullopt});
    EXPECT_FALSE(images.isCached("a.png"));
    images.setCache("a.png");
    ImageCache again({"imgs", 24, std::nullopt});
    EXPECT_TRUE(again.isCached("a.png"));
}

TEST_F(CacheTest, PlayerRecordsCarryTheirFreshLevel) {
    auto& users = UserDataCache::getInstance();
    users.addData("u1", {{"name", "علي"}, {"level", 5}});
    EXPECT_EQ(users.getScore("u1"), 5);
    users.addScore("u1", 9);
    EXPECT_EQ(users.getData("u1").value_or(json())["level"], 9);

    struct Case {
        double after;
        bool ignoreExpiry;
        json level; // null: no record comes back
    } cases[] = {
        {3599, false, 9},            // both fresh: the newer level
        {3600, false, 5},            // level stale: the record's own
        {48 * 3600, false, nullptr}, // record stale, whatever the level
        {48 * 3600, true, 9},        // ignoring expiry overlays the old level too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        at(c.after);
        auto r = users.getData("u1", c.ignoreExpiry);
        if (c.level.is_null()) {
            EXPECT_FALSE(r);
        } else {
            ASSERT_TRUE(r);
            EXPECT_EQ((*r)["level"], c.level);
            EXPECT_EQ((*r)["name"], "علي");
        }
    }
}

TEST_F(CacheTest, RemovingARecordKeepsItsLevelAndBothSurviveARestart) {
    auto& users = UserDataCache::getInstance();
    users.addData("u1", {{"name", "a"}, {"level", 3}});
    users.addData("u2", {{"name", "b"}}); // no level: no level entry
    users.removeData("u1");
    EXPECT_FALSE(users.getData("u1"));
    EXPECT_EQ(users.getScore("u1"), 3);
    EXPECT_FALSE(users.getScore("u2"));

    UserDataCache::resetForNewRun();
    auto& next = UserDataCache::getInstance();
    EXPECT_EQ(next.getScore("u1"), 3);
    EXPECT_EQ(next.getData("u2").value_or(json())["name"], "b");
    EXPECT_TRUE(readDocJson("scoreCache")["info"].contains("u1"));
    EXPECT_FALSE(readDocJson("userDataCache")["info"].contains("u1"));
    at(3600);
    EXPECT_FALSE(next.getScore("u1")) << "a level lives one hour";
}

} // namespace
