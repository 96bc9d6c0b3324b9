/*
 * Builds the popup for a finished page and arms the sharing achievement. create() stacks the page
 * number, the word, the book's title and an optional reward picture at fractions of the
 * background's height, each entering later than the one before. A tap in the share row reaches
 * Popup::share(), which starts a timer that no longer depends on the popup. The timers add to one
 * module-wide count, read by shareUnlocks() and cleared by resetForNewRun().
 */
#include "screens/popup_pageCompleted.h"

#include "backend/ShareUtils.h"
#include "core/app_consts.h"
#include "core/comm/firebase_analytics.h"
#include "engine/effects.h"
#include "engine/timer.h"
#include "rewards/aches/Aches.h"
#include "core/colors.h"
#include "ui/kit_text.h"

namespace vendrix::popup_pageCompleted {

using namespace engine;

namespace {

// Counts the achievement timers that have fired, not the shares that armed them.
int g_unlocks = 0;

std::shared_ptr<Text> text(Group* parent, const std::string& s, std::string_view role, double size,
                           double y) {
    TextOptions t;
    t.text = s;
    t.font = kit_text::fontOf(role);
    t.fontSize = size;
    t.align = TextAlign::Center;
    auto out = Text::create(t, parent);
    out->y = y;
    return out;
}

// The page number over its shadow, a black copy 4 units lower.
GroupPtr pageNumber(Group* parent, int page, double y, std::shared_ptr<Text>& number) {
    auto g = Group::create(parent);
    g->name = "pageNumber";
    g->y = y;
    // The shadow is created first so that the number, added after it, is drawn on top.
    auto shadow = text(g.get(), std::to_string(page), app_consts::numFont, 140, 4);
    shadow->setFillColor(0, 0, 0, 0.4f);
    // The caller gets the number through the reference and the group as the result; animating the
    // group moves number and shadow together.
    number = text(g.get(), std::to_string(page), app_consts::numFont, 140, 0);
    number->setFillColor(colors::toRGB(colors::light2Blue));
    return g;
}

} // namespace

void Popup::share(const std::string& network) {
    const std::string title = params.bookData ? std::string(params.bookData->title) : "";
    const bool taken =
        ShareUtils::shareContent({.displayGroup = content,
                                  .network = network,
                                  .shareType = ShareUtils::SHARE_TYPES::PAGE_COMPLETED,
                                  .data = {{"pageNumber", params.pageNumber}, {"bookTitle", title}},
                                  .toHide = {iconsGroup}});
    // Only a share that was taken earns the achievement; it comes 18 s later whatever became of
    // the popup.
    if (taken)
        performWithDelay(kShareAchievementMs, [] {
            // The callback captures nothing of the popup. Each taken share arms its own timer, so
            // two shares add 2 to the count.
            ++g_unlocks;
            Aches::unlock(Aches::share_page);
        });
}

int shareUnlocks() {
    return g_unlocks;
}

void resetForNewRun() {
    // Only the count goes back to 0; timers already armed are not touched here.
    g_unlocks = 0;
}

PopupPtr create(const Params& p) {
    auto popup = std::shared_ptr<Popup>(new Popup());
    popup->name = "popup_pageCompleted";
    popup->params = p;
    firebase_analytics::reportEvent("popup_page", {{"book", p.bookNumber}, {"page", p.pageNumber}});
    completion_popup::buildFrame(*popup, "res2/popup/popup_pageFinished.png");
    Group* inner = popup->content.get();
    const double h = popup->bg ? popup->bg->height() : 1000;

    // Heights are measured from the popup's middle: with h 1000 the number stands at -300, the
    // word at -140 and the title 95 below the word, at -45.
    auto number = pageNumber(inner, p.pageNumber, -0.3 * h, popup->number);
    completion_popup::enter(number, 1100);

    popup->word = text(inner, "في", app_consts::uiFont, 65, -0.14 * h);
    popup->word->name = "pageWord";
    popup->word->setFillColor(colors::toRGB(colors::light2Blue));
    completion_popup::enter(popup->word, 2200);

    // The book record may be null; the title line then shows the bare word for "book".
    const std::string title = p.bookData ? std::string(p.bookData->title) : "";
    popup->title = text(inner, "كتاب " + title, app_consts::uiFont, 70, -0.14 * h + 95);
    popup->title->name = "bookTitle";
    popup->title->setFillColor(colors::toRGB(colors::light2Blue));
    completion_popup::enter(popup->title, 2300);

    // An empty item name leaves the reward null, and the whole block below is skipped.
    if (!p.image.empty())
        popup->reward = Image::create("res2/map/items/" + p.image + ".png", 0, 0.17 * h, inner);
    if (popup->reward) {
        popup->reward->name = "pageReward";
        // Brings the picture to a height of 250 whatever its own size: one 500 high gets scale
        // 0.5.
        const double s = popup->reward->height() > 0 ? 250 / popup->reward->height() : 1;
        popup->reward->xScale = popup->reward->yScale = s;
        // The look of a collected map item.
        popup->reward->effect.set("duotone");
        // The stage exists only after the effect has been set, and it may still be null, so the
        // colours are set behind a test.
        if (auto* f = popup->reward->effect.stage(FilterKind::Duotone)) {
            f->darkColor = colors::toRGB("#835435");
            f->lightColor = colors::toRGB("#fefcee");
        }
        popup->reward->alpha = 0.9;
        completion_popup::enter(popup->reward, 3300, 2.2);
    }

    std::weak_ptr<Popup> weak = popup;
    completion_popup::addShareRow(*popup, 3200, [weak](const std::string& network) {
        if (auto pp = weak.lock()) pp->share(network);
    });
    return popup;
}

} // namespace vendrix::popup_pageCompleted
