// The consent form: loaded only when the SDK's answers call for it, shown once per run; and the
// remote texts of the rewarded interstitial, filled without reading any other specifier.
#include "ads_fixture.h"

namespace vendrix::test {
namespace {

namespace sdk = platform::ad_sdk;

// Each row pairs a consider value with the SDK's form and consent answers. An unavailable form
// gives false in both of its rows, even when consent is required. With the form available, 1 makes
// an exception of notRequired, 2 asks for required alone, and 0, -1 and 5 answer true for the
// states listed with them.
TEST(ConsentTable, WhenTheFormIsNeeded) {
    struct Case {
        double consider;
        const char *form, *consent;
        bool needed;
    };
    const Case cases[] = {
        {0, "available", "obtained", true},    {0, "available", "notRequired", true},
        {-1, "available", "required", true},   {1, "available", "notRequired", false},
        {1, "available", "obtained", true},    {1, "available", "required", true},
        {2, "available", "obtained", false},   {2, "available", "notRequired", false},
        {2, "available", "required", true},    {5, "available", "unknown", true},
        {0, "unavailable", "required", false}, {2, "unavailable", "required", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Consent::formNeeded(c.consider, c.form, c.consent), c.needed)
            << c.consider << " " << c.form << " " << c.consent;
}

// The consent answers are set before anything is initialised, because the frames that follow carry
// the load and the show through without further calls.
TEST_F(AdsTest, ConsentFormShowsOncePerRun) {
    sdk::setConsent("available", "required");
    comm_fullscreenAds::init([](const std::string&) {});
    Consent::init(true);
    Consent::init(true);
    // This is read before the first frame runs, while the SDK is not ready yet. Two init calls
    // leave one pending update, so the second call adds nothing to the queue.
    EXPECT_EQ(comm_admobWrapper::pendingCount(), 1u) << "the update waits for the SDK";
    frames(5);
    EXPECT_EQ(sdk::consentFormShown(), 1);
    // A loaded event sent by hand stands for a late second answer. The count stays at 1, and an
    // explicit showConsentForm() is refused too.
    comm_admobWrapper::onSdkEvent("loaded", "admob", "ump", "");
    EXPECT_EQ(sdk::consentFormShown(), 1) << "a second load does not show it again";
    EXPECT_FALSE(Consent::showConsentForm());
}

// Of the table's rows with an available form and obtained consent, only the one with consider 2
// answers false. The test sets no consider value itself, so its result depends on the one in
// force.
TEST_F(AdsTest, ConsentObtainedNeverLoadsTheForm) {
    sdk::setConsent("available", "obtained");
    comm_fullscreenAds::init([](const std::string&) {});
    Consent::init(true);
    frames(5);
    EXPECT_EQ(sdk::consentFormShown(), 0);
    EXPECT_FALSE(Consent::showConsentForm()) << "nothing loaded to show";
}

TEST_F(AdsTest, RemoteTemplatesAreFilledLiterally) {
    using comm_rewardedInterstitial::fillTemplate;
    struct Case {
        const char *text, *marker, *value, *expected;
    };
    // Every occurrence of the marker is replaced and any other percent sign is copied through. In
    // the fourth row the inserted value equals the marker, so filling must go on behind the
    // inserted text instead of scanning it again.
    const Case cases[] = {
        {"%s%s%s", "%s", "ab", "ababab"},
        {"%n%n %d", "%d", "12", "%n%n 12"},
        {"100%% %x %s", "%d", "7", "100%% %x %s"},
        {"%d%", "%d", "%d", "%d%"},
        {"", "%d", "5", ""},
        {"شاهد %d قطعة", "%d", "12", "شاهد 12 قطعة"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fillTemplate(c.text, c.marker, c.value), c.expected) << c.text;

    // The message is stored as JSON text, hence the dump() that adds the quotes, while the value
    // is a bare number. Only "%d" takes the 30; the other specifiers come out unchanged.
    remote->setActive("rewardedInterMsg", nlohmann::json("%n%s%s%s %d %p").dump());
    remote->setActive("rewardedInterVal", "30");
    EXPECT_EQ(comm_rewardedInterstitial::offerMessage(), "%n%s%s%s 30 %p");
    EXPECT_EQ(comm_rewardedInterstitial::rewardMessage(), "حصلت على 30 قطعة ذهبية");
    EXPECT_EQ(comm_rewardedInterstitial::countDownText(3), "الفيديو سيبدأ بعد 3...");
}

} // namespace
} // namespace vendrix::test
