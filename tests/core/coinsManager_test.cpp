/*
 * Exercises the wallet: coins, three kinds of hints, spins and daily spins, kept in the document
 * "fans". Reading an amount that is not set can fill in a starting amount and store it, so the
 * order of reads and file checks matters throughout. update() adds differences, writes the
 * document and, unless silent, sends OnCoinsChanged, which the fixture collects in received.
 * setValues() and clear() replace or empty the amounts. Further tests cover the iOS cloud copy,
 * damaged documents and a process killed in the middle of writing.
 */
#include "core/coinsManager.h"

#include <optional>
#include <random>

#include "support/kill_loop.h"
#include "services_fixture.h"
#include "social/CurrentUserData.h"
#include "social/PlayerCloudData.h"

namespace vendrix::test {
namespace {

using nlohmann::json;
namespace W = coinsManager;
using W::CoinsChange;

class WalletTest : public ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        engine::Runtime::get().addEventListener("OnCoinsChanged", [this](engine::Event& e) {
            received.push_back(e.data);
            return false;
        });
    }
    std::vector<std::string> soundsPlayed() {
        std::vector<std::string> out;
        for (auto& p : engine::audio::plays())
            out.push_back(p.file);
        return out;
    }
    // Adds 1 for each recorded event whose action is "No-coins"; an event without an action counts
    // as an empty text and adds 0.
    int noCoinsReports() {
        int n = 0;
        for (auto& e : events())
            n += e["fields"].value("action", "") == "No-coins";
        return n;
    }
    std::vector<json> received;
};

TEST_F(WalletTest, FreshInstallStartsWithTheStartingAmounts) {
    EXPECT_EQ(W::coins(), 100);
    EXPECT_EQ(W::flash(), 5);
    EXPECT_EQ(W::bulb(), 5);
    EXPECT_EQ(W::paint(), 5);
    EXPECT_EQ(W::spins(), 1);
    EXPECT_EQ(W::dailySpins(), 0);
    // The reads above put these amounts into the document. Daily spins start at 0 and leave no key
    // behind.
    EXPECT_EQ(readDocJson("fans"),
              json({{"D2Ol1", 100}, {"asdasX3", 5}, {"HFEw432", 5}, {"XI12v3", 5}, {"D2EOl1", 1}}));
    // the starting amounts come from remote configuration
    W::clear();
    // These values are picked up because clear() left the amounts unset; an amount already stored
    // would not go back to its starting value.
    remote->setActive("initCoins", "250");
    remote->setActive("initHints", "[1, \"x\", 3]"); // a bad entry takes the built-in one
    EXPECT_EQ(W::coins(), 250);
    EXPECT_EQ(W::flash(), 1);
    EXPECT_EQ(W::bulb(), 5);
    EXPECT_EQ(W::paint(), 3);
}

TEST_F(WalletTest, TopUpsStopAfterTheFirstLevels) {
    struct Case {
        int maxSolved;
        long long coins, hints;
    };
    // Coins are topped up through level 1 and hints through level 2: at level 2 coins read 0 while
    // hints still read 5, and at level 3 both read 0.
    for (const Case c : {Case{0, 100, 5}, Case{1, 100, 5}, Case{2, 0, 5}, Case{3, 0, 0}}) {
        // Clearing comes first in each round, or an amount filled in at an earlier level would
        // still be stored and hide the missing top-up.
        W::clear();
        app_settings::set(app_settings::maxSolvedLevelKey, c.maxSolved);
        EXPECT_EQ(W::coins(), c.coins) << c.maxSolved;
        for (int kind = 1; kind <= 3; ++kind)
            EXPECT_EQ(W::getHints(kind), c.hints) << c.maxSolved << " kind " << kind;
    }
    // spent down to 0 on an early level: topped up again on the next read
    W::clear();
    app_settings::set(app_settings::maxSolvedLevelKey, 1);
    W::update(CoinsChange{.coins = -100});
    EXPECT_EQ(W::coins(), 100);
    // the spin total reads 1 until the wheel was spun once
    W::clear();
    app_settings::set(app_settings::wheelSpinned, true);
    EXPECT_EQ(W::spins(), 0);
}

