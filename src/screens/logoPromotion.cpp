/*
 * Decides from the remote configuration and the stored counters whether news waits, and shows it
 * as a badge on the menu tag plus a header strip. A show call reads the news state, builds the tag
 * and, with news, the strip; a tap on a badged tag runs the news, records its number and sends the
 * tag away. One module-wide state holds weak references to what is on screen, so the display tree
 * keeps ownership and every later use has to check that the object still lives. The picture kind
 * goes through a download and a temporary file before anything is drawn, and falls back to the
 * news link when a step fails.
 */
#include "screens/logoPromotion.h"

#include <cstdlib>

#include "core/comm/Browser.h"
#include "core/NetworkClock.h"
#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/comm/PopupContainer.h"
#include "core/comm/comm_device.h"
#include "core/comm/utils.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/shapes.h"
#include "engine/texture.h"
#include "engine/transition.h"
#include "screens/AdBanner.h"
#include "core/comm/comm_follow.h"
#include "ui/badge.h"
#include "ui/imageUtil.h"
#include "ui/kit_text.h"
#include "ui/popup.h"

namespace vendrix::logoPromotion {

using namespace engine;
using nlohmann::json;
namespace cfg = app_configuration;

namespace {

// The pointers are weak, so an object removed by its parent simply stops being current. A download
// of 0 means no request is in flight; openedBanner records that this module opened the games
// strip, so that hide and removeNow leave strips opened elsewhere alone.
struct State {
    std::weak_ptr<Button> button;
    std::weak_ptr<Group> header;
    std::weak_ptr<Group> picture;
    bool openedBanner = false;
    uint64_t download = 0;
};
State& state() {
    static State s;
    return s;
}

// Every news picture is written under this one name, which is why showPicture drops the cached
// texture before loading it.
constexpr const char* kPromoFile = "promo";
constexpr const char* kHeaderLeaveTag = "logoPromotionHeaderLeave";
constexpr size_t kMaxPictureBytes = 8 * 1024 * 1024;

// A remote or stored value as a number: a number, or a text that is one; else 0.
double numberOf(const json& v) {
    // The text "12" gives 12, while "12a", an empty text and "inf" all give 0: the parse must end
    // exactly at the end of the text and the result must be finite.
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        const auto& t = v.get_ref<const std::string&>();
        char* end = nullptr;
        const double n = std::strtod(t.c_str(), &end);
        if (!t.empty() && end == t.c_str() + t.size() && std::isfinite(n)) return n;
    }
    return 0;
}

// An absent value becomes empty text, so a missing news type matches none of the kinds in runNews.
std::string text(cfg::Key key) {
    return cfg::getString(key).value_or("");
}

void openLink(cfg::Key key) {
    Browser::openURL(text(key));
}

void bannerNews() {
    const auto& d = Display::get();
    AdBanner::show(nullptr, {.x = d.contentWidth() / 2,
                             .y = 0.6 * d.contentHeight(),
                             .height = 220,
                             .addOverlay = true,
                             .hideAfter = 8000});
    state().openedBanner = true;
}

// ---- the header strip ----

// The header goes back up and is removed; a leave already under way is replaced.
void headerLeave(const GroupPtr& h, double delay) {
    // Cancelling by tag stops only an earlier leave, not the slide down. That lets hide replace
    // the leave that showHeader scheduled 6500 ms ahead with an earlier one.
    transition::cancelTag(kHeaderLeaveTag);
    transition::to(h, {.props = {{"y", -300}},
                       .time = 1000,
                       .delay = delay,
                       .tag = kHeaderLeaveTag,
                       .onComplete = [w = std::weak_ptr<Group>(h)] {
                           // The weak reference covers a header that was removed by other means
                           // before the transition ended.
                           if (auto g = w.lock()) g->removeSelf();
                       }});
}

void showHeader(const News& news) {
    if (!cfg::getBool(cfg::promoShowHeader).value_or(true)) return;
    // The strip has its own counter, apart from the one for opened news. With headersShown at 4
    // and promoUpdates at 5 it shows and stores 5; the next call finds 5 <= 5 and returns. This
    // also holds for "newVersion", whose badge does not depend on promoUpdates.
    const double updates = numberOf(cfg::get(cfg::promoUpdates).value_or(0));
    if (updates <= numberOf(app_settings::get(app_settings::headersShown))) return;
    // Stored before the kinds part ways, so a banner counts as shown as well.
    app_settings::set(app_settings::headersShown, updates);
    if (news.kind == "banner") {
        bannerNews();
        return;
    }
    const auto& d = Display::get();
    // A strip still on screen is removed first, because the state can refer to only one.
    if (auto old = state().header.lock()) old->removeSelf();
    auto h = Group::create(d.top().get());
    h->name = "newsHeader";
    h->x = d.contentWidth() / 2;
    if (auto card = Image::create("res/ui/white_card.png", 0, 80, h.get())) card->name = "newsCard";
    TextOptions t;
    t.text = news.kind == "newVersion" ? "يوجد تحديث للعبة مع ميزات جديدة, حمله الآن!"
             : news.kind == "text" ? text(cfg::promoContent)
                                   : "هناك خبر من كلفارو, إضغط على أيقونة كلفارو";
    t.font = kit_text::fontOf(app_consts::bold);
    t.fontSize = 39;
    t.width = 0.95 * d.contentWidth();
    t.align = TextAlign::Center;
    auto label = Text::create(t, h.get());
    label->name = "newsHeaderText";
    label->setFillColor(0.1f, 0.1f, 0.1f);
    label->y = 80 + d.safeAreaTop / 2;
    const bool newVersion = news.kind == "newVersion";
    h->addEventListener("touch", [](Event&) { return true; });
    // The kind is captured when the strip is built, so the tap follows the message the player read
    // even if the configuration has changed since. This path does not raise promosShown; only a
    // tap on the badged button does.
    h->addEventListener("tap", [newVersion](Event&) {
        openLink(newVersion ? cfg::appPageLinkKey : cfg::promoLink);
        hide();
        return true;
    });
    transition::from(h, {.props = {{"y", -300}}, .time = 500, .delay = 1000});
    // The strip starts down at 1000 ms, rests from 1500 ms, starts back up at 6500 ms and is
    // removed at 7500 ms.
    headerLeave(h, 6500);
    state().header = h;
}

// ---- picture news ----

void closePicture(const GroupPtr& g) {
    // The close button, a tap on the picture and the back action all end here. The property marks
    // a picture already on its way out, so a second call during the dismissal does nothing.
    if (!g || g->getProperty("closing").value_or(0) != 0) return;
    g->setProperty("closing", 1);
    // Cleared before the animation starts, so a back press during the dismissal is no longer taken
    // by this picture.
    Composer::get().overlayOnBack = nullptr;
    comm_utils::addDismissTransition(g, {.remove = true});
}

void showPicture() {
    const auto& d = Display::get();
    const double W = d.contentWidth();
    auto g = Group::create(d.top().get());
    g->name = "newsPicture";
    g->x = d.contentCenterX();
    g->y = d.contentCenterY();
    // The file name is the same for each download; without this a texture cached from an earlier
    // picture could be drawn instead of the new file.
    forgetTexture(kPromoFile, BaseDir::Temporary);
    auto fitted = imageUtil::fitIn(kPromoFile, 720, 1.1 * W, 0, 0, BaseDir::Temporary);
    // The download may have succeeded with a body that is not a readable picture. The empty group
    // is removed and the player still gets the news through its link.
    if (!fitted.image) {
        g->removeSelf();
        logLine("logoPromotion: the news picture does not load; the news link opens instead");
        openLink(cfg::promoLink);
        return;
    }
    auto& pic = fitted.image;
    pic->name = "newsPictureImage";
    const double shownH = pic->height() * fitted.scale;
    auto dark = Rect::create(0, 0, d.actualContentWidth(), d.actualContentHeight(), g.get());
    dark->name = "newsPictureDark";
    dark->setFillColor(0, 0, 0, 1);
    dark->alpha = 0;
    // The dark layer handles touches and taps itself, so they do not reach the screen below;
    // tapping it does not close the picture.
    dark->addEventListener("touch", [](Event&) { return true; });
    dark->addEventListener("tap", [](Event&) { return true; });
    transition::to(dark, {.props = {{"alpha", 0.6}}, .time = 500});
    std::weak_ptr<Group> weak = g;
    auto frame = comm_utils::buildDialogBg(g.get(), 0.9 * W, 1.21 * shownH, true,
                                           [weak](const comm_utils::DialogBgPtr&) {
                                               closePicture(weak.lock());
                                               return true;
                                           });
    frame->name = "newsPictureFrame";
    // Inserted after the dark layer and the frame so that the picture lies above both.
    g->insert(pic);
    pic->addEventListener("tap", [weak](Event&) {
        openLink(cfg::promoLink);
        closePicture(weak.lock());
        return true;
    });
    Composer::get().overlayOnBack = [weak] {
        closePicture(weak.lock());
        return true;
    };
    transition::from(
        g,
        {.props = {{"xScale", 2}, {"yScale", 2}}, .time = 800, .delay = 200, .easing = "inCirc"});
    transition::from(g, {.props = {{"alpha", 0}}, .time = 200, .delay = 200});
    state().picture = g;
}

void pictureNews() {
    http::Request req;
    req.url = text(cfg::promoContent);
    req.maxBodyBytes = kMaxPictureBytes;
    // A second tap replaces the first request, so two replies cannot both open a picture.
    if (auto running = state().download) http::cancel(running);
    state().download = http::request(std::move(req), [](const http::Response& r) {
        // Cleared first, since the request has ended whatever its outcome; a later cancel must not
        // use the old id.
        state().download = 0;
        // Both the reply and the write to the file must succeed, because showPicture reads only
        // the file.
        if (!r.ok() || !writeFileAtomic(pathForFile(kPromoFile, BaseDir::Temporary), r.response)) {
            logLine("logoPromotion: the news picture was not downloaded; the news link opens");
            openLink(cfg::promoLink);
            return;
        }
        showPicture();
    });
}

// ---- running the news ----

void runNews(const std::string& kind) {
    // A kind not listed here does nothing, yet onButtonTap still records the news number and
    // removes the badge.
    if (kind == "link") {
        openLink(cfg::promoLink);
    } else if (kind == "text") {
        const auto message = text(cfg::promoContent);
        popup::PopupParams p;
        p.width = 618;
        p.height = 436;
        p.closeable = true;
        p.title = "أخبار كلفارو";
        p.text = message;
        // Only the ASCII question mark asks; the Arabic one does not.
        if (!message.empty() && message.back() == '?') {
            // Both forms open the news link on the positive button; a question only adds a way to
            // decline.
            p.positiveText = "نعم";
            p.negativeText = "لا";
        } else {
            p.positiveText = "حسنـــاً";
        }
        p.onPositive = [](const Event&) { openLink(cfg::promoLink); };
        popup::show(std::move(p));
    } else if (kind == "newVersion") {
        popup::PopupParams p;
        p.width = 700;
        p.height = 400;
        p.closeable = false;
        p.title = "نسخة جديدة";
        p.text = "تحديث جديد بإنتظارك حمله لتحصل على آخر الاضافات والتجديدات";
        p.positiveText = "حسنـــاً";
        p.negativeText = "لا";
        p.onPositive = [](const Event&) { openLink(cfg::appPageLinkKey); };
        popup::show(std::move(p));
    } else if (kind == "image") {
        pictureNews();
    } else if (kind == "banner") {
        bannerNews();
    }
}

void noClockPopup() {
    popup::PopupParams p;
    p.width = 700;
    p.height = 400;
    p.closeable = false;
    p.title = "تعذّر الإتصال";
    p.text = "تحقق من اتصالك بالانترنت ثم حاول مرة أخرى";
    p.positiveText = "حسنـــاً";
    // Closing the popup also sends the button away. The news number was not recorded, so a later
    // show can bring the badge back.
    p.onComplete = [](const std::string&, const Event&) { hide(); };
    popup::show(std::move(p));
}

void onButtonTap(const ButtonPtr& b, const std::function<void()>& onTap) {
    if (b->badge) {
        // News waits for a synced clock. This return leaves the badge and the counter as they are
        // and skips onTap.
        if (!NetworkClock::isSynced()) {
            noClockPopup();
            return;
        }
        const auto kind = text(cfg::promoType);
        runNews(kind);
        // The number stored is the one read when the button was built. If it was 5 and the
        // configuration has since moved to 6, then 5 is stored and the newer news still counts as
        // unread. A new version is not recorded, because its news ends only when the release
        // numbers no longer differ that way.
        if (kind != "newVersion") app_settings::set(app_settings::promosShown, b->updatesCount);
        b->badge->removeSelf();
        b->badge = nullptr;
        // For the banner kind runNews has just opened the strip, so hide must keep it.
        hide(0, true, kind == "banner");
    } else {
        const auto link = text(cfg::logoLink);
        // The word "follow" is a marker, not an address: the link then comes from comm_follow, and
        // nothing opens when it has none.
        if (link == "follow") {
            if (auto follow = comm_follow::getMyNetworkLink()) Browser::openURL(*follow);
        } else {
            Browser::openURL(link);
        }
    }
    if (onTap) onTap();
}

} // namespace

