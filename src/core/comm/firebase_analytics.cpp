/*
 * Shapes game events into a name and an object of fields and hands them to the analytics plug-in.
 * Sending goes through reportEvent, which asks loadPlugin each time, so switching the key off
 * takes effect at the next event. Its result, true or nothing, tells reportOnce and openPopup
 * whether to leave a mark in the event recorder. levelCompleted also stores the level with the
 * crash reports.
 */
#include "core/comm/firebase_analytics.h"

#include <cmath>

#include "core/app_configuration.h"
#include "core/comm/comm_eventRecorder.h"
#include "core/comm/firebase_crash.h"
#include "engine/numbers.h"
#include "platform/analytics.h"

namespace vendrix::firebase_analytics {

using json = nlohmann::json;

namespace {

struct State {
    std::shared_ptr<platform::AnalyticsPlugin> plugin;
    // Stays true when the plug-in is dropped or failed to load, so a run makes at most one
    // attempt.
    bool everLoaded = false;
};
State& state() {
    static State s;
    return s;
}

// Loaded the first time the key allows it; dropped when the key turns off, and then not loaded
// again in the same run.
platform::AnalyticsPlugin* loadPlugin() {
    auto& s = state();
    // A setting that gives no value counts as on.
    bool on = app_configuration::getBool(app_configuration::firebaseAnalytics).value_or(true);
    if (!on) {
        s.plugin.reset();
        return nullptr;
    }
    if (!s.everLoaded) {
        s.everLoaded = true;
        s.plugin = platform::loadAnalyticsPlugin();
        if (s.plugin) s.plugin->init();
    }
    return s.plugin.get();
}

} // namespace

void init() {
    loadPlugin();
}

std::optional<bool> reportEvent(const std::string& name, const json& fields) {
    auto* plugin = loadPlugin();
    if (!plugin) return std::nullopt;
    plugin->logEvent(name, fields.is_object() ? fields : json::object());
    return true;
}

void showScene(const std::string& screenName) {
    reportEvent("screen_view", {{"screen_name", screenName}});
}

namespace {
// Text goes out bare, because dump() would wrap it in quotes; the number 12 becomes "12".
std::string asText(const json& v) {
    return v.is_string() ? v.get<std::string>() : v.dump();
}
// Whole amounts go out as whole numbers (3, not 3.0).
json amount(double v) {
    // The size test comes first: converting a double beyond the range of long long is undefined.
    // NaN and infinity fail it too and stay doubles, as does 2.5.
    if (std::abs(v) < 9e15 && std::trunc(v) == v) return static_cast<long long>(v);
    return v;
}
} // namespace

void levelStarted(const json& level) {
    reportEvent("level_start", {{"level_name", asText(level)}});
}

void levelCompleted(const json& level) {
    if (level.is_number()) {
        reportEvent("level_up", {{"level", level}});
        reportEvent("level_end", {{"level_name", asText(level)}});
        // When the number does not convert to long long, the crash value keeps its earlier
        // content, though both events have gone out.
        if (auto n = engine::jsonNumberTo<long long>(level))
            firebase_crash::setIntValue("level", *n);
    } else {
        reportEvent("level_end", {{"level_name", asText(level)}});
        firebase_crash::setStringValue("level", asText(level));
    }
}

std::optional<bool> report(const std::string& category, const std::string& action,
                           const std::optional<std::string>& label,
                           const std::optional<double>& num) {
    json fields = {{"category", category}, {"action", action}};
    if (label) fields["label"] = *label;
    if (num) fields["num"] = amount(*num);
    return reportEvent("custom_event", fields);
}

// Action "rate" with label "yes" gives "report_once_rate_yes". These names are stored across runs,
// so a changed form would send old reports again.
std::string reportOnceName(const std::string& action, const std::optional<std::string>& label) {
    std::string name = "report_once_" + action;
    if (label) name += "_" + *label;
    return name;
}

void reportOnce(const std::string& action, const std::optional<std::string>& label) {
    std::string name = reportOnceName(action, label);
    if (comm_eventRecorder::hasOccured(name)) return;
    // Only a report that was sent is remembered; while analytics is off it is tried again.
    if (report("report_once", action, label)) comm_eventRecorder::record(name);
}

// Sends the same event as showScene, but only until one has gone out for this screen name.
void openPopup(const std::string& screenName) {
    std::string name = "report_once__open__" + screenName;
    if (comm_eventRecorder::hasOccured(name)) return;
    if (reportEvent("screen_view", {{"screen_name", screenName}})) comm_eventRecorder::record(name);
}

void spendVirtualCurrency(const std::string& itemName, double value) {
    reportEvent(
        "spend_virtual_currency",
        {{"item_name", itemName}, {"virtual_currency_name", "coins"}, {"value", amount(value)}});
}

void earnVirtualCurrency(double value) {
    reportEvent("earn_virtual_currency",
                {{"virtual_currency_name", "coins"}, {"value", amount(value)}});
}

void resetForNewRun() {
    state() = State{};
}

} // namespace vendrix::firebase_analytics
