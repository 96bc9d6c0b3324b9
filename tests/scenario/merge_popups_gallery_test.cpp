// The login merge's questions drawn headless through the real game: the choose-progress popup with
// both levels, which has no close icon, ignores the back key and answers after it closed. The PNG
// lands in build/gallery/ to be looked at.
#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "engine/shapes.h"
#include "social/merge_popups.h"
#include "support/gallery.h"
#include "core/colors.h"

using namespace vendrix;
using namespace vendrix::engine;

namespace {

class MergePopupsGallery : public vendrix::testing::GalleryTest {
  protected:
    void SetUp() override {
        GalleryTest::SetUp();
        auto bg = Rect::create(540, 960, 1080, 1920, stage.get());
        bg->setFillColor(colors::toRGB("#3a7bd5"));
    }
    static void wait(double ms) { Runtime::get().runVirtualFor(ms); }
    static void tapOn(const DisplayObjectPtr& o) {
        auto p = o->localToContent(0, 0);
        Runtime::get().injectTouch("began", p.x, p.y);
        Runtime::get().injectTouch("ended", p.x, p.y);
    }
};

TEST_F(MergePopupsGallery, ChooseProgressAsThePlayerSeesIt) {
    std::vector<bool> answers;
    auto popup = merge_popups::showOnScreen(
        merge_popups::textsFor(merge_popups::Kind::ChooseProgress, 30, 22),
        [&](bool positive) { answers.push_back(positive); });
    ASSERT_TRUE(popup);
    wait(900);
    shot("merge_choose_progress");
    auto& c = *popup->content;
    EXPECT_NEAR(c.bg->frame->panelHeight(), 550, 1e-6);
    EXPECT_EQ(c.bg->closeIcon, nullptr) << "no way out but a button";
    // Buttons inside the frame.
    EXPECT_LT(c.positive->y + c.positive->height() / 2, c.bg->frame->panelHeight() / 2);
    Runtime::get().injectKey("back", "down");
    wait(600);
    EXPECT_TRUE(answers.empty()) << "the back key does not answer it";
    tapOn(c.negative);
    EXPECT_TRUE(answers.empty()) << "the answer waits for the popup to close";
    wait(1000);
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(MergePopupsGallery, NoPreviousData) {
    merge_popups::show(merge_popups::Kind::NoPreviousData, 7, 0, [](bool) {});
    wait(900);
    shot("merge_no_previous_data");
}

TEST_F(MergePopupsGallery, ConnectionErrorAnswersAfterItClosed) {
    std::vector<bool> answers;
    merge_popups::show(merge_popups::Kind::ConnectionError, 7, 0,
                       [&](bool positive) { answers.push_back(positive); });
    wait(900);
    shot("merge_connection_error");
    EXPECT_TRUE(answers.empty());
}

} // namespace
