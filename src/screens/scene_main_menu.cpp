/*
 * Builds the main menu, animates it in and out, and leads from it to the book shelf or the wheel
 * popup. Menu::create works out the state of the visit first (level, first entry or return, build
 * time) and then builds the parts that read it, with one set of delays for a first entry and
 * another for a return. Start sends every part off the screen and changes the scene once the mini
 * wheel has gone. Callbacks that may fire after the menu has gone hold a liveness token or weak
 * pointers and ask them before touching it. Listeners added in create are removed when the scene
 * is about to hide.
 */
#include "screens/scene_main_menu.h"

#include <cmath>

#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/comm/PopupContainer.h"
#include "core/comm/comm_device.h"
#include "core/comm/crash_report.h"
#include "core/comm/firebase_analytics.h"
#include "core/comm/firebase_crash.h"
#include "core/comm/utils.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/effects.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "rewards/ads/comm_bannerNetworks.h"
#include "rewards/ads/comm_fullscreenAds.h"
#include "rewards/Daily.h"
#include "rewards/ads/comm_videoNetworks.h"
#include "rewards/popup_wheel.h"
#include "screens/AdBanner.h"
#include "screens/DrazzPanel.h"
#include "social/popup_PlayerProfile.h"
#include "screens/comm_follow.h"
#include "screens/logoPromotion.h"
#include "ui/DText.h"
#include "ui/Sounds.h"
#include "ui/imageUtil.h"
#include "ui/kit_text.h"
#include "ui/popup.h"

