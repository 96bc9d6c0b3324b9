// Badge, tab switch, progress bar and toast on the virtual clock: when each shows, moves and
// goes, and what it shows.
#include <gtest/gtest.h>

#include "engine/shapes.h"
#include "kit_fixture.h"
#include "ui/ProgressBar.h"
#include "ui/TabsToggleSwitch.h"
#include "ui/Toast.h"
#include "ui/ToggleButton.h"
#include "ui/badge.h"
#include "core/colors.h"
#include "ui/utils_widget.h"

namespace vendrix::test {
namespace {

// Each test builds its widget, drives it through public calls or injected touches, steps a virtual
// clock and then reads the widget's fields directly. runTo goes to a point on that clock and
// runFor advances by a span, so the checks of one test depend on the time its earlier steps used
// up. Checks made between a start and an end time catch a transition half way; those after it
// compare the exact resting value. Toasts also share a counter that outlives a single toast, so
// the order in which they are shown and end decides where the next one stands.
class WidgetsTest : public KitTest {};

TEST_F(WidgetsTest, ABadgePopsInOnItsFirstPositiveNumberAndHidesAtZero) {
    auto b = badge::create(*stage, 100, 100, 30, 0, 200);
    runTo(800);
    EXPECT_EQ(b->alpha, 0) << "created with 0, it stays hidden";
    EXPECT_EQ(b->text->text(), "0");

    // The clock stands at 800 here and the badge was created with a delay of 200. The checks fall
    // 150, 450 and 850 ms after this call: before the pop-in starts, during it and after its end.
    b->setNumber(3);
    EXPECT_EQ(b->text->text(), "3");
    runFor(150);
    EXPECT_EQ(b->alpha, 0) << "waits for its delay";
    EXPECT_DOUBLE_EQ(b->xScale, 0.1);
    runFor(300);
    EXPECT_GT(b->alpha, 0);
    EXPECT_LT(b->alpha, 1);
    runFor(400);
    EXPECT_DOUBLE_EQ(b->alpha, 1);
    EXPECT_DOUBLE_EQ(b->xScale, 1);

    b->setNumber(5);
    EXPECT_EQ(b->text->text(), "5");
    EXPECT_DOUBLE_EQ(b->xScale, 1) << "a shown badge only changes its number";

    b->setNumber(0);
    EXPECT_EQ(b->alpha, 0) << "hidden at once";
    // The 150 ms stay below the delay of 200, so the pop-in is still pending when the zero
    // arrives. The further 1000 ms would be enough for it to finish, so an alpha still at 0 shows
    // that hiding also cancels a pending pop-in.
    b->setNumber(2);
    runFor(150);
    b->setNumber(0); // hidden again before the pop-in began
    runFor(1000);
    EXPECT_EQ(b->alpha, 0);

    auto shown = badge::create(*stage, 0, 0, 30, 7);
    runFor(600);
    EXPECT_DOUBLE_EQ(shown->alpha, 1) << "created with a count, it pops in at once";
    EXPECT_LE(shown->text->contentHeight(), 60);
}

TEST_F(WidgetsTest, TheTabSwitchSlidesItsPlateAndWindow) {
    std::vector<bool> reported;
    TabsToggleSwitch::Options o;
    o.initialState = 2;
    o.onToggle = [&](bool male) { reported.push_back(male); };
    auto sw = TabsToggleSwitch::create(o);
    stage->insert(sw);
    sw->x = 540;
    sw->y = 960;
    // w = 300: the tabs stand at +-(300/4 + 10).
    EXPECT_DOUBLE_EQ(sw->front->x, -85) << "state 2 starts on the female (left) side";
    EXPECT_DOUBLE_EQ(sw->fg->mask()->x, -85);
    EXPECT_FALSE(sw->maleSelected());

    auto& rt = engine::Runtime::get();
    // The switch stands at x = 540 and its right tab 85 further, so the touch lands on the middle
    // of the male tab.
    rt.injectTouch("began", 540 + 85, 960);
    EXPECT_TRUE(reported.empty()) << "a touch toggles when it ends";
    rt.injectTouch("ended", 540 + 85, 960);
    EXPECT_EQ(reported, std::vector<bool>{true});
    // The slide is caught under way at 100 ms and must be over at 220 ms.
    runFor(100);
    EXPECT_GT(sw->front->x, -85);
    EXPECT_LT(sw->front->x, 85);
    EXPECT_DOUBLE_EQ(sw->fg->mask()->x, sw->front->x) << "the window rides with the plate";
    runFor(120);
    EXPECT_DOUBLE_EQ(sw->front->x, 85);

    // A touch on the tab already selected toggles too.
    rt.injectTouch("began", 540 + 85, 960);
    rt.injectTouch("ended", 540 + 85, 960);
    runFor(250);
    EXPECT_DOUBLE_EQ(sw->front->x, -85);
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));

