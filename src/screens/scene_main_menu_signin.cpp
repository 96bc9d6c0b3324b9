// The main menu's column of sign-in strips under Start (Facebook, Google, Apple), which strips a
// player gets at the build and as the sign-in changes, the lift of Start, the wheel and the logo
// that makes room for two strips or more, the account an install kept from before, and the two
// progress prompts of the menu: the welcome-back question and the cloud level of a guest.
//
// Pop-ins, beats and the lift are tweens of the strips and of the menu's own pieces, so they
// stop with them when the menu goes; the prompts and the profile popup after a reinstall hold
// only global services and may still come over the shelf.
#include <cmath>

#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/comm/comm_device.h"
#include "core/comm/comm_datasaver.h"
#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/json_text.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "platform/auth_service.h"
#include "screens/scene_main_menu.h"
#include "social/CurrentUserData.h"
#include "social/PlayerCloudData.h"
#include "social/ProgressLoader.h"
#include "social/SignIn.h"
#include "social/SignInUtils.h"
#include "social/popup_PlayerProfile.h"
#include "ui/popup.h"

namespace vendrix::scene_main_menu {

using namespace engine;
namespace cfg = app_configuration;

namespace {

constexpr double kLiftUnits = 60;
constexpr double kPopMs = 400;
constexpr double kCloudCheckMs = 2600;
constexpr double kReinstallProfileMs = 3100;

bool facebookLogin() {
    return app_settings::get(app_settings::fbUserLoggedIn) == true;
}

std::string fbMode() {
    return cfg::getString(cfg::fbSignin).value_or("never");
}

std::optional<std::string> textSetting(std::string_view key) {
    auto v = app_settings::get(key);
    if (!v.is_string() || v.get<std::string>().empty()) return std::nullopt;
    return v.get<std::string>();
}

long long solvedLevel() {
    return DataSaver::wholeNumber(app_settings::get(app_settings::maxSolvedLevelKey)).value_or(0);
}

// To scale 1 and full opacity in 400 ms, after delayMs.
void popIn(const DisplayObjectPtr& button, double delayMs, std::function<void()> onStart = {},
           std::function<void()> onComplete = {}) {
    transition::to(button, {.props = {{"xScale", 1}, {"yScale", 1}, {"alpha", 1}},
                            .time = kPopMs,
                            .delay = delayMs,
                            .easing = comm_utils::inOutCubicOvershoot,
                            .onStart = std::move(onStart),
                            .onComplete = std::move(onComplete)});
}

// A strip that signed the player in leaves at once.
void shrinkAway(const DisplayObjectPtr& button, bool ok) {
    if (!ok || !button) return;
    transition::to(button, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                            .easing = comm_utils::inOutCubicOvershoot});
}

// An entry pop-in from small and clear, then two beats to call the player's eye.
void entryPopIn(const GroupPtr& button, double delayMs) {
    std::weak_ptr<Group> weak = button;
    transition::from(button, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                              .time = kPopMs,
                              .delay = delayMs,
                              .easing = comm_utils::inOutCubicOvershoot,
                              .onComplete = [weak] {
                                  if (auto b = weak.lock())
                                      comm_utils::beatTransition(b, 1000, 2000, 2, 1.06);
                              }});
}

void showWelcomeBack() {
    popup::PopupParams p;
    p.width = 0.85 * Display::get().contentWidth();
    p.height = 460;
    p.closeable = true;
    p.title = "أهلا بك ! من جديد؟";
    p.text = welcomeBackText();
    // Our Arabic faces run taller than the popup's standard text size allows for these lines.
    p.textFontSize = 40;
    p.positiveText = "نعم";
    p.negativeText = "لا";
    p.onPositive = [](const Event&) { ProgressLoader::restoreProgress(true); };
    popup::show(std::move(p));
}

} // namespace

// ---- rules ----

bool facebookWanted(bool fbLogin, std::string_view mode, bool player) {
    if (!fbLogin) return mode == "always" || (mode == "connect" && player);
    return mode == "always" && !player;
}

std::optional<long long> cloudLevel(const std::optional<std::string>& stored) {
    if (!stored) return std::nullopt;
    const nlohmann::json v = engine::parseJson(*stored);
    double d = 0;
    if (v.is_number()) {
        d = v.get<double>();
    } else if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        d = std::stod(s);
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(d) || d != std::floor(d) || d < 0 || d > app_consts::levelsCount)
        return std::nullopt;
    return static_cast<long long>(d);
}

