/*
 * Checks how a configuration key becomes a value: the remote text is decoded, and a default from
 * the table or the deployment's settings stands in when that text is empty, broken or of the wrong
 * type. Tests put texts into an in-memory service and read them back through the untyped, typed,
 * once-per-run and weighted reads. A value given to setActive is readable at once, while one given
 * to set waits for a successful refresh. The device, the service, the setting lookup and the
 * values held for a run are global, so the fixture puts them in a known state before each of its
 * tests.
 */
#include <gtest/gtest.h>

#include "core/app_configuration.h"
#include "core/comm/firebase_config.h"
#include "core/comm/picker.h"
#include "engine/clock.h"
#include "engine/device_profile.h"
#include "platform/remote_config.h"

using namespace vendrix;
namespace cfg = vendrix::app_configuration;
using json = nlohmann::json;

namespace {

// Gives each test an empty remote service, an Android phone and no deployment settings, so a read
// yields the table's default until the test sets something.
class RemoteConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Some defaults differ by platform, so the device is fixed before anything is read.
        engine::setCurrentDevice(*engine::deviceProfile("android-phone"));
        remote = std::make_shared<platform::MemoryRemoteConfig>();
        platform::setRemoteConfigService(remote);
        cfg::setSettingLookup(nullptr);
        // Comes last, so that nothing held from an earlier run survives the new device, service
        // and lookup.
        cfg::resetForNewRun();
    }
    void TearDown() override {
        platform::setRemoteConfigService(nullptr);
        cfg::resetForNewRun();
    }
    // Shared with the platform layer, so the test can change values behind the configuration's
    // back.
    std::shared_ptr<platform::MemoryRemoteConfig> remote;
};

} // namespace

TEST(FirebaseConfigDecode, TableOfRemoteTexts) {
    using K = firebase_config::Decoded::Kind;
    // For Empty and Broken the value is only a filler; the loop compares it just for the two kinds
    // that carry one.
    struct Case {
        const char* text;
        K kind;
        json value;
    };
    // A leading space is enough to turn plain text into a broken value: "xxx" passes, " xxx" does
    // not. "20 Feb 2025" starts as a valid number and fails on what follows.
    const Case cases[] = {
        {"", K::Empty, nullptr},
        {"7", K::Value, 7},
        {"true", K::Value, true},
        {"false", K::Value, false},
        {"\"quoted\"", K::Value, "quoted"},
        {"[1,2]", K::Value, json::array({1, 2})},
        {"{\"a\":1}", K::Value, json{{"a", 1}}},
        // bare words, links, hash signs and Arabic text are plain text
        {"xxx", K::PlainText, "xxx"},
        {"never", K::PlainText, "never"},   // starts like null
        {"follow", K::PlainText, "follow"}, // starts like false
        {"test", K::PlainText, "test"},     // starts like true
        {"https://example.invalid/a?b=1", K::PlainText, "https://example.invalid/a?b=1"},
        {"#tag", K::PlainText, "#tag"},
        {"مرحبا", K::PlainText, "مرحبا"},
        // everything else that does not decode means the default
        {"[1, 2", K::Broken, nullptr},
        {" xxx", K::Broken, nullptr},
        {"20 Feb 2025", K::Broken, nullptr},
        {"{\"a\":", K::Broken, nullptr},
        {"null", K::Broken, nullptr},
        {"true false", K::Broken, nullptr},
    };
    for (const auto& c : cases) {
        auto d = firebase_config::decode(c.text);
        EXPECT_EQ(d.kind, c.kind) << c.text;
        if (c.kind == K::Value || c.kind == K::PlainText) {
            EXPECT_EQ(d.value, c.value) << c.text;
        }
        // The text "null" is well-formed JSON, so it has no failing byte to check, although it
        // counts as broken. The other broken texts fail somewhere after their first byte.
        if (c.kind == K::Broken && std::string(c.text) != "null") {
            EXPECT_GT(d.errorByte, 1u) << c.text;
        }
    }
}

