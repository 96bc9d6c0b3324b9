// The vertical table view on the virtual clock, driven through the engine's touch dispatch: rows
// drawn as they come near the box and dropped far from it (and drawn again when they come back),
// the row-touch phases after the delay, touches on no row, the limits with the paddings and the
// rubber band, the owner's moves of the content and the box, and drawn rows outside the box
// costing no drawing.
#include <set>

#include <gtest/gtest.h>

#include "support/engine_stage.h"

#include "engine/clock.h"
#include "engine/display.h"
#include "engine/render_context.h"
#include "engine/runtime.h"
#include "engine/table_view.h"
#include "engine/transition.h"

using namespace vendrix::engine;

namespace {

// Forty rows of 100 (4000 in all) in a box 1000 high at the top of the screen.
constexpr double kBox = 1000, kRow = 100;
constexpr int kRows = 40;

class TableViewTest : public vendrix::testing::EngineStageTest {
  protected:
    TableViewPtr make(TableViewOptions o = {}, int rows = kRows) {
        o.top = 200;
        o.width = 1080;
        o.height = kBox;
        o.rowTouchDelay = 500;
        o.onRowRender = [this](TableRowView& row) {
            rendered.push_back(row.index);
            row.data = row.index * 10;
        };
        o.onRowTouch = [this](const TableRowTouchEvent& e) {
            touches.push_back(e.phase + " " + std::to_string(e.index));
        };
        o.listener = [this](Event& e) {
            rowless.push_back(e.phase);
            return false;
        };
        auto v = TableView::create(o, m_display->scenes().get());
        for (int i = 1; i <= rows; ++i)
            v->insertRow({.rowHeight = kRow, .params = i});
        return v;
    }
    std::vector<int> drawn(const TableView& v) const {
        std::vector<int> out;
        for (const auto& r : v.rows())
            if (r.isDrawn()) out.push_back(r.index);
        return out;
    }
    static std::vector<int> range(int a, int b) {
        std::vector<int> out;
        for (int i = a; i <= b; ++i)
            out.push_back(i);
        return out;
    }
    void frames(int n) { Runtime::get().stepVirtual(n); }
    void waitMs(double ms) { Runtime::get().runVirtualFor(ms); }
    // A finger from y0 to y1 at x, one move per frame.
    void drag(double y0, double y1, int moveFrames, double x = 540, double x1 = -1) {
        if (x1 < 0) x1 = x;
        Runtime::get().injectTouch("began", x, y0);
        for (int i = 1; i <= moveFrames; ++i) {
            frames(1);
            Runtime::get().injectTouch("moved", x + (x1 - x) * i / moveFrames,
                                       y0 + (y1 - y0) * i / moveFrames);
        }
        Runtime::get().injectTouch("ended", x1, y1);
    }

