/*
 * Plays the sign-in dialogs of Google, Apple and Facebook from scripted outcomes, with a fixed
 * device account when nothing is scripted. A dialog takes the next script of its provider, and a
 * successful account is traded at the account service for a credential. Google's flow is completed
 * here: the account is written to a file once its credential arrives, which later silent sign-ins
 * and current-user checks read, and sign-out deletes it. Queues, counters and the listener live in
 * one State that a new run clears, while the file outlasts it.
 */
#include "platform/signin_providers.h"

#include <array>
#include <deque>
#include <vector>

#include "engine/files.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "engine/json_text.h"
#include "platform/auth_service.h"
#include "platform/facebook_sdk.h"

namespace vendrix::platform::signin {

using json = nlohmann::json;

namespace {

// The remembered Google account lives in a file of its own, as the provider keeps it on a phone;
// it holds the account's subject and profile, never a credential.
constexpr const char* kGoogleFile = "google_signin";
// One limit for both reading and writing.
constexpr std::uintmax_t kMaxGoogleFileBytes = 64 * 1024;

// The arrays are indexed by the provider's enum value, and dump() reads slots 0, 1 and 2 as
// Google, Apple and Facebook, so a new or reordered provider must be changed in both places.
struct State {
    std::array<std::deque<Script>, 3> scripted;
    std::array<int, 3> dialogs{};
    SignOutScript googleSignOuts;
    // Callbacks of dialogs that never answer, held but not called until the state is cleared.
    std::vector<std::function<void()>> open;
    bool googleInitialised = false;
    std::function<void(const std::string&)> googleListener;
};

State& state() {
    static State s;
    return s;
}

size_t index(Provider p) {
    return static_cast<size_t>(p);
}

std::filesystem::path googleFile() {
    return engine::pathForFile(kGoogleFile, engine::BaseDir::Documents);
}

// Without a non-empty text subject the file counts as no remembered account, since the subject is
// what identifies it at the account service. The other fields are optional and fall back to empty.
std::optional<Script> rememberedGoogle() {
    auto read = engine::readDataFile(googleFile(), kMaxGoogleFileBytes);
    if (read.status != engine::ReadStatus::Ok) return std::nullopt;
    auto j = engine::parseJson(read.text);
    if (!j.is_object() || !j.contains("subject") || !j["subject"].is_string()) return std::nullopt;
    Script s;
    s.subject = j["subject"].get<std::string>();
    if (s.subject.empty()) return std::nullopt;
    // A text field, or empty when the stored file holds anything else there.
    auto field = [&j](const char* key) {
        auto it = j.find(key);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    s.email = field("email");
    s.name = field("name");
    s.photoUrl = field("photoUrl");
    return s;
}

void rememberGoogle(const Script& s) {
    json j = {
        {"subject", s.subject}, {"email", s.email}, {"name", s.name}, {"photoUrl", s.photoUrl}};
    engine::writeDataFile(googleFile(), j.dump(), kMaxGoogleFileBytes);
}

void forgetGoogle() {
    std::error_code ec;
    // The error code form does not throw, so signing out with no file present is harmless.
    std::filesystem::remove(googleFile(), ec);
}

// Delivers cb on a later frame, as a provider's answer would come.
void later(std::function<void()> fn) {
    engine::performWithDelay(1, std::move(fn));
}

// Shared end of the dialog and silent sign-ins. The account is captured by value because the
// credential arrives after the caller has returned. It is remembered only once a credential came,
// so a refused sign-in leaves whatever was remembered before.
void answerGoogle(const Script& account, GoogleCallback cb) {
    credentialFor(Provider::Google, account,
                  [account, cb = std::move(cb)](std::optional<std::string> credential) {
                      GoogleReply r;
                      if (!credential) {
                          r.isError = true;
                          r.error = "no credential";
                      } else {
                          rememberGoogle(account);
                          r.status = "signed in";
                          r.idToken = *credential;
                          r.accessToken = "google-access";
                      }
                      if (cb) cb(r);
                  });
}

} // namespace

const char* providerId(Provider p) {
    switch (p) {
    case Provider::Google:
        return "google.com";
    case Provider::Apple:
        return "apple.com";
    case Provider::Facebook:
        return "facebook.com";
    }
    return "";
}

void script(Provider p, Script s) {
    // The Facebook SDK's own dialog answers first; the account is used at the account service.
    if (p == Provider::Facebook) {
        using FO = facebook::LoginOutcome;
        FO o = s.outcome == Outcome::Succeed  ? FO::Succeed
               : s.outcome == Outcome::Cancel ? FO::Cancel
               : s.outcome == Outcome::Fail   ? FO::Fail
                                              : FO::NeverAnswer;
        // A cancelled or failed log-in goes to the SDK alone. Were it queued here too, the next
        // successful log-in would take that stale entry instead of its own account.
        facebook::scriptLogin(o);
        // Only a log-in that succeeds reaches the account service.
        if (s.outcome != Outcome::Succeed) return;
    }
    state().scripted[index(p)].push_back(std::move(s));
}

Script deviceAccount(Provider p) {
    Script s;
    // The subject is the same each time, such as "device-google", so repeated unscripted sign-ins
    // present the same account to the service.
    s.subject = std::string("device-") + (p == Provider::Google  ? "google"
                                          : p == Provider::Apple ? "apple"
                                                                 : "facebook");
    s.name = "لاعب فندريكس";
    return s;
}

Script takeNext(Provider p) {
    auto& q = state().scripted[index(p)];
    // Counted before the queue is looked at, so unscripted dialogs count too.
    ++state().dialogs[index(p)];
    if (q.empty()) return deviceAccount(p);
    Script s = std::move(q.front());
    q.pop_front();
    // A script without a subject borrows the device's. With only an email given for Google, the
    // result has subject "device-google", that email and the device name; with a subject given, an
    // empty name stays empty.
    if (s.subject.empty()) {
        Script own = deviceAccount(p);
        s.subject = own.subject;
        if (s.name.empty()) s.name = own.name;
    }
    return s;
}

int dialogs(Provider p) {
    return state().dialogs[index(p)];
}

void keepOpen(std::function<void()> pending) {
    state().open.push_back(std::move(pending));
}

// Posts the account to the service's address for the provider, such as base +
// "/provider/google.com/signin", and hands back the credential. No service, a failed request, a
// status other than 200 and an answer without a text credential all come back as nullopt. cb is
// called unchecked, so it must not be empty.
void credentialFor(Provider p, const Script& account,
                   std::function<void(std::optional<std::string>)> cb) {
    auto base = auth::serviceUrl();
    if (!base) {
        engine::logLine("signin: no account service");
        // Answered on a later frame, so callers see the same order of events as with a real
        // request: the call returns first, then cb runs.
        later([cb = std::move(cb)] { cb(std::nullopt); });
        return;
    }
    json body = {{"subject", account.subject}};
    // Empty profile fields are left out of the request rather than sent as empty texts.
    if (!account.email.empty()) body["email"] = account.email;
    if (!account.name.empty()) body["name"] = account.name;
    if (!account.photoUrl.empty()) body["photoUrl"] = account.photoUrl;
    engine::http::Request req;
    req.url = *base + "/provider/" + providerId(p) + "/signin";
    req.method = "POST";
    req.headers = {{"Content-Type", "application/json"}};
    req.body = body.dump();
    req.timeoutMs = 15000;
    req.maxBodyBytes = 64 * 1024;
    engine::http::request(std::move(req), [cb = std::move(cb)](const engine::http::Response& res) {
        if (res.isError || res.status != 200) {
            engine::logLine("signin: the provider refused (HTTP " + std::to_string(res.status) +
                            ")");
            return cb(std::nullopt);
        }
        auto j = engine::parseJson(res.response);
        if (!j.is_object() || !j.contains("credential") || !j["credential"].is_string())
            return cb(std::nullopt);
        cb(j["credential"].get<std::string>());
    });
}

void googleInit(const std::string&, const std::string&,
                std::function<void(const std::string& phase)> listener) {
    state().googleInitialised = true;
    state().googleListener = std::move(listener);
    // The listener is called before googleInit returns, so whatever it uses must be ready by then.
    if (state().googleListener) state().googleListener("init");
}

bool googleInitialised() {
    return state().googleInitialised;
}

void googleSignIn(GoogleCallback cb) {
    Script s = takeNext(Provider::Google);
    switch (s.outcome) {
    case Outcome::NeverAnswer:
        // The closure only keeps cb and what it captured alive, as a dialog still on screen would.
        return keepOpen([cb] { (void)cb; });
    case Outcome::Cancel:
        later([cb] {
            // A cancel is not an error: isError stays false and the status tells it apart from a
            // sign-in.
            if (cb) cb(GoogleReply{false, "cancelled", "", "", ""});
        });
        return;
    case Outcome::Fail:
        later([cb] {
            if (cb) cb(GoogleReply{true, "", "", "", "sign-in failed"});
        });
        return;
    case Outcome::Succeed:
        break;
    }
    // Reached only on success, and told before the credential is asked for, so "signIn" does not
    // yet mean that the sign-in went through.
    if (state().googleListener) state().googleListener("signIn");
    answerGoogle(s, std::move(cb));
}

// Opens no dialog: it takes no script and adds nothing to the dialog count. A fresh credential is
// requested for the remembered account, so this can still fail when the service refuses.
void googleSignInSilently(GoogleCallback cb) {
    auto s = rememberedGoogle();
    if (!s) {
        later([cb] {
            if (cb) cb(GoogleReply{true, "", "", "", "no remembered account"});
        });
        return;
    }
    answerGoogle(*s, std::move(cb));
}

void googleCurrentUser(GoogleCallback cb) {
    // Read at the time of the call; a sign-out before the answer arrives does not change it.
    bool known = rememberedGoogle().has_value();
    later([cb, known] {
        GoogleReply r;
        r.isError = !known;
        r.status = known ? "signed in" : "";
        if (cb) cb(r);
    });
}

void googleSignOut(std::function<void(bool ok)> cb) {
    state().googleSignOuts.run(forgetGoogle, std::move(cb));
}

void scriptGoogleSignOut(bool ok) {
    state().googleSignOuts.script(ok);
}

// Takes scripted answers in order and succeeds when none is left: after a single scripted false,
// the first sign-out fails and the second works. A failed one skips forget, so the account stays.
// On success forget runs at once, before cb hears of it.
void SignOutScript::run(const std::function<void()>& forget, std::function<void(bool ok)> cb) {
    bool ok = true;
    if (!m_answers.empty()) {
        ok = m_answers.front();
        m_answers.pop_front();
    }
    if (ok) forget();
    later([cb = std::move(cb), ok] {
        if (cb) cb(ok);
    });
}

std::optional<std::string> googleRememberedSubject() {
    auto s = rememberedGoogle();
    if (!s) return std::nullopt;
    return s->subject;
}

// Returns false at the first bad value, with the reason in why when given. Providers are handled
// in the order of the table, not of the step, and what was queued before the bad value stays
// queued.
bool applyScriptStep(const json& arg, std::string* why) {
    auto fail = [why](const std::string& w) {
        if (why) *why = "signin: " + w;
        return false;
    };
    if (!arg.is_object()) return fail("needs an object");
    static const std::pair<const char*, Provider> names[] = {
        {"google", Provider::Google}, {"apple", Provider::Apple}, {"facebook", Provider::Facebook}};
    for (auto& [key, provider] : names) {
        if (!arg.contains(key)) continue;
        // A single object is treated as a list of one, so both forms share the loop below.
        json list = arg[key].is_array() ? arg[key] : json::array({arg[key]});
        std::vector<Script> scripts;
        for (const auto& e : list) {
            if (!e.is_object()) return fail(std::string(key) + " needs an object");
            Script s;
            std::string o = e.value("outcome", "succeed");
            if (o == "succeed")
                s.outcome = Outcome::Succeed;
            else if (o == "cancel")
                s.outcome = Outcome::Cancel;
            else if (o == "fail")
                s.outcome = Outcome::Fail;
            else if (o == "never")
                s.outcome = Outcome::NeverAnswer;
            else
                return fail("outcome is succeed, cancel, fail or never");
            for (auto [field, out] : {std::pair{"subject", &s.subject},
                                      {"email", &s.email},
                                      {"name", &s.name},
                                      {"photoUrl", &s.photoUrl}}) {
                if (!e.contains(field)) continue;
                if (!e[field].is_string()) return fail(std::string(field) + " is a text");
                *out = e[field].get<std::string>();
            }
            if (e.contains("namesUser")) {
                if (!e["namesUser"].is_boolean()) return fail("namesUser is true or false");
                s.namesUser = e["namesUser"].get<bool>();
            }
            scripts.push_back(std::move(s));
        }
        // Queued only after the provider's whole list has parsed: with a good first entry and a
        // bad second, neither is queued.
        for (auto& s : scripts)
            script(provider, std::move(s));
    }
    for (const char* key : {"authSignOut", "googleSignOut"}) {
        if (!arg.contains(key)) continue;
        if (!arg[key].is_boolean()) return fail(std::string(key) + " is true or false");
        if (std::string_view(key) == "authSignOut")
            auth::scriptSignOut(arg[key].get<bool>());
        else
            scriptGoogleSignOut(arg[key].get<bool>());
    }
    return true;
}

json dump() {
    auto& s = state();
    json j = {{"dialogs",
               {{"google", s.dialogs[0]}, {"apple", s.dialogs[1]}, {"facebook", s.dialogs[2]}}},
              {"googleRemembered", googleRememberedSubject().has_value()}};
    // null when nobody is signed in at the account service, which is separate from the remembered
    // Google account above.
    j["account"] = auth::currentUserId() ? json(*auth::currentUserId()) : json(nullptr);
    return j;
}

void resetForNewRun() {
    // Drops pending scripts, counters, the listener and the held callbacks, which go unanswered.
    // The Google file stays, so a silent sign-in can succeed in the next run.
    state() = State{};
}

void reset() {
    resetForNewRun();
    forgetGoogle();
}

} // namespace vendrix::platform::signin
