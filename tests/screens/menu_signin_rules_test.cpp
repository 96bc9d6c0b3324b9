// The main menu's sign-in rules that need no screen: when the Facebook strip is wanted, and which
// cloud levels the cloud prompt takes (a whole number of levels, stored as a number or as digits).
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/app_consts.h"
#include "screens/scene_main_menu.h"

namespace vendrix::test {
namespace {

using scene_main_menu::cloudLevel;
using scene_main_menu::facebookWanted;

TEST(MenuSignInRules, TheFacebookStripIsWantedByLoginModeAndPlayer) {
    struct Case {
        bool fbLogin;
        const char* mode;
        bool player; // authenticated at a build, signed in on an update
        bool wanted;
    };
    const Case cases[] = {
        {false, "always", false, true},   {false, "always", true, true},
        {false, "connect", false, false}, {false, "connect", true, true},
        {false, "never", false, false},   {false, "never", true, false},
        {true, "always", false, true},    {true, "always", true, false},
        {true, "connect", false, false},  {true, "connect", true, false},
        {true, "never", false, false},    {false, "", true, false},
        {false, "Always", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.fbLogin ? " login" : " no login") +
                     (c.player ? " player" : " guest"));
        EXPECT_EQ(facebookWanted(c.fbLogin, c.mode, c.player), c.wanted);
    }
}

TEST(MenuSignInRules, TheCloudLevelIsAWholeNumberOfLevelsAsNumberOrDigits) {
    const long long last = app_consts::levelsCount;
    struct Case {
        std::optional<std::string> stored;
        std::optional<long long> level;
    };
    const Case cases[] = {
        {"8", 8},
        {"0", 0},
        {"\"9\"", 9},
        {"310", last},
        {"8.0", 8},
        {std::nullopt, std::nullopt},
        {"8.5", std::nullopt},
        {"-3", std::nullopt},
        {"400", std::nullopt},
        {"311", std::nullopt},
        {"\"8.5\"", std::nullopt},
        {"\"-3\"", std::nullopt},
        {"\"\"", std::nullopt},
        {"\" 8\"", std::nullopt},
        {"true", std::nullopt},
        {"[8]", std::nullopt},
        {"null", std::nullopt},
        {"", std::nullopt},
        {"1e400", std::nullopt},
        {"\"9999999999\"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        EXPECT_EQ(cloudLevel(c.stored), c.level);
    }
}

} // namespace
} // namespace vendrix::test
