// Message popups on the virtual clock, in both variants: when the callbacks run after a tap, that
// only the first tap counts, what the back key does with and without closeable, refused closes,
// and the layout formulas that place the frame and the buttons.
#include <gtest/gtest.h>

#include "app/back_key.h"
#include "engine/composer.h"
#include "engine/native.h"
#include "engine/runtime.h"
#include "kit_fixture.h"
#include "ui/popup.h"
#include "ui/popup_scene.h"

using namespace vendrix;
using namespace vendrix::engine;
using namespace vendrix::popup;

namespace {

class PopupTest : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        app::installBackKey();
        registerPopupScene();
    }
    static void tapOn(const DisplayObjectPtr& o) {
        auto p = o->localToContent(0, 0);
        Runtime::get().injectTouch("began", p.x, p.y);
        Runtime::get().injectTouch("ended", p.x, p.y);
    }
    static void back() { Runtime::get().injectKey("back", "down"); }
    // Two buttons whose callbacks note what ran and when.
    PopupParams twoButtons(bool inPlace) {
        PopupParams p;
        p.newMethod = inPlace;
        p.title = "تأكيد";
        p.text = "هل تريد المتابعة؟";
        p.positiveText = "نعم";
        p.negativeText = "لا";
        p.onComplete = [this](const std::string& id, const Event&) {
            log.push_back(id);
            at = Clock::get().nowMs();
        };
        p.onCancel = [this] { log.push_back("cancel"); };
        p.onClosed = [this] { log.push_back("closed"); };
        return p;
    }
    std::shared_ptr<PopupScene> scene() const {
        return std::dynamic_pointer_cast<PopupScene>(Composer::get().overlay());
    }
    std::vector<std::string> log;
    double at = -1;
};

TEST_F(PopupTest, ScaleRatioAndButtonColumns) {
    struct Ratio {
        double contentWidth, ratio;
    };
    for (auto [w, r] : {Ratio{640, 0.85}, Ratio{720, 1}, Ratio{719.2, 0.25 + 0.75 * 719.2 / 800},
                        Ratio{1080, 1}}) {
        SCOPED_TRACE(w);
        EXPECT_NEAR(defaultScaleRatio(w), r, 1e-9);
    }
    // A 550 wide popup leaves 508 inside: two 200 wide buttons with 36 between them and the
    // edges; one button alone in the middle.
    EXPECT_NEAR(columnX(1, 2, 200, 508), -118, 1e-9);
    EXPECT_NEAR(columnX(2, 2, 200, 508), 118, 1e-9);
    EXPECT_NEAR(columnX(1, 1, 200, 508), 0, 1e-9);
}

TEST_F(PopupTest, InPlaceTapReportsAfterTheCloseAndOnlyTheFirstTapCounts) {
    auto popup = show(twoButtons(true));
    ASSERT_TRUE(popup);
    auto& c = *popup->content;
    ASSERT_TRUE(c.positive && c.negative);
    // The frame's height follows the text when none is given: text + 2 x 95 + 50.
    EXPECT_NEAR(c.bg->frame->panelHeight(), c.textView->height() + 240, 1e-6);
    EXPECT_LT(c.negative->x, 0);
    EXPECT_GT(c.positive->x, 0);
    EXPECT_EQ(Composer::get().popupBack.size(), 1u);
    runTo(800);

    const double t0 = Clock::get().nowMs();
    tapOn(c.positive);
    tapOn(c.negative);
    EXPECT_TRUE(popup->answered);
    EXPECT_TRUE(popup->closed);
    EXPECT_TRUE(log.empty()) << "nothing runs before the popup has left";
    EXPECT_EQ(Composer::get().popupBack.size(), 0u);
    runTo(t0 + 430);
    EXPECT_TRUE(log.empty());
    runTo(t0 + 470);
    // The simple exit with its overlay: 250 + 200 ms; onComplete before the popup goes.
    EXPECT_EQ(log, (std::vector<std::string>{"positive", "closed"}));
    EXPECT_NEAR(at - t0, 450, 1000.0 / 60 + 1e-6);
}