namespace vendrix::scene_main_menu {

using namespace engine;
namespace cfg = app_configuration;

namespace {

constexpr double kLogoY = 450;
constexpr double kTileSize = 306; // the logo tile pictures are square
// One pass of the glow over the tile, the same time in both directions.
constexpr double kSweepMs = 2000;

// A remote key read as a number; the given default when its value is not one.
double remoteNumber(cfg::Key key, double fallback) {
    return cfg::getNumber(key).value_or(fallback);
}

// The highest solved level as stored; a value that is no number counts as none solved.
int maxSolvedLevel() {
    // The stored value may have any JSON type, so it is checked before the read. Flooring turns
    // 12.7 into 12, and the clamp keeps the cast to int and the later + 1 in create within range:
    // 1e12 becomes 1000000000. Negative numbers pass through as they are.
    auto v = app_settings::get(app_settings::maxSolvedLevelKey);
    if (!v.is_number()) return 0;
    double d = v.get<double>();
    if (!std::isfinite(d)) return 0;
    return static_cast<int>(std::clamp(std::floor(d), -1e9, 1e9));
}

// Logo pictures may be null when they could not be created. These two helpers skip such a picture,
// so the rest of the animation still runs.
template <class T> void tweenTo(const std::shared_ptr<T>& obj, TransitionParams p) {
    if (obj) transition::to(obj, std::move(p));
}
template <class T> void tweenFrom(const std::shared_ptr<T>& obj, TransitionParams p) {
    if (obj) transition::from(obj, std::move(p));
}

// A remote value as the player reads it: a whole number without a fraction, a text as it stands.
std::string valueText(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    // 5.0 becomes "5", while 5.5 goes to dump() and stays "5.5". The 1e15 limit keeps the cast to
    // long long exact, and larger numbers, booleans and null are also written by dump().
    if (v.is_number()) {
        double d = v.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return std::to_string(static_cast<long long>(d));
    }
    return v.dump();
}

// The daily-puzzle stars, fetched in advance for a player close to the daily puzzles; the record
// is kept for when they open, so the answer needs no one to hear it.
void prefetchDailyStars() {
    Daily::getStars([](const nlohmann::json&) {});
}

} // namespace

// ---- the logo ----

void Menu::showImageLogo() {
    const auto& d = Display::get();
    auto logo = std::make_shared<Logo>();
    logo->name = "menuLogo";
    view()->insert(logo);
    logo->x = d.contentWidth() / 2;
    logo->y = kLogoY;
    // Wide devices get the larger logo. heightScale is a factor on top, so create has to set it
    // before the logo is built.
    const double s = comm_device::isWide() ? 0.9 : 0.8;
    logo->xScale = logo->yScale = s * heightScale;
    // Adds one picture to the logo group, with y counted from the group's own centre line. The
    // result can be null, so each user of these fields has to allow for that.
    auto add = [&](const char* file, const char* name, double y = 0) {
        auto img = Image::create(file, 0, y, logo.get());
        if (img) img->name = name;
        return img;
    };
    logo->shadow_tile = add("res2/home/logo_shadow_t_rest.png", "shadow_tile");
    logo->shadow_t1 = add("res2/home/logo_shadow_t1.png", "shadow_t1");
    logo->shadow_t2 = add("res2/home/logo_shadow_t2.png", "shadow_t2");
    logo->tile_no_shadow = add("res2/home/logo_tile_noshadow.png", "tile_no_shadow");
    logo->tile_with_shadow = add("res2/home/logo_tile.png", "tile_with_shadow");
    // At rest the shadowed tile shows; the plain one takes its place only while the logo moves.
    if (logo->tile_no_shadow) logo->tile_no_shadow->alpha = 0;

    // The remote value is the wait in ms before the first sweep as well as the switch: 0 or less
    // leaves glow and glowImage null, which sweep and hide both accept.
    const double glowDelay = remoteNumber(cfg::makeGlowOnLogo, 2700);
    if (glowDelay > 0) {
        // The glow is sized from the real tile height, with 306 as the stand-by when the tile did
        // not load. At 306 the light is 291 x 309; at 153 it would be 145.5 x 154.5.
        const double h = logo->tile_with_shadow ? logo->tile_with_shadow->height() : kTileSize;
        logo->glow = Group::create(logo.get());
        logo->glow->name = "logoGlow";
        // The mask sits on the group and not on the light, so it stays in place while the light
        // moves through it. Without the mask picture the light still sweeps, only unclipped.
        if (auto mask = Mask::load("res2/home/splash_mask.png")) {
            mask->x = 3;
            mask->y = 5;
            logo->glow->setMask(mask);
        }
        auto light = ImageRect::create("res/ui2/sharegame_glow.png", 291 * h / kTileSize,
                                       309 * h / kTileSize, logo->glow.get());
        if (light) {
            light->name = "logoGlowLight";
            light->alpha = 0.1;
            light->blendMode = BlendMode::Add;
            // The light starts one tile height to the left of the centre. The first forward sweep
            // takes it to the same distance on the right, for example from -306 to 306.
            light->x = -h;
            logo->glowImage = light;
            logo->sweep(true, glowDelay);
        }
    }
    logo->text1 = add("res2/home/logo_text1.png", "text1", -130);
    logo->text2 = add("res2/home/logo_text2.png", "text2", 80);
    imageLogoGroup = logo;
}

// Runs one pass and lets its completion start the opposite one, so only one sweep is pending at a
// time. A full round takes 2000 + 100 + 2000 + 900 = 5000 ms. The callback holds the logo weakly:
// the chain ends by itself when the logo is gone, and a strong pointer would keep the logo alive
// through its own animation.
void Logo::sweep(bool forward, double delayMs) {
    if (!glowImage) return;
    const double h = tile_with_shadow ? tile_with_shadow->height() : kTileSize;
    std::weak_ptr<Logo> weak = std::static_pointer_cast<Logo>(shared_from_this());
    transition::to(glowImage, {.props = {{"x", forward ? h : -h}},
                               .time = kSweepMs,
                               .delay = delayMs,
                               .easing = "inOutSine",
                               .onComplete = [weak, forward] {
                                   // Back after 100 ms, forth again after 900 ms, for ever.
                                   if (auto self = weak.lock())
                                       self->sweep(!forward, forward ? 100 : 900);
                               }});
}

// Shrinks and fades the whole logo within 750 ms. Scale and alpha run as separate tweens because
// they start at different times: the tiles shrink from 250 to 700 ms, but swap their alpha from
// 350 ms on.
void Logo::hide() {
    const auto easy = comm_utils::inOutCubicOvershootEasy;
    const auto over = comm_utils::inOutCubicOvershoot;
    for (const auto& s : {shadow_tile, shadow_t1, shadow_t2})
        tweenTo(s, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                    .time = 600,
                    .delay = 100,
                    .easing = easy});
    for (const auto& t : {tile_no_shadow, tile_with_shadow})
        tweenTo(t, {.props = {{"xScale", 0.1}, {"yScale", 0.1}},
                    .time = 450,
                    .delay = 250,
                    .easing = easy});
    // The shadowed tile hands over to the plain one in 50 ms, since its shadow would otherwise
    // shrink along with it. The plain tile then fades out, ending at 370 + 330 = 700 ms, together
    // with the shrinking.
    tweenTo(tile_no_shadow, {.props = {{"alpha", 1}}, .time = 50, .delay = 350, .easing = easy});
    tweenTo(tile_with_shadow, {.props = {{"alpha", 0}}, .time = 50, .delay = 350, .easing = easy});
    tweenTo(tile_no_shadow, {.props = {{"alpha", 0}}, .time = 330, .delay = 370, .easing = easy});
    tweenTo(glow, {.props = {{"alpha", 0}}, .time = 450, .delay = 100, .easing = easy});
    // The two text lines close in on the tile's centre while they shrink, from -130 to -30 and
    // from 80 to 30, and both are faded out at 750 ms.
    tweenTo(text1,
            {.props = {{"xScale", 0.2}, {"yScale", 0.2}, {"y", -30}}, .time = 750, .easing = over});
    tweenTo(text2, {.props = {{"xScale", 0.2}, {"yScale", 0.2}, {"y", 30}},
                    .time = 600,
                    .delay = 120,
                    .easing = over});
    for (const auto& t : {text1, text2})
        tweenTo(t, {.props = {{"alpha", 0}}, .time = 630, .delay = 120, .easing = easy});
}

