/*
 * Checks the small helpers that limit or time things: values that expire, cooldowns, event limits
 * with their Arabic texts, daily intervals and the up-time total, along with ArraySet and the
 * memory-size text. Time is moved by hand through engine::Clock, so a limit can be tested on its
 * exact millisecond without waiting. EventLimiter also depends on its file in the documents folder
 * and on NetworkClock, so its tests build second limiters on the same name and move the device
 * clock.
 */
#include <memory>

#include "core/Debug.h"
#include "core/TimedVariable.h"
#include "core/comm/ArraySet.h"
#include "core/comm/Cooldown.h"
#include "core/comm/EventLimiter.h"
#include "core/comm/comm_datetime_utils.h"
#include "core/comm/upTime.h"
#include "core_fixture.h"

namespace vendrix::test {
namespace {

using engine::Clock;

class LimitersTest : public CoreTest {
  protected:
    // Takes milliseconds, while EventLimiter windows are in seconds; hence the factors of 1000 in
    // the calls.
    void advance(double ms) { Clock::get().advanceBy(ms); }
};

TEST_F(LimitersTest, TimedVariableFallsBackAfterTheLastSet) {
    TimedVariable<std::string> link(15000, "");
    link.set("a");
    advance(10000);
    link.set("b"); // restarts the time
    // The second set at 10000 moves the end to 25000. At 24999 the value is still b, and at 25000
    // it is gone.
    advance(14999);
    EXPECT_EQ(link.get(), "b");
    advance(1);
    EXPECT_EQ(link.get(), "");
    link.set("c");
    // reset falls back at once and also cancels the waiting reset, so it cannot hit a value set
    // later.
    link.reset();
    EXPECT_EQ(link.get(), "");
    EXPECT_FALSE(link.hasPendingReset());
    TimedVariable<int> token; // 10 s by default
    token.set(5);
    advance(10000);
    EXPECT_EQ(token.get(), 0);
}

TEST_F(LimitersTest, CooldownReleasesItselfAndRestartsOnStart) {
    Cooldown share; // 3000 ms
    EXPECT_FALSE(share.busy());
    share.start();
    advance(2000);
    // Restarted at 2000, it now ends at 5000. Without the restart it would be free at 3000, and
    // the check at 4999 would fail.
    share.start(); // a busy cooldown gets its full time again
    advance(2999);
    EXPECT_TRUE(share.busy());
    advance(1);
    EXPECT_FALSE(share.busy());
    share.start();
    share.finish();
    EXPECT_FALSE(share.busy());
}

TEST_F(LimitersTest, ArraySetKeepsOrderAndWalksASnapshotOfPositions) {
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(2), c = std::make_shared<int>(3);
    ArraySet<std::shared_ptr<int>> set;
    set.add(a);
    set.add(b);
    // Adding a again changes nothing: it keeps its first place and is not moved to the end.
    set.add(a);
    set.add(c);
    EXPECT_EQ(set.items, (std::vector{a, b, c}));
    // Positions count from 1, so the third item is at 3.
    EXPECT_EQ(set.indexOf(c), 3u);
    EXPECT_FALSE(set.indexOf(std::make_shared<int>(1))) << "identity, not value";
    std::vector<std::shared_ptr<int>> seen;
    // The walk fixes three positions at the start. Removing a at position 1 moves b to 1 and c to
    // 2, so position 2 gives c and position 3 is past the end and gives nullptr. b is never
    // visited.
    set.forEach([&](const std::shared_ptr<int>& x) {
        seen.push_back(x);
        if (x == a) set.remove(a); // the later positions shift down
    });
    EXPECT_EQ(seen, (std::vector<std::shared_ptr<int>>{a, c, nullptr}));
    EXPECT_EQ(set.items, (std::vector{b, c}));
}

TEST_F(LimitersTest, EventLimiterWindowAndPersistence) {
    EventLimiter rename("rename", 86400, 3);
    EXPECT_EQ(rename.timeToNextSlotString("تغيير الاسم"), "يمكنك الآن تغيير الاسم");
    // Records at hours 0, 1 and 2 fill the three slots; the clock then stands at hour 3.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(rename.record().ok);
        advance(3600 * 1000);
    }
    auto refused = rename.record();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "Event limit reached");
    EXPECT_EQ(rename.events().size(), 3u) << "a refused event is not stored";
    // 3 hours passed since the first: 21 hours to wait.
    EXPECT_EQ(rename.timeUntilNextSlot(), 21 * 3600);
    EXPECT_EQ(rename.timeToNextSlotString("تغيير الاسم"), "يمكنك تغيير الاسم بعد 21 ساعة");

    EventLimiter again("rename", 86400, 3); // a new run reads the file
    EXPECT_EQ(again.events(), rename.events());
    EXPECT_EQ(readDocJson("rename"), nlohmann::json({{"events", rename.events()}}));
    // An entry exactly the window old stays; one second later it goes.
    advance(21 * 3600 * 1000.0);
    // At hour 24 the first entry is exactly 86400 seconds old and still counts. One second later
    // it drops out, leaving the two from hours 1 and 2.
    EXPECT_FALSE(again.hasSlot());
    advance(1000);
    EXPECT_TRUE(again.hasSlot());
    EXPECT_EQ(again.events().size(), 2u);
    again.reset();
    // A new limiter finds nothing, so reset cleared the stored file and not just the object in
    // memory.
    EXPECT_EQ(EventLimiter("rename", 86400, 3).events().size(), 0u);
}

