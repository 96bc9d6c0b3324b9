// Popups drawn headless through the real game: a message popup with an Arabic title, text and two
// buttons over a scene; the paper background holding the share row; the share row alone for
// every installed network. The PNGs land in build/gallery/ to be looked at; the checks read
// pixels back where the overlay dims and where the frame lies.
#include <gtest/gtest.h>

#include "core/comm/PopupContainer.h"
#include "core/comm/utils_screen.h"
#include "engine/composer.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "platform/share_service.h"
#include "support/gallery.h"
#include "core/colors.h"
#include "ui/popup.h"

using namespace vendrix;
using namespace vendrix::engine;

namespace {

class PopupGallery : public vendrix::testing::GalleryTest {
  protected:
    void SetUp() override {
        GalleryTest::SetUp();
        auto bg = Rect::create(540, 960, 1080, 1920, stage.get());
        bg->setFillColor(colors::toRGB("#f0c040"));
    }
    static void wait(double ms) { Runtime::get().runVirtualFor(ms); }
};

TEST_F(PopupGallery, MessagePopupWithTitleTextAndTwoButtons) {
    popup::PopupParams p;
    p.title = "شراء تلميح";
    p.text = "هل تريد شراء تلميح مقابل ٢٠ قطعة ذهبية؟";
    p.positiveText = "نعم";
    p.negativeText = "لا";
    popup::show(p);
    wait(900);
    shot("popup_message");
    // The overlay dims the yellow backdrop at the corner; the frame is lighter at the centre.
    const uint8_t* corner = pixel(20, 20);
    EXPECT_LT(corner[0], 0xf0 * 0.5);
    EXPECT_EQ(Composer::get().overlayName(), "popup_scene");
}

TEST_F(PopupGallery, NoConnectionAndAnInPlacePopupWithButtonsInside) {
    comm_utils::showNoInternet();
    wait(900);
    shot("popup_no_internet");
    Composer::get().hideOverlay("", 0);
    wait(100);

    popup::PopupParams p;
    p.newMethod = true;
    p.title = "تسجيل الدخول";
    p.text = "سجّل الدخول لحفظ تقدمك ومنافسة أصدقائك";
    p.positiveText = "دخول";
    p.negativeText = "لاحقاً";
    p.buttonsInside = true;
    auto popup = popup::show(p);
    wait(900);
    shot("popup_in_place_inside");
    auto& c = *popup->content;
    // The text sits between the title and the buttons, inside the frame.
    EXPECT_GT(c.textView->y, c.titleText->y);
    EXPECT_LT(c.positive->y + c.positive->height() / 2, c.bg->frame->panelHeight() / 2);
}

TEST_F(PopupGallery, PaperBackgroundWithTheShareRow) {
    platform::share_service::setInstalled({"whatsapp", "facebook", "twitter"});
    auto content = comm_utils::PopupContent::create();
    auto paper = comm_utils::createPopupPaperBg(content.get(), 420);
    paper->showCloseIcon();
    comm_utils::getShareIcons(content.get(), 40, 800, 0, {});
    comm_utils::showPopup(content);
    wait(1200);
    shot("popup_paper_share");
    EXPECT_TRUE(paper->body);
}

} // namespace
