/*
 * Shows one inner control inside a group and rebuilds it whenever the Facebook or sign-in state is
 * reported. create() works out the first state, subscribes to both events and makes the control.
 * After that, the event handlers record the new state through updateFbButtonState() and call
 * updateFbButton(), which swaps the old control for one that createFbButton() picks from
 * fbButtonState. A tap starts the log-in, or a log-out question, and leaves the state itself to
 * the events. despose() unsubscribes and takes the group off the display.
 */
#include "social/FacebookButton.h"

#include "backend/facebookUtils.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/comm/utils.h"
#include "engine/text.h"
#include "social/CurrentUserData.h"
#include "social/SignIn.h"
#include "ui/Bg3Parts.h"
#include "ui/DText.h"
#include "ui/SpineButton.h"
#include "ui/kit_text.h"
#include "ui/popup.h"

namespace vendrix {

using namespace engine;

namespace {

// Removes an inner button, through its own despose when it is a skeleton view.
void dropInner(const DisplayObjectPtr& inner) {
    if (!inner) return;
    // Only skeleton views have a despose of their own to run first; the sign-in strip is simply
    // taken off the display.
    if (auto sv = std::dynamic_pointer_cast<SkeletonView>(inner)) sv->despose();
    inner->removeSelf();
}

} // namespace

const char* FacebookButton::toString(Status s) {
    switch (s) {
    case Status::Connected:
        return "connected";
    case Status::Disconnected:
        return "disconnected";
    case Status::SignIn:
        return "sign_in";
    }
    return "";
}

std::shared_ptr<FacebookButton> FacebookButton::create(Options options) {
    // The object must be owned by a shared_ptr before the steps below, as createFbButton() calls
    // shared_from_this().
    auto b = std::make_shared<FacebookButton>();
    b->name = "facebookButton";
    b->options = std::move(options);
    if (b->options.parent) b->options.parent->insert(b);
    b->signedIn = CurrentUserData::isValid();
    // An absent setting, or one that isn't a boolean, compares unequal to true and so reads as not
    // connected.
    b->fbConnected = app_settings::get(app_settings::fbUserLoggedIn) == true;
    // Being signed out wins: a stored Facebook log-in still gives the sign-in strip until the
    // player signs in. onStatusChanged already fires here, before the inner control exists and
    // before the caller has the button.
    b->updateFbButtonState(!b->signedIn     ? Status::SignIn
                           : b->fbConnected ? Status::Connected
                                            : Status::Disconnected);
    // The runtime's listeners hold weak pointers, so they don't keep a button alive that its owner
    // has let go.
    std::weak_ptr<FacebookButton> weak = b;
    b->m_fbListener = Runtime::get().addEventListener("OnFbEvent", [weak](Event& e) {
        if (auto self = weak.lock()) self->handleFbEvent(e);
        return false;
    });
    b->m_signListener = Runtime::get().addEventListener("SignEvent", [weak](Event& e) {
        if (auto self = weak.lock()) self->handleSignEvent(e);
        return false;
    });
    // Comes after the state is set, because that state decides which control is built.
    b->fbConnectButton = b->createFbButton();
    return b;
}

void FacebookButton::updateFbButtonState(Status state) {
    std::optional<Status> previous;
    // The first report has no previous state. Later ones carry it even when nothing changed, so an
    // owner may be told of Connected to Connected.
    if (m_hasState) previous = fbButtonState;
    m_hasState = true;
    fbButtonState = state;
    if (options.onStatusChanged) options.onStatusChanged(previous, state);
}

DisplayObjectPtr FacebookButton::createFbButton() {
    // Guards the division below: a zero or negative scale counts as 1.
    const double hs = options.heightScale > 0 ? options.heightScale : 1;
    std::weak_ptr<FacebookButton> weak =
        std::static_pointer_cast<FacebookButton>(shared_from_this());
    if (fbButtonState == Status::SignIn) {
        // The width is divided by the scale handed over with it, to offset that scale: 481 at a
        // scale of 0.5 is passed as 962.
        auto strip = Bg3Parts::create({.parent = this,
                                       .base = "res2/home/",
                                       .left = "bttn_home_fb_signin_L.png",
                                       .right = "bttn_home_fb_signin_R.png",
                                       .center = "bttn_home_fb_signin_Center.png",
                                       .scale = hs,
                                       .width = options.width / hs,
                                       .color = std::nullopt});
        if (!strip) return nullptr;
        strip->name = "fbSignInStrip";
        TextOptions t;
        t.text = "تسجيل الدخول";
        t.font = kit_text::fontOf(app_consts::bold);
        t.fontSize = 50;
        t.align = TextAlign::Center;
        t.x = 25;
        t.y = -2;
        Text::create(t, strip.get());
        comm_utils::addTouchEffects(strip);
        // The strip owns its tap listener, so a strong pointer to the strip in there would form a
        // cycle and keep it alive.
        std::weak_ptr<Bg3Parts> weakStrip = strip;
        strip->addEventListener("tap", [weak, weakStrip](Event&) {
            SignIn::Options o;
            o.button = weakStrip.lock();
            o.listener = [weak, weakStrip](bool ok) {
                auto self = weak.lock();
                // The owner hears of a successful sign-in only. The strip it receives can be null,
                // as the control may have been replaced while the sign-in ran.
                if (ok && self && self->options.signListener)
                    self->options.signListener(weakStrip.lock(), true);
            };
            SignIn::signIn(SignIn::Method::Facebook, std::move(o));
            return true;
        });
        return strip;
    }
    const bool connected = fbButtonState == Status::Connected;
    DTextOptions t;
    t.text = connected ? "متصل" : "غير متصل";
    t.font = kit_text::fontOf(app_consts::bold);
    t.fontSize = connected ? 54 : 52;
    t.skipT2 = true;
    t.x = 30;
    t.y = -10;
    auto tag = newDText(t);
    SpineButtonOptions o;
    // Stock buttons stand in for the connect skeletons: blue connected, green otherwise.
    o.color = connected ? "blue" : "green";
    o.width = 332;
    o.mix = 0;
    o.scale = hs;
    o.parent = this;
    o.tag = tag;
    // Reports the tap as handled even when the button is already gone.
    o.onTap = [weak](Event&) {
        if (auto self = weak.lock()) return self->handleFbButtonTap();
        return true;
    };
    auto button = SpineButton::create(std::move(o));
    if (button) button->name = "fbConnectButton";
    return button;
}

// Does not set a new state itself. Connected or Disconnected changes once "OnFbEvent" brings the
// result, and until then the redraw at the end shows the same state again.
bool FacebookButton::handleFbButtonTap() {
    if (fbButtonState == Status::Disconnected) {
        if (facebookUtils::isLoaded()) facebookUtils::loginDefault();
    } else if (fbButtonState == Status::Connected) {
        popup::PopupParams p;
        p.newMethod = true;
        p.width = 580;
        p.height = 350;
        p.text = "هل تريد تسجيل الخروج من الفيسبوك";
        // Logging out sits on the popup's negative button, so closing the popup another way leaves
        // the log-in as it is. The handler captures nothing and therefore doesn't depend on this
        // button still being there.
        p.negativeText = "خروج";
        p.buttonWidth = 300;
        p.buttonTxtSize = 55;
        p.onNegative = [](const Event&) {
            if (facebookUtils::isLoaded()) facebookUtils::logoutDefault();
        };
        popup::show(std::move(p));
    }
    updateFbButton();
    return true;
}

void FacebookButton::updateFbButton() {
    if (m_disposed) return;
    if (auto old = fbConnectButton) {
        // The callback holds the old control, since fbConnectButton is replaced right away while
        // the old one is still fading out.
        comm_utils::addDismissTransition(old, {.onComplete = [old] { dropInner(old); }});
    }
    fbConnectButton = createFbButton();
    if (fbConnectButton) comm_utils::addShowupTransition(fbConnectButton);
}

void FacebookButton::handleFbEvent(const Event& e) {
    // Event data that isn't an object gives an empty action: the state stays as it was, but the
    // control is still rebuilt.
    const std::string action = e.data.is_object() ? e.data.value("action", "") : "";
    if (action == "login") {
        fbConnected = true;
        updateFbButtonState(Status::Connected);
    } else if (action == "logout") {
        fbConnected = false;
        updateFbButtonState(Status::Disconnected);
    }
    updateFbButton();
}

void FacebookButton::handleSignEvent(const Event& e) {
    auto phase = CurrentUserData::signPhaseOf(e.data);
    if (phase == CurrentUserData::SignPhase::SignedIn) {
        signedIn = true;
        // fbConnected is kept through a sign-out, so a player who signs in again returns to the
        // Facebook state known before.
        updateFbButtonState(fbConnected ? Status::Connected : Status::Disconnected);
    } else if (phase == CurrentUserData::SignPhase::SignedOut) {
        signedIn = false;
        updateFbButtonState(Status::SignIn);
    }
    updateFbButton();
}

void FacebookButton::despose(bool animated) {
    if (m_disposed) return;
    // Set first, so that a late updateFbButton() returns at once and a second despose() does
    // nothing.
    m_disposed = true;
    Runtime::get().removeEventListener("OnFbEvent", m_fbListener);
    Runtime::get().removeEventListener("SignEvent", m_signListener);
    auto inner = fbConnectButton;
    fbConnectButton.reset();
    std::weak_ptr<DisplayObject> self = shared_from_this();
    // Holds the inner control itself, as the member has been cleared, but the group only weakly.
    // With animation the group is removed after the control has faded; without it, or without a
    // control, both go at once.
    auto finish = [inner, self] {
        dropInner(inner);
        if (auto s = self.lock()) s->removeSelf();
    };
    if (animated && inner)
        comm_utils::addDismissTransition(inner, {.onComplete = finish});
    else
        finish();
}

} // namespace vendrix
