// The daily star record read day by day (64-bit fields), the start month of the record, the
// levels taken from outside, and the players that have no associated account.
#include <gtest/gtest.h>

#include "core/services_fixture.h"
#include "rewards/Daily.h"

using namespace vendrix;
using json = nlohmann::json;

namespace {

// Daily is used through static calls, so what it keeps for a run is dropped before and after each
// test.
class DailyTest : public test::ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        Daily::resetForNewRun();
    }
    void TearDown() override {
        Daily::resetForNewRun();
        ServicesTest::TearDown();
    }
};

TEST_F(DailyTest, TheRecordReadsDayByDay) {
    // A month takes two elements and a day two bits. Day d of month m lies in the element at index
    // 2m + (d - 1) / 16, from bit 2 * ((d - 1) % 16). Day 16 of month 0 is at index 0, bit 30,
    // which is why the literal must be 64 bits wide.
    const json record = json::array({3LL << 30, 2, 1});
    // Months 2 and 3, and month 1 from day 17, lie past the end of the array and have to read as
    // 0.
    for (long long month = 0; month < 4; ++month)
        for (int day = 1; day <= 31; ++day) {
            int want = 0;
            if (month == 0 && day == 16) want = 3; // bits 30 and 31 of element 1
            if (month == 0 && day == 17) want = 2; // bits 0 and 1 of element 2
            if (month == 1 && day == 1) want = 1;  // element 3
            EXPECT_EQ(Daily::dayStars(record, month, day), want) << month << "/" << day;
        }
    // Every field of a full month, and what the record cannot hold.
    const json full = json::array({(1LL << 32) - 1, (1LL << 30) - 1});
    for (int day = 1; day <= 31; ++day)
        EXPECT_EQ(Daily::dayStars(full, 0, day), 3) << day;
    // A text element, an object and a null in place of the array give no stars and no exception.
    for (const json& bad : {json::array({"x", 2.5}), json::object(), json()})
        EXPECT_EQ(Daily::dayStars(bad, 0, 1), 0) << bad.dump();
    EXPECT_EQ(Daily::dayStars(record, -1, 16), 0);
    EXPECT_EQ(Daily::dayStars(record, 0, 0), 0);
    EXPECT_EQ(Daily::dayStars(record, 0, 32), 0);
}

// Without a remote date the month is April 2018, and text that is no date falls back to it too.
// Day and time are dropped.
TEST_F(DailyTest, TheStartMonthComesFromTheRemoteDate) {
    using namespace std::chrono;
    EXPECT_EQ(Daily::startMonth(), year{2018} / April);
    for (auto [text, want] : {std::pair{"3 March 2021", year{2021} / March},
                              std::pair{"03 Mar 2021 10:00:00", year{2021} / March},
                              std::pair{"soon", year{2018} / April}}) {
        remote->setActive("dailyStartDate", json(text).dump());
        // Both are reset after the new date is set, so a month worked out in an earlier pass
        // cannot answer.
        app_configuration::resetForNewRun();
        Daily::resetForNewRun();
        EXPECT_EQ(Daily::startMonth(), want) << text;
    }
}

TEST_F(DailyTest, LevelsFromOutsideAreWholeLevelsOfTheGame) {
    // The sign is dropped and the result is capped at 310. Floats count when they are whole: 57.0
    // gives 57 but -57.5 gives 0. The lowest 64-bit integer has no positive counterpart and gives
    // 0, while -1e15 is still capped to 310.
    const std::pair<json, long long> cases[] = {{-57, 57},
                                                {57, 57},
                                                {0, 0},
                                                {json(), 0},
                                                {"57", 0},
                                                {-57.5, 0},
                                                {57.0, 57},
                                                {-310, 310},
                                                {311, 310},
                                                {-1e15, 310},
                                                {json(-9223372036854775807LL - 1), 0},
                                                {json::array({5}), 0},
                                                {json(18446744073709551615ULL), 0}};
    for (const auto& [value, want] : cases)
        EXPECT_EQ(Daily::legacyLevel(value), want) << value.dump();
}

TEST_F(DailyTest, ThePlaceholderRecordIsNoAccount) {
    const json placeholder = app_settings::defaultFor(app_settings::associatedWith);
    EXPECT_FALSE(Daily::associatedUserId(placeholder));
    EXPECT_FALSE(Daily::associatedUserId(json::object()));
    // An id has to be text; the number 5 is not turned into "5".
    EXPECT_FALSE(Daily::associatedUserId({{"user", {{"id", 5}}}}));
    EXPECT_EQ(Daily::associatedUserId({{"user", {{"id", "fb123"}}}}), "fb123");
    // Without an account the answers come at once and ask nothing.
    bool answered = false;
    // The callback runs before the call returns, so the flag can be checked right after it and the
    // captured local is still alive.
    Daily::getLevelProgress([&](const Daily::LevelProgress& p) {
        answered = true;
        EXPECT_TRUE(p.isError);
        EXPECT_EQ(p.reason, "يجب التسجيل في الفيسبوك لحفظ التقدّم");
    });
    EXPECT_TRUE(answered);
    answered = false;
    // The same flag is cleared first, so the earlier answer cannot pass for this one.
    Daily::getStars([&](const json& r) {
        answered = true;
        EXPECT_EQ(r, json::array());
    });
    EXPECT_TRUE(answered);
    EXPECT_EQ(Daily::monthsStars(), json::array());
    EXPECT_TRUE(app_settings::get(app_settings::dailySolved).is_null()) << "nothing is stored";
}

} // namespace
