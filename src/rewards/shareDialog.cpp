/*
 * Builds the share dialog from top to bottom and then runs it on callbacks. newDialog moves one
 * running height down through titles, picture, prize bar and icon row, and gives the result to
 * dialogFrame as the frame height. The glow made by either picture builder is kept in the dialog,
 * where sweep moves it back and forth until destroy cancels it. A tap in the icon row reaches
 * onNetwork, which asks the caller's callback before anything is announced or unlocked.
 */
#include "rewards/shareDialog.h"

#include "core/app_consts.h"
#include "core/comm/comm_device.h"
#include "core/comm/utils.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/effects.h"
#include "engine/image.h"
#include "engine/timer.h"
#include "rewards/aches/Aches.h"
#include "ui/dialogFrame.h"
#include "core/Bg9Parts.h"
#include "ui/DText.h"
#include "ui/Toast.h"
#include "core/colors.h"
#include "ui/kit_text.h"

namespace vendrix::shareDialog {

using namespace engine;

namespace {

// Besides the picture's height, this is how far the glow travels to each side of the centre: sweep
// moves it between -330 and 330.
constexpr double kPictureH = 330;
// The splash picture is 1024 x 503; the logo's lettering is drawn for that height.
constexpr double kSplashRatio = 1024.0 / 503.0;
constexpr double kSweepMs = 1400;
// The title lines keep this much of the dialog's width free, half on each side.
constexpr double kTitleMargin = 80;

// A title line; one longer than maxWidth shrinks to it.
std::shared_ptr<Text> addTitle(Group& parent, const std::string& text, double size, double x,
                               double top, double maxWidth) {
    TextOptions o;
    o.text = text;
    o.font = kit_text::fontOf(app_consts::bold);
    o.fontSize = size;
    o.align = TextAlign::Center;
    auto t = Text::create(o, &parent);
    // Width is taken to grow in proportion to font size: a line of size 50 that measures 1000 with
    // 800 allowed is set to 40. This must come before the height is read below. A maxWidth of 0
    // turns the limit off.
    if (maxWidth > 0 && t->width() > maxWidth) t->setSize(size * maxWidth / t->width());
    t->setFillColor(colors::toRGB(colors::darkBlue));
    t->x = x;
    t->y = top + t->height() / 2;
    return t;
}

// The game's logo: the splash picture, the glow over it clipped to the logo's tile, and the two
// lines of the logo's lettering on top.
void buildLogo(Dialog& d, Group& pic) {
    const double s = kPictureH / 503;
    const double w = kPictureH * kSplashRatio;
    auto splash = ImageRect::create("res2/home/splash.png", w, kPictureH, &pic);
    if (splash) splash->name = "shareSplash";
    auto glowGroup = Group::create(&pic);
    glowGroup->name = "shareGlow";
    // If the mask does not load, the glow is still created, only unclipped.
    if (auto mask = Mask::load("res2/home/splash_mask.png")) {
        mask->scaleX = 0.80078125 * (w - 8) / 812;
        mask->scaleY = kPictureH / 508;
        glowGroup->setMask(mask);
    }
    // The mask belongs to the group and the sweep moves only this image, so the light slides while
    // its clipping shape stays still.
    d.glow = ImageRect::create("res/ui2/sharegame_glow.png", 291 * kPictureH / 306,
                               309 * kPictureH / 306, glowGroup.get());
    if (auto t1 = ImageRect::create("res2/home/logo_text1.png", 767 * s, 165 * s, &pic)) {
        t1->name = "shareLogoText1";
        t1->y = -137 * s;
    }
    if (auto t2 = ImageRect::create("res2/home/logo_text2.png", 588 * s, 251 * s, &pic)) {
        t2->name = "shareLogoText2";
        t2->y = 72 * s;
    }
}

// The share picture with the glow over it, both clipped to its rounded mask.
void buildSharePicture(Dialog& d, Group& pic) {
    auto clip = Group::create(&pic);
    clip->name = "sharePicture";
    if (auto mask = Mask::load("res/ui2/sharegame_icon_mask.png")) clip->setMask(mask);
    ImageRect::create("share_icon.jpg.txt", 306, 306, clip.get());
    d.glow = ImageRect::create("res/ui2/sharegame_glow.png", 291 * kPictureH / 306,
                               309 * kPictureH / 306, clip.get());
}

// Laid out at half size and doubled by the group's scale, so the font size of 41 shows as 82.
// Sizes read from localBounds need that scale applied again, as newDialog does.
GroupPtr buildPrizeBar(Group& parent, long long prize, double y) {
    auto bar = Group::create(&parent);
    bar->name = "sharePrizeBar";
    bar->y = y;
    auto tag = GreenTag::create({bar.get(), 190});
    tag->name = "sharePrizeTag";
    bar->xScale = bar->yScale = 2;
    DTextOptions o;
    o.text = "+" + std::to_string(prize);
    o.font = kit_text::fontOf(app_consts::numFont);
    o.fontSize = 82 / 2.0;
    o.parent = bar.get();
    auto text = newDText(o);
    text->name = "sharePrizeText";
    const double coinW = 81 / 2.0, coinH = 80.25 / 2.0;
    // The coin ends 6 units inside 95, half of the tag's 190: its centre is at 95 - 20.25 - 6 =
    // 68.75. The text moves left to make room.
    if (auto coin = ImageRect::create("res2/gameplay/header/coin.png", coinW, coinH, bar.get()))
        coin->x = 95 - coinW / 2 - 6;
    text->x = -coinW / 2 - 6;
    return bar;
}

} // namespace

double dialogWidth() {
    return (comm_device::isTall() ? 0.92 : 0.82) * Display::get().contentWidth();
}

void Dialog::close() {
    if (auto c = getPopup()) c->close();
}

void Dialog::destroy() {
    // Each finished sweep starts the next, so the running one is cancelled before the base class
    // tears down.
    if (glow) transition::cancel(glow);
    PopupContent::destroy();
}

// Each run starts the opposite one when it completes: 100 ms of rest at the right, 1000 ms at the
// left, so a full cycle takes 3900 ms. The callback holds the dialog weakly and stops once it is
// removed. The dialog must already be owned by a shared_ptr here.
void Dialog::sweep(bool forward, double delayMs) {
    if (!glow) return;
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    transition::to(glow, {.props = {{"x", forward ? kPictureH : -kPictureH}},
                          .time = kSweepMs,
                          .delay = delayMs,
                          .easing = "inOutSine",
                          .onComplete = [weak, forward] {
                              if (auto self = weak.lock(); self && !self->isRemoved())
                                  self->sweep(!forward, forward ? 100 : 1000);
                          }});
}

bool Dialog::onNetwork(const std::string& network) {
    if (shareCoolDown.busy()) return false;
    // Started before the caller is asked, so a refused share also uses up the pause, and a quick
    // second tap cannot reach the callback.
    shareCoolDown.start();
    if (!m_onComplete || !m_onComplete(*this, network)) return false;
    Toast::show("جاري المشاركة");
    // Unlocked whether or not the dialog is still open by then.
    performWithDelay(kShareGameDelayMs, [] { Aches::unlock(Aches::share_game); });
    return true;
}

DialogPtr newDialog(Options o) {
    const bool tall = comm_device::isTall();
    const double width = dialogWidth();
    auto d = std::shared_ptr<Dialog>(new Dialog());
    d->m_onComplete = std::move(o.onComplete);
    auto begun = dialogFrame::begin(*d, "shareDialog", o.parent, std::move(o.overlay));
    d->content = begun.content;
    d->bgOverlay = begun.overlay;

    // The content, laid out from the top.
    double y = 45;
    // A missing title takes no room: its height and the gap after it are both skipped.
    if (o.title) {
        auto t = addTitle(*d->content, *o.title, tall ? 50 : 47, 10, y, width - kTitleMargin);
        t->name = "shareTitle";
        y += t->height() + 18;
    }
    if (o.title2) {
        auto t = addTitle(*d->content, *o.title2, tall ? 37 : 35, 0, y, width - kTitleMargin);
        t->name = "shareTitle2";
        y += t->height() + 25;
    }
    d->picture = Group::create(d->content.get());
    d->picture->name = "sharePictureGroup";
    // The picture is placed by its centre and raised 24 units, so it covers y - 24 to y + 306.
    // Adding 390 to y afterwards leaves 84 units below it.
    d->picture->y = y + kPictureH / 2 - 24;
    d->showsLogo = Clock::get().random() < 0.9;
    if (d->showsLogo)
        buildLogo(*d, *d->picture);
    else
        buildSharePicture(*d, *d->picture);
    // The glow is null when its image could not be created; the dialog then simply has no sweep.
    // It starts at the left end, where the first forward run begins.
    if (d->glow) {
        d->glow->name = "shareGlowLight";
        d->glow->alpha = 0.1;
        d->glow->blendMode = BlendMode::Add;
        d->glow->x = -kPictureH;
        d->sweep(true, 1000);
    }
    y += kPictureH + 60;
    if (o.prize) {
        d->prizeBar = buildPrizeBar(*d->content, *o.prize, y);
        d->bar = d->prizeBar;
        y += d->prizeBar->localBounds().height() * d->prizeBar->yScale + 40;
    }
    // The dialog owns the icon row, so a strong pointer in the row's callback could keep both
    // alive for good.
    std::weak_ptr<Dialog> weak = d;
    d->iconsGroup = comm_utils::getShareIcons(
        d->content.get(), 0, width, o.iconDelay,
        [weak](Group*, const std::string& network) {
            if (auto self = weak.lock()) self->onNetwork(network);
        },
        o.blockedNetworks);
    // The row hangs on the frame's lower edge.
    d->iconsGroup->y = y + d->iconsGroup->localBounds().height() / 2;
    d->frameHeight = y;

    dialogFrame::finish(d, "shareDialog", width, y, false, d->bgOverlay, std::move(o.onClosed));
    return d;
}

} // namespace vendrix::shareDialog
