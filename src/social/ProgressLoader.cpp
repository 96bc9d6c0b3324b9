/*
 * Gathers the player's level from several sources and reports once all have answered. A restore
 * first needs a synchronised clock; otherwise it offers a retry that starts the whole restore
 * again. It then resets the shared results and starts the reads, whose callbacks each store a
 * level and run the completion check. A source the platform does not use is preset to 0, so it
 * never holds up the report. On Android the score read may first pass through a login request and
 * a waiting popup.
 */
#include "social/ProgressLoader.h"

#include <algorithm>
#include <memory>

#include "core/NetworkClock.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/comm/comm_QuibGameCenter.h"
#include "core/comm/comm_datasaver.h"
#include "engine/clock.h"
#include "engine/device_profile.h"
#include "engine/display.h"
#include "engine/image.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "rewards/Daily.h"
#include "social/PlayerCloudData.h"
#include "core/Sounds.h"
#include "ui/popup.h"

namespace vendrix::ProgressLoader {

using json = nlohmann::json;
namespace cfg = app_configuration;
using namespace engine;

namespace {

constexpr const char* kSettingsPointer = "\n عن طريق الإعدادات بالأعلى";

Results& res() {
    static Results r;
    return r;
}

bool onAndroid() {
    return currentDevice().platform == Platform::Android;
}

bool fbLoggedIn() {
    // Only a stored JSON true counts; any other value is treated as not logged in.
    return app_settings::get(app_settings::fbUserLoggedIn) == json(true);
}

// The waiting spinner: the picture turning a full turn a second, for as long as it shows.
void spin(const std::weak_ptr<DisplayObject>& weak) {
    auto s = weak.lock();
    if (!s) return;
    // Each turn must start from 0 again; otherwise the next transition would run from -360 to -360
    // and the picture would stand still. The chain ends when the spinner no longer exists.
    s->rotation = 0;
    transition::to(s, {.props = {{"rotation", -360}}, .time = kSpinnerTurnMs, .onComplete = [weak] {
                           spin(weak);
                       }});
}

std::shared_ptr<ImageRect> spinner(Group* parent) {
    auto s = ImageRect::create(kSpinner, kSpinnerSize, kSpinnerSize, parent);
    // Callers must cope with a null spinner; the restore goes on without one.
    if (!s) return nullptr;
    s->name = "restoreSpinner";
    spin(s);
    return s;
}

// The restore's popups: in place, so a later one opens over an earlier one that still shows.
popup::PopupParams params(const std::string& title, const std::string& text,
                          const std::string& button) {
    popup::PopupParams p;
    p.newMethod = true;
    p.width = 800;
    p.title = title;
    p.text = text;
    p.textFontSize = 40;
    p.positiveText = button;
    p.buttonWidth = 260;
    return p;
}

std::shared_ptr<popup::Popup2> show(popup::PopupParams p, const std::string& name) {
    auto shown = popup::show(std::move(p));
    if (shown && shown->content) shown->content->name = name;
    return shown;
}

// The sound has two levels of optional: an empty outer one leaves the choice to the popup, while a
// set outer one with nothing inside means silence, as in showWaiting.
void message(const std::string& title, const std::string& text, const std::string& button,
             const std::string& name, std::optional<std::optional<Sounds::Entry>> sound = {}) {
    auto p = params(title, text, button);
    p.sound = std::move(sound);
    show(std::move(p), name);
}

// ---- the report ----

void report() {
    auto& r = res();
    // Set first, so that completionCheck ignores answers arriving after the report.
    r.reported = true;
    ++r.reports;
    // A missing or unusable stored level counts as 0, and the result is held between 0 and
    // 1,000,000 before it is compared.
    const long long current = std::clamp<long long>(
        DataSaver::wholeNumber(app_settings::get(app_settings::maxSolvedLevelKey)).value_or(0), 0,
        1'000'000);
    const long long best = std::max({r.parseLevel, r.leaderboardLevel, r.cloudLevel});
    const std::string pointer = r.autoRestore ? kSettingsPointer : "";
    // With 40 stored and reads of 55, 0 and 0, 55 is saved and the message names level 56, the
    // next one to play. Equal levels fall through to the next case, so the stored level is never
    // lowered.
    if (current < best && best > 0) {
        app_settings::set(app_settings::maxSolvedLevelKey, best);
        message("مبروك!",
                "لقد تم نقلك الى مرحلة " + std::to_string(best + 1) + "\n إستمتع باللعبة !",
                "رائــع", "restoreReport", std::optional<Sounds::Entry>(Sounds::tada));
        return;
    }
    // Something was found but it is no higher than the stored level. The popup names the current
    // level plus one and, without a Facebook login, suggests logging in and trying again.
    if (best > 0) {
        std::string extra =
            fbLoggedIn() ? "" : "\nإذا كان تقدمك مربوط بالفيسبوك سجل دخولك للفيس وحاول ثانية";
        message("تقدمك في اللعبة", "أنت في المرحة " + std::to_string(current + 1) + extra + pointer,
                "حســـناً", "restoreReport");
        return;
    }
    std::string extra;
    // Nothing was found at all. A player without a Facebook login is told to log in; one who is
    // logged in gets the hint about the connection in roughly one case out of five.
    if (!fbLoggedIn())
        extra = "سجل دخولك للفيسبوك وحاول ثانية";
    else if (Clock::get().random() < 0.2)
        extra = "تأكد من إتصالك بلبنت وحاول ثانية";
    message("للأسف!", "لم يتم ايجاد بيانات تقدمك\n" + extra + pointer, "حســـناً", "restoreReport");
}

void completionCheck() {
    auto& r = res();
    if (r.reported) return;
    // 0 means answered with nothing, -1 means still awaited. With 12, -1 and 0 the report waits
    // for the leaderboard.
    if (r.parseLevel >= 0 && r.leaderboardLevel >= 0 && r.cloudLevel >= 0) report();
}

// ---- the leaderboard (Android) ----

void readScore() {
    auto lb = cfg::getString(cfg::levelsLBId).value_or("");
    comm_QuibGameCenter::getInstance().loadLocalPlayerScore(lb, [](const json& record) {
        auto& r = res();
        // An error counts as an answer of 0, so the other sources can still complete the restore.
        // A record without a score is read as 0 too.
        if (record.is_object() && record.contains("errorType"))
            r.leaderboardLevel = 0;
        else
            r.leaderboardLevel =
                Daily::legacyLevel(record.is_object() ? record.value("score", json(0)) : json(0));
        completionCheck();
    });
}

void showWaiting() {
    auto p = params("يرجى الانتظار", "يتم استرجاع تقدمك في اللعبة", "الغاء");
    p.height = 620;
    p.sound = std::optional<Sounds::Entry>(); // none
    auto content = Group::create();
    auto turning = spinner(content.get());
    if (turning) turning->y = 40;
    p.contentGroup = content;
    std::weak_ptr<DisplayObject> weakSpinner = turning;
    // Closing the popup takes the spinner away; the restore goes on.
    p.onClosed = [weakSpinner] {
        if (auto s = weakSpinner.lock()) s->removeSelf();
    };
    auto shown = show(std::move(p), "restoreWaiting");
    // The text stands above the spinner, both between the title and the button.
    if (shown && shown->content && shown->content->textView) shown->content->textView->y -= 110;
}

void loginThenRead() {
    auto& gc = comm_QuibGameCenter::getInstance();
    // Shown before the connection check, so the player sees the wait during the check, a possible
    // login and the score read.
    showWaiting();
    gc.isConnected([](bool connected) {
        if (connected) {
            readScore();
            return;
        }
        comm_QuibGameCenter::getInstance().login(true, [](comm_QuibGameCenter&) { readScore(); });
    });
}

void readLeaderboard() {
    comm_QuibGameCenter::getInstance().isConnected([](bool connected) {
        // The explanation comes first only if the player is not connected and the configuration
        // asks for it; a missing setting counts as no.
        if (connected || !cfg::getBool(cfg::restoreShowLoginReq).value_or(false)) {
            loginThenRead();
            return;
        }
        auto p = params("إستعد تقدمك في اللعبة",
                        "لاستعادة تقدمك يتوجب الإتصال بال " + comm_QuibGameCenter::getServiceName(),
                        "موافق");
        // Tied to closing rather than to the button, so the login follows however the popup is
        // dismissed.
        p.onClosed = [] { loginThenRead(); };
        show(std::move(p), "restoreLoginRequest");
    });
}

// ---- the clock check ----

void showRetry(bool autoRestore) {
    auto p = params("إستعادة تقدمك",
                    std::string("يبدو أنك غير متصل بالنت, رجاء تأكد من إتصالك وحاول ثانية ") +
                        (autoRestore ? "عن طريق الإعدادات بالأعلى" : ""),
                    "حاول مجدداً");
    p.negativeText = "لاحقاً";
    p.buttonTxtSize = 50;
    p.onPositive = [autoRestore](const Event&) {
        // Starts another synchronisation and gives it one second behind a spinner. The restore
        // then begins anew and, if the clock is still not synchronised, brings this popup back.
        NetworkClock::sync();
        const auto& d = Display::get();
        auto s = spinner(d.top().get());
        if (s) {
            s->x = d.contentCenterX();
            s->y = d.contentCenterY();
        }
        std::weak_ptr<DisplayObject> weak = s;
        performWithDelay(kRetrySpinnerMs, [weak, autoRestore] {
            if (auto sp = weak.lock()) sp->removeSelf();
            restoreProgress(autoRestore);
        });
    };
    show(std::move(p), "restoreRetry");
}

} // namespace

void restoreProgress(bool autoRestore) {
    auto& r = res();
    r.autoRestore = autoRestore;
    // 2.
    if (!NetworkClock::isSynced()) {
        // Leaves before any result is reset or read; only the autoRestore flag has changed by now.
        NetworkClock::sync();
        showRetry(autoRestore);
        return;
    }
    // 3.
    r.reported = false;
    // All three levels are set before the first read starts. A read can answer at once, and values
    // left from an earlier restore would let completionCheck report too early. The reports counter
    // is deliberately not part of this reset and runs on across restores.
    r.parseLevel = -1;
    if (onAndroid()) {
        r.leaderboardLevel = -1;
        r.cloudLevel = 0;
    } else {
        r.leaderboardLevel = 0;
        r.cloudLevel = -1;
    }
    // 4.
    if (onAndroid()) {
        readLeaderboard();
    } else {
        auto cloud = PlayerCloudData::GetMaxSolved();
        // The cloud value is available immediately, and no backup counts as 0. The check that
        // follows cannot report yet, since parseLevel is still -1; the report comes with the
        // answer to the read below.
        r.cloudLevel = cloud ? Daily::legacyLevel(json(*cloud)) : 0;
        completionCheck();
    }
    // 5.
    Daily::getLevelProgress([](const Daily::LevelProgress& p) {
        // A failed read that does answer becomes 0, which lets the restore finish on the other
        // sources.
        res().parseLevel = p.isError ? 0 : p.level;
        completionCheck();
    });
}

const Results& results() {
    return res();
}

void resetForNewRun() {
    res() = Results{};
}

} // namespace vendrix::ProgressLoader