    // Neither the stage nor the clock is involved here: create alone has to put the plate on the
    // default male side.
    auto male = TabsToggleSwitch::create();
    EXPECT_TRUE(male->maleSelected());
    EXPECT_DOUBLE_EQ(male->front->x, 85);
}

// Where the fill's right edge stands: the right cap's outer edge.
double fillEnd(const ProgressBar& pb) {
    // x is the middle of the cap, so half its width leads to the outer edge.
    return pb.fillRight->x + pb.fillRight->width() / 2;
}

TEST_F(WidgetsTest, TheProgressBarFillsAtZeroHalfAndFull) {
    ProgressBar::Options o;
    o.parent = stage.get();
    o.steps = 4;
    o.width = 400;
    auto pb = ProgressBar::create(o);
    // The caps and margins shrink on screens taller than 16:9, while wider ones stay at factor 1.
    // At 1080x1920 k is 1 and the fill length 400 - 58 = 342; at 1080x2160 k is about 0.889 and
    // the length about 348.4.
    const double k = std::min(1.0, (16.0 / 9.0) * display.contentWidth() / display.contentHeight());
    const double length = 400 - 58 * k;
    EXPECT_EQ(pb->totalText->text(), "\u200e/4") << "read left to right";
    EXPECT_EQ(pb->solvedText->text(), "0");
    EXPECT_DOUBLE_EQ(pb->fillLeft->alpha, 0) << "a bar that never filled shows its track only";
    EXPECT_DOUBLE_EQ(pb->fillRight->alpha, 0);
    EXPECT_DOUBLE_EQ(pb->fillCenter->alpha, 0);
    EXPECT_LT(pb->fillCenter->xScale, 0.001);
    // Taken before any fill, so that later checks measure how far the edge has moved and need not
    // know where the bar starts.
    const double emptyEnd = fillEnd(*pb);

    // Two of four steps give a target scale of 0.5. The fill starts at 1500 and takes 2 * 200 ms,
    // so at 1700 it is half way, at 0.25, and by 1900 it rests.
    pb->setFill(2);
    EXPECT_EQ(pb->currentFill, 2);
    runTo(1000);
    EXPECT_DOUBLE_EQ(pb->fillLeft->alpha, 0);
    EXPECT_EQ(pb->solvedText->text(), "2") << "the count changes whatever the fill's delay";
    runTo(1450);
    EXPECT_GT(pb->fillLeft->alpha, 0) << "the caps fade in just before the fill starts";
    runTo(1500);
    EXPECT_NEAR(pb->fillCenter->xScale, 0.0001, 1e-3);
    runTo(1700);
    EXPECT_NEAR(pb->fillCenter->xScale, 0.25, 0.02) << "200 ms per step";
    runTo(2000);
    EXPECT_DOUBLE_EQ(pb->fillCenter->xScale, 0.5);
    EXPECT_DOUBLE_EQ(pb->fillRight->alpha, 1);
    EXPECT_NEAR(fillEnd(*pb) - emptyEnd, length / 2, 1e-9);
    // The fill centre runs from the left cap's right edge.
    EXPECT_NEAR(pb->fillCenter->contentBounds().xMin, pb->fillLeft->contentBounds().xMax, 1e-9);
    EXPECT_NEAR(pb->fillCenter->contentBounds().xMax, pb->fillRight->contentBounds().xMin, 1e-9);

    // The clock does not move between the two calls, so the second has to replace the target of 3
    // set by the first.
    pb->incFill();
    pb->incFill(); // two quick steps: the last call's target wins
    EXPECT_EQ(pb->currentFill, 4);
    runTo(3500);
    EXPECT_DOUBLE_EQ(pb->fillCenter->xScale, 1);
    EXPECT_NEAR(fillEnd(*pb) - emptyEnd, length, 1e-9);
    EXPECT_EQ(pb->solvedText->text(), "4");
}

TEST_F(WidgetsTest, ProgressOutsideItsRangeIsClamped) {
    struct Case {
        int steps, fill, count;
        double scale;
    };
    // A fill of 7 of 3 stops at 3 and -2 stops at 0, where the centre rests at scale 0.0001
    // instead of zero. A bar with 0 steps behaves as if it had one: a fill of 1 is kept and fills
    // it completely.
    for (Case c : {Case{3, 7, 3, 1}, Case{3, -2, 0, 0.0001}, Case{0, 1, 1, 1}, Case{5, 5, 5, 1}}) {
        ProgressBar::Options o;
        o.parent = stage.get();
        o.steps = c.steps;
        auto pb = ProgressBar::create(o);
        pb->setFill(c.fill);
        // Outlasts the longest case: the start at 1500 plus 5 steps of 200 ms ends at 2500.
        runFor(3000);
        EXPECT_EQ(pb->currentFill, c.count) << c.fill << " of " << c.steps;
        EXPECT_EQ(pb->solvedText->text(), std::to_string(c.count));
        EXPECT_NEAR(pb->fillCenter->xScale, c.scale, 1e-9) << c.fill << " of " << c.steps;
        EXPECT_EQ(pb->fillRight->alpha, c.count > 0 ? 1 : 0);
        EXPECT_EQ(pb->fillCenter->alpha, c.count > 0 ? 1 : 0);
    }
}

