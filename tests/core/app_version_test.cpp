/*
 * Checks how version texts become lists of numbers, how two lists are ordered as -1, 0 or 1, and
 * which field of the current device profile gives the installed version.
 */
#include "core/app_version.h"

#include <gtest/gtest.h>

#include "engine/device_profile.h"

namespace vendrix::test {
namespace {

using nlohmann::json;

TEST(AppVersion, ComparesByDottedNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Parts compare as numbers, so 1.10 is above 1.9; a missing part counts as 0, so 1.2 equals
    // 1.2.0.
    const Case cases[] = {
        {"1.10", "1.9", 1},  {"1.9", "1.10", -1}, {"135", "134", 1},   {"135", "135", 0},
        {"1.2", "1.2.0", 0}, {"2", "1.99", 1},    {"1.2.1", "1.2", 1}, {"010", "10", 0},
    };
    for (const auto& c : cases) {
        auto a = app_version::parse(c.a), b = app_version::parse(c.b);
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        EXPECT_EQ(app_version::compare(*a, *b), c.order) << c.a << " vs " << c.b;
    }
}

TEST(AppVersion, TextsThatAreNoVersion) {
    for (const char* t :
         {"", ".", "1.", ".1", "1..2", "v1", "1.2b", " 1", "-1", "1e3", "99999999999999999999"})
        EXPECT_FALSE(app_version::parse(std::string(t))) << t;
    EXPECT_EQ(app_version::parseValue(json(135)), std::vector<long long>{135});
    EXPECT_EQ(app_version::parseValue(json("1.21")), (std::vector<long long>{1, 21}));
    // A JSON number must be whole and not negative to count as a version.
    for (const json& v : {json(nullptr), json(1.5), json(-3), json::array({1}), json(true)})
        EXPECT_FALSE(app_version::parseValue(v)) << v;
}

TEST(AppVersion, InstalledAsThePlatformReportsIt) {
    auto android = *engine::deviceProfile("android-phone");
    // Android answers with the numeric version code as text, iOS with the version text.
    android.appVersionCode = 134;
    engine::setCurrentDevice(android);
    EXPECT_EQ(app_version::installed(), "134");
    auto ios = *engine::deviceProfile("ios-phone");
    ios.appVersion = "1.9";
    engine::setCurrentDevice(ios);
    EXPECT_EQ(app_version::installed(), "1.9");
    // The current device is shared state, so the default goes back for later tests.
    engine::setCurrentDevice(engine::defaultDeviceProfile());
}

} // namespace
} // namespace vendrix::test
