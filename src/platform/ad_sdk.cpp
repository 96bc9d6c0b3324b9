/*
 * Plays out ad, banner and consent flows from in-memory state, with the setters deciding whether
 * loads fill and how a shown ad ends. A full-screen ad goes from load to show to finishShow, and
 * events reach the handler given to init. Those events travel through the engine's timers, so
 * nothing is answered unless timers are being run. The presenter is called when what is on screen
 * may have changed; openAd and shownBanner tell what that is.
 */
#include "platform/ad_sdk.h"

#include <map>
#include <set>

#include "engine/timer.h"

namespace vendrix::platform::ad_sdk {

namespace {
struct State {
    EventHandler handler;
    InitReply initReply = InitReply::Ready;
    Fill fill = Fill::Fill;
    Watch watch = Watch::ToEnd;
    std::set<std::pair<std::string, std::string>> loaded;
    // Holds at most one full-screen ad, which still counts as open while it is closing.
    std::optional<Open> open;
    std::optional<std::string> bannerLoaded, bannerShown;
    std::string formStatus = "available", consentStatus = "required";
    std::map<std::string, int> loads, shows;
    int inits = 0, bannerLoads = 0, formsShown = 0;
    double timedShowMs = 5000, timedSkipMs = 2000;
    // Numbers each shown ad, so timers can tell the ad they were set for from a later one.
    int serial = 0;
};
// Kept outside State, so reset() leaves the presenter in place.
Presenter g_presenter;
void present() {
    if (g_presenter) g_presenter();
}
State& st() {
    static State s;
    return s;
}

// Every answer reaches the handler on a later frame, never inside the call.
void later(std::string phase, std::string kind, nlohmann::json data) {
    engine::performWithDelay(
        0, [phase = std::move(phase), kind = std::move(kind), data = std::move(data)] {
            // The handler is looked up when the timer fires, not when the answer is queued. Null
            // data arrives as an empty string, not as the text "null".
            if (st().handler) st().handler(phase, "admob", kind, data.is_null() ? "" : data.dump());
        });
}
nlohmann::json unit(const std::string& id, bool error = false) {
    nlohmann::json d = {{"adUnitId", id}};
    if (error) d["isError"] = true;
    return d;
}
bool isOpen(int serial) {
    // If ad 1 is closed early and ad 2 is open when ad 1's timers fire, the serials differ and ad
    // 2 is left alone.
    return st().open && st().open->serial == serial && !st().open->closing;
}
// A timed ad offers its close control after its skip time and ends watched after its length.
void startTimed(int serial) {
    // Neither timer is cancelled when the ad closes; isOpen turns them into no-ops. By default the
    // close control comes at 2000 ms and the end at 5000 ms, and setTimedLengths affects only ads
    // started afterwards.
    engine::performWithDelay(st().timedSkipMs, [serial] {
        if (!isOpen(serial)) return;
        st().open->skippable = true;
        present();
    });
    engine::performWithDelay(st().timedShowMs, [serial] {
        if (isOpen(serial)) finishShow(true);
    });
}
} // namespace

void init(EventHandler handler, const nlohmann::json&) {
    st().handler = std::move(handler);
    ++st().inits;
    // Any other reply sends no init event, though the handler is already set and gets later
    // events.
    if (st().initReply == InitReply::Ready) later("init", "", nullptr);
}

void load(const std::string& kind, const std::string& unitId) {
    ++st().loads[kind];
    switch (st().fill) {
    case Fill::Fill:
        // The unit counts as loaded at once, before its event arrives. Loading it again adds no
        // second entry, so it still allows one show.
        st().loaded.insert({kind, unitId});
        later("loaded", kind, unit(unitId));
        break;
    case Fill::NoFill:
        later("failed", kind, unit(unitId, true));
        break;
    case Fill::Silent:
        // The call is counted, but the game hears neither success nor failure.
        break;
    }
}

bool isLoaded(const std::string& kind, const std::string& unitId) {
    return st().loaded.count({kind, unitId}) > 0;
}

void show(const std::string& kind, const std::string& unitId) {
    // An ad that is still closing also blocks a new one; the refused unit stays loaded if it was.
    if (!isLoaded(kind, unitId) || st().open) {
        later("failed", kind, unit(unitId, true));
        return;
    }
    ++st().shows[kind];
    st().loaded.erase({kind, unitId});
    st().open = Open{kind, unitId, false, false, ++st().serial};
    present();
    // Queued before finishShow so that the game hears "displayed", then any "reward", then
    // "closed": timers due at the same time fire in order of creation.
    later("displayed", kind, unit(unitId));
    // With any other watch setting the ad stays open until finishShow or pressBack ends it.
    if (st().watch == Watch::ToEnd)
        finishShow(true);
    else if (st().watch == Watch::Early)
        finishShow(false);
    else if (st().watch == Watch::Timed)
        startTimed(st().serial);
}

void finishShow(bool watchedToEnd) {
    // Only the first call ends the ad; a repeat while the close is pending must not give a second
    // reward.
    if (!st().open || st().open->closing) return;
    st().open->closing = true;
    Open o = *st().open;
    // The overlay stays up until the close reaches the game.
    if (watchedToEnd && o.kind != "interstitial") later("reward", o.kind, unit(o.unitId));
    engine::performWithDelay(0, [o] {
        // Cleared before the handler is told, so the handler can show the next ad from inside
        // "closed". The captured copy still supplies the kind and unit.
        st().open.reset();
        present();
        if (st().handler) st().handler("closed", "admob", o.kind, unit(o.unitId).dump());
    });
}

bool pressBack() {
    // True for any open ad, even one already closing, so the caller knows the press was used up.
    // Unlike pressClose, it does not wait for the skip time.
    if (!st().open) return false;
    finishShow(false);
    return true;
}

void pressClose() {
    if (st().open && st().open->skippable) finishShow(false);
}

void loadBanner(const std::string& unitId, bool) {
    ++st().bannerLoads;
    if (st().fill == Fill::Fill) {
        st().bannerLoaded = unitId;
        later("loaded", "banner", unit(unitId));
    } else if (st().fill == Fill::NoFill) {
        later("failed", "banner", unit(unitId, true));
    }
}

void showBanner(const std::string& unitId, const std::string&) {
    // Asking for a unit other than the loaded one leaves the banner as it was. Showing does not
    // use up the load, so a hidden banner can be shown again.
    if (st().bannerLoaded == unitId) st().bannerShown = unitId;
    present();
}

void hideBanner() {
    st().bannerShown.reset();
    present();
}

double bannerHeight(const std::string&) {
    return 150;
}

void updateConsent(const nlohmann::json&) {
    later("refreshed", "ump", nullptr);
}

void loadConsentForm() {
    later("loaded", "ump", nullptr);
}

void showConsentForm() {
    // Only counts the call; the consent statuses stay as setConsent left them.
    ++st().formsShown;
}

std::pair<std::string, std::string> getConsentFormStatus() {
    return {st().formStatus, st().consentStatus};
}

void setPresenter(Presenter p) {
    g_presenter = std::move(p);
}

void setInitReply(InitReply r) {
    st().initReply = r;
}
void setFill(Fill f) {
    st().fill = f;
}
void setWatch(Watch w) {
    st().watch = w;
}
void setTimedLengths(double showMs, double skipMs) {
    st().timedShowMs = showMs;
    st().timedSkipMs = skipMs;
}
void setConsent(std::string formStatus, std::string consentStatus) {
    st().formStatus = std::move(formStatus);
    st().consentStatus = std::move(consentStatus);
}

std::optional<Open> openAd() {
    return st().open;
}
std::optional<std::string> shownBanner() {
    return st().bannerShown;
}
int initCount() {
    return st().inits;
}
int loadCount(const std::string& kind) {
    // Uses find because indexing would add a zero entry that then appears in dump().
    auto it = st().loads.find(kind);
    return it == st().loads.end() ? 0 : it->second;
}
int showCount(const std::string& kind) {
    auto it = st().shows.find(kind);
    return it == st().shows.end() ? 0 : it->second;
}
int bannerLoadCount() {
    return st().bannerLoads;
}
int consentFormShown() {
    return st().formsShown;
}

nlohmann::json dump() {
    nlohmann::json d = {{"inits", st().inits},
                        {"loads", st().loads},
                        {"shows", st().shows},
                        {"bannerLoads", st().bannerLoads},
                        {"consentFormsShown", st().formsShown}};
    d["open"] = st().open ? nlohmann::json({{"kind", st().open->kind}, {"unit", st().open->unitId}})
                          : nlohmann::json(nullptr);
    d["banner"] = st().bannerShown ? nlohmann::json(*st().bannerShown) : nlohmann::json(nullptr);
    return d;
}

void reset() {
    // Drops the handler and the open ad as well, so answers still waiting in the engine's timers
    // reach nobody until init sets a handler again.
    st() = State{};
}

} // namespace vendrix::platform::ad_sdk
