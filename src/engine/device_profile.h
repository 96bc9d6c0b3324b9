// The facts a phone reports about itself, as one record. The desktop build picks one of a few
// profiles (--device) so every platform branch of the game can be run and tested here.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendrix::engine {

enum class Platform { iOS, Android, Other };

struct DeviceProfile {
    std::string id; // "android-phone", "ios-phone", "ipad", "android-tablet", "simulator"
    Platform platform = Platform::Android;
    std::string platformName; // "ios", "android", ...
    std::string model;        // "iPhone", "iPad", "Pixel 7", ...
    std::string archInfo;     // "iPhone14,2", "x86_64" in the iOS simulator
    bool isSimulator = false;
    std::string platformVersion;
    int androidApiLevel = 0;
    std::string appVersion = "1.21";
    int appVersionCode = 121; // Android's whole-number build version of the same release
    int pixelWidth = 1080, pixelHeight = 2400;
    // Screen size as the platform reports it; 0 when it reports none.
    double widthInches = 0, heightInches = 0;
    // Android display-metrics height in pixels (0 when the service reports none).
    int displayMetricsHeight = 0;
    // Safe-area insets in pixels (status bar, notch, home indicator).
    double safeTopPx = 0, safeBottomPx = 0;
    // iOS up-time is reported in seconds; the engine multiplies by 1000 there.
    bool upTimeInSeconds = false;

    // The same device with another screen size (--size); display metrics follow the new height.
    DeviceProfile withPixelSize(int w, int h) const {
        DeviceProfile p = *this;
        p.pixelWidth = w;
        p.pixelHeight = h;
        if (p.displayMetricsHeight > 0) p.displayMetricsHeight = h;
        return p;
    }
};

std::optional<DeviceProfile> deviceProfile(std::string_view id);
std::vector<std::string> deviceProfileIds();
const DeviceProfile& defaultDeviceProfile(); // android-phone

// The profile in force for this run (set by the app from --device and --size).
const DeviceProfile& currentDevice();
void setCurrentDevice(const DeviceProfile& profile);

} // namespace vendrix::engine
