// The two small sheets of the map and the covers: their frame tables against the built pictures,
// the walking mark on the virtual clock, and the digit pictures.
#include <gtest/gtest.h>

#include "../core/core_fixture.h"
#include "engine/runtime.h"
#include "ui/numbers_sheet.h"
#include "screens/pathFill.h"

namespace vendrix::test {
namespace {

class Sheets : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        root = engine::Group::create();
    }
    void runTo(double ms) {
        engine::Runtime::get().runVirtualFor(ms - engine::Clock::get().nowMs());
    }
    engine::GroupPtr root;
};

// The module's own table is the one the asset build packed the picture by.
TEST_F(Sheets, FrameTablesMatchThePackedPictures) {
    struct Sheet {
        const char* name;
        const std::vector<engine::SheetFrame>& frames;
    };
    for (const Sheet& s : {Sheet{"res2/map/pathFill", pathFill::frames()},
                           Sheet{"res2/books/numbers_sheet", numbers_sheet::frames()}}) {
        SCOPED_TRACE(s.name);
        auto built = engine::ImageSheet::load(s.name); // the table the build wrote
        ASSERT_TRUE(built);
        ASSERT_EQ(built->numFrames(), static_cast<int>(s.frames.size()));
        for (size_t i = 0; i < s.frames.size(); ++i) {
            const auto &a = s.frames[i], &b = *built->frame(static_cast<int>(i) + 1);
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height)
                << "frame " << i + 1;
            int sw = a.sourceWidth ? a.sourceWidth : a.width;
            EXPECT_TRUE(sw == b.sourceWidth && a.sourceX == b.sourceX) << "frame " << i + 1;
        }
    }
    // Frames 5 and 6 are cut from wider marks: both stand in a 160-wide box.
    const auto* f6 = pathFill::sheet()->frame(6);
    ASSERT_NE(f6, nullptr);
    EXPECT_EQ(f6->sourceWidth, 160);
    EXPECT_EQ(f6->sourceX, 28);
}

TEST_F(Sheets, FillMarksShareOneSheetBuiltOnce) {
    auto a = pathFill::newFill(*root, 1);
    const auto* first = pathFill::sheet().get();
    auto b = pathFill::newFill(*root, 8);
    auto walk = pathFill::showFillAnime(*root);
    ASSERT_TRUE(a && b && walk);
    EXPECT_EQ(pathFill::sheet().get(), first);
    EXPECT_EQ(a->texture(), b->texture());
    EXPECT_EQ(root->numChildren(), 3);
    EXPECT_DOUBLE_EQ(a->width(), 132);
    EXPECT_DOUBLE_EQ(pathFill::newFill(*root, 5)->width(), 160);
    for (int bad : {0, 9, -1})
        EXPECT_EQ(pathFill::newFill(*root, bad), nullptr) << bad;
}

// One pass of eight frames is a second; the mark goes there and back for as long as it shows.
TEST_F(Sheets, TheWalkingMarkBouncesThroughItsFrames) {
    auto walk = pathFill::showFillAnime(*root);
    ASSERT_TRUE(walk);
    EXPECT_TRUE(walk->isPlaying());
    EXPECT_DOUBLE_EQ(walk->xScale, 1.12);
    EXPECT_DOUBLE_EQ(walk->yScale, 1.12);
    EXPECT_DOUBLE_EQ(walk->alpha, 0.9);
    const double start = engine::Clock::get().nowMs();
    // Time after the start -> frame of the sheet shown.
    const std::pair<double, int> samples[] = {
        {0, 1},    {130, 3},  {260, 5},  {390, 7},  {510, 2},   {760, 6},
        {880, 8},  {1010, 6}, {1130, 4}, {1260, 2}, {1380, 7},  {1510, 5},
        {1640, 3}, {1760, 1}, {1880, 3}, {2640, 8}, {60010, 2}, {60130, 4},
    };
    for (auto [t, frame] : samples) {
        runTo(start + t);
        EXPECT_EQ(walk->sheetFrame(), frame) << "at " << t << " ms";
        EXPECT_TRUE(walk->isPlaying()) << "at " << t << " ms";
    }
}

TEST_F(Sheets, DigitsAsNumbersAndAsTexts) {
    const auto& sheet = numbers_sheet::sheet();
    ASSERT_TRUE(sheet);
    for (int d = 0; d <= 9; ++d) {
        auto n = numbers_sheet::newImage(*root, d);
        auto t = numbers_sheet::newImage(*root, std::string(1, char('0' + d)));
        ASSERT_TRUE(n && t) << d;
        const auto* f = sheet->frame(d + 1);
        EXPECT_EQ(f->name, "digit_" + std::to_string(d));
        EXPECT_DOUBLE_EQ(n->width(), f->sourceWidth) << d;
        EXPECT_DOUBLE_EQ(t->width(), n->width()) << d;
    }
    EXPECT_DOUBLE_EQ(numbers_sheet::newImage(*root, 0)->width(), 28);
    EXPECT_DOUBLE_EQ(numbers_sheet::newImage(*root, 9)->width(), 27);
    for (int bad : {-1, 10, 12})
        EXPECT_EQ(numbers_sheet::newImage(*root, bad), nullptr) << bad;
    for (const char* bad : {"", "a", "12", "-"})
        EXPECT_EQ(numbers_sheet::newImage(*root, std::string_view(bad)), nullptr) << bad;
}

} // namespace
} // namespace vendrix::test
