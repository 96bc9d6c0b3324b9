// The star-timer store "daily_stat": maps kept per level id with their indexes as texts and read
// back as numbers, removal, levels never stored, and damaged files and entries.
#include "rewards/dailyStat.h"

#include "../core/core_fixture.h"

namespace vendrix::test {
namespace {

using dailyStat::TimerMap;
using nlohmann::json;

class DailyStatTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        dailyStat::reload();
    }
};

TEST_F(DailyStatTest, MapsSurviveARestartWithTheirIndexesAsTexts) {
    EXPECT_FALSE(dailyStat::getTimers("r9")) << "a level never stored has no map";
    dailyStat::setTimers("r9", TimerMap{{10, 12}, {11, -1}});
    dailyStat::setTimers("sp3", TimerMap{{20, 50}});
    EXPECT_EQ(readDocJson("daily_stat")["r9"], json({{"10", 12}, {"11", -1}}))
        << "written at once, the indexes as texts";

    dailyStat::reload();
    EXPECT_EQ(dailyStat::getTimers("r9"), (TimerMap{{10, 12}, {11, -1}}));
    EXPECT_EQ(dailyStat::getTimers("sp3"), (TimerMap{{20, 50}}));

    dailyStat::setTimers("r9", std::nullopt);
    dailyStat::reload();
    EXPECT_FALSE(dailyStat::getTimers("r9")) << "no map removes the entry";
    EXPECT_FALSE(readDocJson("daily_stat").contains("r9"));
    EXPECT_EQ(dailyStat::getTimers("sp3"), (TimerMap{{20, 50}})) << "other levels stay";

    // An empty map is a map: every timer of the level ran out.
    dailyStat::setTimers("r13", TimerMap{});
    dailyStat::reload();
    EXPECT_EQ(dailyStat::getTimers("r13"), TimerMap{});
}

TEST_F(DailyStatTest, StoredFormsAndDamagedEntries) {
    struct Case {
        const char* stored;
        std::optional<TimerMap> read;
    };
    const Case cases[] = {
        {R"({"5": 45, "6": -1})", TimerMap{{5, 45}, {6, -1}}},
        // A list stands for the indexes 1, 2, ...; holes are no timers.
        {R"([7, null, -1])", TimerMap{{1, 7}, {3, -1}}},
        // Keys that are no cell index and values that are no whole number are left out.
        {R"({"x": 3, "0": 4, "2.5": 1, "-3": 2, "4": "9", "8": 2.5, "9": 30.0, "12": true})",
         TimerMap{{9, 30}}},
        {R"("broken")", std::nullopt},
        {R"(17)", std::nullopt},
    };
    for (const auto& c : cases) {
        writeDoc("daily_stat", std::string(R"({"r1": )") + c.stored + "}");
        dailyStat::reload();
        EXPECT_EQ(dailyStat::getTimers("r1"), c.read) << c.stored;
    }
    // A file that is no JSON at all: no maps, and the next write still works.
    writeDoc("daily_stat", "{not json");
    dailyStat::reload();
    EXPECT_FALSE(dailyStat::getTimers("r1"));
    dailyStat::setTimers("r1", TimerMap{{2, 3}});
    dailyStat::reload();
    EXPECT_EQ(dailyStat::getTimers("r1"), (TimerMap{{2, 3}}));
}

} // namespace
} // namespace vendrix::test