void Menu::playEntryIntro() {
    // Needs the logo built by showImageLogo. The tweens run from the given values to the ones the
    // pictures hold now, so resting positions and scales must be set before this is called.
    auto& l = *imageLogoGroup;
    const auto over = comm_utils::inOutCubicOvershoot;
    const auto easy = comm_utils::inOutCubicOvershootEasy;
    // The sound plays even when the menu is left before it: it needs nothing of the menu.
    Sounds::play(Sounds::gameIntro, 1050);
    tweenFrom(l.text1, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"y", 0}, {"alpha", 0}},
                        .time = 700,
                        .delay = 1300,
                        .easing = over});
    // At rest the plain tile has alpha 0, and a tween from 0 would end at 0 and show nothing. It
    // is raised to 1 here and brought back to 0 by the last tween of this method.
    if (l.tile_no_shadow) l.tile_no_shadow->alpha = 1;
    tweenFrom(l.tile_no_shadow, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                                 .time = 700,
                                 .delay = 1340,
                                 .easing = over});
    tweenFrom(
        l.tile_with_shadow,
        {.props = {{"xScale", 0.1}, {"yScale", 0.1}}, .time = 700, .delay = 1340, .easing = over});
    tweenFrom(l.text2, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"y", 0}, {"alpha", 0}},
                        .time = 700,
                        .delay = 1400,
                        .easing = over});
    tweenFrom(l.shadow_tile, {.props = {{"alpha", 0}}, .time = 350, .delay = 1650, .easing = over});
    // The two shadows come in half strong and then settle.
    auto halfThenFull = [&](const std::shared_ptr<Image>& img, double scale, double delay,
                            double time, double settleDelay, double settleTime) {
        // The 0.5 set here is where the first tween ends; its completion then starts the second
        // one up to 1. shadow_t1 is half strong at 1650 + 300 = 1950 ms and full at 2150;
        // shadow_t2 reaches half at 2050, waits 100 and is full at 2550.
        if (!img) return;
        img->alpha = 0.5;
        std::weak_ptr<Image> weak = img;
        transition::from(img, {.props = {{"xScale", scale}, {"yScale", scale}, {"alpha", 0}},
                               .time = time,
                               .delay = delay,
                               .easing = easy,
                               .onComplete = [weak, settleDelay, settleTime] {
                                   if (auto i = weak.lock())
                                       transition::to(i, {.props = {{"alpha", 1}},
                                                          .time = settleTime,
                                                          .delay = settleDelay});
                               }});
    };
    halfThenFull(l.shadow_t1, 0.4, 1650, 300, 0, 200);
    halfThenFull(l.shadow_t2, 0.8, 1720, 330, 100, 400);
    // The shadowed tile fades in over the plain one from 1740 to 1955 ms. The plain one leaves
    // only from 2090 to 2265, so the tile never thins out during the exchange.
    tweenFrom(l.tile_with_shadow, {.props = {{"alpha", 0}}, .time = 215, .delay = 1740});
    tweenTo(l.tile_no_shadow, {.props = {{"alpha", 0}}, .time = 175, .delay = 2090});
}

