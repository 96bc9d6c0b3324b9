// The ad identifiers supplied with the build, one value per phone system.
#pragma once
#include <string>

namespace vendrix::config_networks_ids {

struct Ids {
    std::string admob_app_id, admob_entrance_unit, admob_unit_p1, admob_ingame_banner,
        admobVideo_unitId, rewarded_interstitial, fyber_app_id, fyber_token;
};
// The set of the phone system the game runs on.
const Ids& current();

} // namespace vendrix::config_networks_ids