TEST_F(WalletTest, UpdateAppliesEveryFieldAndAnnouncesTheChange) {
    // No amount was read before this, yet the differences apply to the starting amounts: 100 - 30
    // = 70, 5 + 2 = 7, 5 - 1 = 4 and 5 + 4 = 9.
    W::update(CoinsChange{.coins = -30, .flash = 2, .bulb = -1, .paint = 4}, "trivia");
    EXPECT_EQ(W::coins(), 70);
    EXPECT_EQ(W::flash(), 7);
    EXPECT_EQ(W::bulb(), 4);
    EXPECT_EQ(W::paint(), 9);
    ASSERT_EQ(received.size(), 1u);
    // The change carries just the fields that were given, while the coin and spin totals are sent
    // in any case. Without a source the src key is left out, as the second update shows.
    EXPECT_EQ(received[0],
              json({{"name", "OnCoinsChanged"},
                    {"change", {{"coins", -30}, {"flash", 2}, {"bulb", -1}, {"paint", 4}}},
                    {"coins", 70},
                    {"spins", 1},
                    {"src", "trivia"}}));
    // spending more than the balance is the caller's business: no clamp
    W::update(CoinsChange{.coins = -100});
    // 70 - 100 = -30 is kept as it is. Unlike 0, a negative balance is not topped up on the next
    // read, even at level 0.
    EXPECT_EQ(W::coins(), -30);
    EXPECT_FALSE(received.back().contains("src"));
    // the file holds what memory holds
    EXPECT_EQ(readDocJson("fans")["D2Ol1"], -30);
}

TEST_F(WalletTest, DailySpinsCountInTheTotalToo) {
    // One daily spin raises both counters, daily from 0 to 1 and total from 1 to 2, and using it
    // lowers both again.
    W::update(CoinsChange{.dailySpins = 1});
    EXPECT_EQ(W::dailySpins(), 1);
    EXPECT_EQ(W::spins(), 2);
    W::update(CoinsChange{.dailySpins = -1});
    EXPECT_EQ(W::dailySpins(), 0);
    EXPECT_EQ(W::spins(), 1);
    W::update(CoinsChange{.spins = 3});
    EXPECT_EQ(W::spins(), 4);
    EXPECT_EQ(received.back()["spins"], 4);
}

TEST_F(WalletTest, LowBalanceIsReportedOnceEver) {
    // 100 - 95 leaves 5, low enough to be reported. Later losses find the "report_once_No-coins"
    // mark, which is stored and so outlives newRun().
    W::update(CoinsChange{.coins = -95});
    EXPECT_EQ(W::coins(), 5);
    EXPECT_EQ(noCoinsReports(), 1);
    W::update(CoinsChange{.coins = -1});
    newRun(); // even after a restart
    W::update(CoinsChange{.coins = -1});
    EXPECT_EQ(noCoinsReports(), 0);
    EXPECT_TRUE(comm_eventRecorder::hasOccured("report_once_No-coins"));

    // 12 - 3 = 9 asks for the report too; a gain never does
    W::clear();
    // Emptying the event store removes the mark, so that the report can be sent a second time in
    // this test.
    comm_eventRecorder::store().clear();
    comm_eventRecorder::reload();
    W::setValues({.coins = 12});
    // 12 + 1 = 13 reports nothing; 13 - 4 = 9 is the first loss that ends below 10.
    W::update(CoinsChange{.coins = 1});
    EXPECT_EQ(noCoinsReports(), 0);
    W::update(CoinsChange{.coins = -4});
    EXPECT_EQ(W::coins(), 9);
    EXPECT_EQ(noCoinsReports(), 1);
}

TEST_F(WalletTest, SoundFollowsTheSource) {
    struct Case {
        std::optional<std::string> src;
        long long delta;
        bool silent;
        bool event, sound;
    };
    // The sound goes with an announced gain unless it comes from coinTile. A loss is announced
    // without a sound, and a silent change gives neither.
    const Case cases[] = {
        {"coinTile", 1, false, true, false},  {"video", 10, false, true, true},
        {std::nullopt, 5, false, true, true}, {"payForDay", -20, true, false, false},
        {"video", -1, false, true, false},
    };
    for (const auto& c : cases) {
        received.clear();
        engine::audio::clearPlays();
        // Reading first puts the starting 100 in place, so the difference found in the document is
        // the update alone. Balances then run 101, 111, 116, 96, 95.
        long long before = W::coins();
        W::update(CoinsChange{.coins = c.delta}, c.src, c.silent);
        EXPECT_EQ(!received.empty(), c.event) << c.src.value_or("none");
        EXPECT_EQ(soundsPlayed() == std::vector<std::string>{"res2/sounds/correct_coin.mp3"},
                  c.sound)
            << c.src.value_or("none");
        EXPECT_EQ(readDocJson("fans")["D2Ol1"], before + c.delta) << "written even when silent";
    }
}

