// --now and --seed reach the clocks; bad values are refused when the options are parsed.
#include <gtest/gtest.h>

#include "app/options.h"
#include "engine/clock.h"

using namespace vendrix;
using namespace vendrix::engine;

// Each good text is split into the seconds of the written date and time and an offset kept apart,
// which stays empty when the text names none.
TEST(IsoTime, ParsesLocalTimesAndOffsets) {
    auto t = parseIsoTime("2026-03-01T10:00:00");
    ASSERT_TRUE(t);
    // The written time counts as if it were UTC: 20513 days of 86400 seconds up to 2026-03-01,
    // plus 36000 for ten o'clock.
    EXPECT_EQ(t->localSeconds, 1772359200.0); // the headless default start
    EXPECT_FALSE(t->utcOffset);
    auto z = parseIsoTime("2024-02-29 23:59:59+03:00");
    ASSERT_TRUE(z);
    EXPECT_EQ(*z->utcOffset, 3 * 3600);
    EXPECT_EQ(parseIsoTime("1970-01-01T00:00:00Z")->localSeconds, 0);
    EXPECT_EQ(*parseIsoTime("2026-01-01T00:00:00-05:30")->utcOffset, -(5 * 3600 + 1800));
    // One flaw each: no text, no time, month 13, a leap day in 2025, hour 24, trailing text and a
    // one-digit offset.
    for (auto bad : {"", "2026-03-01", "2026-13-01T10:00:00", "2025-02-29T10:00:00",
                     "2026-03-01T24:00:00", "2026-03-01T10:00:00 junk", "2026-03-01T10:00:00+3"})
        EXPECT_FALSE(parseIsoTime(bad)) << bad;
}

TEST(IsoTime, OptionsCheckNowAndSeed) {
    std::string err;
    auto o = app::parseOptions({"--headless", "--now", "2026-05-02T08:30:00", "--seed", "42",
                                "--config", "/tmp/deploy.json"},
                               err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->now, "2026-05-02T08:30:00");
    EXPECT_EQ(*o->seed, 42u);
    EXPECT_EQ(o->configFile, "/tmp/deploy.json");
    // The message has to name the option at fault.
    EXPECT_FALSE(app::parseOptions({"--now", "yesterday"}, err));
    EXPECT_NE(err.find("--now"), std::string::npos);
}
