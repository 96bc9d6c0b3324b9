// Stand-in for the phone's system share service, as far as the game asks it: whether the app of
// a share network ("whatsapp", "facebook", "twitter") is installed, and the shares handed to it.
// This machine has none of those apps, so none is installed until a test, a script step
// ({"platform": {"installed": [...]}}) or the deployment settings ("platform") say otherwise.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendrix::platform::share_service {

bool isAppInstalled(const std::string& appName);
void setInstalled(std::vector<std::string> appNames);
// A share to a named app; recorded as {"app", "text"?, "image"?}.
void shareToApp(const std::string& appName, const std::optional<std::string>& text,
                const std::optional<std::string>& imagePath = std::nullopt);
// The system share sheet; recorded with "app" "other".
void showShareSheet(const std::optional<std::string>& text,
                    const std::optional<std::string>& imagePath = std::nullopt);
// "other" opens the share sheet, any other name shares to that app; text only.
void share(const std::string& appName, const std::string& text);
const std::vector<nlohmann::json>& shares();
// No app installed, no shares recorded.
void reset();

} // namespace vendrix::platform::share_service
