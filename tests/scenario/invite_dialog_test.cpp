// The invite dialog over the menu: its titles and network row, the "add friend" picture's passes
// (the first from the right, then from alternate sides, ten more 2400 ms apart, at a height and
// size drawn from the run's seeded generator, none after the dialog closed), and a guest's tap,
// which shares nothing. Pictures on a phone and a tablet.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/clock.h"
#include "engine/display.h"
#include "engine/text.h"
#include "platform/share_service.h"
#include "social/CurrentUserData.h"
#include "social/InviteDialog.h"
#include "support/menu_play.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

struct Pass {
    double atMs;
    bool fromRight;
    double y, scale;
    bool operator==(const Pass&) const = default;
};

class InviteDialogScenario : public vendrix::testing::MenuPlay {
  protected:
    shareDialog::DialogPtr openInvite(const std::string& folder, unsigned seed = 7,
                                      std::pair<int, int> size = {540, 960},
                                      const char* device = "android-phone") {
        startMenu(folder, json::object(), json::object(), size, device);
        run(json::array({{{"platform", {{"installed", {"whatsapp", "twitter"}}}}}}));
        wait(4000);
        Clock::get().seed(seed);
        auto d = InviteDialog::newDialog({});
        opened = Clock::get().nowMs();
        return d;
    }
    static std::shared_ptr<DisplayObject> picture() {
        return Display::get().root().findByName("inviteFriendPicture");
    }
    // Runs ms of frames and notes each pass as it starts: the picture jumps to a side.
    std::vector<Pass> passesOver(double ms) {
        std::vector<Pass> out;
        const double half = Display::get().contentWidth() / 2;
        double lastX = 0;
        bool first = true;
        const double end = Clock::get().nowMs() + ms;
        while (Clock::get().nowMs() < end) {
            auto p = picture();
            if (p) {
                const bool atSide = std::abs(p->x) > 0.95 * half;
                if (atSide && (first || std::abs(lastX) < 0.5 * half))
                    out.push_back({Clock::get().nowMs() - opened, p->x > 0, p->y, p->xScale});
                lastX = p->x;
                first = false;
            }
            EXPECT_TRUE(runner->frame());
        }
        return out;
    }
    double opened = 0;
};

TEST_F(InviteDialogScenario, ThePictureFliesInFromAlternateSidesElevenTimes) {
    auto d = openInvite("invite_passes");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name, "inviteDialog");
    EXPECT_TRUE(d->findByName("shareTitle"));
    EXPECT_EQ(std::dynamic_pointer_cast<Text>(d->findByName("shareTitle"))->text(),
              "أضف أصدقاءك الى اللعبة");
    EXPECT_EQ(std::dynamic_pointer_cast<Text>(d->findByName("shareTitle2"))->text(),
              "أرسل رابط الى أصدقاءك لإضافتهم الى اللعبة");
    EXPECT_LE(d->findByName("shareTitle2")->width(), shareDialog::dialogWidth() - 80 + 0.5)
        << "the long second line shrinks into the dialog";
    EXPECT_FALSE(d->prizeBar);
    EXPECT_EQ(d->iconsGroup->networks, (std::vector<std::string>{"whatsapp", "twitter", "other"}));

    const auto passes = passesOver(30000);
    ASSERT_EQ(passes.size(), 11u) << "one at opening and ten more";
    for (size_t i = 0; i < passes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(passes[i].fromRight, i % 2 == 0) << "first from the right, then alternately";
        EXPECT_NEAR(passes[i].atMs, 2400.0 * static_cast<double>(i), 20);
        // Drawn as it starts: 40 + a whole number in [-300, 300], a scale in [1.2, 1.8).
        EXPECT_GE(passes[i].y, 40 - 300 - 1);
        EXPECT_LE(passes[i].y, 40 + 300 + 1);
        EXPECT_GE(passes[i].scale, 1.2 - 0.02);
        EXPECT_LE(passes[i].scale, 1.8);
    }
    // Each pass ends at its place, shrunk and faded out by 1400 ms.
    auto p = picture();
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->x, 0);
    EXPECT_DOUBLE_EQ(p->y, InviteDialog::kPictureY);
    EXPECT_DOUBLE_EQ(p->alpha, 0);

    // The same seed, the same passes; another seed, others.
    const auto firstRun = passes;
    TearDown();
    openInvite("invite_passes_again");
    EXPECT_EQ(passesOver(30000), firstRun);
    TearDown();
    openInvite("invite_passes_other", 8);
    auto other = passesOver(30000);
    ASSERT_EQ(other.size(), 11u);
    EXPECT_NE(other, firstRun);
}

TEST_F(InviteDialogScenario, NoPassAfterTheDialogClosedAndAGuestsTapSharesNothing) {
    auto d = openInvite("invite_guest");
    ASSERT_TRUE(d);
    ASSERT_FALSE(CurrentUserData::isValid());
    wait(1500);
    tapObject("share_whatsapp");
    wait(2600); // past the dialog's own pacing
    tapObject("share_other");
    wait(3000);
    EXPECT_TRUE(platform::share_service::shares().empty());
    EXPECT_FALSE(d->shareCoolDown.busy()) << "released";
    std::weak_ptr<DisplayObject> pic = picture();
    ASSERT_FALSE(pic.expired());
    d->close();
    wait(1500);
    EXPECT_TRUE(pic.expired() || pic.lock()->isRemoved());
    EXPECT_TRUE(passesOver(6000).empty());
}

TEST_F(InviteDialogScenario, Screenshots) {
    for (const auto& [device, size] :
         {std::pair<const char*, std::pair<int, int>>{"android-phone", {1080, 2400}},
          {"android-tablet", {1600, 2560}}}) {
        openInvite(std::string("invite_shots_") + device, 7, size, device);
        wait(600);
        shot("invite_dialog_pass");
        wait(1800);
        shot("invite_dialog");
        TearDown();
    }
}

} // namespace
