/*
 * Shows a map item's fact and carries the two hooks of the rune letter's secrets. create() works
 * out the secret from the page number and the picture's name, then chooses between the plain fact,
 * a mirrored one and a replacement text. Taps on the picture go to onPictureTap(), which counts
 * towards a hint on page 6. The secrets already found are read from the settings, while what the
 * player uncovers here is written to SessionVals. The share row and the close button hang on the
 * popup itself, outside the content group that share() pictures.
 */
#include "screens/popup_trivia.h"

#include <algorithm>

#include "backend/ShareUtils.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/effects.h"
#include "engine/numbers.h"
#include "engine/transition.h"
#include "screens/SessionVals.h"
#include "ui/Sounds.h"
#include "ui/colors.h"
#include "ui/kit_text.h"

namespace vendrix::popup_trivia {

using namespace engine;

namespace {

constexpr double kTitleSize = 65, kTextSize = 46;
constexpr double kPictureAlpha = 0.4;

// The popup and its background grow on screens narrower than 800 units no more than they fit.
double popupScale(double contentWidth) {
    // From 800 units up the factor is 1.06; below that it shrinks in proportion, so a width of 640
    // gives 1.06 x 0.8 = 0.848.
    return 1.06 * (contentWidth < 800 ? contentWidth / 800 : 1);
}

std::shared_ptr<Text> brownText(Group* parent, const std::string& s, double size, double y,
                                double wrapWidth = 0) {
    TextOptions t;
    t.text = s;
    t.font = kit_text::fontOf(app_consts::uiFont);
    t.fontSize = size;
    t.width = wrapWidth;
    t.align = TextAlign::Center;
    auto out = Text::create(t, parent);
    out->y = y;
    out->setFillColor(colors::toRGB(colors::textBrown));
    return out;
}

} // namespace

std::vector<int> revealedSecrets() {
    std::vector<int> out;
    const auto list = app_settings::get(app_settings::secretRevealed);
    if (!list.is_array()) return out;
    // Entries that are not whole numbers are passed over and repeats dropped, with the first order
    // kept: [2, "x", 2, 3] gives 2 and 3.
    for (const auto& v : list)
        if (auto id = jsonInteger<int>(v);
            id && std::find(out.begin(), out.end(), *id) == out.end())
            out.push_back(*id);
    return out;
}

bool isSecretRevealed(int id) {
    // The settings are read afresh on each call, so a secret found while a popup is open counts at
    // the next tap.
    const auto found = revealedSecrets();
    return std::find(found.begin(), found.end(), id) != found.end();
}

void Popup::onPictureTap() {
    // Only the page 6 hook reacts to taps, and it goes quiet once its secret has been found.
    if (secretId != 2 || isSecretRevealed(2) || !text) return;
    // With kTapsForHint at 3 the first two taps only make the text twitch; the third passes this
    // test and the count starts again from 0.
    if (++tapCount < kTapsForHint) {
        transition::from(text, {.props = {{"xScale", 0.9 * text->xScale}, {"yScale", 0.9}},
                                .time = 350,
                                .easing = "outCubic"});
        return;
    }
    tapCount = 0;
    // The twitch of an earlier tap may still be running and would write the same scales as the
    // shrinking below.
    transition::cancel(text);
    // The popup may close within the 300 ms, so the callback holds the text weakly and does
    // nothing when it is gone.
    std::weak_ptr<Text> wt = text;
    transition::to(text, {.props = {{"xScale", 0.3}, {"yScale", 0.3}, {"alpha", 0}},
                          .time = 300,
                          .onComplete = [wt] {
                              auto t = wt.lock();
                              if (!t) return;
                              // The flag is set when the hint actually replaces the text, not at
                              // the tap, so closing the popup too early leaves it unset.
                              SessionVals::set(kRevealed1, true);
                              Sounds::play(Sounds::revealSecret);
                              // The text is swapped while it is fully transparent and small, so
                              // the change itself is not seen; then only its size grows back.
                              t->setText(kHintText);
                              t->alpha = 1;
                              transition::to(t, {.props = {{"xScale", 1}, {"yScale", 1}},
                                                 .time = 450,
                                                 .easing = "outSine"});
                          }});
}

void Popup::share(const std::string& network) {
    // The item's own fact, also when the popup shows another text.
    ShareUtils::shareContent({.displayGroup = content,
                              .network = network,
                              .shareType = ShareUtils::SHARE_TYPES::TRIVIA_SHARE,
                              .data = {{"text", params.triviaText}},
                              .toHide = {iconsGroup}});
}

PopupPtr create(const Params& p) {
    auto popup = std::shared_ptr<Popup>(new Popup());
    popup->name = "popup_trivia";
    popup->params = p;
    const double s = popupScale(Display::get().contentWidth());
    popup->content = Group::create(popup.get());
    popup->content->name = "popupInner";
    Group* inner = popup->content.get();

    popup->bg = Image::create("res2/popup/popup_red.png", 0, 0, inner);
    if (popup->bg) {
        popup->bg->name = "popupBg";
        popup->bg->xScale = popup->bg->yScale = s;
    }
    // From here on bw and bh are the drawn size of the background, and the places below are
    // fractions of them.
    const double bw = (popup->bg ? popup->bg->width() : 760) * s;
    const double bh = (popup->bg ? popup->bg->height() : 1000) * s;

    auto close = Image::create("res2/popup/bttnClose.png", 0, 0, popup.get());
    if (close) {
        close->name = "popupClose";
        // The button's middle lies 0.4 of its width inside the edge, so a button 100 wide reaches
        // 10 units past the corner.
        close->x = bw / 2 - 0.4 * close->width();
        close->y = -bh / 2 + 0.4 * close->height();
        popup->closeIcon = close;
    }

    // Page and picture must both fit; a rune letter on another page leaves secretId at 0 and the
    // popup without a hook.
    if (p.pageNum == 6 && p.itemImage.find("rune_letter") != std::string::npos)
        popup->secretId = 2;
    else if (p.pageNum == 10 && p.itemImage.find("rune_letter") != std::string::npos)
        popup->secretId = 3;
    const bool found = popup->secretId != 0 && isSecretRevealed(popup->secretId);

    // The item's picture in the middle, a faint watermark under the text.
    popup->picture = Image::create(p.itemImage, 0, 0.03 * bh, inner);
    if (popup->picture) {
        popup->picture->name = "triviaPicture";
        const double ph = popup->picture->height();
        // Fits the picture to 36% of the background's height; a height of 0 falls back to the
        // popup's own scale.
        const double scale = ph > 0 ? 0.36 * bh / ph : s;
        popup->picture->xScale = popup->picture->yScale = scale;
        popup->picture->effect.set("duotone");
        if (auto* f = popup->picture->effect.stage(FilterKind::Duotone)) {
            f->darkColor = colors::toRGB("#d8b77a");
            f->lightColor = colors::toRGB("#ffffff");
        }
        popup->picture->alpha = kPictureAlpha;
        // The animation runs from these values to the ones the picture has now, so its scale and
        // its opacity of 0.4 must be set before it.
        transition::from(popup->picture, {.props = {{"xScale", 0}, {"yScale", 0}, {"alpha", 0}},
                                          .time = 400,
                                          .delay = 800,
                                          .easing = "outBack"});
        std::weak_ptr<Popup> weak = popup;
        popup->picture->addEventListener("tap", [weak](Event&) {
            if (auto pp = weak.lock()) pp->onPictureTap();
            return true;
        });
    }

    popup->decoUpper =
        Image::create("res2/popup/bookFinished/decoBottom.png", 0, -0.25 * bh, inner);
    if (popup->decoUpper) {
        popup->decoUpper->name = "decoUpper";
        popup->decoUpper->xScale = 0.8 * s;
        popup->decoUpper->yScale = -0.8 * s;
    }
    popup->decoLower = Image::create("res2/popup/bookFinished/decoBottom.png", 0, 0.33 * bh, inner);
    if (popup->decoLower) {
        popup->decoLower->name = "decoLower";
        popup->decoLower->xScale = popup->decoLower->yScale = 0.8 * s;
    }

    popup->title = brownText(inner, p.title ? *p.title : kDefaultTitle, kTitleSize, -0.355 * bh);
    popup->title->name = "triviaTitle";
    // The title has no wrap width, so it is fitted here to about half the background's width.
    comm_utils::fixTextSize(*popup->title, kTitleSize, 0.505 * bw, 180);

    std::string shown = p.triviaText;
    // Once secret 3 is found its own text takes the place of the fact; until then the block below
    // mirrors the fact.
    if (popup->secretId == 3 && found) shown = kAfterSecret3Text;
    popup->text = brownText(inner, shown, kTextSize, 0.03 * bh, 0.45 * bw);
    popup->text->name = "triviaText";

    if (popup->secretId == 3 && !found) {
        // A scale of -1 flips title and text left to right. The flag for the map page is set as
        // the popup is made, with no tap needed.
        popup->mirrored = true;
        popup->title->xScale = -1;
        popup->text->xScale = -1;
        SessionVals::set(kRevealed2, true);
    }
    completion_popup::enter(popup->title, 400, 0.2);
    completion_popup::enter(popup->text, 800, 0.01, "inOutSine");

    // The share row under the background, outside what a share pictures.
    std::weak_ptr<Popup> weak = popup;
    // The row stands 110 units below the drawn background's lower edge.
    popup->iconsGroup = comm_utils::getShareIcons(popup.get(), bh / 2 + 110, bw, 1200,
                                                  [weak](Group*, const std::string& network) {
                                                      if (auto pp = weak.lock()) pp->share(network);
                                                  });
    return popup;
}

} // namespace vendrix::popup_trivia
