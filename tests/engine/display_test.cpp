// The content area for each device profile and for tall and 16:9 screens.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/display.h"

using namespace vendrix::engine;

TEST(ContentArea, EachProfileAndScreenShape) {
    struct Case {
        const char* profile;
        int w, h;
        double contentW, contentH;
    };
    const Case cases[] = {
        // Android at least 3.9 inches high keeps 1920 of height.
        {"android-phone", 1080, 2400, 864, 1920},
        {"android-tablet", 1536, 2048, 1440, 1920},
        // iPhone 14: tall (ratio >= 2) keeps the height.
        {"ios-phone", 1170, 2532, std::round(1920 / (2532.0 / 1170)), 1920},
        {"simulator", 1170, 2532, std::round(1920 / (2532.0 / 1170)), 1920},
        // iPad keeps the height although it is wide.
        {"ipad", 1668, 2388, std::round(1920 / (2388.0 / 1668)), 1920},
        // A 16:9 iPhone is neither tall nor an iPad: it keeps the width, height unrounded.
        {"ios-phone", 750, 1334, 1080, 1080 * (1334.0 / 750)},
        // 16:9 on Android (big screen) keeps the height.
        {"android-phone", 1080, 1920, 1080, 1920},
        // Tall at exactly 2: height 1920, width 960.
        {"ios-phone", 1000, 2000, 960, 1920},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.profile << " " << c.w << "x" << c.h);
        DeviceProfile p = deviceProfile(c.profile)->withPixelSize(c.w, c.h);
        ContentArea a = computeContentArea(p, c.w, c.h);
        EXPECT_DOUBLE_EQ(a.width, c.contentW);
        EXPECT_DOUBLE_EQ(a.height, c.contentH);
        // Uniform scaling that fits, bars split evenly.
        EXPECT_NEAR(a.scale, std::min(c.w / a.width, c.h / a.height), 1e-12);
        EXPECT_GE(a.offsetX, -1e-9);
        EXPECT_GE(a.offsetY, -1e-9);
        EXPECT_NEAR(a.offsetX * 2 + a.width * a.scale, c.w, 1e-6);
        EXPECT_NEAR(a.offsetY * 2 + a.height * a.scale, c.h, 1e-6);
    }
}

TEST(ContentArea, SmallAndroidScreenKeepsTheWidth) {
    DeviceProfile p = *deviceProfile("android-phone");
    p.heightInches = 3.5;
    p = p.withPixelSize(480, 800);
    ContentArea a = computeContentArea(p, 480, 800);
    EXPECT_DOUBLE_EQ(a.width, 1080);
    EXPECT_DOUBLE_EQ(a.height, 1800);
}

TEST(ContentArea, AndroidDisplayMetricsHeightReplacesThePixelHeight) {
    DeviceProfile p = *deviceProfile("android-phone");
    p.pixelWidth = 1080;
    p.pixelHeight = 2400;
    p.displayMetricsHeight = 2160; // the navigation bar is not ours
    ContentArea a = computeContentArea(p, 1080, 2400);
    EXPECT_DOUBLE_EQ(a.height, 1920);
    EXPECT_DOUBLE_EQ(a.width, 960);
}

TEST(Display, LayersSafeAreaAndPixelMapping) {
    DeviceProfile p = *deviceProfile("ios-phone");
    Display d(p);
    EXPECT_EQ(d.root().numChildren(), 4);
    EXPECT_EQ(d.root().child(1), d.background());
    EXPECT_EQ(d.root().child(4), d.top());
    EXPECT_DOUBLE_EQ(d.safeAreaTop, 0);
    d.computeSafeArea();
    EXPECT_NEAR(d.safeAreaTop, 141 / d.area().scale, 1e-9);
    EXPECT_NEAR(d.safeAreaBottom, 102 / d.area().scale, 1e-9);
    Point c = d.pixelToContent(d.pixelWidth() / 2.0, d.pixelHeight() / 2.0);
    EXPECT_NEAR(c.x, d.contentCenterX(), 1e-9);
    EXPECT_NEAR(c.y, d.contentCenterY(), 1e-9);
    Display::setCurrent(nullptr);
}