void Menu::showLogo() {
    showImageLogo();
    if (gameEntry) playEntryIntro();
}

// ---- Start and the sign-in column ----

void Menu::buildStartButton() {
    const auto& d = Display::get();
    DTextOptions label;
    label.text = "إبـدأ";
    label.font = kit_text::fontOf(app_consts::promoFont);
    label.fontSize = 75;
    label.skipT2 = true;
    label.y = -10;
    auto tag = newDText(label);
    // The tap handler captures a bare this, so the token is asked first. The same pattern guards
    // the other callbacks here that capture this.
    auto tok = token();
    SpineButtonOptions o;
    o.color = "green";
    o.width = 336;
    // showScreenElement divides by this same product to find the starting scale of the intro;
    // change both together.
    o.scale = startTargetScale * heightScale;
    o.parent = buttonsGroup.get();
    o.tag = tag;
    o.onTap = [this, tok](Event&) {
        if (tok.alive()) onStartTap();
        return true;
    };
    startButton = SpineButton::create(std::move(o));
    // The button can be null from here on, which is why the intro and hide test it before use.
    if (!startButton) return;
    startButton->name = "startButton";
    startButton->x = d.contentWidth() / 2;
    startBaseY = 0.65 * d.contentHeight();
    startButton->y = startBaseY;
    startTargetY = startBaseY;
}

void Menu::onStartTap() {
    // The flag makes leaving a one-time step: a second tap during the hide animation would
    // otherwise ask for another ad and another scene change. onWheelTap tests it too, so no wheel
    // popup opens over a menu on its way out.
    if (leaving) return;
    leaving = true;
    // currentLevel is the highest solved level plus one, so with the default of 5 the ad is first
    // asked for after four solved levels.
    if (currentLevel >= remoteNumber(cfg::adsFsHomeLevel, 5))
        comm_fullscreenAds::showImmediateWithSpan("enterance", remoteNumber(cfg::adsFsSpanSec, 240),
                                                  false);
    hideAnimation([] { Composer::get().gotoScene("scene_books"); });
}

// ---- the app slider ----

void Menu::buildAppSlider() {
    const auto& d = Display::get();
    appSlider = AppsSlider::create(
        {.parent = view().get(),
         .hideTitle = true,
         .skipShuffle = cfg::getBool(cfg::appsSliderSkipShuffle).value_or(false)});
    appSlider->x = d.contentWidth() / 2;
    // The lower edge of the visible screen in content coordinates, less the safe-area inset. With
    // an origin of -100, an actual height of 1200 and an inset of 40 it is 1060, and the slider's
    // bottom lands at 1051.
    const double safeBottom = d.screenOriginY() + d.actualContentHeight() - d.safeAreaBottom;
    appSlider->setBottom(safeBottom - 9);
}

// ---- the mini wheel ----

void Menu::showWheel() {
    const auto& d = Display::get();
    wheel = Group::create(view().get());
    wheel->name = "wheelGroup";
    wheel->x = d.contentWidth() / 2;
    wheel->y = d.contentHeight() / 2 + 30;
    // On a first entry the wheel waits 3500 ms, until the logo and the Start button have come in;
    // on a return 850 ms is enough.
    miniwheel = miniwheel::create({.intro = gameEntry, .startDelay = gameEntry ? 3500.0 : 850.0},
                                  wheel.get());
    const double s = (comm_device::isWide() ? 1.1 : 1) * heightScale;
    miniwheel->xScale = miniwheel->yScale = s;
    auto tok = token();
    miniwheel->addEventListener("tap", [this, tok](Event&) {
        if (tok.alive()) onWheelTap();
        return true;
    });
}

