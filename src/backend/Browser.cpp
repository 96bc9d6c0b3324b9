/*
 * Logs a link in redacted form before deciding on it, so even a refused link leaves a console
 * line.
 */
#include "backend/Browser.h"

#include <string>

#include "engine/http.h"
#include "engine/log.h"
#include "engine/native.h"

namespace vendrix::Browser {

bool openURL(std::string_view url) {
    engine::logLine("Browser: open " + engine::http::redactUrl(url));
    if (url.empty() || url == "xxx") return false;
    return engine::native::openURL(url);
}

} // namespace vendrix::Browser
