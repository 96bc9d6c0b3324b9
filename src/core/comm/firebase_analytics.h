// The analytics facade: named events with a small table of fields, handed to the analytics
// plug-in only while the remote key firebaseAnalytics allows it. Once-only reports are remembered
// in the event recorder, so they stay once-only across restarts.
#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vendrix::firebase_analytics {

void init();
// True when the event was handed to the plug-in; nothing while analytics is off.
std::optional<bool> reportEvent(const std::string& name,
                                const nlohmann::json& fields = nlohmann::json::object());
void showScene(const std::string& screenName);
void levelStarted(const nlohmann::json& level);
// A level number sends "level_up" and "level_end"; any other value (a daily puzzle's date) only
// "level_end". Either way the crash reports get the value "level".
void levelCompleted(const nlohmann::json& level);
// "custom_event" with the fields that are given (null ones are left out).
std::optional<bool> report(const std::string& category, const std::string& action,
                           const std::optional<std::string>& label = std::nullopt,
                           const std::optional<double>& num = std::nullopt);
void reportOnce(const std::string& action, const std::optional<std::string>& label = std::nullopt);
void openPopup(const std::string& screenName);
void spendVirtualCurrency(const std::string& itemName, double amount);
void earnVirtualCurrency(double amount);

// The name under which a once-only report is remembered.
std::string reportOnceName(const std::string& action, const std::optional<std::string>& label);

// Forgets the plug-in and whether it was ever loaded (a new run, in tests).
void resetForNewRun();

} // namespace vendrix::firebase_analytics