TEST_F(RemoteConfigTest, ResolutionRulesOverTheService) {
    // Nothing is set yet, so this is the table's default. The empty text set next must give the
    // same 4, and only "7" replaces it, as a number and not as text.
    EXPECT_EQ(cfg::get(cfg::adsFsLevel), json(4));
    remote->setActive("adsFsLevel", "");
    EXPECT_EQ(cfg::get(cfg::adsFsLevel), json(4));
    remote->setActive("adsFsLevel", "7");
    EXPECT_EQ(cfg::get(cfg::adsFsLevel), json(7));
    remote->setActive("promoShowHeader", "true");
    EXPECT_EQ(cfg::get(cfg::promoShowHeader), json(true));
    remote->setActive("adBannerList", "xxx");
    EXPECT_EQ(cfg::get(cfg::adBannerList), json("xxx"));
    // The unclosed list does not decode, so the whole default list comes back, not the part that
    // was readable.
    remote->setActive("notiAskOpenLevels", "[1, 2");
    EXPECT_EQ(cfg::get(cfg::notiAskOpenLevels), json::array({2, 10, 20}));
    // a key stored under another text than its field name
    remote->setActive("ReviewDate3", "\"1 Jan 2030 10:00:00\"");
    EXPECT_EQ(cfg::get(cfg::adsFsReviewDate3), json("1 Jan 2030 10:00:00"));
    // keys without a default and without a value are nothing; keys no table names and composed
    // keys read by their own text
    EXPECT_FALSE(cfg::get(cfg::updateOnLevel));
    EXPECT_FALSE(cfg::get("someNewKey"));
    remote->setActive("someNewKey", "[3]");
    EXPECT_EQ(cfg::get("someNewKey"), json::array({3}));
    // The composed key is written through the helper and read back by its literal text, which pins
    // the order of the two sizes in the name.
    remote->setActive(cfg::bannerHeightKey(1080, 2400), "150");
    EXPECT_EQ(cfg::get("banner_h_1080_2400"), json(150));
}

// Each text set here decodes without error; what is tested is the type check that the typed reads
// add on top of decoding.
TEST_F(RemoteConfigTest, TypedReadsFallBackToTheDefaultOnAWrongType) {
    remote->setActive("ParseTTL", "\"abc\"");
    remote->setActive("notiAskOpenLevels", "5");
    remote->setActive("adBannerList", "[1, 2]"); // a list where the default is a text
    remote->setActive("promoShowHeader", "1");
    remote->setActive("bannerLimitH", "4.5");
    remote->setActive("adsFsLevel", "2.5");
    remote->setActive("flipPayWarnInfo", "[]");
    EXPECT_EQ(cfg::getList(cfg::notiAskOpenLevels), json::array({2, 10, 20}));
    EXPECT_EQ(cfg::getString(cfg::adBannerList), "xxx");
    EXPECT_EQ(cfg::get(cfg::adBannerList), json::array({1, 2})); // untyped: as decoded
    EXPECT_EQ(cfg::getBool(cfg::promoShowHeader), true);
    EXPECT_EQ(cfg::getNumber(cfg::bannerLimitH), 4.5);
    // The 2.5 is a number but not a whole one, so getInt gives the default 4 instead of rounding,
    // whereas getNumber above lets 4.5 through.
    EXPECT_EQ(cfg::getInt(cfg::adsFsLevel), 4); // not a whole number
    EXPECT_EQ(cfg::getObject(cfg::flipPayWarnInfo), (json{{"level", 20}, {"price", 3}}));
    // no default: a wrong type is nothing, the right type passes
    EXPECT_FALSE(cfg::getNumber(cfg::ParseTTL));
    // The same key answers getInt and refuses getString: the number 12 is not turned into the text
    // "12".
    remote->setActive("updateOnLevel", "12");
    EXPECT_EQ(cfg::getInt(cfg::updateOnLevel), 12);
    EXPECT_FALSE(cfg::getString(cfg::updateOnLevel));
    // a bad "ParseTTL" keeps the 4-hour expiry
    EXPECT_EQ(firebase_config::cacheExpirySec(), 4 * 3600);
}