    std::vector<int> rendered;
    std::vector<std::string> touches, rowless;
};

TEST_F(TableViewTest, RowsAreDrawnNearTheBoxDroppedFarFromItAndDrawnAgainWhenTheyReturn) {
    auto v = make();
    // The box shows rows 1-10; half a box more is drawn ahead.
    EXPECT_EQ(drawn(*v), range(1, 15));
    EXPECT_EQ(rendered, range(1, 15));
    ASSERT_TRUE(v->row(3)->view);
    EXPECT_DOUBLE_EQ(v->row(3)->view->y, 200);
    EXPECT_EQ(v->row(3)->view->params, 3);
    EXPECT_EQ(std::any_cast<int>(v->row(3)->view->data), 30);

    rendered.clear();
    v->setContentY(-1500); // rows 16-25 in the box
    EXPECT_EQ(drawn(*v), range(6, 30)) << "1-5 lie more than a box away; 26-30 are ahead";
    EXPECT_EQ(rendered, range(16, 30));
    rendered.clear();
    v->setContentY(0);
    EXPECT_EQ(rendered, range(1, 5)) << "rows that come back are drawn again";
    EXPECT_EQ(drawn(*v), range(1, 20));

    // A glide of the content moves the rows every frame.
    rendered.clear();
    transition::to(v->contentGroup(), {.props = {{"y", -2900}}, .time = 500});
    waitMs(600);
    EXPECT_EQ(drawn(*v), range(20, 40));
    EXPECT_FALSE(rendered.empty());

    // Deleting drops every view; new rows start from the top again.
    auto keep = v->row(30)->view;
    v->deleteAllRows();
    EXPECT_EQ(v->getNumRows(), 0);
    EXPECT_TRUE(keep->isRemoved());
    v->setContentY(0);
    v->insertRow({.rowHeight = 370});
    v->insertRow({.rowHeight = 330});
    EXPECT_DOUBLE_EQ(v->row(2)->top, 370);
    EXPECT_DOUBLE_EQ(v->contentHeight(), 700);
    EXPECT_EQ(drawn(*v), (std::vector<int>{1, 2}));
}

TEST_F(TableViewTest, RowTouchesComeInPhasesAfterTheDelay) {
    auto v = make();
    auto& rt = Runtime::get();
    const double row3 = 200 + 2 * kRow + 50; // the middle of row 3 on the screen
    struct Case {
        const char* what;
        std::function<void()> play;
        std::vector<std::string> heard;
    } cases[] = {
        {"a quick tap",
         [&] {
             rt.injectTouch("began", 540, row3);
             waitMs(200);
             rt.injectTouch("ended", 540, row3);
         },
         {"tap 3"}},
        {"a press, then its release",
         [&] {
             rt.injectTouch("began", 540, row3);
             waitMs(480);
             EXPECT_TRUE(touches.empty()) << "nothing before the delay";
             waitMs(40);
             rt.injectTouch("ended", 540, row3);
         },
         {"press 3", "release 3"}},
        {"a press that turns into a scroll",
         [&] {
             rt.injectTouch("began", 540, row3);
             waitMs(600);
             for (int i = 1; i <= 10; ++i) {
                 frames(1);
                 rt.injectTouch("moved", 540, row3 - 30 * i);
             }
             rt.injectTouch("ended", 540, row3 - 300);
         },
         {"press 3", "cancelled 3"}},
        {"a quick scroll", [&] { drag(row3, row3 - 300, 10); }, {}},
        {"a flick to the left", [&] { drag(row3, row3 + 5, 6, 800, 500); }, {"swipeLeft 3"}},
        {"a flick to the right", [&] { drag(row3, row3, 6, 300, 600); }, {"swipeRight 3"}},
        {"a held touch the system cancels",
         [&] {
             rt.injectTouch("began", 540, row3);
             waitMs(600);
             rt.injectTouch("cancelled", 540, row3);
         },
         {"press 3", "cancelled 3"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        v->setContentY(0);
        touches.clear();
        c.play();
        waitMs(600);
        EXPECT_EQ(touches, c.heard);
    }
    EXPECT_TRUE(rowless.empty()) << "every touch began on a row";
}

TEST_F(TableViewTest, TouchesOnNoRowGoToTheViewsListenerAndStillScroll) {
    auto v = make({.topPadding = 50, .bottomPadding = 50}, 3);
    auto& rt = Runtime::get();
    const double below = 200 + 50 + 3 * kRow + 100; // under the last row
    rt.injectTouch("began", 540, below);
    rt.injectTouch("ended", 540, below);
    EXPECT_EQ(rowless, (std::vector<std::string>{"began", "ended"}));
    rt.injectTouch("began", 540, 200 + 20); // the top padding
    rt.injectTouch("ended", 540, 200 + 20);
    EXPECT_EQ(rowless.size(), 4u);
    EXPECT_TRUE(touches.empty());
    // Three rows fit: the content rests at the top padding and bounces back there.
    EXPECT_DOUBLE_EQ(v->maxContentY(), 50);
    EXPECT_DOUBLE_EQ(v->minContentY(), 50);
    drag(below, below - 300, 20);
    EXPECT_LT(v->contentY(), 50);
    EXPECT_GT(v->contentY(), 50 - 300) << "the rubber band halves the pull";
    waitMs(600);
    EXPECT_DOUBLE_EQ(v->contentY(), 50);
}

TEST_F(TableViewTest, LimitsFollowThePaddingsAndTheBoxTheOwnerChanges) {
    auto v = make({.topPadding = 50, .bottomPadding = 50});
    EXPECT_DOUBLE_EQ(v->contentY(), 50) << "starts at the top padding";
    EXPECT_DOUBLE_EQ(v->minContentY(), kBox - 50 - kRows * kRow);
    // A fling stops at the end and bounces back to it.
    drag(1100, 300, 5);
    waitMs(3000);
    EXPECT_GE(v->contentY(), v->minContentY() - 1e-6);
    EXPECT_LT(v->contentY(), 50);
    v->setContentY(-3100);
    transition::to(std::static_pointer_cast<DisplayObject>(v),
                   {.props = {{"height", kBox - 450}}, .time = 200});
    waitMs(300);
    EXPECT_DOUBLE_EQ(v->height(), kBox - 450);
    v->setTopPadding(300);
    v->setBottomPadding(300);
    EXPECT_DOUBLE_EQ(v->minContentY(), kBox - 450 - 300 - kRows * kRow);
    EXPECT_DOUBLE_EQ(v->maxContentY(), 300);
    // A finger during a glide stops it where it is.
    v->scrollToY({.y = -500, .time = 1000});
    waitMs(300);
    Runtime::get().injectTouch("began", 540, 400);
    const double stopped = v->contentY();
    waitMs(300);
    EXPECT_DOUBLE_EQ(v->contentY(), stopped);
    Runtime::get().injectTouch("ended", 540, 400);
}

// Records where the triangles go, with the clips the view asks for.
struct Recorder : RenderContext {
    std::vector<Bounds> clips, drawn;
    void addTriangles(const Texture*, BlendMode, const Vertex* v, size_t n, const uint16_t*,
                      size_t) override {
        Bounds b;
        for (size_t i = 0; i < n; ++i)
            b.add({v[i].x, v[i].y});
        drawn.push_back(b);
    }
    void pushClip(const Bounds& r) override {
        Bounds b = r;
        if (!clips.empty()) {
            b.xMin = std::max(b.xMin, clips.back().xMin),
            b.yMin = std::max(b.yMin, clips.back().yMin);
            b.xMax = std::min(b.xMax, clips.back().xMax),
            b.yMax = std::min(b.yMax, clips.back().yMax);
        }
        clips.push_back(b);
    }
    void popClip() override { clips.pop_back(); }
    std::optional<Bounds> currentClip() const override {
        if (clips.empty()) return std::nullopt;
        return clips.back();
    }
};

TEST_F(TableViewTest, DrawnRowsOutsideTheBoxCostNoDrawing) {
    auto v = make({.hideBackground = true});
    // Rows 16 to 25 fill the box (content 200 to 1200 on the stage), 6 to 15 and 26 to 30 wait
    // beside it; row 15 ends where the box begins.
    v->setContentY(-1500);
    ASSERT_EQ(drawn(*v), range(6, 30));
    const struct {
        double contentY;
        int first, last; // the rows that meet the box
    } cases[] = {{-1500, 16, 25}, {-1450, 15, 25}, {0, 1, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentY);
        v->setContentY(c.contentY);
        Recorder r;
        drawDisplayObject(r, *m_display->scenes(), m_display->scenes()->localTransform(), 1);
        std::set<int> rows;
        for (const auto& b : r.drawn)
            rows.insert(v->rowAt((b.yMin + b.yMax) / 2 - 200 - v->contentY()));
        std::set<int> want;
        for (int i = c.first; i <= c.last; ++i)
            want.insert(i);
        EXPECT_EQ(rows, want);
    }
}

} // namespace