News newsState() {
    News n;
    n.kind = text(cfg::promoType);
    if (n.kind == "newVersion") {
        const auto mine = comm_device::getMyReleaseNumber();
        if (!mine) {
            logLine("logoPromotion: the app's release number is not a number; no new version");
            return n;
        }
        // With promoContent "120" and an own release of 118 there is news. The level limit and the
        // counters play no part for this kind.
        n.hasNews = numberOf(cfg::get(cfg::promoContent).value_or("")) > *mine;
        return n;
    }
    const double level = numberOf(app_settings::get(app_settings::maxSolvedLevelKey));
    const bool levelOk = level >= numberOf(cfg::get(cfg::promoLevelLimit).value_or(0));
    // With a limit of 10, a solved level of 12, promosShown 3 and promoUpdates 4, both conditions
    // hold. Without a configured promoUpdates the right side is 0, so a counter at 0 gives no
    // news.
    n.hasNews = levelOk && numberOf(app_settings::get(app_settings::promosShown)) <
                               numberOf(cfg::get(cfg::promoUpdates).value_or(0));
    return n;
}

ButtonPtr current() {
    auto b = state().button.lock();
    // A removed button can stay alive while something else holds it, so a successful lock alone
    // does not prove it is on screen.
    return b && !b->isRemoved() ? b : nullptr;
}

