#include "social/SignIn.h"

#include <memory>

#include "backend/facebookUtils.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/comm/firebase_analytics.h"
#include "core/deployment.h"
#include "engine/device_profile.h"
#include "engine/log.h"
#include "engine/native.h"
#include "engine/sprite.h"
#include "engine/timer.h"
#include "platform/auth_service.h"
#include "platform/signin_providers.h"
#include "rewards/aches/Aches.h"
#include "social/CurrentUserData.h"
#include "social/UserCountry.h"
#include "social/popup_PlayerProfile.h"
#include "ui/Toast.h"
#include "ui/sprites.h"

namespace vendrix::SignIn {

namespace cfg = app_configuration;
namespace auth = platform::auth;
namespace provider = platform::signin;
using json = nlohmann::json;

namespace {

int g_pending = 0;

// One sign-in on its way: its options and its spinner, until both steps have answered.
struct Flow {
    Method method;
    Options options;
    engine::SpritePtr spinner;
    engine::TimerHandle patience;
    bool counted = true;

    ~Flow() { finish(); }
    void finish() {
        if (spinner) spinner->removeSelf();
        spinner.reset();
        engine::cancel(patience);
        if (counted) --g_pending;
        counted = false;
    }
};
using FlowPtr = std::shared_ptr<Flow>;

void failureAlert(const Options& o) {
    if (o.silent) return;
    engine::native::showAlert(kAlertTitle, kAlertMessage, {"حسناً"});
}

// Google's OAuth client ids are deployment settings; the stand-in takes any text.
std::string clientId(const char* key) {
    return deployment::getString(key).value_or("");
}

// The avatar rule after the merge: flag is the merge's local-progress answer.
void avatarRule(bool flag, bool broughtPhoto) {
    std::string v = cfg::getString(cfg::selectAvatarOnLogin).value_or("firstSignIn");
    bool open = v == "always" || (v == "firstSignIn" && flag) ||
                (v != "never" && !broughtPhoto && !CurrentUserData::getImage().has_value());
    if (open) popup_PlayerProfile::showAvatarSelector();
}

void postLogin(const std::string& method) {
    auto uid = auth::currentUserId();
    if (!uid) {
        engine::logLine("signin: no account to hand to the current user");
        return;
    }
    auto profile = auth::currentProfile().value_or(auth::Profile{});
    json data = json::object();
    if (!profile.email.empty()) data["email"] = profile.email;
    if (!profile.displayName.empty()) data["name"] = profile.displayName;
    if (!profile.photoUrl.empty()) data["photoUrl"] = profile.photoUrl;
    const bool photo = !profile.photoUrl.empty();
    CurrentUserData::onLogin(*uid, data, [photo](bool flag) { avatarRule(flag, photo); });
    Aches::unlock("facebook");
    firebase_analytics::reportEvent("login", {{"method", method.empty() ? "empty" : method}});
}

void authenticate(const FlowPtr& flow, const std::string& googleIdToken,
                  const std::string& googleAccessToken) {
    auto answered = [flow](const auth::SignInReply& r) {
        flow->finish();
        if (r.isError) {
            engine::logLine("signin: authentication failed: " + r.error);
            return failureAlert(flow->options);
        }
        if (flow->method == Method::Apple && !r.user.empty())
            app_settings::set(app_settings::appleSignUserId, r.user);
        if (flow->options.listener) flow->options.listener(true);
        postLogin(methodName(flow->method));
    };
    switch (flow->method) {
    case Method::Google:
        auth::signInWithGoogle(googleIdToken, googleAccessToken, answered);
        break;
    case Method::Apple:
        auth::signInWithApple(answered);
        break;
    case Method::Facebook:
        auth::signInWithFacebook(facebookUtils::getCurrentAccessToken(), answered);
        break;
    default:
        break;
    }
}

// The provider's answer: an error, "signed in", or anything else (the player cancelled).
void providerAnswered(const FlowPtr& flow, bool isError, const std::string& status,
                      const std::string& idToken = "", const std::string& accessToken = "") {
    if (isError) {
        flow->finish();
        return failureAlert(flow->options);
    }
    if (status != "signed in") return flow->finish();
    authenticate(flow, idToken, accessToken);
}

} // namespace

const char* methodName(Method m) {
    switch (m) {
    case Method::Google:
        return "google";
    case Method::Apple:
        return "apple";
    case Method::Facebook:
        return "facebook";
    default:
        return "";
    }
}

void init() {
    if (!auth::serviceUrl()) auth::setServiceUrl(deployment::getString("authUrl"));
    provider::googleInit(clientId("googleClientIdIos"), clientId("googleClientIdAndroid"),
                         [](const std::string& phase) { engine::logLine("google: " + phase); });
    auto silent = [] {
        signIn(Method::Google, Options{.silent = true, .button = nullptr, .listener = [](bool) {}});
    };
    if (engine::currentDevice().platform == engine::Platform::Android) {
        provider::googleCurrentUser([silent](const provider::GoogleReply& r) {
            if (r.isError) silent();
        });
    } else {
        silent();
    }
}

void signIn(Method method, Options options) {
    UserCountry::getCountryCode([](std::optional<std::string> code) {
        engine::logLine("signin: country " + code.value_or("unknown"));
    });
    auto flow = std::make_shared<Flow>();
    ++g_pending;
    flow->method = method;
    flow->spinner = loading::showSprite(options.button.get());
    flow->options = std::move(options);
    // A provider that never answers does not keep its spinner.
    std::weak_ptr<Flow> weak = flow;
    flow->patience = engine::performWithDelay(kProviderPatienceMs, [weak] {
        if (auto f = weak.lock(); f && f->spinner) {
            f->spinner->removeSelf();
            f->spinner.reset();
        }
    });
    switch (method) {
    case Method::Google: {
        auto answer = [flow](const provider::GoogleReply& r) {
            providerAnswered(flow, r.isError, r.status, r.idToken, r.accessToken);
        };
        if (flow->options.silent)
            provider::googleSignInSilently(answer);
        else
            provider::googleSignIn(answer);
        break;
    }
    case Method::Apple:
        engine::performWithDelay(100, [flow] { providerAnswered(flow, false, "signed in"); });
        break;
    case Method::Facebook:
        if (!facebookUtils::isLoaded()) {
            engine::performWithDelay(1, [flow] { providerAnswered(flow, true, ""); });
            break;
        }
        facebookUtils::login([flow](const facebookUtils::LoginResult& r) {
            providerAnswered(flow, r.isError, r.success ? "signed in" : "cancelled");
        });
        break;
    default:
        engine::logLine("signin: no flow for this method");
        flow->finish();
        break;
    }
}

void signInFreshInstall() {
    if (!app_settings::get(app_settings::lastPlayedLevel).is_null()) return;
    if (!auth::currentUserId()) return;
    Toast::show("تم تسجيل الدخول بنجاح");
    postLogin("reinstall");
}

void signout(std::function<void(bool ok)> cb, bool alsoGoogle) {
    struct Wait {
        int expected = 1, count = 0;
        bool authOk = false;
        std::function<void(bool)> cb;
        std::string userId;
    };
    auto w = std::make_shared<Wait>();
    w->expected = alsoGoogle ? 2 : 1;
    w->cb = std::move(cb);
    w->userId = CurrentUserData::getId();
    auto counted = [w] {
        if (++w->count < w->expected) return;
        if (w->authOk) {
            // Only the player who asked is logged out: not one who is already gone, nor one
            // who signed in while the answers were on their way.
            if (CurrentUserData::isValid() && CurrentUserData::getId() == w->userId)
                CurrentUserData::logout();
        } else {
            // Logging out here would only be undone: the next menu build adopts the account the
            // authentication service still holds.
            engine::logLine("signin: the authentication service did not sign out");
        }
        if (w->cb) w->cb(w->authOk);
    };
    auth::signOut([w, counted](bool ok) {
        w->authOk = ok;
        counted();
    });
    if (alsoGoogle) {
        provider::googleSignOut([counted](bool ok) {
            if (!ok) engine::logLine("signin: Google sign-in did not sign out");
            counted();
        });
    }
}

bool isSignedIn() {
    return auth::isSignedIn() && CurrentUserData::isValid();
}

int pendingFlows() {
    return g_pending;
}

} // namespace vendrix::SignIn
