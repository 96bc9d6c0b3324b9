// Every named easing at its ends and at sample points.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/easing.h"

using namespace vendrix::engine;

// The arguments are time, duration, start value and change, so a curve from 10 with a change of 50
// must end at 60, not at 50.
TEST(Easing, EveryNamedCurveRunsFromStartToEnd) {
    auto names = easingNames();
    EXPECT_EQ(names.size(), 31u); // linear + 10 families x 3
    for (auto& n : names) {
        auto f = findEasing(n);
        ASSERT_TRUE(f) << n;
        EXPECT_NEAR(f(0, 400, 10, 50), 10, 1e-9) << n;
        EXPECT_NEAR(f(400, 400, 10, 50), 60, 1e-9) << n;
        // rfind with position 0 is a test for the prefix. Only the inOut curves must pass the
        // middle, 10 + 25 = 35, at half time.
        if (n.rfind("inOut", 0) == 0) {
            EXPECT_NEAR(f(200, 400, 10, 50), 35, 1e-9) << n;
        }
    }
}

TEST(Easing, SamplePoints) {
    // Value at p = t/d of a 0 -> 1 curve.
    struct Case {
        const char* name;
        double p, value;
    };
    // These are the exact sine and circle values at p = 0.5: sin(45 degrees), and sqrt(1 - 0.5 *
    // 0.5).
    const double r = std::sqrt(0.5), h = std::sqrt(0.75);
    // An inOut curve is the "in" curve at double speed and half height, then its mirror.
    // inOutCubic at 0.25 is 0.5^3 / 2 = 0.0625, and inOutQuart at 0.75 is 1 - 0.5^4 / 2 = 0.96875.
    Case cases[] = {
        {"linear", 0.3, 0.3},
        {"inQuad", 0.5, 0.25},
        {"outQuad", 0.5, 0.75},
        {"inOutQuad", 0.25, 0.125},
        {"inCubic", 0.5, 0.125},
        {"outCubic", 0.5, 0.875},
        {"inOutCubic", 0.25, 0.0625},
        {"inQuart", 0.5, 0.0625},
        {"outQuart", 0.5, 0.9375},
        {"inOutQuart", 0.75, 0.96875},
        {"inQuint", 0.5, 0.03125},
        {"outQuint", 0.5, 0.96875},
        {"inOutQuint", 0.25, 0.015625},
        {"inSine", 0.5, 1 - r},
        {"outSine", 0.5, r},
        {"inOutSine", 0.25, (1 - r) / 2},
        {"inExpo", 0.5, 0.03125},
        {"outExpo", 0.5, 0.96875},
        {"inOutExpo", 0.25, 0.015625},
        {"inCirc", 0.5, 1 - h},
        {"outCirc", 0.5, h},
        {"inOutCirc", 0.25, (1 - h) / 2},
        {"inBack", 0.5, -0.0876975},
        {"outBack", 0.5, 1.0876975},
        {"inOutBack", 0.25, -0.0996818},
        {"inElastic", 0.5, -0.015625},
        {"outElastic", 0.5, 1.015625},
        {"inBounce", 0.5, 0.234375},
        {"outBounce", 0.5, 0.765625},
        {"inOutBounce", 0.25, 0.1171875},
    };
    for (auto& c : cases) {
        auto f = findEasing(c.name);
        ASSERT_TRUE(f) << c.name;
        // The back values in the table are rounded to seven decimals, hence a wider tolerance than
        // at the ends.
        EXPECT_NEAR(f(c.p * 1000, 1000, 0, 1), c.value, 1e-4) << c.name;
    }
    // b and c scale the curve.
    EXPECT_NEAR(easing::outQuad(500, 1000, 100, -40), 100 - 30, 1e-9);
    // The back curves overshoot; the elastic ones swing past the end.
    EXPECT_LT(easing::inBack(200, 1000, 0, 1), 0);
    EXPECT_GT(easing::outElastic(150, 1000, 0, 1), 1);
}

TEST(Easing, RegisteredCurvesJoinTheTable) {
    // An unknown name gives an empty function, which tests as false, so callers can check before
    // they call it.
    EXPECT_FALSE(findEasing("testStep"));
    registerEasing("testStep",
                   [](double t, double d, double b, double c) { return t < d / 2 ? b : b + c; });
    auto f = findEasing("testStep");
    ASSERT_TRUE(f);
    // 100 is before half of 400, so the step is still at the start value 1; at 300 it has added
    // the change and stands at 3.
    EXPECT_EQ(f(100, 400, 1, 2), 1);
    EXPECT_EQ(f(300, 400, 1, 2), 3);
}