GroupPtr currentHeader() {
    auto h = state().header.lock();
    return h && !h->isRemoved() ? h : nullptr;
}

GroupPtr currentPicture() {
    auto p = state().picture.lock();
    return p && !p->isRemoved() ? p : nullptr;
}

// Also true while the button is sliding out, and after a hide without removal, since the object
// still exists then.
bool isVisible() {
    return current() != nullptr;
}

void show(Group* parent, double y, double delayMs, bool onlyIfNews, std::function<void()> onTap) {
    if (auto b = current()) {
        // Brought back where it rests.
        b->leaving = false;
        // Stops a slide out under way together with its onComplete, which would otherwise remove
        // the button just brought back. The parent, height, onlyIfNews and onTap of this call are
        // not used, and the news state is not read again.
        transition::cancel(b);
        transition::to(b, {.props = {{"x", b->restX}}});
        transition::to(b, {.props = {{"xScale", 1}}, .delay = delayMs, .easing = "inSine"});
        return;
    }
    const News news = newsState();
    if (onlyIfNews && !news.hasNews) return;
    if (!parent) return;
    const auto& d = Display::get();
    auto b = std::make_shared<Button>();
    b->name = "logoPromotion";
    parent->insert(b);
    const double scale = comm_device::isTall() ? 0.95 : 1;
    const double w = kTagWidth * scale, h = kTagHeight * scale;
    auto logo = ImageRect::create("res2/home/kelvaro_tag.png", w, h, b.get());
    if (logo) {
        logo->name = "logoPromotionTag";
        b->logo = logo;
    } else {
        auto plain = Rect::create(0, 0, w, h, b.get());
        plain->setFillColor(1, 1, 1);
        b->logo = plain;
    }
    b->updatesCount = numberOf(cfg::get(cfg::promoUpdates).value_or(0));
    // At rest the tag's left edge lies 5 units beyond the screen's left edge.
    b->restX = d.screenOriginX() + w / 2 - 5;
    b->x = b->restX;
    b->y = y;
    if (news.hasNews) {
        // Hidden until the delayed slide begins; the onStart below makes it visible again.
        b->alpha = 0;
        b->badge = badge::create(*b, w / 2, -0.45 * h, 45, 1, delayMs + 100);
        b->badge->name = "logoPromotionBadge";
        showHeader(news);
        // With news the tag comes in sooner. For a delay of 1000 it starts at 500, while the badge
        // was already given 1100, so it appears after the tag.
        delayMs /= 2;
    }
    std::weak_ptr<Button> weak = b;
    transition::from(b, {.props = {{"x", d.screenOriginX() - w / 2 - 5}},
                         .time = 300,
                         .delay = delayMs,
                         .easing = "inSine",
                         .onStart = [weak] {
                             if (auto self = weak.lock()) self->alpha = 1;
                         }});
    transition::from(b, {.props = {{"xScale", 0.2}}, .time = 300, .delay = delayMs});
    b->logo->addEventListener("touch", [](Event&) { return true; });
    b->logo->addEventListener("tap", [weak, onTap](Event&) {
        auto self = weak.lock();
        // Taps on a button already sliding out are swallowed without effect.
        if (!self || self->leaving) return true;
        onButtonTap(self, onTap);
        return true;
    });
    state().button = b;
}