CloudPromptTexts cloudPromptTexts(long long local, long long cloud, bool iOS) {
    const std::string n = std::to_string(cloud + 1), m = std::to_string(local + 1);
    CloudPromptTexts t;
    t.text = std::string("\n") + "يبدو أن حساب " + (iOS ? "الايفون" : "الاندرويد") +
             " مسجّل في اللعبة" + "\n" + "ووصل مرحلة " + n + "\n\n" + "هل تريد الإنتقال للمرحلة " +
             n + "؟" + "\n";
    t.positive = "نعم(مرحلة " + n + ")";
    t.negative = "لا (مرحلة " + m + ")";
    return t;
}

std::string welcomeBackText() {
    return "اذا لعبت " + std::string(app_consts::appName) +
           " من قبل, يمكنك محاولة استرجاع تقدمك باللعبة!!" + "\n" + "هل تريد أن تستعيد تقدمك؟";
}

void checkCloudProgress() {
    if (!cfg::getBool(cfg::pcdProgress).value_or(false)) return;
    const long long local = solvedLevel();
    if (local >= cfg::getNumber(cfg::pcdTillLevel).value_or(5)) return;
    const auto cloud = cloudLevel(PlayerCloudData::GetValue("maxSolved"));
    if (!cloud || !(local + cfg::getNumber(cfg::pcdJumpIfGap).value_or(5) < *cloud)) return;
    const auto texts = cloudPromptTexts(local, *cloud, comm_device::isiOS());
    popup::PopupParams p;
    p.width = 680;
    p.height = 500;
    p.closeable = false;
    p.buttonTxtSize = 50;
    p.buttonWidth = 290;
    p.title = "إستعادة التقدم";
    p.text = texts.text;
    p.textFontSize = 34; // six lines, blank ones included, under the title
    p.positiveText = texts.positive;
    p.negativeText = texts.negative;
    const long long c = *cloud;
    p.onPositive = [c](const Event&) { app_settings::set(app_settings::maxSolvedLevelKey, c); };
    p.onNegative = [local](const Event&) { PlayerCloudData::SetMaxSolved(local, true); };
    popup::show(std::move(p));
}

// ---- the column ----

void Menu::buildSignInColumn() {
    signInButtons = Group::create(buttonsGroup.get());
    signInButtons->name = "signInButtons";
    signInButtons->x = Display::get().contentWidth() / 2;
    const bool authenticated = platform::auth::isSignedIn();
    const bool fbLogin = facebookLogin();
    const bool fbWanted = facebookWanted(fbLogin, fbMode(), authenticated);

    SignInUtils::ButtonOptions o;
    o.heightScale = heightScale;
    o.signListener = shrinkAway;
    fbGroup = SignInUtils::createFacebookButton(signInButtons.get(), o);
    fbGroup->isVisible = fbWanted;
    googleButton = SignInUtils::createGoogleButton(signInButtons.get(), o);

    if (authenticated) {
        adoptHeldAccount();
        googleButton->isVisible = false;
    } else {
        CurrentUserData::setUser(std::string(CurrentUserData::kLocalId));
        if (!showProfilePopup) performWithDelay(kCloudCheckMs, [] { checkCloudProgress(); });
    }

    if (AppleSignin::isEnabled()) buildAppleButton(authenticated);

    if (gameEntry) {
        if (fbWanted) entryPopIn(fbGroup, 2700);
        if (!authenticated) entryPopIn(googleButton, fbWanted ? 2900 : 2700);
    }
}

// An install that finds the authentication service still holding an account of an earlier
// install (the service keeps it across a reinstall) takes that account on by the remote mode.
void Menu::adoptHeldAccount() {
    const auto held = platform::auth::currentUserId();
    if (!held || textSetting(app_settings::userId) == held) return;
    CurrentUserData::setUser(*held);
    const std::string mode = cfg::getString(cfg::reinstallSignMode).value_or("notify");
    if (mode == "signout") {
        SignIn::signout();
    } else if (mode == "signin" || mode == "notify") {
        SignIn::signInFreshInstall();
        if (mode == "notify")
            performWithDelay(kReinstallProfileMs, [] { popup_PlayerProfile::show(); });
    }
}

