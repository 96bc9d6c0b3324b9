/*
 * Shows a content object as a popup over the current screen and takes it through opening, closing
 * and removal. showPopup builds a container holding the overlay, the content group and the close
 * icon, starts their entrances and registers a back handler. Overlay tap, icon and back key all
 * lead to close(), which may refuse, then starts the exits and leaves the removal to finish(). The
 * flags closing and m_gone keep each stage from running twice. The rest builds the dimming overlay
 * and two kinds of popup background.
 */
#include "core/comm/PopupContainer.h"

#include <algorithm>

#include "core/comm/utils.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "core/colors.h"

namespace vendrix::comm_utils {

using namespace engine;

namespace {

constexpr double kOverlayTapGuardMs = 1000;

// The overlay scene's view when one is shown, else the current scene's, else the stage's top.
Group* popupParent() {
    auto& composer = Composer::get();
    if (auto ov = composer.overlay()) return ov->view().get();
    if (auto cur = composer.currentScene()) return cur->view().get();
    return Display::get().top().get();
}

// Gives each popup its own transition tag, so cancelling one popup's opening leaves the others
// moving.
int g_popupSerial = 0;

} // namespace

std::shared_ptr<PopupContent> PopupContent::create() {
    return std::shared_ptr<PopupContent>(new PopupContent());
}

PopupContainerPtr showPopup(const PopupContentPtr& content, ShowPopupOptions o) {
    // Tested before anything is built, so a null content leaves the screen untouched.
    if (!content) return nullptr;
    const auto& d = Display::get();
    // 1. The container, above the current screen.
    auto container = PopupContainerPtr(new PopupContainer());
    container->name = "popupContainer";
    popupParent()->insert(container);
    container->m_openTag = "popupOpen#" + std::to_string(++g_popupSerial);
    container->m_hideAnim = o.hideAnim;
    container->m_overlayHideDelay = o.overlayHideDelay;
    container->m_overlayHideTime = o.overlayhideTime;
    // A container removed with its screen takes its back handler with it.
    container->addEventListener("finalize", [raw = container.get()](Event& e) {
        // Only the container's own finalize counts, not one that names another object as its
        // target. The raw pointer keeps the container from owning itself through its listener.
        if (e.target == raw) {
            raw->dropBackHandler();
            // From here on close() starts no exit and finish() does nothing, so a popup removed
            // with its screen never calls onTotallyClosed.
            raw->m_gone = true;
        }
        return false;
    });

    // 2. The content knows its container; the callbacks are the container's.
    content->m_popup = container;
    container->m_content = content;
    container->onClosed = std::move(o.onClosed);
    container->onTotallyClosed = std::move(o.onTotallyClosed);
    container->beforeClose = std::move(o.beforeClose);

    // 3. The overlay. A tap on it closes the popup once a second has passed, and is consumed.
    std::weak_ptr<PopupContainer> weak = container;
    // The callbacks are kept by objects inside the container, so they hold it weakly; a strong
    // pointer would form a cycle and it would never be freed.
    std::function<bool()> overlayTap = [weak] {
        if (auto c = weak.lock())
            if (c->buildTime && Clock::get().nowMs() - *c->buildTime > kOverlayTapGuardMs)
                c->close();
        return true;
    };
    // An overlay passed in wins over overlayAlpha. With neither there is no overlay, and close()
    // lets the content's exit finish the popup instead.
    if (o.overlay) {
        container->insert(o.overlay);
        container->overlay = o.overlay;
        if (o.closeOnTapOverlay)
            o.overlay->addEventListener("tap", [overlayTap](Event&) { return overlayTap(); });
    } else if (o.overlayAlpha != 0) {
        // With closeOnTapOverlay off an empty function is passed, and the overlay then only
        // swallows taps.
        container->overlay =
            createBgOverlay(container.get(), o.overlayAlpha, o.delay, o.overlayShowTime,
                            o.closeOnTapOverlay ? overlayTap : std::function<bool()>{});
        container->overlay->name = "popupOverlay";
    }
    // The second is counted from this call, not from the end of the delay: with a delay of 400 ms,
    // taps begin to close the popup 600 ms after the opening starts.
    if (o.closeOnTapOverlay && container->overlay) container->buildTime = Clock::get().nowMs();

    // 4. The close icon's touch area stays in the content; the picture is lifted out below.
    auto icon = content->closeIcon;
    if (icon) {
        icon->isVisible = false;
        // The area is 1.4 times the icon's size each way. The true given to close() is the
        // closeArg that onClosed receives.
        addTouchArea({.object = icon,
                      .parent = content.get(),
                      .widthMult = 1.4,
                      .heightMult = 1.4,
                      .noSound = true,
                      .touchEffect = true,
                      .easyTap = true,
                      .onTap =
                          [weak](const DisplayObjectPtr&) {
                              if (auto c = weak.lock()) c->close(false, 0, true);
                              return true;
                          }})
            ->name = "popupCloseArea";
    }

    // 5. The content group at (x, y).
    auto group = Group::create(container.get());
    // The animations move and scale this group, so the content's own position and scale stay as
    // its maker set them.
    group->name = "popupContent";
    group->insert(content);
    group->x = o.x.value_or(d.contentCenterX());
    group->y = o.y.value_or(d.contentCenterY());

    // 6. The close icon at the same place on screen, out of reach of the content's scaling.
    if (icon) {
        // Has to come after the group is placed and before the opening shrinks it, since the icon
        // keeps the place it has on screen at this moment.
        changeObjGroup(icon, *container, true);
        container->m_closeIcon = icon;
    }

    // 7. The opening.
    container->contentGroup = group;
    // The simple opening does not carry m_openTag, so its handle is kept for close() to cancel.
    // openElastic reads contentGroup, which is why that is set first.
    if (o.showAnim == popupAnim::simplePopup)
        container->m_openHandle = addShowupTransition(group, {.delay = o.delay});
    else
        container->openElastic(o.delay);

    // 8. The close icon's entrance.
    if (icon) container->animateCloseIconIn();

    // 9. The sound.
    if (!o.noSound) {
        auto sound = o.openSound.value_or(Sounds::popupOpen);
        if (o.delay > 0)
            Sounds::play(sound, o.delay);
        else
            Sounds::play(sound);
    }

    // 10. The back handler.
    container->m_backId = Composer::get().pushPopupBack([weak] {
        auto c = weak.lock();
        return c ? c->onBackKey() : false;
    });
    return container;
}

void PopupContainer::openElastic(double delay) {
    auto g = contentGroup;
    // Read before the group is moved, because the steps aim at absolute positions around the
    // resting place.
    const double y0 = g->y;
    g->xScale = 0.02;
    g->yScale = 0.0001;
    g->y = y0 - 37;
    struct Step {
        double at, time, sx, sy;
        const char* scaleEase;
        double y;
    };
    // With y0 = 400 the group starts at 363, rises to 266 by 200 ms, overshoots to 419 by 400 ms
    // and settles at 400 at 471 ms, while the scale grows past full width and returns to 1.
    const Step steps[] = {{0, 200, 0.5, 0.65, "linear", y0 - 134},
                          {200, 200, 1.12, 0.97, "outSine", y0 + 19},
                          {401, 70, 1, 1, "outSine", y0}};
    for (const auto& s : steps) {
        // Scale and position run as two transitions because they use different easings; both carry
        // the tag so that close() stops them together.
        transition::to(g, {.props = {{"xScale", s.sx}, {"yScale", s.sy}},
                           .time = s.time,
                           .delay = delay + s.at,
                           .easing = s.scaleEase,
                           .tag = m_openTag});
        transition::to(g, {.props = {{"y", s.y}},
                           .time = s.time,
                           .delay = delay + s.at,
                           .easing = "inOutQuad",
                           .tag = m_openTag});
    }
}

void PopupContainer::animateCloseIconIn() {
    auto icon = m_closeIcon;
    // The resting angle, set first because the delta entrance below ends at the current values: it
    // turns from 20 - 180 = -160 degrees back to 20.
    icon->rotation = 20;
    std::weak_ptr<DisplayObject> weakIcon = icon;
    transition::from(icon, {.props = {{"x", -100},
                                      {"y", -50},
                                      {"xScale", -0.99},
                                      {"yScale", -0.99},
                                      {"rotation", -180}},
                            .time = 250,
                            .delay = 100,
                            .delta = true,
                            .tag = m_openTag,
                            .onStart = [weakIcon] {
                                if (auto i = weakIcon.lock()) i->isVisible = true;
                            }});
    // The entrance ends at 100 + 250 = 350 ms. One millisecond later the icon is tipped to 35
    // degrees and swings back to 20, a small settling movement.
    performWithDelay(
        351,
        [weakIcon, tag = m_openTag] {
            auto i = weakIcon.lock();
            if (!i) return;
            i->rotation = 35;
            transition::to(i, {.props = {{"rotation", 20}}, .time = 170, .tag = tag});
        },
        1, Owner(icon));
    // The delta entrance shows its start at once; the icon stays hidden until it starts.
    icon->isVisible = false;
}

// Two stages: a 200 ms squash relative to the current shape, then a 270 ms flight upwards to
// absolute values. Only the second carries done, so it runs once, after delay + 470 ms.
void PopupContainer::exitElastic(double delay, std::function<void()> done) {
    auto g = contentGroup;
    const auto& d = Display::get();
    // From scale 1 this gives 1.055 wide and 0.945 high, with the group 16 lower.
    transition::to(g, {.props = {{"xScale", 0.055}, {"yScale", -0.055}, {"y", 16}},
                       .time = 200,
                       .delay = delay,
                       .easing = "inOutQuad",
                       .delta = true});
    // Half the larger height, negated: a screen of 1280 and a container of 1500 give -750.
    const double above = -std::max(d.contentHeight() / 2, height() / 2);
    transition::to(g, {.props = {{"xScale", 0.9}, {"yScale", 1.1}, {"y", above}},
                       .time = 270,
                       .delay = delay + 200,
                       .easing = "inOutQuad",
                       .onComplete = std::move(done)});
}

// False means that the close was refused; true means that it has started, was already running, or
// that the popup is gone. onClosed runs at the start of the exit and onTotallyClosed after the
// removal.
bool PopupContainer::close(bool skipOverlayFade, double delay, CloseArg closeArg,
                           std::function<void()> beforeDestroy) {
    // 1-3. Refusals first, then a close already under way.
    if (beforeClose && !beforeClose()) return false;
    // beforeClose has already been asked by now, and it is asked again on each call, even during a
    // running exit, so it must tolerate repeated calls.
    if (m_content && m_content->blockClose) return false;
    if (closing || m_gone) return true;
    // 4-5.
    if (m_hideAnim != popupAnim::simplePopup) Sounds::play(Sounds::popupClose, 180.0);
    // Set before any callback below, so an onClosed that calls close() again gets true and starts
    // no second exit.
    closing = true;
    // The exit starts from wherever the opening stands.
    transition::cancelTag(m_openTag);
    if (m_openHandle) transition::cancel(m_openHandle);
    // The exit transitions hold this weakly: if the screen takes the container away meanwhile,
    // there is nothing left to finish.
    std::weak_ptr<PopupContainer> weak =
        std::static_pointer_cast<PopupContainer>(shared_from_this());
    auto finishLater = [weak, beforeDestroy] {
        if (auto c = weak.lock()) c->finish(beforeDestroy);
    };
    // 6. The close icon flies off.
    if (m_closeIcon) {
        std::weak_ptr<DisplayObject> icon = m_closeIcon;
        // Delta values are offsets, so the target scale has the current one subtracted: from 1 the
        // offset is -0.99, which ends at 0.01.
        transition::to(m_closeIcon, {.props = {{"x", -43},
                                               {"xScale", 0.01 - m_closeIcon->xScale},
                                               {"yScale", 0.01 - m_closeIcon->yScale},
                                               {"rotation", -180}},
                                     .time = 270,
                                     .delay = delay,
                                     .delta = true,
                                     .onComplete = [icon] {
                                         if (auto i = icon.lock()) i->isVisible = false;
                                     }});
    }
    // 7.
    dropBackHandler();
    // 8. The overlay's fade finishes the popup, unless it is skipped.
    const bool overlayFinishes = overlay && !skipOverlayFade;
    // finish() runs when this fade ends, whatever the content is doing. The elastic exit needs 470
    // ms, so a shorter overlayHideDelay plus overlayhideTime cuts it off.
    if (overlayFinishes)
        transition::to(overlay, {.props = {{"alpha", 0}},
                                 .time = m_overlayHideTime,
                                 .delay = m_overlayHideDelay + delay,
                                 .onComplete = finishLater});
    // 9. The content's exit.
    std::function<void()> exitDone;
    // Exactly one of the two exits gets finishLater: the content's when there is no overlay or its
    // fade is skipped.
    if (!overlayFinishes) exitDone = finishLater;
    if (m_hideAnim == popupAnim::simplePopup)
        addDismissTransition(contentGroup, {.onComplete = exitDone ? exitDone : [] {}});
    else
        exitElastic(delay, exitDone);
    // 10.
    if (onClosed) {
        // Called through a copy, so the callback may replace or clear onClosed while it runs.
        auto fn = onClosed;
        fn(closeArg);
    }
    return true;
}

// The order matters to callbacks: beforeDestroy runs with the overlay gone but the content still
// whole, and onTotallyClosed runs when everything has been removed.
void PopupContainer::finish(const std::function<void()>& beforeDestroy) {
    if (m_gone) return;
    m_gone = true;
    // Removing the container from its parent may drop the last other reference; this one keeps its
    // members valid to the end of the method.
    auto keep = shared_from_this();
    if (overlay) overlay->removeSelf();
    if (beforeDestroy) beforeDestroy();
    if (m_content) {
        m_content->destroy();
        m_content->m_popup.reset();
    }
    removeSelf();
    // The callback held now, so one set during the exit counts.
    if (auto fn = onTotallyClosed) fn();
}

// An id of 0 means that no handler is registered, so close() and the finalize listener can both
// call this in either order.
void PopupContainer::dropBackHandler() {
    if (m_backId) Composer::get().removePopupBack(m_backId);
    m_backId = 0;
}

bool PopupContainer::onBackKey() {
    if (m_content && !m_content->ignoreBack && (m_content->closeIcon || m_content->closeable))
        close(false);
    // The key is consumed even when the popup may not close, so it does not act on the screen
    // beneath.
    return true;
}

// ---- overlay and backgrounds ----

std::shared_ptr<Rect> createBgOverlay(Group* parent, double alpha, double delay,
                                      std::optional<double> time, std::function<bool()> onTap) {
    const auto& d = Display::get();
    // Uses the actual content size, so the bars beyond the nominal content area are covered as
    // well.
    auto rect = Rect::create(d.contentCenterX(), d.contentCenterY(), d.actualContentWidth(),
                             d.actualContentHeight(), parent);
    rect->setFillColor(0, 0, 0, 1);
    rect->alpha = alpha;
    // Keeps the overlay catching touches while its alpha is 0, which is where the fade-in begins.
    rect->isHitTestable = true;
    rect->addEventListener("touch", [](Event&) { return true; });
    rect->addEventListener("tap",
                           [onTap = std::move(onTap)](Event&) { return onTap ? onTap() : true; });
    TransitionParams fade{.props = {{"alpha", 0}}, .delay = delay};
    if (time) fade.time = *time;
    // A "from" transition ends at the present value, so the alpha set above is the target and 0
    // the start. Without a time the engine's default length applies.
    transition::from(rect, std::move(fade));
    return rect;
}

DialogBgPtr buildDialogBg(Group* parent, double width, double height, bool withClose,
                          std::function<bool(const DialogBgPtr&)> onClose, std::string_view,
                          std::optional<std::string> headerColor, double) {
    auto bg = std::make_shared<DialogBg>();
    bg->name = "dialogBg";
    if (parent) parent->insert(bg);
    bg->frame = Bg9Parts::newSimplePopup(bg.get(), width, height);
    bg->frame->name = "dialogFrame";
    // Taps on the frame stop here; otherwise one could reach the overlay behind and close the
    // popup.
    bg->frame->addEventListener("tap", [](Event&) { return true; });
    bg->frame->addEventListener("touch", [](Event&) { return true; });
    if (!withClose) return bg;

    auto holder = Group::create(bg.get());
    holder->name = "dialogClose";
    auto img = Image::create("res/ui2/popup/common/popup_close.png", 0, 0, holder.get());
    if (!img) return bg; // a missing picture leaves the frame without its button
    img->name = "dialogCloseImage";
    const double c = bg->frame->tr ? bg->frame->tr->width() : 0;
    // A header colour moves the button up into the header and leaves it untinted. With width 600,
    // height 400, c = 50 and a picture 60 wide it stands at (273, -195), without a header at (260,
    // -160).
    if (headerColor) {
        img->y = -height / 2 + 0.1 * c;
        img->x = width / 2 - 0.45 * img->width();
    } else {
        img->y = -height / 2 + 0.8 * c;
        img->x = width / 2 - 0.8 * c;
        img->tint = colors::toRGB(colors::darkBlue);
    }
    std::weak_ptr<DialogBg> weak = bg;
    addTouchArea({.object = img,
                  .widthMult = 2.5,
                  .heightMult = 2.5,
                  .touchEffect = true,
                  .easyTap = true,
                  .onTap = [weak, onClose](const DisplayObjectPtr&) {
                      auto b = weak.lock();
                      // Without an onClose, or once the background is gone, the tap is still
                      // consumed.
                      return b && onClose ? onClose(b) : true;
                  }});
    bg->closeIcon = holder;
    return bg;
}

std::shared_ptr<Image> PopupPaperBg::showCloseIcon() {
    // 825 is the body width that createPopupPaperBg uses. A body 500 high puts the icon at y =
    // -300, which is 50 above the body's top edge.
    const double bw = body ? body->width() : 825, bh = body ? body->height() : 0;
    closeIcon = Image::create("res2/popup/bttnClose.png", 0.45 * bw, -0.6 * bh, this);
    if (closeIcon) closeIcon->name = "paperClose";
    return closeIcon;
}

PopupPaperBgPtr createPopupPaperBg(Group* parent, double height, PaperBgOptions o) {
    auto bg = std::make_shared<PopupPaperBg>();
    bg->name = "paperBg";
    if (parent) parent->insert(bg);
    // The whole group is scaled at the end, so the height is divided first: 600 at a scale of 0.8
    // gives 750, which shows as 600. The scale must not be 0.
    double h = height / o.widthScale;
    if (o.header) h += o.header->height();
    bg->body = ImageRect::create("res2/popup/popupSimple_center.png", 825, h, bg.get());
    bg->top = Image::create("res2/popup/popupSimple_top.png", 0, 0, bg.get());
    bg->bottom = Image::create("res2/popup/popupSimple_bottom.png", 0, 0, bg.get());
    if (bg->top) {
        bg->top->x = -1;
        // Half the body plus half the picture makes the edges meet. The top and bottom pieces
        // therefore add to the requested height.
        bg->top->y = -h / 2 - bg->top->height() / 2;
    }
    if (bg->bottom) {
        bg->bottom->x = 2.5;
        bg->bottom->y = h / 2 + bg->bottom->height() / 2;
    }
    if (o.header) {
        bg->insert(o.header);
        o.header->y = -h / 2 + 100;
    }
    bg->xScale = bg->yScale = o.widthScale;
    // Puts the paper behind siblings already in the parent, so it can be created after the content
    // it carries.
    bg->toBack();
    return bg;
}

} // namespace vendrix::comm_utils
