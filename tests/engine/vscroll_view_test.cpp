// The vertical scroll view driven through the engine's touch dispatch: a drag moves the content
// within its limits (the rubber band past an end, then the bounce back), a fling glides on, and a
// tap that does not move reaches the content.
#include <gtest/gtest.h>

#include "support/engine_stage.h"

#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/vscroll_view.h"

using namespace vendrix::engine;

namespace {

// Ten 150-high rows 200 apart in a 600-high box at y 400: the content's end is at 1950, so the
// offset rests between 600 - 1950 and 0.
class VScrollViewTest : public vendrix::testing::EngineStageTest {
  protected:
    void SetUp() override {
        EngineStageTest::SetUp();
        view = VScrollView::create({.left = 100, .top = 400, .width = 800, .height = 600},
                                   m_display->scenes().get());
        for (int i = 0; i < 10; ++i) {
            auto row = Rect::create(400, 75 + i * 200, 700, 150);
            row->addEventListener("tap", [this, i](Event&) {
                tapped.push_back(i);
                return true;
            });
            view->insertContent(row);
        }
    }
    // A finger at x 500 from y0 to y1, one move per frame.
    void drag(double y0, double y1, int frames, bool lift = true) {
        auto& rt = Runtime::get();
        rt.injectTouch("began", 500, y0);
        for (int i = 1; i <= frames; ++i) {
            rt.stepVirtual();
            rt.injectTouch("moved", 500, y0 + (y1 - y0) * i / frames);
        }
        rt.stepVirtual(20); // the finger rests before it lifts: no fling
        if (lift) release(y1);
    }
    void release(double y) {
        Runtime::get().injectTouch("ended", 500, y);
        Runtime::get().stepVirtual();
    }

    VScrollViewPtr view;
    std::vector<int> tapped;
};

TEST_F(VScrollViewTest, ADragScrollsWithinTheLimitsAndBouncesBackPastThem) {
    EXPECT_DOUBLE_EQ(view->minContentY(), 600 - 1950);
    drag(900, 600, 10);
    EXPECT_NEAR(view->contentY(), -300, 1e-6);
    drag(600, 900, 10);
    drag(500, 800, 10, false); // 300 past the top: half of it shows, then it springs back
    EXPECT_NEAR(view->contentY(), 150, 1e-6);
    release(800);
    Runtime::get().runVirtualFor(VScrollView::kBounceMs + 50);
    EXPECT_DOUBLE_EQ(view->contentY(), 0);
    EXPECT_TRUE(tapped.empty()) << "drags are no taps";
}

TEST_F(VScrollViewTest, AFlingGlidesOnAndATapReachesTheContent) {
    auto& rt = Runtime::get();
    rt.injectTouch("began", 500, 900);
    for (int i = 1; i <= 5; ++i) {
        rt.stepVirtual();
        rt.injectTouch("moved", 500, 900 - 40 * i);
    }
    rt.injectTouch("ended", 500, 700);
    rt.stepVirtual();
    EXPECT_TRUE(view->isScrolling());
    rt.runVirtualFor(3000);
    EXPECT_LT(view->contentY(), -200) << "momentum carried it further";
    EXPECT_GE(view->contentY(), view->minContentY() - 1e-6);

    view->setContentY(0);
    rt.injectTouch("began", 500, 400 + 275);
    rt.stepVirtual();
    rt.injectTouch("ended", 500, 400 + 275);
    rt.stepVirtual();
    EXPECT_EQ(tapped, std::vector<int>{1});
}

} // namespace
