// The map page's asks after a won level (the push permission, the sign-in, the rating: at most
// one a return), the friends button's two targets (the friends list and the login popup), and
// its answer to a sign-in, which may move the map to the progress the account brings.
#include <algorithm>

#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/comm/comm_datasaver.h"
#include "core/comm/firebase_analytics.h"
#include "core/comm/utils.h"
#include "engine/composer.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "rewards/AddCoins.h"
#include "screens/bookData.h"
#include "screens/scene_page.h"
#include "social/CurrentUserData.h"
#include "social/FriendsUI.h"
#include "social/NotificationManager.h"
#include "social/SignIn.h"
#include "social/SignInUtils.h"
#include "ui/Bg3Parts.h"

namespace vendrix::scene_page {

using namespace engine;
using nlohmann::json;
namespace cfg = app_configuration;

namespace {

constexpr double kLoginWidth = 800;
constexpr double kStripWidth = 481, kStripScale = 1.15, kStripHeight = 81, kStripGap = 60;
constexpr double kReloadDelayMs = 10;

std::optional<double> settingLevel(std::string_view key) {
    auto v = DataSaver::wholeNumber(app_settings::get(key));
    if (!v) return std::nullopt;
    return static_cast<double>(*v);
}

// A remote list of levels; its numbers, in their order.
std::optional<std::vector<double>> levelList(cfg::Key key) {
    auto list = cfg::getList(key);
    if (!list) return std::nullopt;
    std::vector<double> out;
    for (const auto& v : *list)
        if (v.is_number()) out.push_back(v.get<double>());
    return out;
}

bool acts(double level, cfg::Key thresholds, std::string_view lastKey) {
    auto list = levelList(thresholds);
    return list && comm_utils::shouldAct(level, *list, settingLevel(lastKey));
}

long long solvedLevel() {
    return bookData::layoutSolvedLevel(app_settings::get(app_settings::maxSolvedLevelKey));
}

// A strip's picture, without its label (which may stand taller than a low strip).
DisplayObjectPtr pictureOf(Group& button) {
    auto strip = std::dynamic_pointer_cast<Bg3Parts>(button.findByName("strip"));
    if (strip && strip->center) return strip->center;
    return button.shared_from_this();
}

std::shared_ptr<ScenePage> self() {
    return std::static_pointer_cast<ScenePage>(Composer::get().getScene(kName));
}

} // namespace

// ---- the asks ----

void ScenePage::askAfterLevel() {
    if (params.value("fromScene", "") != "scene_board") return;
    const double level = static_cast<double>(solvedLevel() + 1);
    const bool adShowing = params.value("showingAd", false) == true;
    bool asked = false;
    // 1. Also under an ad: the permission prompt waits for nothing of the map.
    if (acts(level, cfg::notiAskPageLevels, app_settings::notiAskPageLastLevel)) {
        asked = NotificationManager::askForPushNotificaiton(NotificationManager::Event::LEVEL);
        app_settings::set(app_settings::notiAskPageLastLevel, level);
    }
    if (adShowing || asked) return;
    // 2.
    if (acts(level, cfg::askSigninLevels, app_settings::askSigninLastLevel)) {
        if (SignIn::isSignedIn()) {
            showFriends();
        } else {
            auto fake = levelList(cfg::showFakeLevels).value_or(std::vector<double>{});
            if (std::find(fake.begin(), fake.end(), level) != fake.end()) {
                showFakeFriends = true;
                refreshHeads();
            } else {
                showLogin();
            }
        }
        app_settings::set(app_settings::askSigninLastLevel, level);
        return;
    }
    // 3.
    showRateUs();
}

void ScenePage::showRateUs() {
    if (DataSaver::wholeNumber(app_settings::get(app_settings::rateTimes)).value_or(0) > 1) return;
    const double shown = settingLevel(app_settings::rateShownLevel).value_or(0);
    if (static_cast<double>(curLevel) <= shown) return;
    auto list = levelList(cfg::ratingLevels);
    if (!list) return;
    for (double r : *list)
        if (r <= static_cast<double>(curLevel) && shown < r) {
            app_settings::set(app_settings::rateShownLevel, curLevel);
            AddCoins::showRate();
            return;
        }
}

// ---- the friends list and the login popup ----

void ScenePage::showFriends() {
    if (friendsIsVisible && FriendsUI::current()) return;
    friendsIsVisible = true;
    std::weak_ptr<ScenePage> weak = self();
    FriendsUI::create({.onClosed = [weak](bool friendsModified) {
        auto p = weak.lock();
        if (!p) return;
        p->friendsIsVisible = false;
        if (friendsModified && !p->isHiding) p->refreshHeads();
    }});
    firebase_analytics::showScene("scene_friends");
}

void ScenePage::showLogin() {
    if (loginPopup && loginPopup->isOpen()) return;
    auto stack = Group::create();
    stack->name = "loginButtons";
    std::weak_ptr<ScenePage> weak = self();
    SignInUtils::ButtonOptions o;
    o.width = kStripWidth;
    o.scale = kStripScale;
    o.signListener = [weak](const DisplayObjectPtr&, bool ok) {
        if (!ok) return;
        if (auto p = weak.lock(); p && !p->isHiding) p->later(kReloadDelayMs, [p] { p->reload(); });
    };
    std::vector<GroupPtr> strips;
    if (cfg::getString(cfg::fbSignin).value_or("never") != "never")
        strips.push_back(SignInUtils::createFacebookButton(stack.get(), o));
    o.height = kStripHeight;
    strips.push_back(SignInUtils::createGoogleButton(stack.get(), o));
    if (AppleSignin::isEnabled()) strips.push_back(SignInUtils::createAppleButton(stack.get(), o));
    // From the top down, the strips' pictures 60 apart at their scale (the stack is still its
    // own root, so content bounds are in its units).
    double top = 0, firstHeight = 0;
    for (const auto& s : strips) {
        s->y = 0;
        const Bounds b = pictureOf(*s)->contentBounds();
        if (top == 0) firstHeight = b.height();
        s->y = top - b.yMin;
        top += b.height() + kStripGap;
    }
    const double stackHeight = std::max(0.0, top - kStripGap);
    // The stack's origin (the middle of its first strip) half its height above the popup's
    // centre, then 160 lower: the strips stand in the lower part, clear of the frame's edge.
    stack->y = -stackHeight / 2 + 160 - firstHeight / 2;

    popup::PopupParams p;
    p.newMethod = true;
    p.width = kLoginWidth;
    p.height = stackHeight + 330;
    p.title = "قم بتسجيل الدخول \n وإلعب مع الأصدقاء";
    p.closeable = true;
    p.contentGroup = stack;
    p.onClosed = [] {
        CurrentUserData::dispatchSignEvent(CurrentUserData::SignPhase::PopupClosed);
    };
    loginPopup = popup::show(std::move(p));
    if (loginPopup && loginPopup->content) loginPopup->content->name = "loginPopup";
}

void ScenePage::reload() {
    m_loginSignedIn = true;
    if (loginPopup) loginPopup->close();
    loginPopup = nullptr;
}

// ---- sign-in ----

void ScenePage::onSignEvent(const json& event) {
    using CurrentUserData::SignPhase;
    const auto phase = CurrentUserData::signPhaseOf(event);
    if (!phase || isHiding) return;
    switch (*phase) {
    case SignPhase::SignedIn:
    case SignPhase::ImageChanged:
        newSignIn = true;
        // The account of a sign-in from the login popup may arrive after the popup has gone:
        // the map follows it then.
        if (*phase == SignPhase::SignedIn && m_loginSignedIn &&
            !(loginPopup && loginPopup->isOpen())) {
            m_loginSignedIn = false;
            newSignIn = false;
            logLine("map: the account came in after the login popup had closed");
            updateSceneAfterSignIn();
        }
        break;
    case SignPhase::SignedOut:
        newSignIn = false;
        break;
    case SignPhase::PopupClosed: {
        if (newSignIn) {
            m_loginSignedIn = false;
            newSignIn = false;
            updateSceneAfterSignIn();
            break;
        }
        const json data = event.value("data", json::object());
        if (data.is_object() && data.value("nameChanged", false) == true) refreshHeads();
        break;
    }
    }
}

void ScenePage::updateSceneAfterSignIn() {
    const long long level = solvedLevel() + 1;
    const auto bp = bookData::levelToBookAndPage(level);
    if (bp.book == myCurrBook && bp.page == currPageNumber && curLevel <= level) {
        refreshHeads();
        jumpLevels(level - curLevel);
        showFriends();
    } else if (bp.book == myCurrBook) {
        const bool samePage = bp.page == currPageNumber;
        curLevel = level;
        myCurrPage = bp.page;
        if (samePage) {
            // The account is behind the page on screen: it is drawn again for its progress.
            const int book = myCurrBook;
            Composer::get().gotoScene("scene_reference", {.time = 0});
            // Not tied to this scene: it is gone by the time the timer fires.
            performWithDelay(0, [book] {
                Composer::get().gotoScene(kName, {.params = {{"bookIndex", book}}});
            });
        } else if (currPageNumber < bp.page) {
            nextPage(bp.page);
        } else {
            prevPage(bp.page);
        }
    } else {
        SceneOptions o;
        o.effect = "slideUp";
        o.time = 450;
        o.params = Composer::get().returnParams;
        Composer::get().gotoScene("scene_books", o);
    }
}

} // namespace vendrix::scene_page
