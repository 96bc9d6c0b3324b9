/*
 * Takes the consent form from a refresh of the SDK's consent state to at most one showing per run.
 * init sends the update request; the "refreshed" event asks formNeeded whether to load the form,
 * and "loaded" shows it if init or an earlier showConsentForm call asked for that. The steps share
 * one State.
 */
#include "rewards/ads/Consent.h"

#include "core/app_configuration.h"
#include "engine/log.h"
#include "rewards/ads/comm_admobWrapper.h"

namespace vendrix::Consent {

namespace {
struct State {
    bool started = false, loaded = false, shown = false, showAsked = false, showWhenLoaded = false;
};
State& st() {
    static State s;
    return s;
}

void onEvent(const ConsentEvent& e) {
    engine::logLine("ump " + nlohmann::json({{"phase", e.phase}, {"data", e.data}}).dump());
    if (e.phase == "loaded") {
        st().loaded = true;
        if (st().showAsked || st().showWhenLoaded) showConsentForm();
    } else if (e.phase == "refreshed") {
        double consider =
            app_configuration::getNumber(app_configuration::consentConsiderStatus).value_or(2);
        auto [form, consent] = comm_admobWrapper::getConsentFormStatus();
        engine::logLine("ump status " + form + " " + consent);
        if (formNeeded(consider, form, consent)) comm_admobWrapper::loadConsentForm();
    }
}
} // namespace

// The levels add up: 0 looks at availability alone, 1 also skips "notRequired", 2 skips "obtained"
// as well. So an available form with "obtained" gives false at 2 and true at 1.
bool formNeeded(double consider, const std::string& formStatus, const std::string& consentStatus) {
    if (consider >= 1 && consentStatus == "notRequired") return false;
    if (consider >= 2 && consentStatus == "obtained") return false;
    return formStatus == "available";
}

void init(bool showWhenLoaded) {
    if (st().started) return;
    st().started = true;
    st().showWhenLoaded = showWhenLoaded;
    engine::logLine("ump init");
    comm_admobWrapper::umpInit(nlohmann::json::object(), onEvent);
}

bool showConsentForm() {
    if (st().loaded && !st().shown) {
        // Set before the SDK call, so a repeated request cannot show the form twice.
        st().shown = true;
        comm_admobWrapper::showConsentForm();
        return true;
    }
    st().showAsked = true;
    return false;
}

void resetForNewRun() {
    st() = State{};
}

} // namespace vendrix::Consent
