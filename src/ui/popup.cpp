/*
 * Builds message popups in two stages: resolve() turns the parameters into sizes, sound and
 * position, then build() fills a MessageContent from them. The popup's behaviour comes in through
 * Hooks, so build() knows nothing of how it is closed. For the in-place variant, show() supplies
 * hooks that mark the popup answered and close its container, which receives the button's
 * callback. The container keeps the Popup2 alive, the Popup2 holds the content, and the references
 * back are weak.
 */
#include "ui/popup.h"

#include <algorithm>

#include "core/app_consts.h"
#include "core/comm/utils.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/transition.h"
#include "ui/colors.h"
#include "ui/kit_text.h"
#include "ui/popup_build.h"
#include "ui/popup_scene.h"

namespace vendrix::popup {

using namespace engine;

namespace {

std::string boldFont() {
    return kit_text::fontOf(app_consts::bold);
}

std::shared_ptr<Text> blueText(const std::string& s, double size, double width, Group* parent) {
    TextOptions o;
    o.text = s;
    o.font = boldFont();
    o.fontSize = size;
    o.width = width;
    o.align = TextAlign::Center;
    auto t = Text::create(o, parent);
    t->setFillColor(colors::toRGB(colors::textBlue));
    return t;
}

} // namespace

// At 640 units the ratio is 0.25 + 0.75 * 0.8 = 0.85. It reaches 0.925 just below 720 and steps to
// 1 there.
double defaultScaleRatio(double c) {
    return c < 0.9 * 800 ? 0.25 + 0.75 * c / 800 : 1;
}

// The space left over is split into n + 1 equal gaps, and x is measured from the middle. Two
// buttons of 220 in 508 leave gaps of 22.67 and sit at -121.33 and 121.33; a single one lands on
// 0.
double columnX(int i, int n, double b, double w) {
    return b * (i - 0.5) + i * (w - n * b) / (n + 1) - w / 2;
}

std::shared_ptr<MessageContent> MessageContent::create() {
    // The constructor is protected, which rules out make_shared here.
    return std::shared_ptr<MessageContent>(new MessageContent());
}

void MessageContent::destroy() {
    if (positive) positive->despose();
    if (negative) negative->despose();
    removeSelf();
}

namespace detail {

Resolved resolve(PopupParams p, bool inPlace) {
    const auto& d = Display::get();
    Resolved r;
    // A side given both a text and a group counts as one button, matching build(), where the group
    // wins.
    r.buttons =
        (p.positiveText || p.positiveGroup ? 1 : 0) + (p.negativeText || p.negativeGroup ? 1 : 0);
    if (!p.sound)
        r.sound = inPlace && p.showUpAnim != popupAnim::simplePopup ? Sounds::popupOpen
                                                                    : Sounds::dialogAppear;
    else
        r.sound = *p.sound;
    r.ratio = p.scaleRatio.value_or(defaultScaleRatio(d.contentWidth()));
    r.frameWidth = p.width * r.ratio;
    r.textSize = p.textFontSize * r.ratio;
    if (p.height) {
        r.height = *p.height;
    } else {
        double textH = 0;
        if (p.text) {
            // A parentless text is laid out just to measure its wrapped height, at the font size
            // build() uses. A text 120 high gives a popup of 120 + 190 + 50 = 360, or 460 with the
            // buttons inside.
            auto probe = blueText(*p.text, r.textSize, 0.84 * r.frameWidth, nullptr);
            textH = probe->height();
        }
        r.height = textH + 2 * 95 + (p.buttonsInside ? 150 : 50);
    }
    r.popupY = p.popupY.value_or(0.4 * d.contentHeight());
    // The parameters are moved last because the lines above still read them.
    r.p = std::move(p);
    return r;
}

std::function<void()> callbackFor(const PopupParams& p, const std::string& id, const Event& event) {
    // onComplete takes precedence over onPositive and onNegative. The function, id and event are
    // captured by value, since the result runs after the tap handler's own event may be gone.
    if (p.onComplete) return [fn = p.onComplete, id, event] { fn(id, event); };
    if (id == "positive" && p.onPositive) return [fn = p.onPositive, event] { fn(event); };
    if (id == "negative" && p.onNegative) return [fn = p.onNegative, event] { fn(event); };
    return {};
}

// The steps depend on one another: the title measures the close icon from the frame, the body text
// uses the title's height, and the positive button may move the text again. With skipBg, bg stays
// null and the later steps test for it.
void build(MessageContent& c, const Resolved& r, bool inPlace, const Hooks& hooks) {
    const auto& p = r.p;
    const double B = r.height;
    // 1. The frame.
    double W = r.frameWidth;
    if (!p.skipBg) {
        auto close = hooks.closeAction;
        c.bg = comm_utils::buildDialogBg(
            &c, r.frameWidth, B, p.hasCancel.value_or(p.closeable),
            [close](const comm_utils::DialogBgPtr&) { return close ? close() : true; }, "common",
            p.headerColor, r.ratio);
        c.bg->alpha = p.alpha;
        if (!inPlace) W = c.bg->width();
    }
    // 2. The caller's close button.
    if (p.closeButton) {
        // A button the caller has already placed in a group stays there.
        if (!p.closeButton->parent()) c.insert(p.closeButton);
        auto close = hooks.closeAction;
        comm_utils::addTouchArea({.object = p.closeButton,
                                  .widthMult = 2.2,
                                  .heightMult = 2.2,
                                  .onTap = [close](const DisplayObjectPtr&) {
                                      if (close) close();
                                      return true;
                                  }});
    }
    // 3.
    for (const auto& e : p.elements)
        c.insert(e);
    // 4. The title.
    double titleH = 0;
    if (p.title && !p.headerColor) {
        // In place, the height is measured now, so the elements inserted above count towards it
        // but the content group added below does not.
        const double H = inPlace ? c.height() : B;
        c.titleText = blueText(*p.title, p.titleSize, 0, &c);
        c.titleText->name = "popupTitle";
        // A long title would run under the close icon: it shrinks to the room left between the
        // icon and its mirror on the other side (the frame's side padding without an icon).
        double room = W - 2 * 41;
        if (auto icon = c.bg && c.bg->closeIcon ? c.bg->closeIcon->findByName("dialogCloseImage")
                                                : nullptr) {
            auto b = icon->contentBounds();
            auto left = c.contentToLocal(b.xMin, b.yMin).x;
            // Coordinates start at the centre, so twice the icon's left edge is the width between
            // the icon and its mirror; 40 leaves 20 free on each side. An edge at 200 gives a room
            // of 360.
            room = std::min(room, 2 * left - 40);
        }
        // The font shrinks in proportion: size 60 and width 600 in a room of 360 become size 36. A
        // room of zero or less would give an unusable size, so the title is then left alone.
        if (room > 0 && c.titleText->width() > room)
            c.titleText->setSize(p.titleSize * room / c.titleText->width());
        titleH = c.titleText->height();
        c.titleText->y = -H / 2 + 37.0 / 2 + titleH / 2 + (inPlace ? 20 + p.titleDy : 15);
    } else if (p.title && p.headerColor && c.bg) {
        if (auto img = Image::create(*p.title, 0, 0, c.bg.get())) {
            img->xScale = img->yScale = r.ratio;
            c.titleView = img;
        }
    }
    // 5. The body text.
    if (p.text) {
        c.textView = blueText(*p.text, r.textSize, 0.84 * W, &c);
        c.textView->name = "popupText";
        c.textView->y = c.titleText ? 0.25 * titleH : 0;
    }
    // 6-7.
    if (p.contentGroup) c.insert(p.contentGroup);
    if (inPlace && p.actionGroup) {
        c.insert(p.actionGroup);
        const double h = p.actionGroup->height();
        // Outside, the group's top touches the frame's bottom edge. Inside, it ends a quarter of
        // its height above that edge: with B = 400 and h = 100, y is 250 or 125.
        p.actionGroup->y = B / 2 + h / 2 - (p.buttonsInside ? 1.25 * h : 0);
    }
    // 8. The buttons, negative first.
    struct Want {
        std::string id;
        const std::optional<std::string>& text;
        const std::optional<LabelGroup>& group;
        const char* defaultColor;
        double delay;
    };
    const Want wants[] = {{"negative", p.negativeText, p.negativeGroup, "red", p.negButtonDelay},
                          {"positive", p.positiveText, p.positiveGroup, "green", p.posButtonDelay}};
    int column = 0;
    for (const auto& w : wants) {
        // Skipped before the column is counted, so a lone button of either kind gets column 1 and
        // is centred.
        if (!w.text && !w.group) continue;
        ++column;
        GroupPtr label;
        std::optional<std::string> labelColor;
        if (w.group) {
            label = w.group->group;
            labelColor = w.group->color;
        } else {
            label = Group::create();
            auto t = blueText(*w.text, p.buttonTxtSize, 0, label.get());
            t->setFillColor(1, 1, 1);
            t->y = -7;
            t->name = w.id + "Label";
        }
        SpineButtonOptions o;
        // The group's own colour comes first, then the shared buttonColor, then red or green.
        o.color = labelColor.value_or(p.buttonColor.value_or(w.defaultColor));
        o.width = p.buttonWidth;
        o.mix = 0;
        o.scale = 1;
        o.tag = label;
        o.parent = &c;
        std::string id = w.id;
        std::weak_ptr<SpineButton> weakButton;
        auto onButton = hooks.onButton;
        auto answered = hooks.answered;
        // The tap handler is made before its button exists, so it reaches the button through this
        // holder, filled after create(). The weak pointer keeps the button from owning itself.
        auto holder = std::make_shared<std::weak_ptr<SpineButton>>();
        o.onTap = [holder, id, onButton, answered](Event& e) {
            // Once the popup is answered, further taps on either button are turned down.
            if (answered && answered()) return false;
            if (auto b = holder->lock()) b->xScale = b->yScale = 0.95;
            if (onButton) onButton(id, e);
            return true;
        };
        auto button = SpineButton::create(o);
        *holder = button;
        button->id = id;
        button->name = "popupButton_" + id;
        const double bw = button->width(), bh = button->height();
        button->x = columnX(column, r.buttons, bw, W - 42);
        button->y = B / 2 + bh / 2 - (p.buttonsInside ? 1.25 * bh : 0);
        (id == "positive" ? c.positive : c.negative) = button;
        // The text is centred between the title's bottom, or the frame's top without one, and the
        // button's top. With B = 400, a button 100 high and no title, that is (75 - 200) / 2 =
        // -62.5.
        if (id == "positive" && p.buttonsInside && c.textView) {
            const double top = button->y - bh / 2;
            const double titleBottom = c.titleText ? c.titleText->y + titleH / 2 : -B / 2;
            c.textView->y = (top + titleBottom) / 2;
        }
        comm_utils::addShowupTransition(button, {.delay = w.delay});
    }
}

} // namespace detail

// ---- the in-place popup ----

void Popup2::updateTitle(const std::string& text) {
    if (content && content->titleText) content->titleText->setText(text);
}

void Popup2::close() {
    auto c = m_container.lock();
    if (closed || !c || c->gone() || c->closing) return;
    // The container's answer is stored, so after a false a later call can try again.
    closed = c->close();
}

bool Popup2::isOpen() const {
    auto c = m_container.lock();
    return !closed && c && !c->gone() && !c->closing;
}

void Popup2::updateHeight(double h, const HeightOptions& o) {
    if (!content || !content->bg || !content->bg->frame) return;
    auto frame = content->bg->frame;
    // The growth has to be read before the frame is resized. From 300 to 400, the title and close
    // icon move up by 100 for "top", 50 for both sides and 0 for "bottom"; the text and buttons
    // keep their places.
    const double d = h - frame->panelHeight();
    Bg9Parts::HeightOptions fo;
    fo.changeSide = o.changeSide;
    fo.anim = o.anim;
    fo.animTime = o.animTime;
    frame->updateHeight(h, fo);
    auto shift = [&](const DisplayObjectPtr& obj, double time) {
        if (!obj) return;
        double y = obj->y;
        if (o.changeSide == "top")
            y -= d;
        else if (o.changeSide != "bottom")
            y -= d / 2;
        if (o.anim)
            transition::to(obj, {.props = {{"y", y}}, .time = time, .easing = o.eas});
        else
            obj->y = y;
    };
    shift(content->titleText, o.animTime);
    shift(content->bg->closeIcon, o.animTime - 50);
}

std::shared_ptr<Popup2> show(PopupParams params) {
    if (!params.newMethod) {
        showPopupScene(std::move(params));
        return nullptr;
    }
    auto r = detail::resolve(std::move(params), true);
    auto popup = std::shared_ptr<Popup2>(new Popup2());
    popup->beforeClose = r.p.beforeClose;
    auto content = MessageContent::create();
    content->closeable = r.p.closeable;
    popup->content = content;
    // The hooks end up inside the content, which the popup owns; a strong pointer in them would
    // form a cycle and neither would be freed.
    std::weak_ptr<Popup2> weak = popup;

    detail::Hooks hooks;
    hooks.closeAction = [weak] {
        auto p = weak.lock();
        if (!p) return true;
        if (auto c = p->container()) p->closed = c->close();
        return true;
    };
    hooks.answered = [weak] {
        auto p = weak.lock();
        // A popup that no longer exists counts as answered, so a late tap does nothing.
        return !p || p->answered;
    };
    // The buttons outlive this function and its local r, so the callbacks are read from a shared
    // copy.
    auto paramsCopy = std::make_shared<PopupParams>(r.p);
    hooks.onButton = [weak, paramsCopy](const std::string& id, const Event& e) {
        auto p = weak.lock();
        if (!p) return;
        // Set before closing starts, so a second tap during the hide animation cannot report
        // again. The callback goes to close() instead of being called here.
        p->answered = true;
        auto cb = detail::callbackFor(*paramsCopy, id, e);
        if (auto c = p->container()) p->closed = c->close(false, 0, {}, cb);
    };
    detail::build(*content, r, true, hooks);

    const bool simple = r.p.showUpAnim == popupAnim::simplePopup;
    comm_utils::ShowPopupOptions o;
    o.closeOnTapOverlay = r.p.closeOnTapOverlay;
    if (r.p.onClosed) o.onTotallyClosed = r.p.onClosed;
    o.showAnim = r.p.showUpAnim;
    // Without a hide animation of its own, the popup leaves the way it came.
    o.hideAnim = r.p.hideAnim.value_or(r.p.showUpAnim);
    o.noSound = !r.sound;
    o.openSound = r.sound;
    o.y = r.popupY;
    o.overlayAlpha = r.p.overlayAlpha;
    o.beforeClose = r.p.beforeClose;
    o.overlayShowTime = simple ? 500 : 330;
    o.overlayHideDelay = simple ? 250 : 480;
    o.overlayhideTime = simple ? 200 : 330;
    auto container = comm_utils::showPopup(content, o);
    // The popup object lives as long as its container shows.
    if (container) container->keepAlive = popup;
    // The container exists only from here on; until this link is set, close() does nothing and
    // isOpen() is false, which also holds if no container came back.
    popup->m_container = container;
    return popup;
}

} // namespace vendrix::popup
