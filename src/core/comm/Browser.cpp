/*
 * Sorts a link into one of three ends: refused here, handed to the Instagram app, or passed to the
 * system's opener, whose answer is returned unchanged.
 */
#include "core/comm/Browser.h"

#include <string>

#include "engine/device_profile.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/native.h"
#include "platform/share_service.h"

namespace vendrix::Browser {

bool openURL(std::string_view url) {
    // Logged before the tests below, so links that are then refused leave a line too, with the
    // address passed through redactUrl.
    engine::logLine("Browser: open " + engine::http::redactUrl(url));
    if (url.empty() || url == "xxx") return false;
    if (engine::currentDevice().platform != engine::Platform::iOS &&
        url.find("instagram") != std::string_view::npos) {
        if (!platform::share_service::isAppInstalled("instagram")) {
            engine::logLine("Browser: no Instagram app to open the link in");
            return false;
        }
        // The app gets web addresses only, as the system's opener would.
        if (!url.starts_with("https://") && !url.starts_with("http://")) {
            // The log line leaves the link itself out.
            engine::logLine("Browser: refused a link that is no web address");
            return false;
        }
        return platform::share_service::openInApp("instagram", std::string(url));
    }
    return engine::native::openURL(url);
}

} // namespace vendrix::Browser