void hide(double delayMs, bool remove, bool keepBanner) {
    // The strips are dealt with before the button is looked at, so they leave even when there is
    // no button or it is already leaving.
    auto& s = state();
    if (s.openedBanner && !keepBanner) {
        AdBanner::hide(500);
        s.openedBanner = false;
    }
    if (auto h = currentHeader()) {
        transition::cancel(h); // one still coming down goes back up from where it is
        headerLeave(h, delayMs);
    }
    auto b = current();
    // A second hide does not restart the slide, and its remove flag is ignored: the first call
    // decides whether the button is removed.
    if (!b || b->leaving) return;
    b->leaving = true;
    const auto& d = Display::get();
    std::weak_ptr<Button> weak = b;
    transition::cancel(b);
    transition::to(b, {.props = {{"x", d.screenOriginX() - b->logo->width() / 2}},
                       .time = 500,
                       .delay = delayMs,
                       .onComplete = [weak, remove] {
                           auto self = weak.lock();
                           // Without removal the button stays off screen with leaving set until
                           // show brings it back.
                           if (!self || !remove) return;
                           transition::cancel(self);
                           self->removeSelf();
                           if (state().button.lock() == self) state().button.reset();
                       }});
    transition::to(
        b, {.props = {{"xScale", 0.3}}, .time = 300, .delay = delayMs, .easing = "outSine"});
}

// The optional is tested for presence, not for its value, so a given delay of 0 does hide a badged
// button.
void hideIfNoPromo(std::optional<double> delayMs) {
    auto b = current();
    if (!b || !b->badge)
        hide();
    else if (delayMs)
        hide(*delayMs);
}

void removeNow() {
    auto& s = state();
    if (auto b = current()) {
        transition::cancel(b);
        b->removeSelf();
    }
    if (auto h = currentHeader()) h->removeSelf();
    if (auto p = currentPicture()) p->removeSelf();
    if (s.openedBanner) AdBanner::remove();
    s.button.reset();
    s.header.reset();
    s.picture.reset();
    s.openedBanner = false;
}

// The request is cancelled before the state is replaced, since its id would be lost and a late
// reply could open a picture in the new run. Objects on screen are only forgotten here; removeNow
// takes them down.
void resetForNewRun() {
    auto& s = state();
    if (s.download) http::cancel(s.download);
    s = State{};
}

} // namespace vendrix::logoPromotion