TEST_F(RemoteConfigTest, AValueNestedAbsurdlyDeepReadsAsTheDefault) {
    // Decoded whole, such a value would be copied level by level on every typed read.
    const std::string deepList = std::string(100000, '[') + std::string(100000, ']');
    std::string deepObject;
    for (int i = 0; i < 100000; ++i)
        deepObject += "{\"a\":";
    deepObject += "1" + std::string(100000, '}');
    remote->setActive("notiAskOpenLevels", deepList);
    remote->setActive("flipPayWarnInfo", deepObject);
    remote->setActive("coinsLevel", deepList);
    // The typed, untyped and once-per-run reads are each tried, since all of them have to end at
    // the default.
    EXPECT_EQ(cfg::getList(cfg::notiAskOpenLevels), json::array({2, 10, 20}));
    EXPECT_EQ(cfg::get(cfg::notiAskOpenLevels), json::array({2, 10, 20}));
    EXPECT_EQ(cfg::getObject(cfg::flipPayWarnInfo), (json{{"level", 20}, {"price", 3}}));
    EXPECT_EQ(cfg::getOnce(cfg::coinsLevel), json::array({"w", 1}));
    EXPECT_EQ(firebase_config::decode(deepList).kind, firebase_config::Decoded::Kind::Broken);
}

TEST_F(RemoteConfigTest, GetOnceHoldsForTheRunWhileGetFollowsRefreshes) {
    remote->setActive("useFbSDK", "true");
    // This first read stores true for the run; the checks after the refresh depend on it having
    // happened.
    EXPECT_EQ(cfg::getOnceBool(cfg::useFbSDK), true);
    // Changes only what the next fetch will bring; the active value stays true until the refresh.
    remote->set("useFbSDK", "false");
    cfg::refresh();
    // A count of 1 shows that the read above did not fetch by itself.
    EXPECT_EQ(remote->fetchCount(), 1);
    EXPECT_EQ(cfg::get(cfg::useFbSDK), json(false));
    EXPECT_EQ(cfg::getOnce(cfg::useFbSDK), json(true));
    cfg::resetForNewRun(); // the next start of the game
    EXPECT_EQ(cfg::getOnce(cfg::useFbSDK), json(false));
    // nothing is not stored
    EXPECT_FALSE(cfg::getOnce(cfg::ramadanStart));
    // The empty read just before must not have been remembered, or this value would stay hidden
    // until the next run.
    remote->setActive("ramadanStart", "\"2026-02-18\"");
    EXPECT_EQ(cfg::getOnce(cfg::ramadanStart), json("2026-02-18"));
}

TEST_F(RemoteConfigTest, PickIsDrawnOnceAndSharesTheCacheWithGetOnce) {
    // A draw up to 50 gives "A", one from 51 to 90 gives "B", and the rest gives nothing.
    remote->setActive("DlgDomain", "[[50, \"A\"], [90, \"B\"]]");
    // A fixed seed makes the draws repeatable.
    engine::Clock::get().seed(7);
    auto first = cfg::pick(cfg::DlgDomain);
    // a draw above 90 gives nothing and is not kept: draw until something is chosen
    for (int i = 0; i < 50 && !first; ++i)
        first = cfg::pick(cfg::DlgDomain);
    // Stops the test here if no draw succeeded, since the next line dereferences the result.
    ASSERT_TRUE(first);
    EXPECT_TRUE(*first == json("A") || *first == json("B"));
    // Fresh draws would mix "A" and "B" over 20 calls, so equal answers show that the first choice
    // is kept.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(cfg::pick(cfg::DlgDomain), first);
    EXPECT_EQ(cfg::getOnce(cfg::DlgDomain), first);
    // the default list of names passes unchanged
    EXPECT_EQ(cfg::pick(cfg::bannerNetworks), json::array({"admob"}));
}

// Thresholds are upper bounds on the draw, not separate weights: the first pair whose threshold is
// at least the draw wins. With 30 and 100, a draw of 30 still gives "A" and 31 gives "B", so "B"
// has 70 chances in 100.
TEST(Picker, ThresholdsAndPassThrough) {
    const json pairs = json::parse(R"([[30, "A"], [100, "B"]])");
    EXPECT_EQ(picker::pick(pairs, 1), json("A"));
    EXPECT_EQ(picker::pick(pairs, 30), json("A"));
    EXPECT_EQ(picker::pick(pairs, 31), json("B"));
    EXPECT_EQ(picker::pick(pairs, 100), json("B"));
    const json gap = json::parse(R"([[50, "A"], [90, "B"]])");
    // The last threshold is 90, so a draw of 91 lies past every pair and chooses nothing.
    EXPECT_FALSE(picker::pick(gap, 91));
    // Values that are not lists of pairs come back whole, whatever the draw.
    for (const json& v : {json("x"), json(3), json::array({"a", "b"}), json{{"k", 1}}})
        EXPECT_EQ(picker::pick(v, 50), v);
    // malformed pairs from the remote side are passed over
    EXPECT_EQ(picker::pick(json::parse(R"([["x", "A"], [60, "B"]])"), 10), json("B"));
}