TEST_F(PopupTest, InPlaceBackKeyAndRefusedCloses) {
    // closeable: the back key closes it and onClosed follows.
    auto popup = show(twoButtons(true));
    back();
    runTo(1000);
    EXPECT_EQ(log, (std::vector<std::string>{"closed"}));

    // Not closeable: the back key is consumed and changes nothing.
    log.clear();
    auto p = twoButtons(true);
    p.closeable = false;
    auto fixed = show(p);
    EXPECT_EQ(fixed->content->bg->closeIcon, nullptr) << "hasCancel follows closeable";
    back();
    runFor(1000);
    EXPECT_FALSE(fixed->container()->closing);

    // A close refused by beforeClose leaves it answered: further taps do nothing.
    bool allow = false;
    auto q = twoButtons(true);
    q.beforeClose = [&] { return allow; };
    auto guarded = show(q);
    runFor(800);
    tapOn(guarded->content->positive);
    EXPECT_TRUE(guarded->answered);
    EXPECT_FALSE(guarded->closed);
    allow = true;
    tapOn(guarded->content->negative);
    EXPECT_FALSE(guarded->closed) << "a second button tap is ignored";
    guarded->close();
    EXPECT_TRUE(guarded->closed);
    runFor(1000);
    EXPECT_EQ(log, (std::vector<std::string>{"closed"})) << "no button callback ran";
}

TEST_F(PopupTest, ALongTitleShrinksClearOfTheCloseIcon) {
    for (bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace);
        auto p = twoButtons(inPlace);
        p.title = "تسجيل الدخول إلى حسابك الآن";
        auto popup = show(p);
        runFor(800);
        auto& c = inPlace ? *popup->content : *scene()->popupGroup();
        auto icon = c.bg->closeIcon->findByName("dialogCloseImage");
        ASSERT_TRUE(icon);
        EXPECT_LT(c.titleText->size(), 60);
        EXPECT_LT(c.titleText->contentBounds().xMax, icon->contentBounds().xMin);
        if (!inPlace) Composer::get().hideOverlay("", 0);
    }
}

TEST_F(PopupTest, InPlaceWithoutCallbacksJustCloses) {
    PopupParams p;
    p.newMethod = true;
    p.text = "تم الحفظ";
    p.positiveText = "حسناً";
    auto popup = show(p);
    EXPECT_EQ(popup->content->negative, nullptr);
    EXPECT_NEAR(popup->content->positive->x, 0, 1e-9) << "a single button is centred";
    runTo(800);
    tapOn(popup->content->positive);
    runFor(1000);
    EXPECT_TRUE(popup->container() == nullptr || popup->container()->gone());
}

TEST_F(PopupTest, UpdateHeightFromTheTopMovesTheTitleUp) {
    auto p = twoButtons(true);
    p.height = 400;
    auto popup = show(p);
    runTo(800);
    const double y0 = popup->content->titleText->y;
    popup->updateHeight(500, {.changeSide = "top", .anim = true});
    runFor(125);
    const double mid = popup->content->titleText->y;
    EXPECT_LT(mid, y0);
    EXPECT_GT(mid, y0 - 100);
    runFor(150);
    EXPECT_NEAR(popup->content->titleText->y, y0 - 100, 1e-6);
    EXPECT_NEAR(popup->content->bg->frame->panelHeight(), 500, 1e-6);
}

TEST_F(PopupTest, OverlaySceneReportsTheButtonAfterItHasFadedOut) {
    EXPECT_EQ(show(twoButtons(false)), nullptr);
    runTo(400);
    ASSERT_TRUE(scene());
    EXPECT_EQ(Composer::get().overlayName(), "popup_scene");
    EXPECT_TRUE(static_cast<bool>(Composer::get().overlayOnBack));
    auto popup = scene()->popupGroup();
    const double t0 = Clock::get().nowMs();
    tapOn(popup->negative);
    tapOn(popup->positive);
    runTo(t0 + 440);
    EXPECT_TRUE(log.empty());
    runTo(t0 + 480);
    // The 250 ms shrink, then 205 ms after the scene began to fade.
    EXPECT_EQ(log, (std::vector<std::string>{"negative"}));
    EXPECT_NEAR(at - t0, 455, 1000.0 / 60 + 1e-6);
    EXPECT_EQ(Composer::get().overlay(), nullptr);
    EXPECT_FALSE(static_cast<bool>(Composer::get().overlayOnBack));
}

TEST_F(PopupTest, OverlaySceneBackKeyCancelsOnlyWhenCloseable) {
    show(twoButtons(false));
    runTo(400);
    back();
    EXPECT_EQ(log, (std::vector<std::string>{"cancel"})) << "onCancel runs at once";
    runFor(300);
    EXPECT_EQ(Composer::get().overlay(), nullptr);

    log.clear();
    auto p = twoButtons(false);
    p.closeable = false;
    show(p);
    runFor(400);
    ASSERT_TRUE(scene());
    EXPECT_EQ(scene()->popupGroup()->bg->closeIcon, nullptr);
    back();
    runFor(400);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(scene());
    EXPECT_FALSE(native::exitRequested());
}

} // namespace
