// Stand-in for the phone's system share service and mail form, as far as the game asks them:
// whether the app of a network is installed ("whatsapp", "facebook", "twitter", "instagram"), a
// share to a named app or through the system share sheet (a text and a picture file, each
// optional), a link opened in a named app, and the mail form. This machine has none of those
// apps and no mail form, so none is there until a test, a script step ({"platform":
// {"installed": [...], "mailForm": true}}) or the deployment settings ("platform") say otherwise.
// Everything handed over is recorded (and shown in the dump's "platform" section).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendrix::platform::share_service {

bool isAppInstalled(const std::string& appName);
void setInstalled(std::vector<std::string> appNames);
std::vector<std::string> installedApps();

// A share to a named app; recorded as {"app", "text"?, "image"?}.
void shareToApp(const std::string& appName, const std::optional<std::string>& text,
                const std::optional<std::string>& imagePath = std::nullopt);
// The system share sheet; recorded with "app" "other".
void showShareSheet(const std::optional<std::string>& text,
                    const std::optional<std::string>& imagePath = std::nullopt);
// "other" opens the share sheet, any other name shares to that app; text only.
void share(const std::string& appName, const std::string& text);
const std::vector<nlohmann::json>& shares();

// Opens a link in a named app; false (nothing recorded) when the app is not installed.
bool openInApp(const std::string& appName, const std::string& url);
// {"app", "url"} of every link opened in an app.
const std::vector<nlohmann::json>& appLinks();

struct MailMessage {
    std::string to, subject, body;
};
bool canShowMailForm();
void setMailForm(bool available);
// Shows the mail form filled in (recorded); false when there is no mail form.
bool showMailForm(const MailMessage& message);
const std::vector<MailMessage>& mails();

nlohmann::json dump();
// No app installed, no mail form, nothing recorded.
void reset();

} // namespace vendrix::platform::share_service
