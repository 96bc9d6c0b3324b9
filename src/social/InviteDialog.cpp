/*
 * Opens the share dialog with invitation texts, flies a picture over it and turns a tap on a
 * network into a shared link. newDialog gives the share dialog a handler that calls sendInvite and
 * hands its result back to the dialog. sendInvite only starts the making of the link; the sharing
 * happens later in a callback, which keeps its own copy of the network name and needs nothing from
 * the dialog.
 */
#include "social/InviteDialog.h"

#include "core/NetworkClock.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/image.h"
#include "engine/transition.h"
#include "platform/share_service.h"
#include "social/CurrentUserData.h"
#include "social/DynamicLinkGenerator.h"

namespace vendrix::InviteDialog {

using namespace engine;

namespace {

// One flight of the picture: in from one side at a random height and size, down to its place at
// full size, then it shrinks away and fades.
void pass(const std::shared_ptr<Image>& img, bool fromRight) {
    // Ends what is left of the picture's earlier transitions, which could otherwise keep changing
    // the values set below.
    transition::cancel(img.get());
    auto& clock = Clock::get();
    const double half = Display::get().contentWidth() / 2;
    img->x = fromRight ? half : -half;
    img->y = kPictureY + static_cast<double>(clock.randomInt(-300, 300));
    const double s = 1.2 + 0.6 * clock.random();
    img->xScale = img->yScale = s;
    img->alpha = 1;
    // The scaling to full size ends at 800 ms, before the shrink runs from 850 to 1350. The fade
    // ends at 1400, well before the next flight at kPassEveryMs (2400).
    transition::to(img,
                   {.props = {{"xScale", 1}, {"yScale", 1}}, .time = 800, .easing = "inOutSine"});
    transition::to(img, {.props = {{"x", 0}, {"y", kPictureY}}, .time = 1000});
    transition::to(img, {.props = {{"xScale", 0.3}, {"yScale", 0.3}},
                         .time = 500,
                         .delay = 850,
                         .easing = "inBack"});
    transition::to(img, {.props = {{"alpha", 0}}, .time = 200, .delay = 1200, .easing = "inSine"});
}

void animatePicture(shareDialog::Dialog& dialog) {
    auto img = Image::create(kPicture, 0, kPictureY, &dialog);
    if (!img) return;
    img->name = "inviteFriendPicture";
    img->isHitTestable = false;
    pass(img, true);
    // Held weakly, so the timer's callback does not itself keep a removed picture alive.
    std::weak_ptr<Image> weak = img;
    // The timer goes with the picture, so it stops when the dialog is removed.
    performWithDelay(
        kPassEveryMs,
        [weak](const TimerEvent& e) {
            if (auto p = weak.lock()) pass(p, e.count % 2 == 0);
        },
        kMorePasses, img);
}

} // namespace

bool sendInvite(const std::string& network) {
    const std::string id = CurrentUserData::getId();
    // These refusals come before a link is requested, so after false the callback below does not
    // run.
    if (id.empty() || id == CurrentUserData::kLocalId || DynamicLinkGenerator::isBusy())
        return false;
    const std::string date = NetworkClock::formatDate(NetworkClock::localTime());
    DynamicLinkGenerator::createInviteLink(id, date, [network](const LinkResult& r) {
        if (network == "other")
            platform::share_service::showShareSheet(r.url);
        else
            platform::share_service::shareToApp(network, r.url);
    });
    return true;
}

shareDialog::DialogPtr newDialog(Options o) {
    shareDialog::Options so;
    so.parent = o.parent;
    so.overlay = std::move(o.overlay);
    so.title = "أضف أصدقاءك الى اللعبة";
    so.title2 = "أرسل رابط الى أصدقاءك لإضافتهم الى اللعبة";
    so.prize = o.prize;
    so.onComplete = [](shareDialog::Dialog&, const std::string& network) {
        return sendInvite(network);
    };
    auto dialog = shareDialog::newDialog(std::move(so));
    if (!dialog) return dialog;
    dialog->name = "inviteDialog";
    animatePicture(*dialog);
    return dialog;
}

} // namespace vendrix::InviteDialog