TEST_F(WidgetsTest, ToastsStackAndTheFirstToEndFreesTheTop) {
    const double y0 = 0.25 * display.contentHeight();
    // The first toast uses the overload without options and the second passes default ones; that
    // alone makes their stays differ, 500 against 1000 ms.
    auto a = Toast::show("تم تسجيل الدخول بنجاح");
    auto b = Toast::show("عذرا ليس لديك رصيد كافي", Toast::Options{});
    Toast::Options longer;
    longer.duration = 2000;
    auto c = Toast::show("ثالث", longer);
    EXPECT_DOUBLE_EQ(a->y, y0);
    EXPECT_DOUBLE_EQ(b->y, y0 + 100);
    EXPECT_DOUBLE_EQ(c->y, y0 + 200);
    EXPECT_DOUBLE_EQ(a->x, display.contentWidth() / 2);
    EXPECT_EQ(a->parent(), display.top().get()) << "above every scene";
    EXPECT_EQ(Toast::showing(), 3);

    runTo(150);
    EXPECT_GT(a->alpha, 0);
    EXPECT_LT(a->alpha, 1);
    // Without options 500 ms between fade-in and fade-out, with options 1000.
    runTo(790);
    EXPECT_DOUBLE_EQ(a->alpha, 1);
    runTo(850);
    EXPECT_LT(a->alpha, 1);
    runTo(910);
    EXPECT_TRUE(a->isRemoved());
    // Two toasts are still on screen, so this value is the next free place and not the number of
    // visible toasts.
    EXPECT_EQ(Toast::showing(), 0) << "the counter falls to the ended toast's place";
    Toast::Options high;
    // yOffset replaces the quarter of the screen height: at place 0 the toast stands at exactly
    // 50.
    high.yOffset = 50;
    high.alpha = 0.8;
    auto d = Toast::show("رابع", high);
    EXPECT_DOUBLE_EQ(d->y, 50) << "the next toast takes the top place again";
    // The second toast stays 500 ms longer than the first, so the first one's times of 790 and 910
    // move to 1290 and 1410.
    runTo(1290);
    EXPECT_FALSE(b->isRemoved());
    runTo(1410);
    EXPECT_TRUE(b->isRemoved());
    EXPECT_FALSE(c->isRemoved());
    // The fourth toast, shown at 910, is 1090 ms old and still in its stay, so it rests at its own
    // alpha of 0.8.
    runTo(2000);
    EXPECT_DOUBLE_EQ(d->alpha, 0.8);
}

