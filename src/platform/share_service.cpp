/*
 * Plays the share service by writing down what it is handed instead of opening another app. One
 * process-wide State holds both the switches (installed apps, mail form) and the records, so what
 * a test sets decides what later calls answer. Opening a link and showing the mail form check
 * their switch first and record nothing when refused, while shares are recorded whether or not the
 * app is installed.
 */
#include "platform/share_service.h"

#include <algorithm>

namespace vendrix::platform::share_service {

namespace {
struct State {
    std::vector<std::string> installed;
    std::vector<nlohmann::json> shares, appLinks;
    std::vector<MailMessage> mails;
    bool mailForm = false;
};
State& state() {
    static State s;
    return s;
}

nlohmann::json record(const std::string& app, const std::optional<std::string>& text,
                      const std::optional<std::string>& image) {
    // Absent options leave their key out instead of storing null; a present but empty text is
    // still written as "".
    nlohmann::json r = {{"app", app}};
    if (text) r["text"] = *text;
    if (image) r["image"] = *image;
    return r;
}
} // namespace

bool isAppInstalled(const std::string& appName) {
    const auto& in = state().installed;
    // The match is exact, case included: "WhatsApp" is not found when "whatsapp" is installed.
    return std::find(in.begin(), in.end(), appName) != in.end();
}

void setInstalled(std::vector<std::string> appNames) {
    state().installed = std::move(appNames);
}

std::vector<std::string> installedApps() {
    return state().installed;
}

void shareToApp(const std::string& appName, const std::optional<std::string>& text,
                const std::optional<std::string>& imagePath) {
    state().shares.push_back(record(appName, text, imagePath));
}

void showShareSheet(const std::optional<std::string>& text,
                    const std::optional<std::string>& imagePath) {
    state().shares.push_back(record("other", text, imagePath));
}

void share(const std::string& appName, const std::string& text) {
    if (appName == "other")
        showShareSheet(text);
    else
        shareToApp(appName, text);
}

const std::vector<nlohmann::json>& shares() {
    // This is the live list: later shares show up in it and reset() empties it, so copy it to
    // compare before and after.
    return state().shares;
}

bool openInApp(const std::string& appName, const std::string& url) {
    if (!isAppInstalled(appName)) return false;
    state().appLinks.push_back({{"app", appName}, {"url", url}});
    return true;
}

const std::vector<nlohmann::json>& appLinks() {
    return state().appLinks;
}

bool canShowMailForm() {
    return state().mailForm;
}

void setMailForm(bool available) {
    state().mailForm = available;
}

bool showMailForm(const MailMessage& message) {
    if (!state().mailForm) return false;
    state().mails.push_back(message);
    return true;
}

const std::vector<MailMessage>& mails() {
    return state().mails;
}

nlohmann::json dump() {
    // Starts as an array because a default json value is null; with no mails the dump then shows
    // [].
    nlohmann::json mails = nlohmann::json::array();
    for (const auto& m : state().mails)
        mails.push_back({{"to", m.to}, {"subject", m.subject}, {"body", m.body}});
    return {{"installed", state().installed},
            {"mailForm", state().mailForm},
            {"shares", state().shares},
            {"appLinks", state().appLinks},
            {"mails", mails}};
}

void reset() {
    state() = State{};
}

} // namespace vendrix::platform::share_service
