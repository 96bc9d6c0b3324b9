// Facts about the platform and the screen, worked out once from the engine's device profile, plus
// the safe-area insets (kept on the display) and the release number.
#pragma once
#include <optional>
#include <string_view>

#include "engine/device_profile.h"

namespace vendrix::comm_device {

struct Facts {
    bool isiOS = false, isAndroid = false, isSimulator = false, is_iPad = false;
    bool isTall = false, isWide = false, isIphone4Size = false, isIphoneX = false;
    bool isXcodeSim = false, isGoogle = false, isKindleFire = false, isNook = false;
    double androidHeightInches = 0;
    bool isAndroidTablet = false, isTablet = false;
    int pixelWidth = 0, pixelHeight = 0;
};

Facts computeFacts(const engine::DeviceProfile& device);
// The facts of the current device, worked out on first use.
const Facts& facts();
// Works the facts out again (after the app picked another profile).
void recompute();

inline bool isiOS() {
    return facts().isiOS;
}
inline bool isAndroid() {
    return facts().isAndroid;
}
inline bool isSimulator() {
    return facts().isSimulator;
}
inline bool is_iPad() {
    return facts().is_iPad;
}
inline bool isTall() {
    return facts().isTall;
}
inline bool isWide() {
    return facts().isWide;
}
inline bool isIphone4Size() {
    return facts().isIphone4Size;
}
inline bool isIphoneX() {
    return facts().isIphoneX;
}
inline bool isXcodeSim() {
    return facts().isXcodeSim;
}
inline bool isGoogle() {
    return facts().isGoogle;
}
inline bool isKindleFire() {
    return facts().isKindleFire;
}
inline bool isNook() {
    return facts().isNook;
}
inline double androidHeightInches() {
    return facts().androidHeightInches;
}
inline bool isAndroidTablet() {
    return facts().isAndroidTablet;
}
inline bool isTablet() {
    return facts().isTablet;
}

// The number after "iPhone" in an identifier such as "iPhone14,2" (14); nothing when there is
// none to read (the simulator's "x86_64", an unexpected form).
std::optional<int> iPhoneModelNumber(std::string_view archInfo);

// 1 in the simulator; else the app's version text read as a number, nothing when it is not one.
std::optional<double> getMyReleaseNumber();
// Takes the platform's safe-area insets onto the display (safeAreaTop, safeAreaBottom) and, on
// iOS phones, sets the display's dynamicIsland to isIphoneX.
void calcSafeArea();
// A new pixel height (Android display metrics): isTall and isWide are set when they now hold and
// never cleared.
void updateHeight(int pixelHeight);

} // namespace vendrix::comm_device
