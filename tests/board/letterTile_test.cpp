// Letter tiles on the virtual clock: what a tile shows, where its shadow goes, and the colour and
// movement animations the board plays on it.
#include <gtest/gtest.h>

#include "device_stage.h"

#include "board/FillTile.h"
#include "board/HintPaint.h"
#include "board/letterTile.h"
#include "board/tiles_sheet.h"
#include "core/comm/comm_device.h"
#include "engine/clock.h"
#include "engine/device_profile.h"
#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/transition.h"

using namespace vendrix;
using namespace vendrix::TileColors;

namespace {

// Puts the letter tiles into the group that DeviceStageTest builds, on a display made for the
// chosen profile. Tiles come from make(), and time moves only when a test calls run(), so each
// check reads a known moment of an animation.
class LetterTileTest : public vendrix::testing::DeviceStageTest {
  protected:
    // Every tile is asked for at 150 x 137 and placed at (300, 400); the expected numbers in the
    // tests below derive from these values. A letter of nullopt asks for a decorative tile, while
    // an empty string still gives a letter tile without text.
    LetterTilePtr make(std::optional<std::string> letter, int colour = WHITE,
                       std::string shadow = kShadowColor) {
        auto t = letterTile::create({.parent = grid.get(),
                                     .letter = std::move(letter),
                                     .width = 150,
                                     .height = 137,
                                     .fsize = 80,
                                     .font = "",
                                     .tileColor = colour,
                                     .textOffset = 0,
                                     .shadowColor = std::move(shadow),
                                     .bookName = "rune"});
        t->setXY(300, 400);
        return t;
    }
    static void run(double ms) { engine::Runtime::get().runVirtualFor(ms); }
    // A reference to the base fixture's group, not a copy: after use() builds a new stage, or a
    // test assigns a new group here, make() puts its tiles into the current one.
    engine::GroupPtr& grid = stage;
};

engine::Color textOf(const letterTile& t) {
    return t.letterText->fillColor;
}
// Compares red, green and blue only, each within 0.01 on the 0 to 1 scale, so rounding in a
// finished colour fade does not matter. Alpha is left out.
bool sameColour(engine::Color c, const std::string& hex) {
    auto h = hexColor(hex);
    return std::abs(c.r - h.r) < 0.01 && std::abs(c.g - h.g) < 0.01 && std::abs(c.b - h.b) < 0.01;
}

} // namespace