TEST_F(LimitersTest, EventLimiterToleratesADamagedFile) {
    // Text, null and numbers outside the long long range are skipped, and 3.7 is cut to 3. One bad
    // entry does not cost the others.
    writeDoc("rename", "{\"events\":[1,\"x\",null,2,1e300,-1e300,3.7,18446744073709551615]}");
    EXPECT_EQ(EventLimiter("rename", 60, 3).events(), (std::vector<long long>{1, 2, 3}));
    writeDoc("rename", "{\"events\":7}");
    EXPECT_TRUE(EventLimiter("rename", 60, 3).events().empty());
}

TEST_F(LimitersTest, ArabicDurationsAndRule) {
    struct Case {
        long long seconds;
        std::string text;
    };
    // The largest unit that fits is used, rounded down: 90 seconds is one minute, 40 days one
    // month. One and two are words without a digit, 3 to 10 take the plural, and from 11 the
    // singular returns, as Arabic grammar asks.
    const Case cases[] = {
        {86400, "يوم"},       {23 * 3600, "23 ساعة"}, {90, "دقيقة"},
        {2 * 3600, "ساعتين"}, {5 * 86400, "5 أيام"},  {14 * 86400, "أسبوعين"},
        {40 * 86400, "شهر"},  {11 * 60, "11 دقيقة"},  {21 * 86400, "3 أسابيع"},
        {1, "ثانية"},         {2, "ثانيتين"},         {45, "45 ثانية"},
        {0, "0 ثانية"},       {10 * 60, "10 دقائق"},
    };
    for (auto& c : cases)
        EXPECT_EQ(arabicDuration(c.seconds), c.text) << c.seconds;
    EventLimiter rename("rename", 86400, 3);
    EXPECT_EQ(rename.limitterRuleString("تغيير الاسم"), "يمكنك تغيير الاسم 3 مرات في اليوم");
    EXPECT_EQ(EventLimiter("other", 3600, 1).limitterRuleString("x"), "يمكنك x مرة في الساعة");
}

TEST_F(LimitersTest, LimiterUsesTheNetworkClock) {
    EventLimiter rename("rename", 86400, 1);
    EXPECT_TRUE(rename.record().ok);
    Clock::get().shiftDevice(2 * 86400); // moving the phone's clock frees a slot before sync...
    EXPECT_TRUE(rename.hasSlot());
    // Removes the event stored under device time, so the single slot is free for the synced part.
    rename.reset();
    deployment::setAll({{"timeUrl", "http://127.0.0.1:9/"}});
    // Replies within the call, so sync() has finished by the time it returns.
    NetworkClock::setHttpGet([](const std::string&, NetworkClock::HttpDone done) {
        done({true, 200, {{"Date", "Sun, 01 Mar 2026 10:00:00 GMT"}}});
    });
    NetworkClock::sync();
    ASSERT_TRUE(NetworkClock::isSynced());
    EXPECT_TRUE(rename.record().ok);
    Clock::get().shiftDevice(2 * 86400); // ...but not after it
    EXPECT_FALSE(rename.hasSlot());
}

TEST_F(LimitersTest, DailyIntervals) {
    namespace DT = comm_datetime_utils;
    // An interval whose end is before its start runs over midnight. Both ends belong to it, so
    // 2:00 is still inside 22:00 to 2:00.
    EXPECT_TRUE(DT::isTimeInInterval(23, 30, 22, 0, 2, 0));
    EXPECT_TRUE(DT::isTimeInInterval(2, 0, 22, 0, 2, 0));
    EXPECT_FALSE(DT::isTimeInInterval(12, 0, 22, 0, 2, 0));
    EXPECT_FALSE(DT::isTimeInInterval(12, 0, 10, 0, 10, 0));
    EXPECT_TRUE(DT::isTimeInInterval(10, 0, 10, 0, 12, 0));
    EXPECT_TRUE(DT::isTimeInIntervalStr("23:30", "22:00", "2:00"));
    // A time without minutes is not read as a full hour; the answer is no.
    EXPECT_FALSE(DT::isTimeInIntervalStr("23", "22:00", "2:00"));
    // Empty parts are dropped, wherever the separators stand.
    EXPECT_EQ(DT::split("::a:bc::d"), (std::vector<std::string>{"a", "bc", "d"}));
}

TEST_F(LimitersTest, UpTimeTotalAcrossADeviceRestart) {
    auto& clock = Clock::get();
    clock.setUpTimeBase(100000);
    upTime::registerNow(); // with no mark yet, the up-time since boot counts: 100 s
    advance(50000);
    EXPECT_DOUBLE_EQ(upTime::getTime(), 150);
    upTime::registerNow();
    clock.reset(); // the device restarted: up-time is lower than the mark
    clock.setUpTimeBase(20000);
    // The 20 seconds since boot are below the old mark, so they count whole on top of the saved
    // total: 150 + 20 = 170.
    upTime::sync();
    EXPECT_DOUBLE_EQ(upTime::getTime(), 170);
    upTime::adjust(5);
    EXPECT_DOUBLE_EQ(upTime::getTime(), 175);
}

TEST(DebugTest, OffAndMemorySizes) {
    EXPECT_FALSE(Debug::inDebug());
    EXPECT_TRUE(Debug::get(Debug::viewLevels).is_null());
    EXPECT_EQ(Debug::formatMemorySize(512), "512.00 B");
    EXPECT_EQ(Debug::formatMemorySize(1536), "1.50 KB");
    // GB is the largest unit, so 5 * 1024 GB is not shown as TB.
    EXPECT_EQ(Debug::formatMemorySize(5.0 * 1024 * 1024 * 1024 * 1024), "5120.00 GB");
}

} // namespace
} // namespace vendrix::test
