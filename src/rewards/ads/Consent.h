// The ad network's consent form, run once per run: the SDK refreshes the consent state, the form
// is loaded only when needed, and shown as soon as it has loaded.
#pragma once
#include <string>

namespace vendrix::Consent {

void init(bool showWhenLoaded);
bool showConsentForm();
// Whether the form must be loaded, for a consentConsiderStatus value and the SDK's answers.
bool formNeeded(double considerStatus, const std::string& formStatus,
                const std::string& consentStatus);
void resetForNewRun();

} // namespace vendrix::Consent