TEST_F(RemoteConfigTest, EveryKeyHasADefaultOrIsMarkedAsHavingNone) {
    std::set<std::string_view> seen;
    for (const auto& k : cfg::allKeys()) {
        // The insert reports false for a name already seen, which catches a key listed twice.
        EXPECT_TRUE(seen.insert(k.name).second) << "twice: " << k.name;
        // Comparing two booleans for inequality demands exactly one of them: a key with neither a
        // default nor the mark fails, and so does a key with both.
        EXPECT_NE(cfg::defaultOf(k.name).has_value(), cfg::hasNoDefault(k.name)) << k.name;
    }
    // Adding or removing a key means changing this count too.
    EXPECT_EQ(cfg::allKeys().size(), 260u);
    // Lookup goes by the name of the field, which may differ from the key's stored text, as in
    // these two.
    EXPECT_EQ(cfg::keyOfField("appPageLinkKey")->name, "appPageLink");
    EXPECT_EQ(cfg::keyOfField("developerPageURL")->name, "developerURL");
    EXPECT_FALSE(cfg::keyOfField("noSuchField"));
}

TEST_F(RemoteConfigTest, PlatformAndSettingDefaults) {
    EXPECT_EQ(cfg::defaultOf("pcdCoins"), json(false));
    EXPECT_EQ(cfg::defaultOf("refreshSnapshots"), json(true));
    engine::setCurrentDevice(*engine::deviceProfile("ios-phone"));
    // The reset follows each change of device, before the defaults are read for the new platform.
    cfg::resetForNewRun();
    EXPECT_EQ(cfg::defaultOf("pcdCoins"), json(true));
    EXPECT_EQ(cfg::defaultOf("refreshSnapshots"), json(false));
    engine::setCurrentDevice(*engine::deviceProfile("simulator"));
    cfg::resetForNewRun();
    EXPECT_EQ(cfg::defaultOf("useCrashLog"), json(false));

    // settings come from the deployment; a per-platform setting takes this platform's value
    cfg::setSettingLookup([](std::string_view k) -> std::optional<json> {
        if (k == "parseUrl") return json("http://127.0.0.1:1/parse");
        // An object with one entry per platform; on the Android phone set below it resolves to
        // "lb.android".
        if (k == "levelsLBId") return json{{"ios", "lb.ios"}, {"android", "lb.android"}};
        if (k == "masterKey") return json("must-not-be-used");
        if (k == "appAndroidLink") return json("store://android");
        return std::nullopt;
    });
    engine::setCurrentDevice(*engine::deviceProfile("android-phone"));
    cfg::resetForNewRun();
    EXPECT_EQ(cfg::get(cfg::parseUrl), json("http://127.0.0.1:1/parse"));
    EXPECT_EQ(cfg::get(cfg::levelsLBId), json("lb.android"));
    // This key takes its default from a setting of another name, appAndroidLink, on Android.
    EXPECT_EQ(cfg::get(cfg::appPageLinkKey), json("store://android"));
    // The lookup does offer a value for this key, yet the read must give nothing.
    EXPECT_FALSE(cfg::get(cfg::masterKey));
    EXPECT_FALSE(cfg::get(cfg::privacyUrl));
    // A setting that the deployment lacks leaves no entry at all in the defaults, not one holding
    // null.
    EXPECT_FALSE(cfg::defaults().contains("parseAppId"));
}

TEST_F(RemoteConfigTest, DynamicLinkParameters) {
    cfg::setSettingLookup([](std::string_view k) -> std::optional<json> {
        if (k == "webPageLink") return json("https://game.example.invalid/");
        if (k == "iosBundleId") return json("org.example.vendrix");
        if (k == "androidPackageName") return json("org.example.vendrix.android");
        return std::nullopt;
    });
    // A single pair with threshold 100 covers every draw, so the domain is certain although it
    // goes through the weighted pick.
    remote->setActive("DlgDomain", "[[100, \"https://l.example.invalid\"]]");
    auto p = cfg::getDynamicParams();
    EXPECT_EQ(p["domain"], "https://l.example.invalid");
    // One setting, webPageLink, fills the link and all four fallbacks.
    for (const char* k : {"link", "iOSFallbackURL", "iPadFallbackURL", "androidFallbackURL",
                          "otherPlatformFallbackUrl"})
        EXPECT_EQ(p[k], "https://game.example.invalid/") << k;
    // The iPad has no setting of its own in this lookup and shares the iOS bundle id.
    EXPECT_EQ(p["iOSBundleID"], "org.example.vendrix");
    EXPECT_EQ(p["iPadBundleID"], "org.example.vendrix");
    EXPECT_EQ(p["androidPackageName"], "org.example.vendrix.android");
    EXPECT_FALSE(p.contains("iOSAppStoreID")) << "a setting the deployment lacks is left out";
    EXPECT_EQ(p["analyticsMedium"], "DynamicLink");
}