TEST_F(WalletTest, DoubleOnlyTravelsInTheEvent) {
    // Without these reads the update could write the starting amounts itself, and the document
    // would differ for a reason that has nothing to do with the flag.
    W::coins();
    W::spins(); // the starting amounts are in place
    std::string before = readDoc("fans");
    W::update(CoinsChange{.isDouble = true}, "video");
    EXPECT_EQ(readDoc("fans"), before);
    ASSERT_EQ(received.size(), 1u);
    // The flag is named "double" in the event, and fromJson turns it back into isDouble.
    EXPECT_EQ(received[0]["change"], json({{"double", true}}));
    EXPECT_EQ(CoinsChange::fromJson(received[0]["change"]).isDouble, true);
}

TEST_F(WalletTest, CloudCopyOnIOSForGuests) {
    useDevice("ios-phone");
    // The cloud's 250 wins over the starting 100 and is then stored locally. Flash has no cloud
    // value and takes its usual 5.
    platform::device_cloud::set("coinsKey", 250);
    platform::device_cloud::set("bulbKey", 0);
    EXPECT_EQ(W::coins(), 250);
    EXPECT_EQ(readDocJson("fans")["D2Ol1"], 250);
    EXPECT_EQ(W::bulb(), 0) << "a cloud 0 is a number too";
    EXPECT_EQ(W::flash(), 5);
    // Each changed amount is copied to the cloud as its new total, not as the difference: 250 + 5
    // = 255 and 5 + 1 = 6.
    W::update(CoinsChange{.coins = 5, .paint = 1});
    EXPECT_EQ(platform::device_cloud::get("coinsKey"), json(255));
    EXPECT_EQ(platform::device_cloud::get("paintKey"), json(6));
    // remote configuration can switch the coin copy off
    remote->setActive("pcdCoins", "false");
    W::update(CoinsChange{.coins = 5});
    // Still 255 although 5 more coins came in, because the copy was switched off before that
    // update.
    EXPECT_EQ(platform::device_cloud::get("coinsKey"), json(255));
    // a signed-in player has no cloud copy
    CurrentUserData::setUser("u123");
    EXPECT_FALSE(PlayerCloudData::GetHints(3));
}

TEST_F(WalletTest, NoCloudCopyOnAndroid) {
    // On this device the call stores nothing, so the getter stays empty and the wallet starts at
    // 100 instead of 70.
    PlayerCloudData::SetCoins(70);
    EXPECT_FALSE(PlayerCloudData::GetCoins());
    EXPECT_EQ(W::coins(), 100);
}

TEST_F(WalletTest, SetValuesAndClear) {
    W::setValues({.coins = 40, .spins = 3, .dailySpins = 1, .flash = 2, .bulb = 0, .paint = 8});
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(engine::audio::plays().empty());
    EXPECT_EQ(readDocJson("fans"), json({{"D2Ol1", 40},
                                         {"D2EOl1", 3},
                                         {"D0XOl1", 1},
                                         {"asdasX3", 2},
                                         {"HFEw432", 0},
                                         {"XI12v3", 8}}));
    newRun();
    EXPECT_EQ(W::coins(), 40);
    // A 0 in the document is topped up on reading, whereas a 0 from the cloud is taken as a real
    // amount.
    EXPECT_EQ(W::bulb(), 5) << "0 counts as not set";
    W::clear();
    EXPECT_EQ(readDocJson("fans"), json::object());
    EXPECT_EQ(W::coins(), 100);
    EXPECT_EQ(W::paint(), 5);
}

