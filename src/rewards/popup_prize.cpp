/*
 * Builds the paper, title, figure, count and buttons for one prize, or a short no-luck message
 * when there is no prize to give, and carries the claim through to the wallet. A doubling does not
 * return to the button that asked for it: it arrives as an OnCoinsChanged event, which marks the
 * prize and swaps the count. Claim button and close icon both end in grant, which starts the
 * flight, closes the container and books the prize on a timer of its own. The granted flag, shared
 * by these paths, keeps a prize from being claimed twice.
 */
#include "rewards/popup_prize.h"

#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/comm/utils.h"
#include "engine/image.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "rewards/ads/comm_videoNetworks.h"
#include "core/Bg9Parts.h"
#include "ui/IncValEffect.h"
#include "core/Sounds.h"
#include "core/colors.h"
#include "ui/kit_text.h"

namespace vendrix {

using namespace engine;

namespace {

// Pops an element in: from half its scale and transparent to its place, after delay ms.
void popIn(const DisplayObjectPtr& o, double delay, std::function<void()> onComplete = {}) {
    // The end values are the scale and alpha the object has now, so its scale must be set before
    // this call; a scale of 0.86 starts from 0.43. Position is not animated, so callers may still
    // move the object afterwards, as build does with the figure.
    if (!o) return;
    transition::from(
        o, {.props = {{"xScale", o->xScale * 0.5}, {"yScale", o->yScale * 0.5}, {"alpha", 0}},
            .delay = delay,
            .easing = comm_utils::inOutCubicOvershoot2,
            .onComplete = std::move(onComplete)});
}

std::string font(std::string_view role) {
    return kit_text::fontOf(role);
}

// The flight of a claim and the moment the prize is granted, both counted from the claim.
constexpr double kFlyDelay = 200, kFlyTime = 650, kShrinkDelay = 600, kShrinkTime = 250;
// The flight ends at the same moment, 200 + 650 = 850 ms, so the prize is booked just as the
// figure arrives.
constexpr double kGrantAt = kShrinkDelay + kShrinkTime; // 850 ms

} // namespace

std::shared_ptr<popup_prize> popup_prize::create(PrizePopupOptions options) {
    // The object needs an owning shared_ptr before build or buildNone runs, because both call
    // shared_from_this.
    auto p = std::shared_ptr<popup_prize>(new popup_prize());
    p->name = "popup_prize_content";
    p->m_options = std::move(options);
    p->prize = p->m_options.prize;
    p->prizeTarget = p->m_options.prizeTarget;
    p->onGranted = p->m_options.onGranted;
    // The listener holds the content weakly, so the subscription does not keep it alive; destroy
    // takes it off by the stored id.
    std::weak_ptr<DisplayObject> weak = p;
    p->m_coinsListener = Runtime::get().addEventListener(
        "OnCoinsChanged",
        [weak](Event& e) {
            auto self = std::static_pointer_cast<popup_prize>(weak.lock());
            if (self && e.data.is_object() && e.data.contains("change") &&
                e.data["change"].value("double", false))
                self->doublePrize();
            return false;
        },
        Owner{});
    // A missing prize, None and a type above LAST get the same no-luck layout, so build can use
    // prize without a check.
    if (!p->prize || p->prize->type <= Prize::None || p->prize->type > Prize::LAST)
        p->buildNone();
    else
        p->build();
    return p;
}

void popup_prize::buildNone() {
    const double h = m_options.height;
    ignoreBack = true;
    bg = comm_utils::createPopupPaperBg(this, h);
    auto text = newDText({.text = "حظاً أوفر !\n:-(",
                          .font = font(app_consts::oldFont),
                          .fontSize = 70,
                          .y = -0.15 * h,
                          .parent = this,
                          .t1Color = std::string(colors::brownText),
                          .skipT2 = true});
    popIn(text, 200);
    TextOptions label;
    label.text = "حسناً";
    label.font = font(app_consts::bold);
    label.fontSize = 65;
    std::weak_ptr<DisplayObject> weak = shared_from_this();
    SpineButtonOptions bo;
    bo.color = "red";
    bo.width = 300;
    bo.mix = 0;
    bo.parent = this;
    bo.tag = Text::create(label);
    bo.onTap = [weak](Event&) {
        // The button just closes the popup: there is nothing to grant, so the wallet is not
        // touched.
        if (auto self = std::static_pointer_cast<popup_prize>(weak.lock()))
            if (auto c = self->getPopup()) c->close();
        return true;
    };
    auto ok = SpineButton::create(std::move(bo));
    ok->name = "prizeOk";
    ok->y = h / 2 - ok->contentHeight() / 2;
    popIn(ok, 500);
    claimButton = ok;
}

void popup_prize::build() {
    const double h = m_options.height;
    const bool box = prize->type == Prize::Box;

    header = Group::create();
    Image::create("res2/popup/popupRibbon_gold.png", 0, 0, header.get());
    Image::create("res2/popup/popupText_congrats.png", 0, -28, header.get());
    bg = comm_utils::createPopupPaperBg(this, h, {.header = header});

    std::string titleText = m_options.subTitle ? *m_options.subTitle
                            : box              ? "ربحت الجائزة الكبرى !!"
                                               : "ربحت";
    double titleSize = m_options.subTitle ? 50 : box ? 62 : 65;
    title = newDText({.text = titleText,
                      .font = font(app_consts::oldFont),
                      .fontSize = titleSize,
                      .y = header->y + h / 6,
                      .parent = this,
                      .t1Color = std::string(colors::brownText),
                      .skipT2 = true});
    popIn(title, 300);

    // The figure may be null, so later uses test prizeObj. Its idle animation is added once it has
    // popped in.
    prizeObj = prize->buildObject(1);
    if (prizeObj) {
        insert(prizeObj);
        prizeObj->y = box ? 60 : 100;
        std::weak_ptr<SkeletonView> fig = prizeObj;
        popIn(prizeObj, 700, [fig] {
            if (auto f = fig.lock()) f->addAnimation("idle", true);
        });
    }

    // A count of 1 is not written; doublePrize relies on that and shows 2x for it.
    if (prize->count > 1) {
        const std::string numFont = font(app_consts::numFont);
        if (m_options.animPrize) {
            countText = IncValEffect::create({.parent = this,
                                              .font = numFont,
                                              .fontSize = 120,
                                              .t1Color = std::string(colors::bronze),
                                              .lastVal = static_cast<int>(prize->count),
                                              .totalTime = 1200,
                                              .delay = 1000});
            countText->alpha = 0;
            transition::to(countText, {.props = {{"alpha", 1}}, .delay = 500});
        } else {
            countText = newDText({.text = std::to_string(prize->count),
                                  .font = numFont,
                                  .fontSize = 120,
                                  .parent = this,
                                  .t1Color = std::string(colors::bronze),
                                  .skipT2 = true});
            popIn(countText, 500);
        }
        // Figure and count share the row, the count on the left. With a figure 200 wide and 160
        // high and a count 120 wide, the figure's centre moves to x 60 and the count's to -100 -
        // 40 = -140, y 56: the figure starts at -40, the count ends at -80, and 40 units stay
        // between them.
        double figW = prizeObj ? prizeObj->contentWidth() : 0;
        double figH = prizeObj ? prizeObj->contentHeight() : 0;
        if (prizeObj) prizeObj->x += countText->contentWidth() / 2;
        countText->x = -figW / 2 - 40;
        countText->y = 0.35 * figH;
    }

    // A share is offered even when no video is available; with neither, the claim button stands
    // alone.
    const bool offer = m_options.share2Double || comm_videoNetworks::isAvailable();
    if (!offer) {
        ignoreBack = true; // the claim is the only way out
        addClaimButton(0.86);
        return;
    }

    ignoreBack = true;
    // With an offer open, closing is blocked: the close icon and the claim button clear blockClose
    // themselves before they call grant, whose own close call comes 600 ms later.
    blockClose = true;
    std::weak_ptr<DisplayObject> weak = shared_from_this();
    auto icon = bg->showCloseIcon();
    closeIconImage = icon;
    if (icon) icon->name = "prizeClose";
    if (icon)
        icon->addEventListener("tap", [weak](Event&) {
            auto self = std::static_pointer_cast<popup_prize>(weak.lock());
            if (!self || self->granted) return true;
            Sounds::play(Sounds::tap);
            self->blockClose = false;
            self->grant();
            // This runs in the tap itself, before the popup closes at 600 ms and the prize is
            // booked at 850 ms, so a caller must not expect the new balance here.
            if (self->m_options.onClosed) self->m_options.onClosed();
            return true;
        });

    auto label = Group::create();
    const std::string numFont = font(app_consts::numFont);
    TextOptions w1{.text = "ضاعف", .font = numFont, .fontSize = 60};
    TextOptions w2{.text = "الجائزة", .font = numFont, .fontSize = 60};
    w1.align = w2.align = TextAlign::Center;
    auto t1 = Text::create(w1, label.get());
    auto t2 = Text::create(w2, label.get());
    t1->x = t2->x = -45;
    t1->y = -30, t2->y = 28;
    auto pic = Image::create(m_options.share2Double ? "res2/popup/icon_controller.png"
                                                    : "res2/popup/clapperboard.png",
                             0, 0, label.get());
    if (pic) pic->x = 125, pic->y = -12;
    // The tag grows with its word, so the white word never spills onto the paper.
    TextOptions tagText{.text = m_options.share2Double ? "شارك" : "إعلان",
                        .font = numFont,
                        .fontSize = 50,
                        .align = TextAlign::Center};
    auto word = Text::create(tagText);
    // At least 100 units wide: a word of 60 keeps 100, a word of 90 gets 120.
    auto tag =
        GreenTag::create({.parent = label.get(), .width = std::max(100.0, word->width() + 30)});
    tag->insert(word);
    tag->x = 170, tag->y = 62;
    SpineButtonOptions bo;
    bo.jsonFile = "buttonDoublePrize.json";
    bo.parent = this;
    bo.tag = label;
    bo.onTap = [weak](Event&) {
        auto self = std::static_pointer_cast<popup_prize>(weak.lock());
        if (!self || self->granted) return true;
        // A caller's own handler takes over completely: the button and the close icon stay, no
        // video is started here, and doubleTapped is left false, so the button can be pressed
        // again.
        if (self->m_options.onDoublePressed) {
            self->m_options.onDoublePressed(self->doubleButton);
            return true;
        }
        if (!comm_videoNetworks::isAvailable() || self->doubleTapped) return true;
        self->doubleTapped = true;
        comm_utils::addDismissTransition(self->doubleButton);
        if (self->closeIconImage) {
            // The icon is dropped here and in bg, so neither keeps a pointer to a removed image;
            // from now on the claim button is the way out.
            self->closeIconImage->removeSelf();
            self->closeIconImage.reset();
            if (self->bg) self->bg->closeIcon.reset();
        }
        self->watchForDouble();
        // It takes the double button's place, at the same y, and pops in after a second, whether
        // or not the video brings the reward.
        self->addClaimButton(self->m_options.share2Double ? 1 : 0.86);
        return true;
    };
    doubleButton = SpineButton::create(std::move(bo));
    doubleButton->name = "prizeDouble";
    doubleButton->y = h / 2 - 80;
    std::weak_ptr<SpineButton> db = doubleButton;
    popIn(doubleButton, 1000, [db] {
        if (auto b = db.lock()) {
            b->queue("idle");
            b->queue("idle", false, 3);
        }
    });
}

void popup_prize::addClaimButton(double scale) {
    TextOptions label{.text = "إستلم", .font = font(app_consts::uiFont), .fontSize = 70};
    std::weak_ptr<DisplayObject> weak = shared_from_this();
    SpineButtonOptions bo;
    bo.jsonFile = "buttonDefault3_green.json";
    bo.mix = 0;
    bo.scale = scale;
    bo.parent = this;
    bo.tag = Text::create(label);
    bo.onTap = [weak](Event&) {
        if (auto self = std::static_pointer_cast<popup_prize>(weak.lock())) {
            self->blockClose = false;
            self->grant();
        }
        return true;
    };
    claimButton = SpineButton::create(std::move(bo));
    claimButton->name = "prizeClaim";
    claimButton->y = m_options.height / 2 - 80;
    popIn(claimButton, 1000);
}

void popup_prize::watchForDouble() {
    // Kind and count are written before the video starts, so they are in place whenever its reward
    // is handled.
    app_settings::set("VidwatchedFor", "double");
    app_settings::set("VidwatchedDoubleItem", nlohmann::json::array({prize->type, prize->count}));
    comm_videoNetworks::show();
}

void popup_prize::doublePrize() {
    if (!prize) return;
    // The count stays as it is and the doubling lives in the flag, so the text below can be worked
    // out again: 50 shows 100 on each call.
    prize->doubled = true;
    if (countText) {
        auto old = countText;
        transition::to(old, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                             .delay = 1300,
                             .onComplete = [old] { old->removeSelf(); }});
    }
    auto fresh = newDText({.text = prize->count == 1 ? "2x" : std::to_string(prize->count * 2),
                           .font = font(app_consts::numFont),
                           .fontSize = 125,
                           .parent = this,
                           .t1Color = std::string(colors::bronze),
                           .skipT2 = true});
    if (countText) {
        fresh->x = countText->x;
        fresh->y = countText->y;
    } else {
        // No count was shown, so the figure has to make room: a 2x that is 100 wide goes to x -102
        // and the figure slides to 65.
        fresh->x = -fresh->contentWidth() - 2;
        fresh->y = 50;
        if (prizeObj) {
            std::weak_ptr<SkeletonView> fig = prizeObj;
            transition::to(prizeObj, {.props = {{"x", fresh->contentWidth() / 2 + 15}},
                                      .time = 150,
                                      .delay = 1400,
                                      .easing = "inBack",
                                      .onComplete = [fig] {
                                          if (auto f = fig.lock()) f->addAnimation("idle", true);
                                      }});
        }
    }
    transition::from(fresh, {.props = {{"xScale", 2.5}, {"yScale", 2.5}, {"alpha", 0}},
                             .time = 1000,
                             .delay = 1000,
                             .easing = comm_utils::inOutCubicOvershoot2,
                             .onStart = [] { Sounds::play(Sounds::doubleprize, 200); }});
    countText = fresh;
}