TEST_F(LetterTileTest, WhatATileShowsAndWhereItsShadowGoes) {
    struct Case {
        std::optional<std::string> letter;
        std::optional<std::string> shown; // nothing: decorative
    };
    const Case cases[] = {{"ب", "ب"}, {"ه", "هـ"}, {"", ""}, {std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        auto t = make(c.letter);
        EXPECT_EQ(t->getText(), c.shown);
        if (!c.shown) {
            EXPECT_TRUE(t->isDecorative());
            ASSERT_TRUE(t->tile);
            EXPECT_NE(t->tile->file().find("specTile/rune.png"), std::string::npos);
            // The picture is scaled to fit, so its size on screen is width times scale; it may
            // overhang the cell but must not fall short of it.
            EXPECT_GE(t->tile->width() * t->tile->xScale, 150 - 1e-9) << "covers the cell";
            EXPECT_GE(t->tile->height() * t->tile->yScale, 137 - 1e-9);
            EXPECT_EQ(grid->numChildren(), 1) << "no shadow in the grid";
        } else {
            ASSERT_TRUE(t->myRoundedRect && t->myRoundedRect->shadow);
            EXPECT_EQ(t->myRoundedRect->shadow->parent(), grid.get());
            EXPECT_EQ(grid->child(1), t->myRoundedRect->shadow) << "shadows lie beneath tiles";
            EXPECT_EQ(t->myRoundedRect->h, 138);
            // The shadow picture is wider than the tile in the ratio 201 to 151, so a 150 wide
            // tile gets a shadow of about 199.67. Its centre lies 150 / 151, about 0.99, above the
            // tile's centre, at y 399.01.
            EXPECT_NEAR(t->myRoundedRect->shadow->width(), 150 * 201.0 / 151, 1e-9);
            EXPECT_NEAR(t->myRoundedRect->shadow->y, 400 - 150 / 151.0, 1e-9);
            EXPECT_TRUE(sameColour(textOf(*t), "#587aa3"));
            EXPECT_EQ(t->shadow->y, t->letterText->y + 2) << "the embossed copy sits 2 lower";
        }
        // Starts the next case with an empty group; otherwise numChildren() and child(1) would
        // still count the tiles and shadows of the cases before.
        grid = engine::Group::create(display->scenes().get());
    }
}

TEST_F(LetterTileTest, AndroidDevicesLowerTheLetterByTwo) {
    struct Case {
        const char* profile;
        double y;
    };
    for (auto [profile, y] :
         {Case{"android-phone", 2}, Case{"ios-phone", 0}, Case{"simulator", 0}}) {
        // Resets the engine and replaces the display and the stage, so the tile has to be made
        // after this call. With a textOffset of 0, the expected y comes from the device alone: 2
        // for the letter and 4 for its embossed copy on Android, 0 and 2 elsewhere.
        use(profile);
        auto t = make("ب");
        EXPECT_EQ(t->letterText->y, y) << profile;
        EXPECT_EQ(t->shadow->y, y + 2) << profile;
    }
}

TEST_F(LetterTileTest, BounceTwiceAndComeBackWithTheShadow) {
    auto t = make("ب");
    double shadowY = t->myRoundedRect->shadow->y;
    t->MarkedMoveAnim(5, 100);
    // Had this call taken effect, the tile would head for 450 instead of the 405 checked below.
    t->MarkedMoveAnim(50, 100); // ignored while the first runs
    run(100);
    EXPECT_NEAR(t->y, 405, 0.6);
    EXPECT_NEAR(t->myRoundedRect->shadow->y, shadowY + 5, 0.6);
    // By 250 ms in all, the movement has ended, and tile and shadow must be back at exactly their
    // starting heights, so repeated bounces cannot add up to a drift.
    run(150);
    EXPECT_FALSE(t->moving);
    EXPECT_DOUBLE_EQ(t->y, 400);
    EXPECT_DOUBLE_EQ(t->myRoundedRect->shadow->y, shadowY);
}

TEST_F(LetterTileTest, OverlayRecolourSolidAndRemoval) {
    auto t = make("ب");
    t->changeColor(RED, true); // no overlay: nothing
    EXPECT_EQ(t->tileColor, WHITE);
    EXPECT_TRUE(sameColour(textOf(*t), "#587aa3"));

    t->setBgColor(GREEN, true, 1);
    run(300);
    ASSERT_TRUE(t->markRect);
    EXPECT_EQ(t->tileColor, GREEN);
    EXPECT_DOUBLE_EQ(t->markRect->alpha, 1);
    EXPECT_TRUE(sameColour(textOf(*t), *textColor(GREEN)));
    // From the bottom: base, overlay, embossed copy, letter.
    EXPECT_EQ(t->child(1), t->myRoundedRect);
    EXPECT_EQ(t->child(2), t->markRect);

    t->changeColor(ORANGE, true);
    run(300);
    EXPECT_EQ(t->markRect->numChildren(), 1) << "only the new picture is left";
    EXPECT_EQ(t->markRect->tile->texture(), tiles_sheet::sheet()->texture());
    EXPECT_TRUE(sameColour(textOf(*t), *textColor(ORANGE)));

    // Recolours the base while the orange overlay still lies on it. This makes blue the colour
    // that removeColor falls back to, rather than the white the tile was made with.
    t->solidColor(BLUE);
    EXPECT_EQ(t->myRoundedRect->color, BLUE);
    ASSERT_TRUE(t->myRoundedRect->shadow) << "the shadow moves over to the new base";
    t->removeColor(true, 200, 0);
    run(400);
    EXPECT_FALSE(t->markRect);
    EXPECT_EQ(t->tileColor, BLUE);
    EXPECT_TRUE(sameColour(textOf(*t), *textColor(BLUE))) << "back to the solid colour's text";
}

TEST_F(LetterTileTest, BlinkRestsAtTheBlinkScaleAndTheShadowComesBackToBlue) {
    // The shadow starts red so that its change to kShadowColor by the end of the blink can be
    // seen.
    auto t = make("ب", WHITE, "#ff0000");
    t->blinkTiles(3);
    run(600);
    EXPECT_GT(t->xScale, 1.0) << "beating";
    run(4000);
    EXPECT_DOUBLE_EQ(t->xScale, 1.025);
    EXPECT_TRUE(sameColour(t->myRoundedRect->shadow->tint, kShadowColor));
    EXPECT_TRUE(t->myRoundedRect->tile->effect.empty());
    // Sets a scale that no blink leaves behind, so the check below shows that stopBlink itself
    // restores 1.025 even when no blink is running.
    t->xScale = t->yScale = 1.3;
    t->stopBlink(false);
    EXPECT_DOUBLE_EQ(t->xScale, 1.025);
    EXPECT_DOUBLE_EQ(t->myRoundedRect->alpha, 0.85);
    t->stopBlink(true);
    EXPECT_FLOAT_EQ(t->myRoundedRect->tile->tint.r, 1);
}

TEST_F(LetterTileTest, PaintedCellsTurnSolidInTurnAndBeat) {
    std::vector<LetterTilePtr> cells = {make("ا"), make("ب"), make("ت")};
    auto painter = HintPaint::create({});
    // -1 marks a callback that has not run; each callback stores the virtual time at which its
    // cell was finished.
    std::vector<double> done(3, -1);
    double start = engine::Clock::get().nowMs();
    // The delays of 0, 300 and 600 ms make the cells turn solid at about 1200, 1500 and 1800 ms.
    // The checks at 1250 ms therefore find only the first one solid, and by 2150 ms all three are.
    for (int i = 0; i < 3; ++i)
        painter->colorTile(cells[static_cast<size_t>(i)], TURQ, 300.0 * i, false,
                           [&, i] { done[static_cast<size_t>(i)] = engine::Clock::get().nowMs(); });
    EXPECT_EQ(painter->paintCount, 3);
    run(1150);
    EXPECT_EQ(cells[0]->myRoundedRect->color, WHITE) << "not solid before 1200 ms";
    run(100);
    EXPECT_EQ(cells[0]->myRoundedRect->color, TURQ);
    EXPECT_EQ(cells[1]->myRoundedRect->color, WHITE);
    run(900);
    for (int i = 0; i < 3; ++i) {
        const auto& c = cells[static_cast<size_t>(i)];
        EXPECT_EQ(c->paintColor, TURQ);
        EXPECT_EQ(c->myRoundedRect->color, TURQ);
        EXPECT_NEAR(done[static_cast<size_t>(i)] - start, 1200 + 300.0 * i, 20) << i;
        EXPECT_DOUBLE_EQ(c->myRoundedRect->alpha, 1);
    }
    EXPECT_TRUE(painter->paints.empty()) << "landed trails are gone";
    double s0 = cells[0]->xScale;
    run(500);
    EXPECT_NE(cells[0]->xScale, s0) << "a painted cell beats";
    // The blink has to end the endless beat first: if both ran on, the scale would still be
    // changing after 4500 ms instead of resting at exactly 1.025.
    cells[0]->blinkTiles(3);
    run(4500);
    EXPECT_DOUBLE_EQ(cells[0]->xScale, 1.025) << "the blink stopped the beat";
}
