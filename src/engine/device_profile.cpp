/*
 * Builds a fixed list of device records once and serves lookups by id from it. A separate mutable
 * record holds the device in force; it begins as a copy of the first entry and is replaced through
 * setCurrentDevice. Lookups hand out copies, so changing a result leaves the list as it was.
 */
#include "engine/device_profile.h"

namespace vendrix::engine {

namespace {

std::vector<DeviceProfile> makeProfiles() {
    std::vector<DeviceProfile> v;
    DeviceProfile p;

    // Reusing p means each block has to reset it, or values such as the API level or insets would
    // carry over into the next entry. The reset restores the header's defaults, so a field not set
    // below keeps its default.
    p = {};
    p.id = "android-phone";
    p.platform = Platform::Android;
    p.platformName = "android";
    p.model = "Pixel 7";
    p.archInfo = "aarch64";
    p.platformVersion = "14";
    p.androidApiLevel = 34;
    p.pixelWidth = 1080;
    p.pixelHeight = 2400;
    p.widthInches = 2.7;
    p.heightInches = 6.0;
    p.displayMetricsHeight = 2400;
    p.safeTopPx = 118;
    p.safeBottomPx = 0;
    v.push_back(p);

    p = {};
    p.id = "android-tablet";
    p.platform = Platform::Android;
    p.platformName = "android";
    p.model = "SM-T810"; // a 4:3 tablet, so it is wide as well as a tablet
    p.archInfo = "aarch64";
    p.platformVersion = "13";
    p.androidApiLevel = 33;
    p.pixelWidth = 1536;
    p.pixelHeight = 2048;
    p.widthInches = 5.8;
    p.heightInches = 7.8;
    p.displayMetricsHeight = 2048;
    p.safeTopPx = 60;
    v.push_back(p);

    p = {};
    p.id = "ios-phone";
    p.platform = Platform::iOS;
    p.platformName = "ios";
    p.model = "iPhone";
    p.archInfo = "iPhone14,2";
    p.platformVersion = "17.4";
    p.pixelWidth = 1170;
    p.pixelHeight = 2532;
    // The inch sizes stay 0 here, and computeContentArea then uses the pixel height in their
    // place.
    p.safeTopPx = 141;
    p.safeBottomPx = 102;
    p.upTimeInSeconds = true;
    v.push_back(p);

    p = {};
    p.id = "ipad";
    p.platform = Platform::iOS;
    p.platformName = "ios";
    p.model = "iPad";
    p.archInfo = "iPad13,4";
    p.platformVersion = "17.4";
    p.pixelWidth = 1668;
    p.pixelHeight = 2388;
    p.safeTopPx = 48;
    p.safeBottomPx = 40;
    p.upTimeInSeconds = true;
    v.push_back(p);

    p = {};
    p.id = "simulator";
    p.platform = Platform::iOS;
    p.platformName = "ios";
    p.model = "iPhone";
    p.archInfo = "x86_64";
    p.isSimulator = true;
    p.platformVersion = "17.4";
    p.pixelWidth = 1170;
    p.pixelHeight = 2532;
    p.safeTopPx = 141;
    p.safeBottomPx = 102;
    v.push_back(p);
    return v;
}

const std::vector<DeviceProfile>& profiles() {
    static const std::vector<DeviceProfile> v = makeProfiles();
    return v;
}

// The copy is made on first use. The returned reference stays valid for the whole run, so holders
// of currentDevice() see later replacements.
DeviceProfile& current() {
    static DeviceProfile d = profiles().front();
    return d;
}

} // namespace

std::optional<DeviceProfile> deviceProfile(std::string_view id) {
    for (auto& p : profiles())
        if (p.id == id) return p;
    return std::nullopt;
}

std::vector<std::string> deviceProfileIds() {
    std::vector<std::string> ids;
    for (auto& p : profiles())
        ids.push_back(p.id);
    return ids;
}

// The order in makeProfiles matters: whichever entry is pushed first is the default.
const DeviceProfile& defaultDeviceProfile() {
    return profiles().front();
}
const DeviceProfile& currentDevice() {
    return current();
}
void setCurrentDevice(const DeviceProfile& p) {
    current() = p;
}

} // namespace vendrix::engine
