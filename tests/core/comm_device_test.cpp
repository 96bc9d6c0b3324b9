/*
 * Checks how device facts such as notch, tablet and tall or wide flags are derived from a device
 * profile, and how platform constants follow the current device. Some tests pass an edited profile
 * straight to computeFacts(); others install it with setCurrentDevice() and call recompute()
 * before reading the module-wide facts. That state outlives a test, so those tests put the default
 * profile back at the end.
 */
#include "core/comm/comm_device.h"

#include "core/app_consts.h"
#include "core_fixture.h"
#include "engine/display.h"

namespace vendrix::test {
namespace {

using engine::DeviceProfile;
using engine::Platform;

// Returns a copy, so a test can edit its fields freely. The id must be a known one, because the
// lookup result is dereferenced unchecked.
DeviceProfile profile(const char* id) {
    return *engine::deviceProfile(id);
}

TEST(CommDeviceTest, NotchedIphonesByIdentifierAndScreen) {
    struct Case {
        const char* arch;
        int w, h;
        bool notched;
    };
    // An identifier without a readable model number counts as notched even at 750x1334, while
    // iPhone8,1 at that same size does not. A low number does not rule a notch out: iPhone9,4 at
    // 1125x2436 has one.
    const Case cases[] = {
        {"iPhone8,1", 750, 1334, false},  {"iPhone10,3", 1125, 2436, true},
        {"iPhone15,2", 1179, 2556, true}, {"iPhone9,4", 1125, 2436, true}, // the screen decides
        {"x86_64", 1170, 2532, true},     {"iPhone", 750, 1334, true},     // nothing to read
        {"iPhoneXY,1", 750, 1334, true},
    };
    for (auto& c : cases) {
        auto d = profile("ios-phone").withPixelSize(c.w, c.h);
        d.archInfo = c.arch;
        EXPECT_EQ(comm_device::computeFacts(d).isIphoneX, c.notched) << c.arch;
    }
    EXPECT_EQ(comm_device::iPhoneModelNumber("iPhone14,2"), 14);
    EXPECT_EQ(comm_device::iPhoneModelNumber("iPhone8,1"), 8);
    EXPECT_FALSE(comm_device::iPhoneModelNumber("x86_64"));
}

TEST(CommDeviceTest, FactsOfTheProfiles) {
    auto ipad = comm_device::computeFacts(profile("ipad"));
    EXPECT_TRUE(ipad.isiOS && ipad.is_iPad && ipad.isWide && ipad.isTablet);
    EXPECT_FALSE(ipad.isIphoneX);
    auto phone = comm_device::computeFacts(profile("android-phone"));
    EXPECT_TRUE(phone.isAndroid && phone.isGoogle && phone.isTall);
    EXPECT_FALSE(phone.isTablet || phone.isiOS || phone.isWide);
    EXPECT_DOUBLE_EQ(phone.androidHeightInches, 6.0);
    auto sim = comm_device::computeFacts(profile("simulator"));
    EXPECT_TRUE(sim.isSimulator && sim.isXcodeSim && sim.isIphoneX);

    // Changing the model alone is enough to switch the store flags: the same phone profile was
    // isGoogle above.
    auto d = profile("android-phone");
    d.model = "KFTRWI";
    EXPECT_TRUE(comm_device::computeFacts(d).isKindleFire);
    EXPECT_FALSE(comm_device::computeFacts(d).isGoogle);
    d.model = "BNRV700";
    EXPECT_TRUE(comm_device::computeFacts(d).isNook);
    // A 10-inch 16:10 tablet that reports its size, and one that reports none (pixels decide).
    d = profile("android-phone").withPixelSize(1600, 2400);
    d.model = "Tab";
    d.widthInches = 6.3, d.heightInches = 9.4;
    EXPECT_TRUE(comm_device::computeFacts(d).isAndroidTablet);
    // With both sizes zero the height falls back to pixels, so androidHeightInches then holds
    // 2400, not inches.
    d.widthInches = d.heightInches = 0;
    auto f = comm_device::computeFacts(d);
    EXPECT_TRUE(f.isAndroidTablet);
    EXPECT_DOUBLE_EQ(f.androidHeightInches, 2400);
    d = profile("android-phone").withPixelSize(640, 960);
    d.platform = Platform::iOS;
    EXPECT_TRUE(comm_device::computeFacts(d).isIphone4Size);
}

TEST(CommDeviceTest, UpdateHeightSetsButNeverClears) {
    // 1800/1080 is about 1.67, not tall; 2200/1080 is about 2.04, tall. At 1500 the ratio drops to
    // about 1.39, yet the tall flag stays, so tall and wide can both be true.
    engine::setCurrentDevice(profile("android-phone").withPixelSize(1080, 1800));
    comm_device::recompute();
    EXPECT_FALSE(comm_device::isTall());
    comm_device::updateHeight(2200);
    EXPECT_TRUE(comm_device::isTall());
    comm_device::updateHeight(1500);
    EXPECT_TRUE(comm_device::isTall());
    EXPECT_TRUE(comm_device::isWide());
    engine::setCurrentDevice(engine::defaultDeviceProfile());
    comm_device::recompute();
}

TEST(CommDeviceTest, ReleaseNumberSafeAreaAndPlatformConstants) {
    struct Case {
        const char* id;
        const char* version;
        std::optional<double> release;
        const char* shortKey;
    };
    // "1.3b" is not read as 1.3: the phone gets no release number, while the simulator gets 1.0
    // for unreadable text.
    const Case cases[] = {{"android-phone", "1.21", 1.21, "plumvetchAnd_"},
                          {"ios-phone", "1.3b", std::nullopt, "plumvetchIos_"},
                          {"simulator", "not a number", 1.0, "plumvetchIos_"}};
    for (auto& c : cases) {
        auto d = profile(c.id);
        d.appVersion = c.version;
        engine::setCurrentDevice(d);
        comm_device::recompute();
        EXPECT_EQ(comm_device::getMyReleaseNumber(), c.release) << c.id;
        EXPECT_EQ(app_consts::get(app_consts::appShortKey), c.shortKey) << c.id;

        engine::Display display(d);
        engine::Display::setCurrent(&display);
        comm_device::calcSafeArea();
        EXPECT_GT(display.safeAreaTop, 0) << c.id;
        EXPECT_EQ(display.dynamicIsland.has_value(), d.platform == Platform::iOS) << c.id;
        // The display is local to this loop pass, so the global pointer must be cleared before it
        // is destroyed.
        engine::Display::setCurrent(nullptr);
    }
    engine::setCurrentDevice(engine::defaultDeviceProfile());
    comm_device::recompute();
}

TEST(AppConstsTest, TableAndMissingRoles) {
    EXPECT_EQ(app_consts::appName, "فندريكس");
    EXPECT_EQ(app_consts::levelsCount, 310);
    EXPECT_EQ(app_consts::DB_Progress, "Progress_QZ");
    EXPECT_EQ(app_consts::get(app_consts::numFont), "Ara Hamah Homs");
    EXPECT_EQ(app_consts::get(app_consts::questionText), "Ping AR + LT Bold.otf");
    EXPECT_EQ(app_consts::get(app_consts::allOpen), false);
    EXPECT_EQ(app_consts::get(app_consts::dailyVersion), 3);
    // A key without a value and an unknown key both read as null, which differs from the stored
    // false of allOpen.
    EXPECT_TRUE(app_consts::get(app_consts::dialogFont).is_null());
    EXPECT_TRUE(app_consts::get("noSuchKey").is_null());
}

} // namespace
} // namespace vendrix::test
