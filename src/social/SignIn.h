// Signing the player in and out. A sign-in runs the chosen provider's step (Google sign-in, the
// Apple dialog of the authentication service, the Facebook log-in), signs in to the
// authentication service with the provider's credential, and hands the account to the current
// user, whose login merge settles the device's progress with the cloud row.
//
// Buttons never wait for a sign-in: every tap starts its own flow. A provider step that has not
// answered after kProviderPatienceMs loses its spinner; should its answer still come, the
// sign-in goes on as usual.
#pragma once
#include <functional>
#include <string>

#include "engine/display_object.h"

namespace vendrix::SignIn {

enum class Method { Google = 1, Apple = 2, Facebook = 3, Guest = 4, GPGS = 5 };
// The analytics name of a method ("google", "apple", "facebook"; "" for the others).
const char* methodName(Method m);

struct Options {
    bool silent = false; // no alert on failure
    // The tapped control: the spinner stands at its place (the screen's origin without one).
    engine::DisplayObjectPtr button;
    // Called with true when the authentication succeeded; never with false.
    std::function<void(bool)> listener;
};

inline constexpr double kProviderPatienceMs = 30000;
inline constexpr const char* kAlertTitle = "تعذّر تسجيل الدخول";
inline constexpr const char* kAlertMessage = "تأكد إتصالك بالإنترنت ثم حاول مجدداً";

// The providers and the authentication service, then the silent Google sign-in.
void init();
void signIn(Method method, Options options = {});
// Adopts the account the authentication service holds, when nothing was played on this install.
void signInFreshInstall();
// Signs out of the authentication service (and of Google sign-in when alsoGoogle), waits for
// each answer, then logs the current user out and calls cb(true). The authentication service's
// answer decides: when its sign-out failed the player stays signed in and cb(false) follows;
// Google's answer is only waited for (a failed Google sign-out is logged).
void signout(std::function<void(bool ok)> cb = {}, bool alsoGoogle = false);
bool isSignedIn();

// Sign-in flows whose provider or authentication step has not answered yet (tests).
int pendingFlows();

} // namespace vendrix::SignIn