void Menu::showDailyWheel() {
    showWheel();
}

void Menu::onWheelTap() {
    if (leaving) return;
    // The limit is compared with the level being played, not the last solved one: at 10, a player
    // with nine solved levels gets in. Below it a popup names the level instead, and valueText
    // writes a remote 10.0 as "10".
    const double enableAt = remoteNumber(cfg::enableWheelAt, 0);
    if (currentLevel >= enableAt) {
        openWheelPopup();
        return;
    }
    popup::PopupParams p;
    p.width = 620;
    p.height = 400;
    p.closeable = true;
    p.title = "دولاب المساعدات";
    p.text =
        "سيتم فتح الدولاب عند وصول المرحلة: " + valueText(cfg::get(cfg::enableWheelAt).value_or(0));
    p.positiveText = "حسنـــاً";
    popup::show(std::move(p));
}

void Menu::openWheelPopup() {
    const auto& d = Display::get();
    miniwheel->detach(0);
    auto fitted = imageUtil::scaleFill("res2/bg.png", 512, 512, d.actualContentWidth(),
                                       d.actualContentHeight());
    DisplayObjectPtr overlay = fitted.image;
    // A plain black rectangle stands in when the picture could not be made, because the popup and
    // the fade below both need an overlay.
    if (!overlay) {
        auto plain = Rect::create(0, 0, d.actualContentWidth(), d.actualContentHeight());
        plain->setFillColor(0, 0, 0, 1);
        overlay = plain;
    }
    overlay->name = "wheelBackground";
    overlay->x = d.contentCenterX();
    overlay->y = d.contentCenterY();
    // The overlay takes taps and touches itself by returning true, and does nothing with them.
    overlay->addEventListener("tap", [](Event&) { return true; });
    overlay->addEventListener("touch", [](Event&) { return true; });
    // Once the background covers the menu, the menu under it is not drawn, until the wheel
    // starts to close.
    struct Covered {
        // Shared by the fade's completion and the popup's close callback, whichever comes first.
        // It holds weak pointers only, so it keeps neither the popup nor the menu's children
        // alive.
        std::weak_ptr<DisplayObject> popup;
        // Just the children hidden by this popup. Those that were invisible already are left out,
        // so closing does not bring them up.
        std::vector<std::weak_ptr<DisplayObject>> hidden;
        bool closing = false;
    };
    auto covered = std::make_shared<Covered>();
    std::weak_ptr<Group> menuView = view();
    transition::from(overlay, {.props = {{"alpha", 0}},
                               .time = 300,
                               .delay = 200,
                               .easing = "outSine",
                               .onComplete = [covered, menuView] {
                                   auto v = menuView.lock();
                                   // The popup can be closed before the fade ends at 200 + 300 =
                                   // 500 ms. Hiding the menu after that would leave it invisible,
                                   // since the close callback has already run.
                                   if (!v || covered->closing) return;
                                   // The popup itself may be among the view's children and must
                                   // not be hidden with them.
                                   auto box = covered->popup.lock();
                                   for (const auto& child : v->children())
                                       if (child != box && child->isVisible) {
                                           child->isVisible = false;
                                           covered->hidden.push_back(child);
                                       }
                               }});
    logoPromotion::hide(600);
    std::weak_ptr<miniwheel::MiniWheel> mw = miniwheel;
    auto box = comm_utils::showPopup(popup_wheel::create(), {.overlay = overlay,
                                                             .x = d.contentCenterX(),
                                                             .y = d.contentCenterY(),
                                                             .onClosed =
                                                                 [covered](comm_utils::CloseArg) {
                                                                     // Set before the children are restored, so a fade
                                                                     // that completes later hides nothing. The menu is
                                                                     // thus visible again while the popup is still
                                                                     // closing; the mini wheel follows only when it is
                                                                     // totally closed.
                                                                     covered->closing = true;
                                                                     for (auto& o : covered->hidden)
                                                                         if (auto obj = o.lock())
                                                                             obj->isVisible = true;
                                                                     covered->hidden.clear();
                                                                 },
                                                             .onTotallyClosed =
                                                                 [mw] {
                                                                     if (auto w = mw.lock()) {
                                                                         w->xScale = w->yScale = 1;
                                                                         w->alpha = 1;
                                                                         w->show(400);
                                                                     }
                                                                 }});
    // The box exists only once showPopup has returned, so it is handed over here, ahead of the
    // fade's completion that looks it up.
    covered->popup = box;
}

