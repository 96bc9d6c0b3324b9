// Stand-ins for the sign-in providers (Google sign-in, the Apple dialog, the Facebook account
// behind the Facebook SDK). None of them can be reached from this machine: each provider step
// answers what a test or the runner scripted, and a step that succeeds asks the account
// service's provider endpoint (POST <authUrl>/provider/<google.com|apple.com|facebook.com>/signin)
// for a credential that its signInWithIdp accepts. With nothing scripted a step succeeds as this
// device's own account of that provider, the same one every run.
#pragma once
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vendrix::platform::signin {

enum class Provider { Google, Apple, Facebook };
const char* providerId(Provider p); // "google.com", "apple.com", "facebook.com"

enum class Outcome { Succeed, Cancel, Fail, NeverAnswer };

// One scripted answer of a provider's sign-in dialog.
struct Script {
    Outcome outcome = Outcome::Succeed;
    std::string subject; // the provider's account; empty: this device's own
    std::string email, name, photoUrl;
    // Apple only: whether the answer names the Apple user (it does not always).
    bool namesUser = true;
};
// Queues the answer of the next sign-in dialog of that provider.
void script(Provider p, Script s);
// The next answer of that provider (the queue's front, or this device's own account).
Script takeNext(Provider p);
// Sign-in dialogs opened per provider since the last reset.
int dialogs(Provider p);
// This device's own account of a provider, as a Script that succeeds.
Script deviceAccount(Provider p);

// A dialog that stays open: what it would answer to is kept until the next reset.
void keepOpen(std::function<void()> pending);

// A credential for the account from the account service; cb(nothing) on any failure.
void credentialFor(Provider p, const Script& account,
                   std::function<void(std::optional<std::string>)> cb);

// ---- Google sign-in ----
struct GoogleReply {
    bool isError = false;
    std::string status; // "signed in" on success
    std::string idToken, accessToken;
    std::string error;
};
using GoogleCallback = std::function<void(const GoogleReply&)>;

// The listener hears the phases "init" and "signIn".
void googleInit(const std::string& iosClientId, const std::string& androidClientId,
                std::function<void(const std::string& phase)> listener);
bool googleInitialised();
// The interactive dialog: answers by the script.
void googleSignIn(GoogleCallback cb);
// Without a dialog: signs the remembered account in again, an error when there is none.
void googleSignInSilently(GoogleCallback cb);
// The remembered account (an error when there is none); no credential is fetched.
void googleCurrentUser(GoogleCallback cb);
// Forgets the remembered account; cb(ok) on the next frame. A scripted failure keeps it.
void googleSignOut(std::function<void(bool ok)> cb);
void scriptGoogleSignOut(bool ok);
std::optional<std::string> googleRememberedSubject();

// A stand-in's scripted sign-out answers, taken in turn (yes when none is left): a yes forgets the
// account, and the answer reaches cb on the next frame, as the service's own would.
class SignOutScript {
  public:
    void script(bool ok) { m_answers.push_back(ok); }
    void run(const std::function<void()>& forget, std::function<void(bool ok)> cb);

  private:
    std::deque<bool> m_answers;
};

// Runner step {"signin": {"google"|"apple"|"facebook": {"outcome": "succeed"|"cancel"|"fail"|
// "never", "subject", "email", "name", "photoUrl", "namesUser"} (or a list of them),
// "authSignOut": bool, "googleSignOut": bool}}.
bool applyScriptStep(const nlohmann::json& arg, std::string* why);
nlohmann::json dump();

// A new run: nothing scripted, no dialog counted; the remembered Google account stays.
void resetForNewRun();
// Back to a new install: also no remembered Google account.
void reset();

} // namespace vendrix::platform::signin
