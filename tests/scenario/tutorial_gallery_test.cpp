// The tutorial overlays and the carousel drawn headless: a spotlight with its bubble over a letter
// grid, the tutorial hand halfway through a walk over an answer, the tap-to-continue layer, and the
// carousel under a finger in the middle of a swipe and then snapping. The PNGs land in
// build/gallery/ to be looked at; the checks read pixels back.
#include <gtest/gtest.h>

#include "board/board_grid.h"
#include "board/grid.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "support/gallery.h"
#include "ui/ContinueScreen.h"
#include "ui/DarkExcept.h"
#include "ui/GameMessage.h"
#include "ui/HowToPlay.h"
#include "ui/ItemsSlider.h"
#include "core/colors.h"
#include "ui/kit_text.h"

using namespace vendrix;
using namespace vendrix::engine;

namespace {

// Draws the tutorial overlays and the carousel on a virtual clock, saves pictures of them and
// checks positions, scales and pixel brightness. Each test builds its scene on the shared stage
// over a plain background, advances time to a chosen moment, takes a shot and then does its
// checks, if it has any. The three overlay tests put their overlay over the same letter grid,
// while the carousel test feeds in touches frame by frame. The tutorial hand is reached through
// static calls, so its state is reset both before and after each test.
class TutorialGallery : public vendrix::testing::GalleryTest {
  protected:
    void SetUp() override {
        GalleryTest::SetUp();
        HowToPlay::reset();
        auto bg = Rect::create(540, 960, 1080, 1920, stage.get());
        bg->setFillColor(colors::toRGB(colors::oceanColor));
    }
    void TearDown() override {
        HowToPlay::reset();
        GalleryTest::TearDown();
    }
    // Takes a moment on the clock, not a duration: only the time still left is run, so a target
    // already passed does nothing. With the clock at 300, runTo(1400) runs 1100 ms.
    void runTo(double ms) {
        double left = ms - Clock::get().nowMs();
        if (left > 0) Runtime::get().runVirtualFor(left);
    }