// ---- build ----

void Menu::showScreenElement() {
    // The order matters: buttonsGroup must exist before the Start button is placed in it, and the
    // wheel and the slider must exist before showAnimation, which uses them without a null test.
    const auto& d = Display::get();
    const double H = d.contentHeight();
    showLogo();
    buttonsGroup = Group::create(view().get());
    buttonsGroup->name = "buttonsGroup";
    buildStartButton();
    buildSignInColumn();
    buildAppSlider();
    // The skeleton carries the button's own scale: the group's scale makes it grow from 0.2.
    const double from = 0.2 / (startTargetScale * heightScale);
    // With a product of 0.8 the tween starts at 0.2 / 0.8 = 0.25, which shows as 0.2 on the
    // screen. It runs only on a first entry, from 2500 to 2900 ms, once the logo has arrived.
    if (gameEntry && startButton)
        transition::from(startButton, {.props = {{"xScale", from}, {"yScale", from}, {"alpha", 0}},
                                       .time = 400,
                                       .delay = 2500,
                                       .easing = comm_utils::inOutCubicOvershoot});
    showDailyWheel();
    placeButtons(false);
    logoPromotion::show(view().get(), 0.735 * H, gameEntry ? 3600 : 500, false, [] {
        firebase_analytics::report("Logo", "tapped",
                                   valueText(cfg::get(cfg::promoUpdates).value_or(0)));
    });
    auto tok = token();
    // The start of the slider's entrance also serves as the moment for the profile popup: 4300 ms
    // on a first entry, 2200 ms on a return. The flag is cleared before the popup opens, so one
    // request opens it once.
    transition::from(appSlider, {.props = {{"alpha", 0}, {"y", appSlider->y + 100}},
                                 .time = 400,
                                 .delay = gameEntry ? 4300.0 : 2200.0,
                                 .easing = "outSine",
                                 .onStart = [this, tok] {
                                     if (!tok.alive() || !showProfilePopup) return;
                                     showProfilePopup = false;
                                     popup_PlayerProfile::show();
                                 }});
}

void Menu::create(SceneEvent& e) {
    // heightScale, currentLevel and gameEntry are all read while the parts are being built, so
    // they are set before showScreenElement.
    heightScale = 1;
    currentLevel = maxSolvedLevel() + 1;
    // No scene to return to means the app has just been entered. This has to be read here, because
    // show clears returnTo in its "will" phase.
    gameEntry = !Composer::get().returnTo.has_value();
    // The starting point from which introDone measures the intro.
    buildMs = Clock::get().nowMs();
    checkRestoreProgress();
    showProfilePopup = e.params.is_object() && e.params.value("showProfilePopup", false) == true;
    showScreenElement();
    if (!gameEntry) showAnimation();
    auto tok = token();
    // Only a completed sign-in or sign-out changes the buttons; other phases, and events without
    // an object as data, are passed over.
    auto onSign = [this, tok](Event& ev) {
        if (!tok.alive()) return false;
        const auto phase = ev.data.is_object() ? ev.data.value("phase", "") : "";
        if (phase == "signedIn" || phase == "signedOut") updateButtons();
        return false;
    };
    // The ids are kept because hide removes both listeners by them.
    m_signListener = Runtime::get().addEventListener("SignEvent", onSign, Owner(tok));
    m_fbListener = Runtime::get().addEventListener(
        "OnFbEvent",
        [this, tok](Event&) {
            if (tok.alive()) updateButtons();
            return false;
        },
        Owner(tok));
}