TEST_F(WalletTest, NumbersNoLongLongHoldsTakeTheirDefaults) {
    // A level number that no whole number holds counts as nothing solved: the first read
    // gives the starting amounts.
    for (double solved : {1e300, -1e300, 9.3e18, -9.3e18}) {
        W::clear();
        // The largest long long is about 9.22e18, so 9.3e18 is just past it. Converting such a
        // double to long long is undefined in C++, so the range has to be checked first.
        app_settings::set(app_settings::maxSolvedLevelKey, solved);
        EXPECT_EQ(W::coins(), 100) << solved;
        EXPECT_EQ(W::flash(), 5) << solved;
    }
    // A remote starting amount out of range takes the built-in one, entry by entry.
    W::clear();
    app_settings::set(app_settings::maxSolvedLevelKey, 0);
    remote->setActive("initHints", "[1e300, -1e300, 2]");
    EXPECT_EQ(W::flash(), 5);
    EXPECT_EQ(W::bulb(), 5);
    EXPECT_EQ(W::paint(), 2);
}

TEST_F(WalletTest, DamagedValuesCountAsNotSet) {
    writeDoc("fans", R"({"D2Ol1": "lots", "asdasX3": [1], "D2EOl1": 2, "XI12v3": 1e300})");
    // Makes the wallet read the document written above. No copy is prepared here, so the unusable
    // entries fall back one by one while the valid 2 spins stay.
    newRun();
    EXPECT_EQ(W::coins(), 100);
    EXPECT_EQ(W::flash(), 5);
    EXPECT_EQ(W::paint(), 5);
    EXPECT_EQ(W::spins(), 2);
}

TEST_F(WalletTest, ValuesOfTheWrongKindTakeTheGoodPreviousCopy) {
    // The write before the damage, then coins that are no number at all.
    writeDoc("fans.bak",
             R"({"D2Ol1": 5000, "asdasX3": 9, "HFEw432": 8, "XI12v3": 7, "D2EOl1": 3})");
    writeDoc("fans", R"({"D2Ol1": [], "asdasX3": 9, "HFEw432": 8, "XI12v3": 7, "D2EOl1": 3})");
    newRun();
    // The hint and spin amounts are the same in both documents, so 5000 is the value that shows
    // the copy was used.
    EXPECT_EQ(W::coins(), 5000);
    EXPECT_EQ(W::flash(), 9);
    EXPECT_TRUE(loggedContains("\"fans\" holds values of the wrong kind under D2Ol1"));
}

// A child pays for a bulb hint in a loop (coins -1, bulb +1 in one update) and reports each
// completed update; it is killed at a random moment, 200 times. Each next start must find the last
// completed update or the one in flight, and never coins paid without the hint granted.
TEST_F(WalletTest, KilledWhileWritingNeverLosesOrTearsTheWallet) {
    // A fixed seed gives the same series of kill delays in each execution of the test.
    std::mt19937 rng(4321);
    // Bulbs start at 1 because a stored 0 would be topped up to 5. Hints bought are therefore the
    // bulb count minus 1.
    W::setValues({.coins = 1000000, .bulb = 1});
    long long lastSeen = 0; // hints bought so far
    ASSERT_NO_FATAL_FAILURE(testing::runKillLoop(
        200, testing::FirstKill::AfterFirstReport, [&] { return unsigned(rng() % 2000); },
        [&](const testing::ReportProgress& report) {
            engine::setLogSink([](std::string_view) {});
            W::reload();
            long long bought = W::bulb() - 1;
            // The child checks the state it inherits before adding to it. _exit leaves at once,
            // without running exit handlers or destructors of the test process.
            if (bought != lastSeen && bought != lastSeen + 1) ::_exit(3);
            for (;;) {
                W::update(CoinsChange{.coins = -1, .bulb = 1}, std::nullopt, true);
                // Reported after update() has returned, so a reported number stands for a
                // completed write.
                report(++bought);
            }
        },
        [&](int run, std::optional<long long> lastReport) {
            // A child that reported nothing leaves the count of the run before as the reference.
            // One more than reported is allowed, since the kill can fall between the write and its
            // report.
            long long reported = lastReport.value_or(lastSeen);
            W::reload();
            long long bought = W::bulb() - 1;
            ASSERT_TRUE(bought == reported || bought == reported + 1)
                << "run " << run << ": found " << bought << ", last completed " << reported;
            // Each hint costs one coin, so 7 hints bought must leave 999,993 coins. Any other sum
            // means that half of an update was stored.
            ASSERT_EQ(W::coins(), 1000000 - bought) << "run " << run << ": a torn update";
            lastSeen = bought;
        }));
    // On average each of the 200 runs must have added a hint, which rules out children killed
    // before they did any work.
    EXPECT_GE(lastSeen, 200);
}

} // namespace
} // namespace vendrix::test