TEST_F(WidgetsTest, AToastBoxWrapsItsMessage) {
    auto shortToast = Toast::show("مرحبا");
    auto text = std::static_pointer_cast<engine::Text>(shortToast->findByName("toastText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 45);
    EXPECT_EQ(text->numLines(), 1);
    // The box is found by its position among the children. The dynamic cast gives null for another
    // type, so a changed child order stops the test at the assertion.
    auto box = std::dynamic_pointer_cast<engine::RoundedRect>(shortToast->child(1));
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->width(), text->width() + 140);
    EXPECT_DOUBLE_EQ(box->height(), text->height() + 60);
    EXPECT_FLOAT_EQ(text->fillColor.r, 0.7f);
    EXPECT_FLOAT_EQ(box->fillColor.r, 0.1f);

    std::string longLine;
    for (int i = 0; i < 12; ++i)
        longLine += "رسالة طويلة جدا ";
    auto wrapped = Toast::show(longLine);
    auto wt = std::static_pointer_cast<engine::Text>(wrapped->findByName("toastText"));
    EXPECT_GT(wt->numLines(), 1);
    EXPECT_LE(wt->width(), 0.95 * display.contentWidth() + 1e-9);
}

TEST_F(WidgetsTest, TheOldDialogBackgroundIsTheFirstTallEnough) {
    struct Case {
        double width, height;
        int picture;
        double bgHeight;
    };
    // The pictures scale with the width, and the first one strictly taller than the asked height
    // wins: at 605 wide, picture 1 is 284 tall, so asking for 284 already gives picture 2. At half
    // the width picture 3 is 219.5 tall. For 900 none is tall enough, and picture 7 is used at its
    // 760.
    const Case cases[] = {
        {605, 300, 2, 360}, {605, 284, 2, 360},     {605, 200, 1, 284},
        {605, 900, 7, 760}, {302.5, 200, 3, 219.5}, {1210, 1000, 4, 1112},
    };
    for (const auto& c : cases) {
        auto g = utils_widget::displayClosestBg(c.width, c.height, "", {});
        auto bg = std::static_pointer_cast<engine::Image>(g->findByName("dialogBg"));
        ASSERT_TRUE(bg);
        EXPECT_EQ(bg->file(), "res/uii/dialog_bg_" + std::to_string(c.picture) + ".png")
            << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(bg->height(), c.bgHeight);
        EXPECT_DOUBLE_EQ(bg->width(), c.width);
    }

    int closed = 0;
    auto g = utils_widget::displayClosestBg(605, 300, "عنوان", [&](const engine::GroupPtr& which) {
        EXPECT_EQ(which->findByName("dialogBg")->height(), 360);
        ++closed;
    });
    stage->insert(g);
    g->x = 540;
    g->y = 960;
    auto close = g->findByName("dialogClose");
    EXPECT_DOUBLE_EQ(close->x, 605.0 / 2 - 0.9 * 67.2);
    // The background is 360 tall around the group's origin, so its top edge is at -180 and the
    // button sits 51 below it, at -129.
    EXPECT_DOUBLE_EQ(close->y, -180 + 51);
    // Touches are injected in screen coordinates, so the button's origin is converted after the
    // group has been placed.
    auto p = close->localToContent(0, 0);
    engine::Runtime::get().injectTouch("began", p.x, p.y);
    engine::Runtime::get().injectTouch("ended", p.x, p.y);
    EXPECT_EQ(closed, 1);
}

TEST_F(WidgetsTest, TheOverlayDimsAndSwallowsTouches) {
    int below = 0;
    auto button = engine::Rect::create(540, 960, 200, 200, stage.get());
    // The comma expression counts the touch and then returns true, which marks it as handled.
    button->addEventListener("touch", [&](engine::Event&) { return ++below, true; });
    auto overlay = utils_widget::showOverlay();
    EXPECT_EQ(overlay->parent(), display.top().get());
    EXPECT_DOUBLE_EQ(overlay->width(), display.actualContentWidth());
    EXPECT_DOUBLE_EQ(overlay->alpha, 0);
    runFor(520);
    EXPECT_DOUBLE_EQ(overlay->alpha, 0.6);
    // The point is the middle of the button, which would count the touch if the overlay let it
    // through.
    engine::Runtime::get().injectTouch("began", 540, 960);
    engine::Runtime::get().injectTouch("ended", 540, 960);
    EXPECT_EQ(below, 0);

    // In a moved parent's coordinates it still covers the screen.
    auto moved = engine::Group::create(stage.get());
    moved->x = 300;
    moved->y = -200;
    // The parent is shifted by (300, -200), so the overlay must offset itself by the opposite
    // amount for its bounds to begin at the screen's origin.
    auto inner = utils_widget::showOverlay({moved.get()});
    auto b = inner->contentBounds();
    EXPECT_NEAR(b.xMin, display.screenOriginX(), 1e-9);
    EXPECT_NEAR(b.yMin, display.screenOriginY(), 1e-9);
}

TEST_F(WidgetsTest, TogglesShowTheirStatesPicture) {
    auto tb = ToggleButton::create(stage.get(), "res2/clock/face.png", "res/ui/hint_number_tag.png",
                                   true, std::string(colors::red));
    EXPECT_TRUE(tb->onImg->isVisible);
    EXPECT_FALSE(tb->offImg->isVisible);
    EXPECT_FLOAT_EQ(tb->onImg->tint.r, colors::toRGB(colors::red).r);
    tb->toggle();
    EXPECT_FALSE(tb->state);
    EXPECT_TRUE(tb->offImg->isVisible);
    EXPECT_FALSE(tb->onImg->isVisible);
    EXPECT_FLOAT_EQ(tb->offImg->tint.g, colors::toRGB(colors::red).g) << "tinted again";

    auto on = engine::Rect::create(0, 0, 10, 10), off = engine::Rect::create(0, 0, 10, 10);
    auto item = ToggleableItem::create(on, off);
    EXPECT_FALSE(on->isVisible);
    EXPECT_TRUE(off->isVisible);
    std::vector<bool> told;
    // The listener is attached after create, so the initial state is not among the reports.
    item->onToggled = [&](ToggleableItem&, bool s) { told.push_back(s); };
    item->select();
    item->toggle();
    // The item is already off after toggle, yet deselect reports false once more: calls are
    // reported even when the state stays the same.
    item->deselect();
    EXPECT_EQ(told, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(off->isVisible);
}

} // namespace
} // namespace vendrix::test
