// The palette's hex conversion: valid texts in either case, the alpha of each call, the error for
// every other text and how it reaches the unhandled-error listeners.
#include "core/colors.h"

#include <gtest/gtest.h>

#include "engine/error.h"
#include "engine/runtime.h"
#include "engine/timer.h"

namespace vendrix::test {
namespace {

// Conversion is checked channel by channel with a tolerance of a few float steps, since x / 255
// has no exact binary value for most x.
TEST(ColorsTest, HexTextsConvertToChannels) {
    struct Case {
        const char* hex;
        double alpha;
        engine::Color want;
    };
    // The order of the rows matters: #e14b59 is asked for at alpha 0.5 and then at 1, so an entry
    // remembered together with its first alpha would fail the later row.
    const Case cases[] = {
        {"#FFFFFF", 1, {1, 1, 1, 1}},
        {"#ffffff", 1, {1, 1, 1, 1}},
        {"#000000", 1, {0, 0, 0, 1}},
        {"#e14b59", 0.5, {0xe1 / 255.f, 0x4b / 255.f, 0x59 / 255.f, 0.5f}},
        {"#e14b59", 1, {0xe1 / 255.f, 0x4b / 255.f, 0x59 / 255.f, 1}}, // remembered, alpha anew
        {"#F7B600", 0.25, {0xf7 / 255.f, 0xb6 / 255.f, 0, 0.25f}},
        {"#1aBcBd", 1, {0x1a / 255.f, 0xbc / 255.f, 0xbd / 255.f, 1}},
    };
    for (const auto& c : cases) {
        auto got = colors::toRGB(c.hex, c.alpha);
        EXPECT_FLOAT_EQ(got.r, c.want.r) << c.hex;
        EXPECT_FLOAT_EQ(got.g, c.want.g) << c.hex;
        EXPECT_FLOAT_EQ(got.b, c.want.b) << c.hex;
        EXPECT_FLOAT_EQ(got.a, c.want.a) << c.hex << " alpha " << c.alpha;
    }
    EXPECT_FLOAT_EQ(colors::toRGB("#e14b59").a, 1) << "alpha defaults to 1";
    // The table form is compared in double, by index: 0 is red (0x42) and 2 is blue (0x83).
    auto table = colors::toRGBasTable(colors::darkBlue);
    EXPECT_DOUBLE_EQ(table[0], 0x42 / 255.0);
    EXPECT_DOUBLE_EQ(table[2], 0x83 / 255.0);
}

TEST(ColorsTest, AnythingButHashAndSixHexDigitsIsAScriptError) {
    // Several texts have the right length of seven and still must fail: #12345G goes wrong at its
    // last digit, #-12345 has a sign that a lenient number parser would take, and 0x12345 has no
    // hash.
    const char* bad[] = {
        "",        "#",        "#fff",     "#ffffff0", "ffffff",  "#12345", "#12345G",
        "#gggggg", " #ffffff", "#ff ff f", "0x12345",  "#-12345", "red",    "1234567",
    };
    for (const char* hex : bad) {
        try {
            colors::toRGB(hex);
            // Reached when the call returned instead of throwing. The failure is not fatal, so the
            // remaining texts are still tried.
            ADD_FAILURE() << "no error for \"" << hex << "\"";
        } catch (const engine::ScriptError& e) {
            EXPECT_EQ(std::string(e.what()), colors::kHexError) << hex;
            EXPECT_NE(e.trace().find("colors.cpp"), std::string::npos) << e.trace();
        }
    }
    // A rejected text is not remembered as a colour: it fails again.
    EXPECT_THROW(colors::toRGB("#12345G"), engine::ScriptError);
    EXPECT_THROW(colors::toRGBasTable("#12345G"), engine::ScriptError);
}

TEST(ColorsTest, TheErrorOfABadTextReachesUnhandledError) {
    engine::resetEngine();
    std::string message;
    engine::Runtime::get().addEventListener("unhandledError", [&](engine::Event& e) {
        message = e.errorMessage;
        return true;
    });
    bool after = false;
    engine::performWithDelay(10, [&] {
        colors::toRGB("#zz0000");
        after = true;
    });
    engine::Runtime::get().runVirtualFor(50);
    EXPECT_EQ(message, colors::kHexError);
    // This flag would also stay false if the timer had not fired; the message check above rules
    // that out.
    EXPECT_FALSE(after) << "the caller does not go on with a made-up colour";
    // The listener and the timer hold references to locals of this test, so the engine is reset
    // while those still exist.
    engine::resetEngine();
}

TEST(ColorsTest, FromRGBWritesLowerCaseAndRoundTrips) {
    for (auto hex : {colors::mainMenuBackgroundColor, colors::textBlue, colors::black,
                     colors::white, colors::finishedLevelColor, colors::hintCounter}) {
        auto c = colors::toRGB(hex);
        std::string lower(hex);
        for (auto& ch : lower)
            ch = static_cast<char>(std::tolower(ch));
        // Each channel was divided by 255 and is now multiplied back. A result slightly under the
        // whole number would be cut to one less, and this comparison would show it.
        EXPECT_EQ(colors::fromRGB(c.r, c.g, c.b), lower);
    }
    EXPECT_EQ(colors::fromRGB(0.5, 0, 1), "#7f00ff") << "the integer part of 127.5";
    // 0.999 * 255 is 254.745, which is cut to 254 (fe) and not rounded to ff.
    EXPECT_EQ(colors::fromRGB(-1, 2, 0.999), "#00fffe") << "channels are clamped";
}

} // namespace
} // namespace vendrix::test
