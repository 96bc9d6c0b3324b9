/*
 * Derives facts about the screen and model from the engine's device profile and keeps them in one
 * shared object, built at first use. Readers get it through facts(); recompute() rebuilds it from
 * the current profile, while updateHeight() adjusts only the height and the shape flags that
 * follow from it.
 */
#include "core/comm/comm_device.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/display.h"

namespace vendrix::comm_device {

using engine::DeviceProfile;
using engine::Platform;

namespace {

// Returns a changeable reference, so an update shows through references that facts() handed out
// earlier.
Facts& current() {
    static Facts f = computeFacts(engine::currentDevice());
    return f;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

} // namespace

std::optional<int> iPhoneModelNumber(std::string_view arch) {
    // "iPhone14,2": the whole number between the first six characters and the comma.
    if (arch.size() <= 6) return std::nullopt;
    std::string_view rest = arch.substr(6);
    size_t comma = rest.find(',');
    // At most four digits are accepted, which keeps n within an int.
    if (comma == std::string_view::npos || comma == 0 || comma > 4) return std::nullopt;
    int n = 0;
    for (char c : rest.substr(0, comma)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

Facts computeFacts(const DeviceProfile& d) {
    Facts f;
    f.pixelWidth = d.pixelWidth;
    f.pixelHeight = d.pixelHeight;
    f.isiOS = d.platform == Platform::iOS;
    f.isAndroid = !f.isiOS;
    f.isSimulator = d.isSimulator;
    f.is_iPad = f.isiOS && startsWith(d.model, "iPad");
    // The floor of 1 avoids a division by zero when the width is 0.
    double ratio = static_cast<double>(d.pixelHeight) / std::max(1, d.pixelWidth);
    f.isTall = ratio >= 2;
    f.isWide = ratio <= 1.5 || f.is_iPad;
    f.isIphone4Size = d.pixelWidth == 640 && d.pixelHeight == 960;
    if (f.isiOS && !f.is_iPad) {
        auto n = iPhoneModelNumber(d.archInfo);
        // An identifier without a readable number counts as this kind too; "x86_64", six
        // characters long, is one. Testing !n first keeps *n from being read when empty.
        f.isIphoneX = d.pixelHeight == 2436 || !n || *n >= 10;
    }
    f.isXcodeSim = f.isiOS && d.archInfo == "x86_64";
    f.isKindleFire = d.model == "Kindle Fire" || d.model == "WFJWI" || startsWith(d.model, "KF");
    f.isNook = startsWith(d.model, "Nook") || startsWith(d.model, "BNRV");
    f.isGoogle = f.isAndroid && !f.isKindleFire && !f.isNook;
    f.androidHeightInches = d.heightInches > 0 ? d.heightInches : d.pixelHeight;
    if (f.isAndroid) {
        // Inches are used only when both are known, so w and h share a unit. A 6 by 8 inch screen
        // has a diagonal of 10 and a ratio of 1.33, hence a tablet.
        bool inches = d.widthInches > 0 && d.heightInches > 0;
        double w = inches ? d.widthInches : d.pixelWidth;
        double h = inches ? d.heightInches : d.pixelHeight;
        f.isAndroidTablet = std::hypot(w, h) > 6.5 && w > 0 && h / w < 1.6;
    }
    f.isTablet = f.isAndroidTablet || f.is_iPad;
    return f;
}

const Facts& facts() {
    return current();
}

void recompute() {
    current() = computeFacts(engine::currentDevice());
}

std::optional<double> getMyReleaseNumber() {
    const auto& d = engine::currentDevice();
    if (d.isSimulator) return 1.0;
    const std::string& v = d.appVersion;
    if (v.empty()) return std::nullopt;
    char* end = nullptr;
    double n = std::strtod(v.c_str(), &end);
    // The whole text must be one number: "1.2.3" stops after "1.2" and gives nothing.
    if (end != v.c_str() + v.size() || !std::isfinite(n)) return std::nullopt;
    return n;
}

void calcSafeArea() {
    auto& display = engine::Display::get();
    display.computeSafeArea();
    // Set after computeSafeArea(), and left untouched on other devices.
    if (isiOS() && !is_iPad()) display.dynamicIsland = isIphoneX();
}

void updateHeight(int pixelHeight) {
    auto& f = current();
    if (pixelHeight == f.pixelHeight) return;
    f.pixelHeight = pixelHeight;
    double ratio = static_cast<double>(pixelHeight) / std::max(1, f.pixelWidth);
    // Flags are only raised here; clearing one takes recompute().
    if (ratio >= 2) f.isTall = true;
    if (ratio <= 1.5) f.isWide = true;
}

} // namespace vendrix::comm_device
