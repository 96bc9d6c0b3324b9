#include "core/comm/comm_eventRecorder.h"

#include "core_fixture.h"

namespace vendrix::test {
namespace {

namespace R = comm_eventRecorder;
using engine::Clock;

class EventRecorderTest : public CoreTest {};

TEST_F(EventRecorderTest, NeverRecorded) {
    EXPECT_FALSE(R::lastOccur("gcWasRefused"));
    EXPECT_FALSE(R::hasOccurredRecently("gcWasRefused", 1e9));
    EXPECT_FALSE(R::hasOccured("gcWasRefused"));
    EXPECT_EQ(R::timesOccured("gcWasRefused"), 0);
}

TEST_F(EventRecorderTest, CountsADamagedFileCannotHold) {
    writeDoc("EventRecorder", R"({"a_n": 1e300, "b_n": "3", "c_n": 2.0, "d_n": -1e19})");
    R::reload();
    for (auto name : {"a", "b", "d"})
        EXPECT_EQ(R::timesOccured(name), 0) << name;
    EXPECT_EQ(R::timesOccured("c"), 2);
    EXPECT_EQ(R::incTimesOccured("a"), 1);
}

TEST_F(EventRecorderTest, CountsAtTheTopOfTheirRangeStayThere) {
    // A count that wrapped to a negative number would make something reported once happen
    // again ("has occurred" turns false).
    struct Case {
        const char* file;
        long long after;
    };
    const Case cases[] = {
        {R"({"e_n": 9223372036854775806})", 9223372036854775807LL},
        {R"({"e_n": 9223372036854775807})", 9223372036854775807LL},
        {R"({"e_n": 9.2e18})", 9200000000000000002LL},
    };
    for (const auto& c : cases) {
        writeDoc("EventRecorder", c.file);
        R::reload();
        R::record("e");
        R::incTimesOccured("e");
        R::reload();
        EXPECT_EQ(R::timesOccured("e"), c.after) << c.file;
        EXPECT_TRUE(R::hasOccured("e")) << c.file;
    }
}

TEST_F(EventRecorderTest, RecordTwiceKeepsTheSecondTimeAndCountsBoth) {
    auto& clock = Clock::get();
    R::record("appSuspended");
    clock.advanceBy(60000);
    R::record("appSuspended");
    long long second = static_cast<long long>(clock.deviceUnixSeconds());
    R::reload(); // a new run
    EXPECT_EQ(R::timesOccured("appSuspended"), 2);
    EXPECT_EQ(R::store().get("appSuspended"), second);
    EXPECT_EQ(readDocJson("EventRecorder"),
              nlohmann::json({{"appSuspended", second}, {"appSuspended_n", 2}}));
    clock.advanceBy(300000);
    EXPECT_TRUE(R::hasOccurredRecently("appSuspended", 300));
    clock.advanceBy(1000);
    EXPECT_FALSE(R::hasOccurredRecently("appSuspended", 300));
    EXPECT_DOUBLE_EQ(*R::lastOccur("appSuspended"), 301);
}

TEST_F(EventRecorderTest, ResetCountKeepsTheTime) {
    R::record("fullscreenAdShown");
    EXPECT_EQ(R::incTimesOccured("fullscreenAdShown"), 2);
    R::resetTimesOccured("fullscreenAdShown");
    EXPECT_FALSE(R::hasOccured("fullscreenAdShown"));
    EXPECT_TRUE(R::hasOccurredRecently("fullscreenAdShown", 10));
    // The recorder follows the device clock, which the player can move.
    Clock::get().shiftDevice(3600);
    EXPECT_FALSE(R::hasOccurredRecently("fullscreenAdShown", 10));
}

TEST_F(EventRecorderTest, ATimeAheadOfTheClockIsNotRecentForEver) {
    // The event was stored, then the device clock moved by `shift` seconds.
    struct Case {
        double shift;
        std::optional<double> lastOccur;
        bool recent; // within 300 s
    };
    const Case cases[] = {
        {120, 120, true},
        {-30, 0, true},               // a clock corrected by a few seconds
        {-3600, std::nullopt, false}, // set back an hour: not "just now" for an hour
        {-86400 * 365, std::nullopt, false},
    };
    for (const auto& c : cases) {
        Clock::get().reset();
        R::store().clear();
        R::record("fullscreenAdShown");
        Clock::get().shiftDevice(c.shift);
        EXPECT_EQ(R::lastOccur("fullscreenAdShown"), c.lastOccur) << c.shift;
        EXPECT_EQ(R::hasOccurredRecently("fullscreenAdShown", 300), c.recent) << c.shift;
        EXPECT_TRUE(R::hasOccured("fullscreenAdShown")) << c.shift << ": the count stays";
        // The next occurrence is on the clock as it is now.
        R::record("fullscreenAdShown");
        EXPECT_TRUE(R::hasOccurredRecently("fullscreenAdShown", 300)) << c.shift;
        EXPECT_EQ(R::timesOccured("fullscreenAdShown"), 2) << c.shift;
    }
}

} // namespace
} // namespace vendrix::test
