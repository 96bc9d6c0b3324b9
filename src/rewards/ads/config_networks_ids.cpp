/*
 * Picks one of two fixed sets of ad identifiers by phone system; both are built once, so the
 * returned reference stays good for the whole run.
 */
#include "rewards/ads/config_networks_ids.h"

#include "core/comm/comm_device.h"

namespace vendrix::config_networks_ids {

const Ids& current() {
    // Values match the fields of Ids by position, so both sets must follow its order.
    static const Ids android{"ca-app-android~1000",
                             "ca-android/entrance",
                             "ca-android/p1",
                             "ca-android/banner",
                             "ca-android/video",
                             "ca-android/rinter",
                             "",
                             ""};
    static const Ids ios{"ca-app-ios~1000", "ca-ios/entrance", "ca-ios/p1", "ca-ios/banner",
                         "ca-ios/video",    "ca-ios/rinter",   "",          ""};
    return comm_device::isiOS() ? ios : android;
}

} // namespace vendrix::config_networks_ids