void Menu::buildAppleButton(bool authenticated) {
    SignInUtils::ButtonOptions o;
    o.heightScale = heightScale;
    appleButton = SignInUtils::createAppleButton(signInButtons.get(), o);
    // It takes its place in the column while still clear, and pops in when it is wanted.
    appleButton->alpha = 0;
    appleButton->xScale = appleButton->yScale = 0.2;
    if (authenticated) {
        appleButton->isVisible = false;
        return;
    }
    std::weak_ptr<Group> weak = appleButton;
    if (auto appleUser = textSetting(app_settings::appleSignUserId)) {
        if (cfg::getBool(cfg::appleSignOnlyEntry).value_or(true) && !gameEntry) return;
        auto tok = token();
        const double delay = gameEntry ? 3700 : 0;
        AppleSignin::isSignedIn(*appleUser, [this, tok, weak, delay](bool authorised) {
            if (authorised || !tok.alive() || !inShow || leaving) return;
            if (auto a = weak.lock()) popIn(a, delay);
        });
        return;
    }
    popIn(appleButton, gameEntry ? 2950 : 0, [weak] {
        auto a = weak.lock();
        if (!a) return;
        const bool off = !cfg::getBool(cfg::appleSignin).value_or(false);
        const bool fbHides = cfg::getBool(cfg::appleSignFbHide).value_or(true) && facebookLogin();
        if (off || fbHides) {
            transition::cancel(a);
            a->isVisible = false;
        }
    });
}

void Menu::placeButtons(bool noAnim) {
    if (!signInButtons) return;
    std::vector<DisplayObjectPtr> shown;
    for (const auto& child : signInButtons->children())
        if (child->isVisible && !child->localBounds().empty()) shown.push_back(child);
    // Two strips or more need room: Start, the wheel and the logo go up once per build.
    if (shown.size() >= 2 && !startMovedUp) {
        startMovedUp = true;
        auto lift = [noAnim](const DisplayObjectPtr& obj, double& targetY) {
            if (!obj) return;
            targetY = obj->y - kLiftUnits;
            if (noAnim)
                obj->y = targetY;
            else
                transition::to(obj, {.props = {{"y", targetY}},
                                     .time = kPopMs,
                                     .easing = comm_utils::inOutCubicOvershoot});
        };
        lift(startButton, startTargetY);
        lift(wheel, wheelTargetY);
        lift(imageLogoGroup, logoTargetY);
    }
    // The column's origin is 20 above the bottom of Start where Start comes to rest: its target
    // place at its own scale (the skeleton carries it), whatever its tweens show now.
    const double startBottom = startButton ? startButton->localBounds().yMax : 0;
    signInButtons->y = startTargetY + startBottom - 20;
    // The first shown strip's top 30 below the origin, each further one 26 below the last, each
    // at its resting size (a strip may be popping in).
    double top = 30;
    for (const auto& child : shown) {
        const Bounds b = child->localBounds();
        child->y = top - b.yMin;
        top += b.height() + 26;
    }
}

void Menu::updateButtons() {
    if (!signInButtons) return;
    const bool signedIn = SignIn::isSignedIn();
    const bool fbLogin = facebookLogin();
    const bool fbWanted = facebookWanted(fbLogin, fbMode(), signedIn);
    std::vector<DisplayObjectPtr> show{startButton}, hide;
    if (!signedIn) {
        show.insert(show.end(), {googleButton, appleButton});
        if (fbWanted) show.push_back(fbGroup);
    } else if (!fbLogin && fbWanted) {
        show.push_back(fbGroup);
    }
    auto toHide = [&hide](const DisplayObjectPtr& b) {
        if (b && b->isVisible) hide.push_back(b);
    };
    if (!fbWanted) toHide(fbGroup);
    if (signedIn) {
        toHide(googleButton);
        toHide(appleButton);
    }
    auto tok = token();
    std::vector<std::weak_ptr<DisplayObject>> wanted(show.begin(), show.end());
    auto showStep = [this, tok, wanted] {
        if (!tok.alive()) return;
        for (const auto& w : wanted) {
            auto b = w.lock();
            if (!b || (b->isVisible && (b == startButton || b->alpha > 0))) continue;
            b->isVisible = true;
            b->xScale = b->yScale = 0.1;
            b->alpha = 0;
            popIn(b, 0);
        }
        placeButtons(false);
    };
    if (hide.empty()) return showStep();
    auto left = std::make_shared<size_t>(hide.size());
    for (const auto& b : hide) {
        std::weak_ptr<DisplayObject> weak = b;
        transition::to(b, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                           .time = kPopMs,
                           .easing = comm_utils::inOutCubicOvershoot,
                           .onComplete = [weak, left, showStep] {
                               if (auto h = weak.lock()) h->isVisible = false;
                               if (--*left == 0) showStep();
                           }});
    }
}

void Menu::checkRestoreProgress() {
    if (currentLevel > cfg::getNumber(cfg::restoreTryLevel).value_or(2)) return;
    const std::string mode = cfg::getString(cfg::autoRestore).value_or("never");
    if (mode == "never" || !(gameEntry || mode == "always")) return;
    // Nothing of the menu is needed: the question may come over the shelf.
    performWithDelay(gameEntry ? 3200 : 600, [] { showWelcomeBack(); });
}

} // namespace vendrix::scene_main_menu
