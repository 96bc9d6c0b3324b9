/*
 * Runs the settings store through its public calls and compares the answers with the JSON document
 * "settings2" on disk. A read falls back to the field's default when nothing is stored, a set goes
 * into the document under a stored key that can differ from the field's name, and setting null
 * takes the key out again. Tests of persistence call restart() between writing and reading, so the
 * later read shows what the document kept. A second document, "settings2.bak", supplies the values
 * when the first is damaged or too large.
 */
#include "core/app_settings.h"

#include "core_fixture.h"

namespace vendrix::test {
namespace {

using nlohmann::json;
namespace S = app_settings;

class AppSettingsTest : public CoreTest {
  protected:
    void restart() { S::reload(); }
};

TEST_F(AppSettingsTest, FreshInstallReadsTheDefaults) {
    struct Case {
        std::string_view key;
        json expected;
    };
    const Case cases[] = {
        {S::maxSolvedLevelKey, 0},
        {S::soundOn, true},
        {S::volume, 0.6},
        {S::VidwatchedFor, "hint"},
        {S::userCountry, nullptr},
        {S::hintExplained, {false, false, false, false}},
        {S::solvedSpecial, json::array()},
        {S::defeatedCheckMaxLevel, 1},
        {S::firstSpin, true},
        {S::lastOpenedLevelKey, nullptr},
        {S::coinsGiven, json::array()},
        {"failedSaveEmail", nullptr},
    };
    for (auto& c : cases)
        EXPECT_EQ(S::get(c.key), c.expected) << c.key;
    // Checked by shape, apart from the table: the default is an object with a nested user, whose
    // id must be 28 characters long.
    auto user = S::get(S::associatedWith);
    EXPECT_EQ(user["user"]["id"].get<std::string>().size(), 28u);
    EXPECT_TRUE(user["user"]["name"].is_string());
    EXPECT_FALSE(std::filesystem::exists(docPath("settings2"))) << "reading writes nothing";
}

TEST_F(AppSettingsTest, StoredFalseSurvivesARestartUnderItsStoredKey) {
    // The default here is true, so a store that took false for "not set" would read true again
    // after the restart.
    S::set(S::soundOn, false);
    S::set("selectAvatarOnLogin", true); // a key no field names is stored as its own text
    EXPECT_EQ(readDocJson("settings2"), json({{"soundKey", false}, {"selectAvatarOnLogin", true}}));
    restart();
    EXPECT_EQ(S::get(S::soundOn), false);
    EXPECT_EQ(S::get("selectAvatarOnLogin"), true);
}

TEST_F(AppSettingsTest, SettingNothingRemovesTheKey) {
    // One key without a default and one with: after removal the first reads null and the second
    // goes back to 0.6.
    S::set(S::justCompletePage, 4);
    S::set(S::volume, 0.2);
    S::set(S::justCompletePage, nullptr);
    S::set(S::volume, nullptr);
    EXPECT_EQ(readDocJson("settings2"), json::object());
    EXPECT_TRUE(S::get(S::justCompletePage).is_null());
    EXPECT_EQ(S::get(S::volume), 0.6) << "a removed key reads its default again";
}

TEST_F(AppSettingsTest, PerIndexValuesAndTheirReset) {
    // Indexes count from 1. The first write copies the four-entry default, changes one slot and
    // stores the whole list; 0 and 5 lie outside 1 to 4 and read as null.
    S::setAtIndex(S::hintExplained, 1, 3);
    EXPECT_EQ(readDocJson("settings2"), json({{"hintExp", {3, false, false, false}}}));
    EXPECT_EQ(S::getAtIndex(S::hintExplained, 1), 3);
    EXPECT_EQ(S::getAtIndex(S::hintExplained, 2), false);
    EXPECT_TRUE(S::getAtIndex(S::hintExplained, 0).is_null());
    EXPECT_TRUE(S::getAtIndex(S::hintExplained, 5).is_null());
    S::setAtIndex(S::hintExplained, 0, 3); // ignored
    S::setAtIndex("newList", 3, "c");      // padded with nothing before it
    EXPECT_EQ(S::get("newList"), json({nullptr, nullptr, "c"}));

    S::resetToDefaults();
    // Still false after the reset, which also shows that writing slot 1 did not change the default
    // list itself; otherwise 3 would come back here.
    EXPECT_EQ(S::getAtIndex(S::hintExplained, 1), false);
    restart();
    EXPECT_EQ(S::getAtIndex(S::hintExplained, 1), false);
    EXPECT_TRUE(S::get("newList").is_null());
}

TEST_F(AppSettingsTest, ListDefaultsAreHandedOutAsCopies) {
    auto solved = S::get(S::solvedSpecial);
    // The list is changed after it was handed out. If it shared storage with the default, 17 would
    // turn up in the two checks after the reset.
    solved.push_back(17);
    S::set(S::solvedSpecial, solved);
    EXPECT_EQ(S::get(S::solvedSpecial), json({17}));
    S::resetToDefaults();
    EXPECT_EQ(S::get(S::solvedSpecial), json::array());
    EXPECT_EQ(S::defaultFor(S::solvedSpecial), json::array());
}

TEST_F(AppSettingsTest, ResetKeepsOnlyTheFixedKeysAndEmptiesThePreviousCopy) {
    S::set(S::volume, 0.3);
    S::set(S::secretRevealed, {2, 5});
    S::set(S::userCountry, "eg");
    S::set(S::flipPaid, {{"level", 4}, {"cards", 2}});
    S::set(S::lastOpenedLevelKey, 12);
    S::set(S::maxSolvedLevelKey, 40);
    // Sound, volume, revealed secrets and country outlive the reset; the level and payment entries
    // go.
    S::resetToDefaults();
    // The player never touched sound: its default is now stored explicitly.
    EXPECT_EQ(readDocJson("settings2"), json({{"soundKey", true},
                                              {"volume", 0.3},
                                              {"secretRevealed", {2, 5}},
                                              {"userCountry", "eg"}}));
    EXPECT_EQ(S::get(S::maxSolvedLevelKey), 0);
    EXPECT_TRUE(S::get(S::flipPaid).is_null());
    // Damage after the reset must not bring the signed-out player's progress back.
    writeDoc("settings2", "{\"soundKey\":tr");
    // The cut-off text cannot be parsed, so the reload depends on the copy. A copy still holding
    // level 40 would bring 40 back in the next check.
    restart();
    EXPECT_EQ(S::get(S::maxSolvedLevelKey), 0);
    EXPECT_TRUE(S::get(S::flipPaid).is_null());
}

TEST_F(AppSettingsTest, IncrementsCountFromTheDefaultOrZero) {
    S::inc(S::rateTimes);     // default 0
    S::inc(S::allBooksShown); // no default
    S::inc(S::allBooksShown);
    S::inc(S::defeatedCheckMaxLevel); // default 1
    // A fraction is kept: 0.5 + 1 gives 1.5, with no rounding to a whole number.
    S::set(S::volume, 0.5);
    S::inc(S::volume);
    S::set(S::VidwatchedFor, "spins");
    S::inc(S::VidwatchedFor); // not a number: counts as 0
    restart();
    EXPECT_EQ(S::get(S::rateTimes), 1);
    EXPECT_EQ(S::get(S::allBooksShown), 2);
    EXPECT_EQ(S::get(S::defeatedCheckMaxLevel), 2);
    EXPECT_DOUBLE_EQ(S::get(S::volume).get<double>(), 1.5);
    EXPECT_EQ(S::get(S::VidwatchedFor), 1);
    // Needs its own check because the JSON library treats 1 and 1.0 as equal, so the comparison
    // above would pass for a float too.
    EXPECT_TRUE(readDocJson("settings2")["rateTimes"].is_number_integer());
}

TEST_F(AppSettingsTest, CountsAtTheTopOfTheirRangeStayThere) {
    struct Case {
        nlohmann::json stored, after;
    };
    // Counting stops at the top of the signed and of the unsigned 64-bit range, while the lowest
    // signed value still goes up by one. That value is written as a subtraction because its digits
    // without the sign do not fit a long long.
    const Case cases[] = {
        {9223372036854775806LL, 9223372036854775807LL},
        {9223372036854775807LL, 9223372036854775807LL}, // never wraps to a negative count
        {18446744073709551615ULL, 18446744073709551615ULL},
        {-9223372036854775807LL - 1, -9223372036854775807LL},
    };
    for (const auto& c : cases) {
        S::set(S::rateTimes, c.stored);
        S::inc(S::rateTimes);
        EXPECT_EQ(S::get(S::rateTimes), c.after) << c.stored;
    }
}

TEST_F(AppSettingsTest, CoinsGivenListHoldsEachIdOnce) {
    EXPECT_FALSE(S::getCoinsGiven("promo1"));
    S::setCoinsGiven("promo1");
    // The repeat must leave the list alone. Ids may be texts or numbers, and 7 is stored as a
    // number beside the text.
    S::setCoinsGiven("promo1");
    S::setCoinsGiven(7);
    EXPECT_TRUE(S::getCoinsGiven("promo1"));
    EXPECT_EQ(S::get(S::coinsGiven), json({"promo1", 7}));
}

TEST_F(AppSettingsTest, RunnerSetStepAndDumpSection) {
    std::string error;
    EXPECT_TRUE(
        S::applySetStep({{"soundOn", false}, {"maxSolvedLevelKey", 12}, {"volume", 0.9}}, &error));
    // A step accepts stored keys such as hintExp as well as field names such as soundOn. The null
    // takes out the 0.9 written one step earlier, and the error pointer may be left out.
    EXPECT_TRUE(S::applySetStep({{"hintExp", {3, 3, false, false}}, {"volume", nullptr}}));
    EXPECT_EQ(
        readDocJson("settings2"),
        json({{"soundKey", false}, {"maxSolvedLevelKey", 12}, {"hintExp", {3, 3, false, false}}}));
    EXPECT_EQ(S::dumpSection(), readDocJson("settings2"));
    // A step must be an object; an array is turned down with false and a text in error.
    EXPECT_FALSE(S::applySetStep(json::array({1}), &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(AppSettingsTest, StoredKeysOfTheRenamedFields) {
    const std::pair<std::string_view, std::string_view> renamed[] = {
        {"soundOn", "soundKey"},        {"timerStatus", "ticks"},
        {"gameExplained", "gameExp"},   {"hintExplained", "hintExp"},
        {"dailyExplained", "dailyExp"}, {"associatedWith", "associatedWith2"},
        {"timerStatus2", "ticks2"},     {"volume", "volume"},
        {"notAField", "notAField"}};
    // A name whose stored key is the same, or that belongs to no field, comes back unchanged.
    for (auto& [field, stored] : renamed)
        EXPECT_EQ(S::storedKey(field), stored);
}

// A settings file grown to megabytes (a list appended to without end) was read and rewritten with
// its copy at every change. Now it is kept aside and the copy before it taken.
TEST_F(AppSettingsTest, ASettingsFilePastItsSizeGivesWayToItsCopy) {
    // Level 41 here against 40 in the copy tells which document was read. The 200,000 ids of 6 to
    // 11 characters, with quotes and commas, make about 2.7 million bytes.
    json grown = {{"maxSolvedLevelKey", 41}, {"coinsGiven", json::array()}};
    for (int i = 0; i < 200000; ++i)
        grown["coinsGiven"].push_back("promo" + std::to_string(i));
    writeDoc("settings2", grown.dump());
    writeDoc("settings2.bak", R"({"maxSolvedLevelKey": 40, "soundKey": false})");
    restart();
    EXPECT_EQ(S::get(S::maxSolvedLevelKey), 40);
    EXPECT_EQ(S::get(S::soundOn), false);
    EXPECT_TRUE(loggedContains("settings2 is 2.5 MB, past the 1 MB it may hold"));
    // This write starts from the small copy's values, so the document shrinks below 100 bytes
    // while the large one stays whole under "settings2.big".
    S::set(S::volume, 0.5);
    EXPECT_LT(std::filesystem::file_size(docPath("settings2")), 100u);
    EXPECT_EQ(readDocJson("settings2.big"), grown);
    restart();
    EXPECT_EQ(S::get(S::volume), 0.5);
}

TEST_F(AppSettingsTest, PlaceholderUserFromTheDeployment) {
    // Nothing is stored for the user at this point, so the read has to build its default from
    // these two deployment values.
    deployment::setAll(
        {{"placeholderUserId", "abcdefghijklmnopqrstuvwxyz12"}, {"placeholderUserName", "زائر"}});
    EXPECT_EQ(S::get(S::associatedWith),
              json({{"user", {{"id", "abcdefghijklmnopqrstuvwxyz12"}, {"name", "زائر"}}}}));
}

} // namespace
} // namespace vendrix::test
