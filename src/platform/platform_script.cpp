/*
 * Turns a JSON object of settings into calls on the ad, share and review services, and gathers
 * their records into one dump. applyPlatformSettings works in two passes: the first checks every
 * key and value and stops at the first bad one with a reason, the second applies them. The second
 * pass converts values without checks of its own, so a new key needs its test in the first pass as
 * well.
 */
#include "platform/platform_script.h"

#include <utility>
#include <vector>

#include "platform/ad_sdk.h"
#include "platform/offerwall_sdk.h"
#include "platform/share_service.h"
#include "platform/store_review.h"

namespace vendrix::platform {

namespace {
// The result is false in every case, so a check can refuse and return in one statement. A null why
// drops the text.
bool refuse(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

// {"init": "ready"|"silent", "fill": "fill"|"nofill"|"silent", "watch": "end"|"early"|"hold",
//  "finish": "end"|"early", "consent": [form status, consent status]}
bool checkAds(const nlohmann::json& a, std::string* why) {
    if (!a.is_object()) return refuse(why, "platform.ads wants an object");
    const std::pair<const char*, std::vector<std::string>> choices[] = {
        {"init", {"ready", "silent"}},
        {"fill", {"fill", "nofill", "silent"}},
        {"watch", {"end", "early", "hold"}},
        {"finish", {"end", "early"}}};
    for (const auto& [key, value] : a.items()) {
        // Consent is a pair of texts, not one word from a fixed set, so it is tested apart from
        // the table. Any two texts pass.
        if (key == "consent") {
            if (!value.is_array() || value.size() != 2 || !value[0].is_string() ||
                !value[1].is_string())
                return refuse(why, "platform.ads.consent wants two texts");
            continue;
        }
        bool known = false;
        for (const auto& [name, allowed] : choices) {
            if (key != name) continue;
            known = true;
            bool ok = false;
            for (const auto& v : allowed)
                ok = ok || value == v;
            if (!ok) return refuse(why, "platform.ads." + key + " has no value " + value.dump());
        }
        if (!known) return refuse(why, "platform.ads has no key \"" + key + "\"");
    }
    return true;
}

// Expects an object that passed checkAds. The last word of each choice is the plain else branch,
// so a word added to the table there would act as that last one until it gets a branch here.
// Absent keys leave their setting alone.
void applyAds(const nlohmann::json& a) {
    namespace sdk = ad_sdk;
    if (a.contains("init"))
        sdk::setInitReply(a["init"] == "ready" ? sdk::InitReply::Ready : sdk::InitReply::Silent);
    if (a.contains("fill"))
        sdk::setFill(a["fill"] == "fill"     ? sdk::Fill::Fill
                     : a["fill"] == "nofill" ? sdk::Fill::NoFill
                                             : sdk::Fill::Silent);
    if (a.contains("watch"))
        sdk::setWatch(a["watch"] == "end"     ? sdk::Watch::ToEnd
                      : a["watch"] == "early" ? sdk::Watch::Early
                                              : sdk::Watch::Hold);
    if (a.contains("consent")) sdk::setConsent(a["consent"][0], a["consent"][1]);
    // Comes last, so the other settings of the same step are in place before the ad on screen
    // ends.
    if (a.contains("finish")) sdk::finishShow(a["finish"] == "end");
}
} // namespace

bool applyPlatformSettings(const nlohmann::json& s, std::string* why) {
    if (!s.is_object()) return refuse(why, "platform wants an object");
    // Checked whole before anything changes, so a bad step changes nothing.
    for (const auto& [key, value] : s.items()) {
        if (key == "installed") {
            if (!value.is_array()) return refuse(why, "platform.installed wants a list of names");
            for (const auto& n : value)
                if (!n.is_string()) return refuse(why, "platform.installed wants a list of names");
        } else if (key == "mailForm") {
            if (!value.is_boolean()) return refuse(why, "platform.mailForm is true or false");
        } else if (key == "review") {
            // A value of another type differs from both words and is refused as well.
            if (value != "ready" && value != "unavailable")
                return refuse(why, "platform.review is \"ready\" or \"unavailable\"");
        } else if (key == "ads") {
            if (!checkAds(value, why)) return false;
        } else {
            return refuse(why, "platform has no key \"" + key + "\"");
        }
    }
    // The order here is fixed and does not follow the order of the keys in the JSON. An empty
    // object passes and changes nothing.
    if (s.contains("installed"))
        share_service::setInstalled(s["installed"].get<std::vector<std::string>>());
    if (s.contains("mailForm")) share_service::setMailForm(s["mailForm"].get<bool>());
    if (s.contains("review"))
        store_review::setAvailability(s["review"] == "ready"
                                          ? store_review::Availability::Ready
                                          : store_review::Availability::Unavailable);
    if (s.contains("ads")) applyAds(s["ads"]);
    return true;
}

nlohmann::json platformDump() {
    nlohmann::json installed = nlohmann::json::array();
    // Only these four names are asked about, so another name given to "installed" does not show up
    // in the dump.
    for (const char* n : {"whatsapp", "facebook", "twitter", "instagram"})
        if (share_service::isAppInstalled(n)) installed.push_back(n);
    auto share = share_service::dump();
    return {{"installed", installed},
            {"shares", share["shares"]},
            {"mailForm", share["mailForm"]},
            {"mails", share["mails"]},
            {"appLinks", share["appLinks"]},
            {"reviewInits", store_review::initCount()},
            {"reviewShown", store_review::shownCount()},
            {"ads", ad_sdk::dump()},
            {"offerwalls", offerwall_sdk::dump()}};
}

} // namespace vendrix::platform