    // The board's 5 x 5 letter grid with its letter tiles, in the lower part of the screen.
    std::shared_ptr<grid::Grid> letterGrid() {
        board_grid::GridOptions o;
        o.rows = o.cols = 5;
        o.gridName = "g1_5_5";
        const char* letters[] = {"ك", "ت", "ا", "ب", "م", "ق", "ل", "م", "ن", "و", "ر", "س", "ة",
                                 "ح", "ي", "د", "ف", "ع", "ش", "ج", "ص", "ط", "ز", "خ", "ه"};
        // The grid's letter keys count from 1 and the array from 0, so key 25 takes letters[24].
        // The array must keep one entry for each of the 5 x 5 cells.
        for (int i = 1; i <= 25; ++i)
            o.letters[i] = letters[i - 1];
        o.puzzleIndex = 1;
        o.width = 0.96 * game->display().contentWidth();
        o.bookName = "nature";
        return board_grid::buildGrid(*stage, o, 900, 1700);
    }
    // A pixel counts as dark when its three colour channels average below 90: 89, 90, 90 sums to
    // 269 and is dark, while 90, 90, 90 sums to 270 and is not.
    bool dark(double cx, double cy) const {
        const uint8_t* p = pixel(cx, cy);
        return p[0] + p[1] + p[2] < 3 * 90;
    }
};

TEST_F(TutorialGallery, SpotlightWithItsBubbleOverTheGrid) {
    auto g = letterGrid();
    // The answer of the first row: its tiles' box in content units.
    Bounds box = g->getTileAt({1, 1})->contentBounds();
    // The box starts as the first tile's bounds, so the merge begins at column 2. The spotlight
    // takes a centre and a size, hence the halved sums of the edges below.
    for (int c = 2; c <= 5; ++c)
        box.merge(g->getTileAt({1, c})->contentBounds());
    auto layer = Group::create(stage.get());
    auto spot = DarkExcept::create({.parent = layer.get(),
                                    .x = (box.xMin + box.xMax) / 2,
                                    .y = (box.yMin + box.yMax) / 2,
                                    .width = box.width(),
                                    .height = box.height(),
                                    .alpha = 0.75});
    // Created after the spotlight in the same group, so that it is drawn over the darkening; the
    // last check relies on this.
    auto bubble = GameMessage::create({.parent = layer.get(),
                                       .width = 800,
                                       .height = 260,
                                       .text = "اسحب إصبعك فوق الحروف لتكوين كلمة الجواب",
                                       .fSize = 56,
                                       .delay = 400});
    bubble->x = 540;
    bubble->y = box.yMin - 220;
    runTo(1400);
    shot("tutorial_spotlight");
    EXPECT_FALSE(dark(540, box.yMin + box.height() / 2)) << "the window shows the row";
    EXPECT_TRUE(dark(540, box.yMax + 200)) << "the grid below it is darkened";
    EXPECT_TRUE(dark(60, 200));
    EXPECT_FALSE(dark(540, bubble->y)) << "the bubble stands over the dark";
}

TEST_F(TutorialGallery, TheHandHalfwayThroughAWalk) {
    auto g = letterGrid();
    const std::vector<Cell> answer = {{2, 1}, {2, 2}, {3, 3}, {3, 4}};
    // The walk is set to start at 2000 ms, so the moment below is 1300 ms into it: 250 of the
    // second step's 500 ms, with the hand halfway between the second and third cells.
    HowToPlay::showHelpForLevel(answer, *g, 2000);
    // Second step of the first walk: 1050 to 1550 ms into it.
    runTo(2000 + 1300);
    auto hand = HowToPlay::finger();
    ASSERT_TRUE(hand);
    auto from = g->getTileAt(answer[1]), to = g->getTileAt(answer[2]);
    EXPECT_GT(hand->x, from->x);
    EXPECT_LT(hand->x, to->x);
    shot("tutorial_hand_walk");
    // The same local offset is used on both tiles, so the brightness comparison looks at matching
    // spots. Cell {5, 5} is not part of the answer.
    Point onAnswer = g->getTileAt(answer[0])->localToContent(0, -30);
    Point offAnswer = g->getTileAt({5, 5})->localToContent(0, -30);
    EXPECT_FALSE(dark(onAnswer.x, onAnswer.y)) << "the answer's tiles stand above the darkening";
    const uint8_t* lit = pixel(onAnswer.x, onAnswer.y);
    const uint8_t* dim = pixel(offAnswer.x, offAnswer.y);
    // The margin of 60 is on the sum of three channels, about 20 for each.
    EXPECT_GT(lit[0] + lit[1] + lit[2], dim[0] + dim[1] + dim[2] + 60);
}

TEST_F(TutorialGallery, TheContinueLayer) {
    letterGrid();
    ContinueScreen::show({.parent = stage.get()});
    runTo(1700); // beating, a little above its resting size
    shot("tutorial_continue");
}

TEST_F(TutorialGallery, TheCarouselMidSwipe) {
    std::vector<DisplayObjectPtr> items;
    const char* titles[] = {"الكتاب الأول", "الكتاب الثاني", "الكتاب الثالث", "الكتاب الرابع"};
    const Color covers[] = {{0.86f, 0.27f, 0.27f, 1},
                            {0.25f, 0.65f, 0.30f, 1},
                            {0.60f, 0.35f, 0.75f, 1},
                            {0.90f, 0.55f, 0.10f, 1}};
    // Titles and covers are paired by index. The items are made without a parent and handed to the
    // slider as a list.
    for (int i = 0; i < 4; ++i) {
        auto item = Group::create();
        auto cover = RoundedRect::create(0, 0, 520, 720, 40, item.get());
        cover->setFillColor(covers[i]);
        TextOptions t;
        t.text = titles[i];
        t.font = kit_text::fontOf("bold");
        t.fontSize = 72;
        t.width = 460;
        t.align = TextAlign::Center;
        Text::create(t, item.get());
        items.push_back(item);
    }
    auto slider =
        ItemsSlider::create({.parent = stage.get(), .items = items, .height = 900, .top = 500});
    Runtime::get().stepVirtual(1);
    auto& rt = Runtime::get();
    const double y = 950;
    rt.injectTouch("began", 300, y);
    // One frame passes before each move, so the finger travels 16 units a frame, from 300 to 620.
    // The extra step after the loop lets the last move take effect before the shot.
    for (int i = 1; i <= 20; ++i) {
        Runtime::get().stepVirtual(1);
        rt.injectTouch("moved", 300 + 16 * i, y);
    }
    Runtime::get().stepVirtual(1);
    shot("carousel_mid_swipe");
    // The content follows the finger one to one: 620 - 300 = 320 units away from the first item's
    // resting offset.
    EXPECT_NEAR(slider->scrollView->contentX() - slider->offsetFor(1), 320, 1e-6);
    EXPECT_LT(slider->getItemAtIndex(1)->xScale, 1);
    EXPECT_GT(slider->getItemAtIndex(2)->xScale, 0.75);
    // Lifted where the last move ended, so the release adds no distance. The index is already 2
    // before any more time runs; the snap then plays out over the following 550 ms.
    rt.injectTouch("ended", 620, y);
    EXPECT_EQ(slider->getCurrentItemIndex(), 2) << "a quick swipe steps one item";
    Runtime::get().runVirtualFor(150);
    shot("carousel_snapping");
    Runtime::get().runVirtualFor(400);
    shot("carousel_settled");
    EXPECT_NEAR(slider->getItemAtIndex(2)->xScale, 1, 1e-9);
    slider->destroy();
}

} // namespace
