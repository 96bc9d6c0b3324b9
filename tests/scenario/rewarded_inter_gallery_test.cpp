// The rewarded interstitial drawn headless through the real game: the offer popup with its
// count-down, the stand-in's placeholder ad while it plays, and the reward popup after it. The
// PNGs land in build/gallery/ to be looked at; the checks read pixels back where the popup and
// the placeholder lie.
#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "engine/shapes.h"
#include "platform/ad_sdk.h"
#include "rewards/ads/comm_rewardedInterstitial.h"
#include "support/gallery.h"
#include "core/colors.h"
#include "ui/popup.h"

using namespace vendrix;
using namespace vendrix::engine;

namespace {

namespace ri = comm_rewardedInterstitial;
namespace sdk = platform::ad_sdk;

class RewardedInterGallery : public vendrix::testing::GalleryTest {
  protected:
    void SetUp() override {
        GalleryTest::SetUp();
        auto bg = Rect::create(540, 960, 1080, 1920, stage.get());
        bg->setFillColor(colors::toRGB("#f0c040"));
    }
    static void wait(double ms) { Runtime::get().runVirtualFor(ms); }
};

TEST_F(RewardedInterGallery, OfferPlaceholderAndReward) {
    sdk::setWatch(sdk::Watch::Hold);
    ri::init();
    ri::load("P1");
    wait(100);
    ASSERT_TRUE(ri::isLoaded("P1"));
    ri::show("P1");
    wait(1900);
    shot("rewarded_inter_offer");
    auto offer = ri::offerPopup();
    ASSERT_TRUE(offer);
    // The count-down sits inside the frame, below the message.
    auto count = offer->content->findByName("riCountDown");
    ASSERT_TRUE(count);
    auto text = offer->content->textView->contentBounds();
    auto line = count->contentBounds();
    auto frame = offer->content->bg->frame->contentBounds();
    EXPECT_GT(line.yMin, text.yMax);
    EXPECT_LT(line.yMax, frame.yMax);
    EXPECT_GT(line.xMin, frame.xMin);
    EXPECT_LT(line.xMax, frame.xMax);

    wait(3300);
    ASSERT_TRUE(sdk::openAd());
    shot("rewarded_inter_ad");
    const uint8_t* mid = pixel(540, 300);
    EXPECT_LT(mid[0], 0x40) << "the dark placeholder covers the screen";

    sdk::finishShow(true);
    wait(900);
    shot("rewarded_inter_reward");
    ASSERT_TRUE(ri::rewardPopup());
    sdk::setWatch(sdk::Watch::ToEnd);
}

} // namespace
