/*
 * Builds a table of default values the first time one is needed and answers every read from it
 * together with the remote-configuration reader. Literal values, the device's platform and the
 * deployment's setting lookup feed the table. A read then takes the key's default, hands it to
 * firebase_config::getVal, and in the typed getters passes the result through a type check that
 * can go back to the default. getOnce and pick add a cache that holds a value for the run. All of
 * it lives in one State object, and clearing its built flag is what makes the next read fill the
 * table again.
 */
#include "core/app_configuration.h"

#include <cmath>
#include <map>
#include <set>

#include "core/comm/firebase_config.h"
#include "core/comm/picker.h"
#include "engine/device_profile.h"
#include "engine/log.h"
#include "engine/numbers.h"

namespace vendrix::app_configuration {

namespace {

// The day the levels of books 2 to 4 shipped, as the shelf reads an opening date.
constexpr const char* kBooksShipped = "01 Jan 2024 00:00:00";

// The sets and maps compare with std::less<>, so a string_view can be looked up without first
// building a std::string. A key in neither defaults nor noDefault is one the table does not know.
struct State {
    std::map<std::string, json, std::less<>> defaults;
    std::set<std::string, std::less<>> noDefault;
    bool built = false;
    // The per-run cache of getOnce and pick; never persisted.
    std::map<std::string, json, std::less<>> runCache;
    // Kept across resetForNewRun, so a rebuilt table asks the same lookup again. While it is
    // empty, every setting counts as missing.
    SettingLookup settings;
    // Keys already reported as having a wrong type; it limits the log to one line per key and run.
    std::set<std::string, std::less<>> typeWarned;
};

// A function-local static is constructed on first use, so a read made while other globals are
// still being initialised finds a ready State.
State& state() {
    static State s;
    return s;
}

// Links, hosts and ids that belong to the deployment. The client holds no backend master key:
// "masterKey" stays in the table, without a default, and nothing in the game reads it.
const std::set<std::string_view>& settingKeys() {
    // The views point at string literals, which live as long as the program. A name added here
    // needs no line of its own in build(): the loop at its end files it under defaults or
    // noDefault.
    static const std::set<std::string_view> keys = {
        "appRatingPage",   "levelsLBId",      "socialPostLinks", "promoLink",
        "triviaUrl",       "followUsLinks",   "appPageLink",     "developerURL",
        "privacyUrl",      "fbApplink",       "dailyLink",       "dailyLink2",
        "imgBaseLink",     "DlgDomain",       "webPageLink",     "DlgInviteDfltImg",
        "DlgLocalImgsUrl", "fbInviteApplink", "fbInviteImage",   "parseUrl",
        "filesDir",        "parseAppId",      "parseRestKey",    "countryCustomServer",
        "appAndroidLink",  "appIphoneLink"};
    return keys;
}
// Only defaults() filters by this set. defaultOf and get still return these keys when they have a
// value, so any other listing of the table must leave them out itself.
const std::set<std::string_view>& credentialKeys() {
    static const std::set<std::string_view> keys = {"parseAppId", "parseRestKey", "masterKey"};
    return keys;
}

// The returned words must stay equal to the member names that settingValue looks for, or a
// per-platform setting would no longer be found.
const char* platformName() {
    switch (engine::currentDevice().platform) {
    case engine::Platform::iOS:
        return "ios";
    case engine::Platform::Android:
        return "android";
    case engine::Platform::Other:
        break;
    }
    return "other";
}

// A setting may be one value or one per platform: {"ios": ..., "android": ..., "other": ...}.
std::optional<json> settingValue(std::string_view name) {
    auto& s = state();
    if (!s.settings) return std::nullopt;
    auto v = s.settings(name);
    // A JSON null counts the same as a setting that is absent.
    if (!v || v->is_null()) return std::nullopt;
    // One platform name among the members is enough to treat the object as a per-platform map; an
    // object with none of them is a plain value and is returned whole.
    if (v->is_object() && (v->contains("ios") || v->contains("android") || v->contains("other"))) {
        auto it = v->find(platformName());
        // "other" stands in only for an absent platform. On Android {"ios": "a", "other": "b"}
        // gives "b" and {"ios": "a"} gives nothing, while {"android": null, "other": "b"} also
        // gives nothing, because the null member was found and ends the search.
        if (it == v->end()) it = v->find("other");
        if (it == v->end() || it->is_null()) return std::nullopt;
        return *it;
    }
    return v;
}

// Turns number pairs into a list of small objects with a and b as member names: {{10, 1}, {50, 6}}
// with "price" and "count" becomes [{"price": 10, "count": 1}, {"price": 50, "count": 6}].
json pairs(std::initializer_list<std::pair<int, int>> ps, const char* a, const char* b) {
    json out = json::array();
    for (auto [x, y] : ps)
        out.push_back({{a, x}, {b, y}});
    return out;
}

// Must reach the state through state() and never through built(): the flag is still false while
// this runs, so built() would start the build again from inside. The helpers it calls,
// settingValue and platformName, keep to that.
void build() {
    auto& s = state();
    // Both containers start empty, so a setting that has gone away since the last build leaves no
    // old default behind and no key ends up in both.
    s.defaults.clear();
    s.noDefault.clear();
    const auto& dev = engine::currentDevice();
    const bool iOS = dev.platform == engine::Platform::iOS;
    const bool android = dev.platform == engine::Platform::Android;
    auto& d = s.defaults;
    // Records that a key is known but deliberately has no default, which lets hasNoDefault tell it
    // from an unknown key.
    auto none = [&](std::string_view k) { s.noDefault.insert(std::string(k)); };

    // start-up, life cycle, wallet and shared routines
    d["fbAnalyInit"] = true;
    // Numbers keep the kind they are written with: a whole number is stored as an integer, 3.6 as
    // a floating-point value. Both pass as Type::Number, but 3.6 would fail Type::Integer.
    d["gcAutoLoginLevel"] = 0;
    d["gcWaitTime"] = 6000;
    d["gcRefuseMemorySec"] = 300;
    d["notiAskOpenLevels"] = {2, 10, 20};
    d["videoAward"] = 10;
    d["adsFsSpanSec"] = 240;
    d["adsFsResumeSpanSec"] = 300;
    d["adsFsHomeLevel"] = 5;
    d["adsFsinGameLevel"] = 700;
    d["initCoins"] = 100;
    d["initHints"] = {5, 5, 5};
    d["pcdCoins"] = iOS;
    d["pcdHints"] = true;
    d["ReviewDate3"] = "20 Feb 2025 16:30:00";
    d["ReviewDate4"] = "24 Feb 2025 20:09:00";
    d["firebaseAnalytics"] = true;
    // Off in a simulator and on for a real device.
    d["useCrashLog"] = !dev.isSimulator;
    d["stackDepth"] = 6;
    none("ParseTTL"); // its reader uses 4 hours
    d["useNetworkStatus"] = true;
    // interface kit
    d["refreshSnapshots"] = android;
    // puzzle engine and level board
    d["adsBannerLevel"] = 3;
    none("adsBannerSkipRows");
    d["adsFsLevel"] = 4;
    d["adsFsSpanSecP1"] = 240;
    d["animateLetters"] = true;
    d["bannerLimitH"] = 3.6;
    // json::array states that the result is a list. A two-item brace that begins with text is also
    // the shape the JSON library reads as a name and its value when it sits inside outer braces.
    d["coinsLevel"] = json::array({"w", 1});
    d["dailyCoins"] = json::array({"c", 0});
    d["specialCoins"] = json::array({"c", 5});
    d["noBannerInShort"] = true;
    d["pcdLevelCommitRate"] = 5;
    d["pcdProgress"] = iOS;
    d["refillLevel"] = 5;
    d["rewardWarnMaxLevel"] = 100;
    d["rewardWarnTimes"] = 30;
    d["rewardWarnText"] = "أحصل على مساعدة\nمقابل فيديو إعلاني قصير";
    d["analyLevelQsReport"] = 6;
    d["puzzleVerMapMode"] = 2;
    d["blockOthersType"] = json::array({2});
    none("blockOthersPuzzId");
    none("notBlockOthersPuzzId");
    d["bravoFormalProb"] = 90;
    d["perQuesitonStruggle"] = 4;
    d["totalStruggle"] = 10;
    d["bravoRandomLimit"] = 2;
    d["bravoStruggleLimit"] = 2;
    d["bravoTotalLimit"] = 4;
    d["bravoCoolTime"] = 10;
    d["bravoStreakTime"] = 10;
    d["SkipStreakPraiseProb"] = 0;
    d["SkipStrugglePraiseProb"] = 0;
    // clue cards and hints: prices by hint kind flash, bulb, paint
    d["hintPirce"] = {10, 30, 30};
    d["buyHintsFlash"] = pairs({{10, 1}, {50, 6}, {100, 15}}, "price", "count");
    d["buyHintsBulb"] = pairs({{30, 1}, {100, 5}, {200, 20}}, "price", "count");
    d["buyHintsPaint"] = pairs({{30, 1}, {100, 5}, {200, 20}}, "price", "count");
    d["buyHintsBox"] = {0, 10, 10, 0, 10};
    d["buyBoxPrice"] = 200;
    d["buyHintCoinsBuyProb"] = 10;
    d["buyHintNoCoinBuyProb"] = 30;
    // Every inner brace is a text and a value, so the library makes this an object with the
    // members "level" and "price", not a list of lists.
    d["flipPayWarnInfo"] = {{"level", 20}, {"price", 3}};
    // menu, book shelf and map pages
    d["adBannerList"] = "xxx";
    d["appsSliderSkipShuffle"] = false;
    d["appleSignin"] = iOS;
    d["appleSignFbHide"] = true;
    d["appleSignOnlyEntry"] = true;
    d["autoRestore"] = "never";
    d["restoreTryLevel"] = 2;
    d["reinstallSignMode"] = "notify";
    d["enableWheelAt"] = 0;
    d["makeGlowOnLogo"] = 2700;
    d["starsLimitOnLevel"] = 400;
    d["pcdJumpIfGap"] = 5;
    d["pcdTillLevel"] = 5;
    d["promoUpdates"] = 0;
    d["promoContent"] = "";
    d["promoType"] = "image";
    d["promoLevelLimit"] = 0;
    d["promoShowHeader"] = true;
    d["logoLink"] = "follow";
    d["askSigninLevels"] = {15, 23, 55};
    d["notiAskPageLevels"] = {4, 8};
    d["showFakeLevels"] = {15, 23, 55};
    d["ratingLevels"] = {6, 11, 20, 50};
    d["chestPrize"] = {12, 30, 20, 15};
    d["secretRevealCoins"] = 15;
    d["triviaMaxCoins"] = 3;
    d["triviaMinCoins"] = 2;
    d["triviaBookVersion"] = 1;
    d["facebookInviteRewardOn"] = -1;
    none("updateOnLevel");
    d["notifyPageStart"] = 1;
    d["notifyPageFreq"] = 1;
    d["notifyBookStart"] = 1;
    d["notifyBookFreq"] = 1;
    d["showPagesAhead"] = 2;
    d["showBooksAhead"] = 3;
    // Indexed by book number: book 1 is open from the first start, books 2 to 4 open on the day
    // their levels shipped (a later date holds a book closed with a countdown on the shelf).
    d["booksOpenDate"] = json::array({"xxx", kBooksShipped, kBooksShipped, kBooksShipped});
    d["fbSignin"] = "never";
    {
        // Built as separate values so that each is plainly a list of names; "page", "board" and
        // "default" below all receive a copy of the same one.
        const json main = {"profile", "sound", "aches", "leader", "share", "moregames", "settings"};
        const json books = {"profile", "sound", "aches", "leader", "moregames", "settings", "back"};
        const json other = {"profile", "sound", "aches", "leader", "share", "settings", "back"};
        d["panelItems"] = {{"main", main},
                           {"books", books},
                           {"page", other},
                           {"board", other},
                           {"default", other}};
        // The outer braces hold a single name with its list, which gives an object with one
        // member, the same shape as panelItems.
        d["settingItems"] = {
            {"default", {"sound", "aches", "leader", "share", "moregames", "settings"}}};
    }
    // rewards and ads
    d["bannerNetworks"] = json::array({"admob"});
    d["interstitialNetworks"] = json::array({"admob"});
    d["admobInitTimeout"] = 5000;
    d["adsBannerCalc"] = "screen";
    d["adsBannerCalc2"] = "sdk";
    d["adsBannerMargin"] = 0;
    d["iphoneXBannerH"] = 64;
    d["adsFreshSec"] = 3500;
    d["adsRecordClose"] = true;
    d["idfaLevel"] = 0;
    d["showMyIfdaPopup"] = false;
    d["idfaPlacements"] = json::array({"enterance", "P1"});
    d["consentConsiderStatus"] = 2;
    d["rewardedInterP1Prob"] = 0;
    d["rewardedInterP1Prob2"] = 0;
    d["offerwallProb"] = json::array({1});
    d["offerwalls"] = json::array();
    d["begLevel"] = 1;
    d["rateFirstSys"] = true;
    d["socialHintAward"] = 30;
    d["twitterShareLink"] = "xxx";
    d["wheelVideoSpan"] = 8;
    d["fbGameShareText"] = "";
    d["fbNoInc"] = false;
    d["spinVideoWarnTimes"] = 6;
    d["prizeBoxContent"] = {0, 1, 1, 1, 1};
    d["PP_UpdateRate"] = 5;
    d["RamadanShowStars"] = true;
    d["mapShowStars"] = true;
    d["dailyFixPuzz"] = "";
    d["dailyStartDate"] = "16 April 2018";
    d["dailyStartTime"] = "23:59:59";
    d["imgBaseLink2"] = "";
    none("ramadanStart");
    d["shareHashTags"] = "#فندريكس #لعبة من #كلفارو";
    d["idfaPopupMsg"] = "لتحصل على إعلانات ملائمة لك بإمكانك ان تمنح مزودي الإعلانات بال IDFA";
    d["rateText"] = "إذا أحببت اللعبة رجاءً قيّمها ب 5 نجوم\nولك جزيل الشكر\n";
    d["rewardedInterMsg"] = "تريد نقاط مجانيّة!\n\nشاهد هذا الفيديو وأحصل على %d قطعة ذهبية";
    {
        json prizes = json::array();
        // Naming std::tuple in the first row fixes the type for the bare braces after it. The prob
        // column adds up to 100 (5 + 15 + 10 + 35 + 20 + 5 + 10), so raising one row means
        // lowering another to keep that sum.
        for (auto [type, count, prob] : {std::tuple{1, 2, 5},
                                         {2, 1, 15},
                                         {3, 1, 10},
                                         {4, 20, 35},
                                         {5, 1, 20},
                                         {6, 1, 5},
                                         {0, 0, 10}})
            prizes.push_back({{"type", type}, {"count", count}, {"prob", prob}});
        d["wheelPrizes"] = prizes;
    }
    d["rewardedInterLastN"] = 3;
    d["rewardedInterLastN2"] = 5;
    d["interPopupSpan"] = 55;
    d["interPopupAfterAdSpan"] = 35;
    d["rewardedInterLevel"] = 400;
    d["rewardedInterVal"] = 12;
    d["rewardedInterstitialFreshSec"] = -1;
    d["rewardedPreShowTime"] = 5;
    // backend and identity services
    d["DlgCheckParse"] = false;
    d["DlgStoreParse"] = true;
    d["DlgExpTimeSec"] = 259200;
    d["DlgInviteImgSize"] = 200;
    none("DlgUseRest");
    none("dlrShortenUrl");
    d["InviteFetchCount"] = 2;
    d["linkInviteOffset"] = 864000;
    d["PP_Enable"] = true;
    d["fbCallInit"] = false;
    d["fbCallList"] = false;
    d["fbImediatePublish"] = false;
    d["fbUseToken"] = false;
    d["playerImageUrl"] = "facebook";
    d["appleSigninType"] = "name";
    none("masterKey");
    d["parseGetTimeout"] = 10;
    d["parseSetTimeout"] = 10;
    d["friendsDualRemove"] = true;
    d["dlgImgQuality"] = 0.8;
    d["dlgImgSize"] = 1000;
    d["dlgImgShareDelay"] = 250;
    d["dlgNetworkProb"] = {30, 20, 20, 20};
    d["moderateProb"] = 100;
    d["moderateLocal"] = true;
    d["moderationModel"] = "claude-3-haiku-20240307";
    none("uploadSizeLimit");
    none("uploadStrategy");
    d["DlgInviteTitle"] = "%s يتحداك في لعبة فندريكس! 🏆🧩";
    d["DlgInviteText"] = "هل أنت جاهز للتحدي؟";
    d["DlgInviteDfltTitle"] = "لعبة فندريكس";
    d["DlgInviteDfltText"] = "لعبة جديدة وشيّقة من كلفارو";
    d["moderationPrompt"] = "reply Y/N, Is '%s' offensive/sensetive/sexual/hate words?";
    // players, friends and notifications
    d["useFbSDK"] = false;
    d["countryCustomField"] = "geoplugin_countryCode";
    d["enableAvatarEdit"] = true;
    d["enableNameEdit"] = "guest";
    d["selectAvatarOnLogin"] = "firstSignIn";
    d["renameLimitCount"] = 3;
    d["renameLimitTime"] = 86400;
    d["maxLevelAutoSync"] = 5;
    d["maxDiffAutoSync"] = 8;
    d["minTimeBetweenSyncs"] = 300;
    d["pcdResetOnSignIn"] = iOS;
    d["pcdCheckId"] = iOS;
    d["restoreShowLoginReq"] = false;
    d["forcedPolicy"] = 0;
    d["noFriendsLevel"] = 10;
    d["poorCountryDec"] = 0;
    d["richCountryBoost"] = 1;
    d["myImgCache"] = 72;
    d["otherImgCache"] = 72;
    d["countryServers"] = {"firebase", "geoplugin", "ip-api", "ipgeolocation", "custom"};
    d["poorCountries"] = {"sy", "ye", "dz", "ma", "iq", "in"};
    d["richCountries"] = {"sa", "us", "ae", "om", "qa", "gb", "fr", "ca", "au"};
    d["friendsScoreCache"] = json::array({json::array({0, 179}), json::array({10, 299})});
    d["friendsDataCache"] = json::array({json::array({0, 180}), json::array({10, 300})});
    d["maleAvatars"] = {1,  3, 4,  5,  9,  31, 2,  12, 32, 24, 19, 26, 8,  11, 13, 14,
                        16, 7, 21, 22, 23, 25, 29, 30, 6,  10, 15, 17, 18, 20, 27, 28};
    d["femaleAvatars"] = {24, 26, 30, 14, 7,  18, 9,  6,  15, 33, 2,  32, 29, 19, 13, 1,  12, 8,
                          5,  20, 16, 23, 34, 31, 28, 10, 25, 17, 27, 21, 3,  22, 35, 11, 4};
    // Three rows, each with two lists of six numbers. The inner braces start with numbers, so they
    // all become lists: element [1][0][4] is 0.5.
    d["policyWeights"] = {{{1, 0.34, 0.34, 0.34, 1, 0.12}, {1, 0.34, 0.34, 0.34, 1, 0.12}},
                          {{0.3, 0.2, 0.2, 0.2, 0.5, 0.05}, {0.3, 0.25, 0.25, 0.25, 0.5, 0.06}},
                          {{0.1, 0.1, 0.1, 0.1, 0.3, 0.02}, {0.1, 0.1, 0.1, 0.1, 0.3, 0.05}}};
    // the reminder scheduler; a remote false counts as no value, so these defaults hold then
    d["NotiWeeksBestHour"] = 3;
    d["NotiWeeksBestDay"] = 3;
    d["NotiDfltTimes"] = {24, 72, 168, 336, 504, 672, 840, 1008};
    d["NotiSelectiveReschedule"] = false;
    none("NotiQuietHours");
    d["NotiActivityThreshold"] = 3;
    d["NotiActivityInterval"] = 120;
    d["NotiForceRescheduleAfter"] = 1800;
    d["NotiSkipRescheduleBefore"] = 10;
    d["NotiScheduleOnStartThreshold"] = 1200;
    d["NotiContentMap"] = {"general", "question", "question", "progress", "general", "question"};
    d["NotiEnableTracking"] = true;
    d["NotiUseTracking"] = true;
    d["NotiAdvancedContent"] = true;
    d["NotiSimpleMode"] = false;
    d["NotiTimeCacheTime"] = 300;
    // defaults that nothing reads
    d["appleSigninMsg"] = "";
    d["defeatDy"] = 0;
    d["defeatShowLoad"] = true;
    d["fbTopText"] = "passed";
    d["inviteMethod"] = "whatsapp";
    d["localNotiHrs"] = {23.5, 71.5, 167.5};
    d["notiSetupLimit"] = 2;
    d["scoreUpdateInterval"] = 5;
    d["videoNetworks"] = json::array({"admobVideo"});

    // Settings: from the deployment, or no default at all. The store pages fall back to the
    // platform's own store link.
    for (std::string_view k : settingKeys()) {
        // Runs after the literal defaults, so a setting found here would replace a literal of the
        // same name.
        auto v = settingValue(k);
        // Each store page link keeps its own setting when there is one. Otherwise iOS takes
        // appIphoneLink and every other platform, Platform::Other included, takes appAndroidLink.
        if (!v && (k == "appPageLink" || k == "appRatingPage"))
            v = settingValue(iOS ? "appIphoneLink" : "appAndroidLink");
        // Every setting key lands in exactly one of the two containers.
        if (v)
            d[std::string(k)] = *v;
        else
            none(k);
    }
    // Set last, so a build cut short by an exception leaves the flag false and the next read
    // starts over from cleared containers.
    s.built = true;
}

// The entry point for code that needs the table: it builds on the first call and again after
// setSettingLookup or resetForNewRun cleared the flag.
State& built() {
    auto& s = state();
    if (!s.built) build();
    return s;
}

} // namespace

// Includes the key table a second time with the macro redefined to give list elements, so the list
// and the constants in the header come from the same rows and cannot drift apart.
const std::vector<Key>& allKeys() {
    static const std::vector<Key> keys = {
#define VENDRIX_RC_KEY(field, text) Key{#field, text},
#include "core/app_configuration_keys.h"
#undef VENDRIX_RC_KEY
    };
    return keys;
}

// Searches in table order by the constant's name, not by the text the service uses; the two may
// differ. The returned copy stays valid because its views point at literals.
std::optional<Key> keyOfField(std::string_view field) {
    for (const Key& k : allKeys())
        if (k.field == field) return k;
    return std::nullopt;
}

// Width comes first and nothing is swapped for orientation: 1080 by 1920 gives
// "banner_h_1080_1920", and 1920 by 1080 a different key.
std::string bannerHeightKey(int pixelWidth, int pixelHeight) {
    return "banner_h_" + std::to_string(pixelWidth) + "_" + std::to_string(pixelHeight);
}

// Returns a copy, which stays valid when the table is rebuilt. An unknown key and one marked as
// having no default both give nothing.
std::optional<json> defaultOf(std::string_view key) {
    auto& s = built();
    auto it = s.defaults.find(key);
    if (it == s.defaults.end()) return std::nullopt;
    return it->second;
}

// False for a key the table has never heard of as well as for one with a default.
bool hasNoDefault(std::string_view key) {
    return built().noDefault.contains(key);
}

// Keys without a default do not appear at all, not even as null.
json defaults() {
    json out = json::object();
    for (auto& [k, v] : built().defaults)
        if (!credentialKeys().contains(k)) out[k] = v;
    return out;
}

// The default is looked up and copied on every read, whether or not it ends up being used.
std::optional<json> get(std::string_view key) {
    return firebase_config::getVal(key, defaultOf(key));
}

// The stored value wins even after refresh() has brought a newer one. A key with no value is asked
// again on each call, so one that arrives later is still picked up and then held. After a pick of
// the same key this returns the drawn outcome.
std::optional<json> getOnce(std::string_view key) {
    auto& s = built();
    if (auto it = s.runCache.find(key); it != s.runCache.end()) return it->second;
    auto v = get(key);
    if (v) s.runCache.emplace(std::string(key), *v);
    return v;
}

// Whichever of pick and getOnce stores a key first settles what both return for the rest of the
// run. When the draw gives nothing, nothing is stored and the next call draws again.
std::optional<json> pick(std::string_view key) {
    auto& s = built();
    if (auto it = s.runCache.find(key); it != s.runCache.end()) return it->second;
    auto v = get(key);
    if (!v) return std::nullopt;
    auto chosen = picker::pick(*v);
    if (chosen) s.runCache.emplace(std::string(key), *chosen);
    return chosen;
}

bool isOfType(const json& v, Type type) {
    switch (type) {
    case Type::Number:
        return v.is_number();
    case Type::Integer: {
        // A whole number that a long long holds exactly (1e30 is not one).
        if (!v.is_number()) return false;
        // Going through double accepts 5.0 and refuses 5.5. The bound 9e15 lies just under 2^53
        // (9007199254740992), below which a double holds every whole number exactly. NaN fails the
        // comparison and is refused too.
        double d = v.get<double>();
        return std::abs(d) < 9e15 && std::trunc(d) == d;
    }
    case Type::Boolean:
        return v.is_boolean();
    case Type::String:
        return v.is_string();
    case Type::List:
        return v.is_array();
    case Type::Object:
        return v.is_object();
    }
    // Every named type returns inside the switch, so only a value outside the enumeration gets
    // here.
    return false;
}

// With the text "7" given for adsBannerLevel and Type::Number asked, the first test fails, one
// line is logged and the default 3 comes back. A missing value takes the same way without a log
// line. The default must pass the check as well: asking for a String where it is a number gives
// nothing.
std::optional<json> typed(std::string_view key, const std::optional<json>& value, Type type) {
    if (value && isOfType(*value, type)) return value;
    auto def = defaultOf(key);
    if (value) {
        auto& s = state();
        // insert reports true only the first time a key goes in, so a value read on every frame
        // cannot flood the log.
        if (s.typeWarned.insert(std::string(key)).second)
            engine::logLine("remote config: " + std::string(key) +
                            " is not of the expected type, using its default");
    }
    if (def && isOfType(*def, type)) return def;
    return std::nullopt;
}

// Accepts integers and fractions alike; text that merely looks like a number is not converted.
std::optional<double> getNumber(Key key) {
    auto v = typed(key.name, get(key), Type::Number);
    return v ? std::optional<double>(v->get<double>()) : std::nullopt;
}
// The type check comes before the conversion, so a fraction is never cut off: a value of 3.5 for
// adsFsLevel gives the default 4, not 3.
std::optional<long long> getInt(Key key) {
    auto v = typed(key.name, get(key), Type::Integer);
    return v ? engine::jsonNumberTo<long long>(*v) : std::nullopt;
}
// Only a JSON true or false counts; 1 or "true" leads to the default.
std::optional<bool> getBool(Key key) {
    auto v = typed(key.name, get(key), Type::Boolean);
    return v ? std::optional<bool>(v->get<bool>()) : std::nullopt;
}
std::optional<std::string> getString(Key key) {
    auto v = typed(key.name, get(key), Type::String);
    return v ? std::optional<std::string>(v->get<std::string>()) : std::nullopt;
}
// Only the outer kind is checked. The elements can be of any type, so the caller has to test each
// one before using it.
std::optional<json> getList(Key key) {
    return typed(key.name, get(key), Type::List);
}
// As with lists, the members and their types are left for the caller to check.
std::optional<json> getObject(Key key) {
    return typed(key.name, get(key), Type::Object);
}
// The cache holds the value as it was decoded and the check runs on every read, so a value of the
// wrong type stays cached and each call answers with the default.
std::optional<bool> getOnceBool(Key key) {
    auto v = typed(key.name, getOnce(key), Type::Boolean);
    return v ? std::optional<bool>(v->get<bool>()) : std::nullopt;
}

// Leaves the per-run cache and the defaults alone, so values already held by getOnce and pick do
// not change in the middle of a run.
void refresh() {
    firebase_config::refresh();
}

json getDynamicParams() {
    // Despite its name it passes on a value of any JSON type; a missing one becomes null, which
    // marks the member for removal by the loop at the end.
    auto text = [](std::optional<json> v) { return v ? *v : json(nullptr); };
    json link = text(get(webPageLink));
    json p = json::object();
    // Drawn through pick, so once a domain has been chosen all links of the run share it.
    p["domain"] = text(pick(DlgDomain));
    p["link"] = link;
    p["iOSFallbackURL"] = link;
    p["iPadFallbackURL"] = link;
    p["androidFallbackURL"] = link;
    p["otherPlatformFallbackUrl"] = link;
    // This and the two other store ids are read straight from the deployment settings, so the
    // remote service cannot override them.
    p["iOSBundleID"] = text(settingValue("iosBundleId"));
    p["iPadBundleID"] = p["iOSBundleID"];
    p["iOSAppStoreID"] = text(settingValue("appStoreId"));
    p["androidPackageName"] = text(settingValue("androidPackageName"));
    p["analyticsMedium"] = "DynamicLink";
    // erase returns the iterator after the removed member, so the loop advances only when it keeps
    // one. Members without a value are thereby left out of the record instead of being sent as
    // null.
    for (auto it = p.begin(); it != p.end();)
        it = it->is_null() ? p.erase(it) : std::next(it);
    return p;
}

// The lookup is stored and called later, on the next read that needs the table and on every
// rebuild, so whatever it captures must live that long. Values already in the per-run cache stay
// as they are.
void setSettingLookup(SettingLookup lookup) {
    state().settings = std::move(lookup);
    state().built = false;
}

// Only drops state; the rebuild happens on the next read, which also looks at the device profile
// again. The setting lookup is kept.
void resetForNewRun() {
    auto& s = state();
    s.runCache.clear();
    s.typeWarned.clear();
    s.built = false;
}

} // namespace vendrix::app_configuration