TEST_F(RemoteConfigTest, RefreshUsesParseTTLHours) {
    cfg::refresh();
    // With no "ParseTTL" set, the expiry is 4 hours, passed to the service in seconds: 14400.
    EXPECT_EQ(remote->lastExpirySec(), 4 * 3600);
    remote->setActive("ParseTTL", "1");
    cfg::refresh();
    EXPECT_EQ(remote->lastExpirySec(), 3600);
    // a failed fetch keeps the active values
    remote->setActive("adsFsLevel", "9");
    // The 11 waits for a fetch. If the refresh succeeded it would replace the active 9, so reading
    // 9 shows that the failure left the values alone.
    remote->set("adsFsLevel", "11");
    remote->failFetches(true);
    cfg::refresh();
    EXPECT_EQ(cfg::get(cfg::adsFsLevel), json(9));
}

// Lists, records and lists of pairs in the defaults table keep their shape (a brace list of
// pairs can silently turn into an object), and lists read through getList stay lists.
TEST_F(RemoteConfigTest, StructuredDefaultsKeepTheirShape) {
    // The expected shapes are parsed from JSON text and not built from braces, because nlohmann
    // turns a brace list such as {{"a", 1}} into an object; built that way, the expected side
    // could be wrong in the same manner.
    const std::pair<const char*, const char*> cases[] = {
        {"notiAskOpenLevels", R"([2, 10, 20])"},
        {"initHints", R"([5, 5, 5])"},
        {"coinsLevel", R"(["w", 1])"},
        {"dailyCoins", R"(["c", 0])"},
        {"blockOthersType", R"([2])"},
        {"booksOpenDate",
         R"(["xxx", "01 Jan 2024 00:00:00", "01 Jan 2024 00:00:00", "01 Jan 2024 00:00:00"])"},
        {"offerwalls", R"([])"},
        {"flipPayWarnInfo", R"({"level": 20, "price": 3})"},
        {"buyHintsFlash", R"([{"price": 10, "count": 1}, {"price": 50, "count": 6},
                              {"price": 100, "count": 15}])"},
        {"settingItems",
         R"({"default": ["sound", "aches", "leader", "share", "moregames", "settings"]})"},
        {"friendsScoreCache", R"([[0, 179], [10, 299]])"},
        {"friendsDataCache", R"([[0, 180], [10, 300]])"},
        {"idfaPlacements", R"(["enterance", "P1"])"},
        {"localNotiHrs", R"([23.5, 71.5, 167.5])"},
        {"policyWeights", R"([[[1, 0.34, 0.34, 0.34, 1, 0.12], [1, 0.34, 0.34, 0.34, 1, 0.12]],
                              [[0.3, 0.2, 0.2, 0.2, 0.5, 0.05], [0.3, 0.25, 0.25, 0.25, 0.5, 0.06]],
                              [[0.1, 0.1, 0.1, 0.1, 0.3, 0.02], [0.1, 0.1, 0.1, 0.1, 0.3, 0.05]]])"},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(cfg::defaultOf(key), json::parse(expected)) << key;
    // These larger tables are only sampled: the last item of two panels and the fourth wheel
    // prize.
    EXPECT_EQ(cfg::defaultOf("panelItems")->at("books").back(), "back");
    EXPECT_EQ(cfg::defaultOf("panelItems")->at("main").back(), "settings");
    EXPECT_EQ(cfg::defaultOf("wheelPrizes")->at(3), json::parse(R"({"type": 4, "count": 20,
                                                                    "prob": 35})"));
    // The typed list read must hand back the mixed list of a placeholder and dates unchanged.
    EXPECT_EQ(cfg::getList(cfg::booksOpenDate), cfg::defaultOf("booksOpenDate"));
}
