// Outside links per platform: the unset marks open nothing, Instagram links open in the app
// elsewhere than on iOS (or not at all), every other link goes to the system's opener.
#include <gtest/gtest.h>

#include "core/comm/Browser.h"
#include "engine/device_profile.h"
#include "engine/native.h"
#include "platform/share_service.h"
#include "support/links_fixture.h"

using namespace vendrix;

namespace {

class BrowserTest : public vendrix::testing::LinksTest {
  protected:
    void TearDown() override {
        engine::setCurrentDevice(*engine::deviceProfile("android-phone"));
        LinksTest::TearDown();
    }
};

TEST_F(BrowserTest, EachLinkOnEachPlatform) {
    struct Case {
        const char* device;
        bool instagramApp;
        const char* url;
        bool result;
        int system, app; // links handed to the system's opener and to the app
    };
    const char* insta = "https://www.instagram.com/vendrix.game";
    const Case cases[] = {
        {"android-phone", false, "xxx", false, 0, 0},
        {"android-phone", false, "", false, 0, 0},
        {"ios-phone", false, "xxx", false, 0, 0},
        {"android-phone", false, insta, false, 0, 0},
        {"android-phone", true, insta, true, 0, 1},
        {"android-tablet", true, "instagram://user?username=x", false, 0, 0},
        {"ios-phone", false, insta, true, 1, 0},
        {"ios-phone", true, insta, true, 1, 0},
        {"simulator", false, insta, true, 1, 0},
        {"android-phone", false, "https://example.org/privacy", true, 1, 0},
        {"ios-phone", false, "https://example.org/privacy", true, 1, 0},
        {"android-phone", false, "market://details?id=x", false, 0, 0},
    };
    for (const auto& c : cases) {
        engine::native::reset();
        platform::share_service::reset();
        engine::setCurrentDevice(*engine::deviceProfile(c.device));
        if (c.instagramApp) platform::share_service::setInstalled({"instagram"});
        EXPECT_EQ(Browser::openURL(c.url), c.result) << c.device << " " << c.url;
        EXPECT_EQ(engine::native::openedUrls().size(), static_cast<size_t>(c.system))
            << c.device << " " << c.url;
        EXPECT_EQ(platform::share_service::appLinks().size(), static_cast<size_t>(c.app))
            << c.device << " " << c.url;
    }
}

} // namespace
