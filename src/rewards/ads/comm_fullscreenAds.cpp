#include "rewards/ads/comm_fullscreenAds.h"

namespace vendrix::comm_fullscreenAds {

bool onBackPressed() {
    return false;
}

} // namespace vendrix::comm_fullscreenAds