void popup_prize::grant() {
    if (granted || !prize) return;
    // Set before anything else, since the buttons stay on screen until the container closes and
    // can be tapped again.
    granted = true;
    // A strong pointer this time: the timer at the end keeps the content, its prize and its
    // callback alive until the prize is booked.
    auto self = std::static_pointer_cast<popup_prize>(shared_from_this());
    auto container = getPopup();

    // The figure leaves the content for the container's own layer, keeping its place on screen.
    if (prizeObj && container) {
        // The screen point is taken before the insert, because the figure's x and y mean another
        // place once its parent changes.
        Point at = prizeObj->localToContent(0, 0);
        container->insert(prizeObj);
        Point local = container->contentToLocal(at);
        prizeObj->x = local.x;
        prizeObj->y = local.y;
        // Without a target the figure shrinks where it stands. With one, flight (200 to 850 ms)
        // and shrinking (600 to 850 ms) overlap, but they animate different properties, so neither
        // disturbs the other.
        if (prizeTarget) {
            Point target = container->contentToLocal(prizeTarget->localToContent(0, 0));
            transition::to(prizeObj, {.props = {{"x", target.x}, {"y", target.y}},
                                      .time = kFlyTime,
                                      .delay = kFlyDelay,
                                      .easing = "inOutSine"});
        }
        std::weak_ptr<comm_utils::PopupContainer> box = container;
        transition::to(prizeObj, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                                  .time = kShrinkTime,
                                  .delay = kShrinkDelay,
                                  .onStart = [box] {
                                      if (auto c = box.lock()) c->close();
                                  }});
    } else if (container) {
        std::weak_ptr<comm_utils::PopupContainer> box = container;
        performWithDelay(kShrinkDelay, [box] {
            if (auto c = box.lock()) c->close();
        });
    }
    // The grant does not hang on the figure, which goes with the container: it comes at its time
    // even when the container is already gone.
    performWithDelay(kGrantAt, [self] {
        if (self->prizeTarget)
            comm_utils::beatTransition2(self->prizeTarget, 400, 50, 1, 0, 1.06, true);
        auto change = self->prize->grant();
        if (self->onGranted) self->onGranted(change);
    });
}

void popup_prize::destroy() {
    if (m_coinsListener) {
        Runtime::get().removeEventListener("OnCoinsChanged", m_coinsListener);
        m_coinsListener = 0;
    }
    if (prizeObj) {
        // The figure may hang in the container by now, so it is disposed through the content's own
        // pointer. The prize, its target and onGranted are kept, as the grant's timer may still
        // need them.
        prizeObj->despose();
        prizeObj.reset();
    }
    if (doubleButton) {
        doubleButton->despose();
        doubleButton.reset();
    }
    PopupContent::destroy();
}

} // namespace vendrix