// The entrance for a return to the menu: buttons and slider rise from half a screen height below
// and have settled after 1150 and 1000 ms. A first entry has its own tweens instead.
void Menu::showAnimation() {
    const double H = Display::get().contentHeight();
    const auto easy = comm_utils::inOutCubicOvershootEasy;
    transition::from(
        buttonsGroup,
        {.props = {{"y", buttonsGroup->y + H / 2}}, .time = 900, .delay = 250, .easing = easy});
    transition::from(
        appSlider,
        {.props = {{"y", appSlider->y + H / 2}}, .time = 600, .delay = 400, .easing = easy});
    miniwheel->show(850);
}

void Menu::hideAnimation(std::function<void()> done) {
    popup_PlayerProfile::close();
    const double H = Display::get().contentHeight();
    const auto easy = comm_utils::inOutCubicOvershootEasy;
    imageLogoGroup->hide();
    // With delta set, y is a distance and not a target: a group at 0 on a screen 1000 high ends at
    // 1000, and a slider at 900 ends at 1900, both below the edge.
    transition::to(buttonsGroup,
                   {.props = {{"y", H}}, .time = 800, .delay = 100, .easing = easy, .delta = true});
    transition::to(appSlider, {.props = {{"y", H}}, .time = 800, .easing = easy, .delta = true});
    logoPromotion::hide();
    std::weak_ptr<comm_utils::BurgerButton> b = burger;
    // done hangs on the wheel's callback alone, so for Start the scene change comes when the wheel
    // has finished hiding, whatever the other tweens are doing. The burger is held weakly and can
    // be null, as it is only created in the second phase of show.
    miniwheel->hide(200, [b, done = std::move(done)] {
        if (auto burgerButton = b.lock()) burgerButton->isVisible = false;
        if (done) done();
    });
    if (burger) burger->hide(0);
}

void Menu::show(SceneEvent& e) {
    if (e.phase == "will") {
        inShow = true;
        // create has already taken gameEntry from this value. Clearing it keeps an old return from
        // being counted again on a later visit.
        Composer::get().returnTo.reset();
        comm_bannerNetworks::hide();
        comm_videoNetworks::load();
        return;
    }
    firebase_analytics::showScene("main_menu");
    burger = comm_utils::createBurger(view().get(), "main", gameEntry ? 3300 : 800);
    // The limit names a level while the stored value counts solved ones, hence the - 1: with 400
    // the fetch starts at 399 solved levels, when level 400 is the current one.
    if (maxSolvedLevel() >= remoteNumber(cfg::starsLimitOnLevel, 400) - 1) prefetchDailyStars();
}

void Menu::hide(SceneEvent& e) {
    // What could still call into the menu is shut down before the scene leaves: the popup, the
    // button, the side panel if there is one, and both listeners. The second phase only tidies up
    // after the scene has gone.
    if (e.phase == "will") {
        inShow = false;
        popup_PlayerProfile::close();
        if (startButton) startButton->despose();
        if (auto panel =
                std::dynamic_pointer_cast<DrazzPanel::Panel>(view()->findByName("sidePanel")))
            panel->clear();
        Runtime::get().removeEventListener("SignEvent", m_signListener);
        Runtime::get().removeEventListener("OnFbEvent", m_fbListener);
        return;
    }
    crash_report::log("scene_main_menu did hide");
    logoPromotion::hideIfNoPromo(2500);
    Composer::get().removeHidden();
}

void Menu::destroy(SceneEvent&) {}

bool introDone() {
    // True only while the menu is the current scene, no scene change is running and introMs() has
    // passed since create. With a build at 10000 and an intro of 4000 ms that is from 14000 on.
    // Without a current scene the cast gives null and the answer is false.
    auto* m = dynamic_cast<Menu*>(Composer::get().currentScene().get());
    return m && !Composer::get().isChanging() && Clock::get().nowMs() >= m->buildMs + m->introMs();
}

void registerScene() {
    // The menu's news, its strip of the maker's games and the side panel keep module state.
    logoPromotion::resetForNewRun();
    AdBanner::resetForNewRun();
    comm_follow::resetForNewRun();
    DrazzPanel::resetForNewRun();
    // The factory makes a new Menu on each call, so flags such as leaving, which no method here
    // sets back, start afresh.
    Composer::get().registerScene(kName, [] { return std::make_shared<Menu>(); });
}

} // namespace vendrix::scene_main_menu
