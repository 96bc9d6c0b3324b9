// The get-coins offers as a player meets them on the level board: the coin counter opens the
// popup (three, two or no offers, the shake and its end); the video offer pays from the counter
// and from the hint shop; the rate prompt (no gift at "begLevel" 0, the gift once, 10 s after the
// yes, also after the board was left; the plea picture); the share dialog's prize paid once for
// three networks within 9 s; the follow award once; the Facebook bonus with and without the
// game's permissions. All on the virtual clock, with the network clock synced; pictures of the
// popup, the rate prompt and the share dialog on a phone and a tablet.
#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/image.h"
#include "engine/native.h"
#include "engine/text.h"
#include "engine/timer.h"
#include "cards/popup_buyHints.h"
#include "platform/ad_sdk.h"
#include "platform/facebook_sdk.h"
#include "platform/share_service.h"
#include "platform/store_review.h"
#include "rewards/AddCoins.h"
#include "rewards/ads/comm_videoNetworks.h"
#include "rewards/popup_GetCoins.h"
#include "rewards/shareDialog.h"
#include "support/menu_play.h"
#include "ui/popup.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;
using V = std::vector<std::string>;
namespace sdk = vendrix::platform::ad_sdk;
namespace fb = vendrix::platform::facebook;

namespace {

constexpr const char* kFollowLink = "https://insta.example/kelvaro";

class GetCoins : public vendrix::testing::MenuPlay {
  protected:
    // A player on level 12 with the board open: the network clock synced, ads that fill (or
    // not) and wait for the player, the apps that are installed.
    void startBoard(const std::string& folder, const json& remoteKeys = json::object(),
                    const json& settings = json::object(), bool videos = true,
                    V installed = {"whatsapp", "twitter"}, std::pair<int, int> size = {540, 960},
                    const char* device = "android-phone") {
        json s = {{"maxSolvedLevelKey", 11}};
        s.update(settings);
        startMenu(folder, remoteKeys, s, size, device);
        syncClock();
        skipTutorials();
        run(json::array(
            {{{"platform",
               {{"installed", installed},
                {"ads", {{"fill", videos ? "fill" : "nofill"}, {"watch", "hold"}}}}}}}));
        wait(3000);
        ASSERT_TRUE(open({{"puzzleIndex", 12}}, 2500));
        wait(1000);
        EXPECT_EQ(comm_videoNetworks::isAvailable(), videos);
    }
    void TearDown() override {
        if (sdk::openAd()) sdk::finishShow(false);
        MenuPlay::TearDown();
        sdk::reset();
        fb::reset();
        platform::share_service::reset();
    }
    template <class T> std::shared_ptr<T> find(const std::string& name) {
        return std::dynamic_pointer_cast<T>(runner->findObject(name));
    }
    std::shared_ptr<popup_GetCoins> openOffers() {
        tapObject("coinArea");
        wait(1200);
        return find<popup_GetCoins>("popup_GetCoins");
    }
    void back(double ms = 1200) {
        run(json::array({{{"key", "back"}}}));
        wait(ms);
    }
    bool shows(const std::string& text) {
        bool found = false;
        std::function<void(const Group&)> walk = [&](const Group& g) {
            for (const auto& c : g.children()) {
                if (!c->isVisible) continue;
                if (auto t = std::dynamic_pointer_cast<Text>(c); t && t->text() == text)
                    found = true;
                if (auto sub = std::dynamic_pointer_cast<Group>(c)) walk(*sub);
            }
        };
        walk(Display::get().root());
        return found;
    }
    static DisplayObjectPtr ratePrompt() { return Display::get().root().findByName("ratePopup"); }
    // Taps an answer of the message popup on screen (of the rate prompt when it shows).
    bool tapAnswer(bool positive) {
        const char* name = positive ? "popupButton_positive" : "popupButton_negative";
        auto prompt = std::dynamic_pointer_cast<Group>(ratePrompt());
        auto button = prompt ? prompt->findByName(name) : runner->findObject(name);
        EXPECT_TRUE(button) << name;
        if (!button) return false;
        const auto b = button->contentBounds();
        run(json::array({{{"tap", {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2}}}}));
        return true;
    }
    void answer(bool positive) {
        if (tapAnswer(positive)) wait(800);
    }
    // Answers the rate prompt and runs on to the frame its answer is handled (after the prompt
    // has closed); that frame's time.
    double answerRate(bool positive) {
        const auto asked = app_settings::get(app_settings::rateSuggested);
        if (!tapAnswer(positive)) return 0;
        for (int i = 0; i < 200 && app_settings::get(app_settings::rateSuggested) == asked; ++i)
            EXPECT_TRUE(runner->frame());
        EXPECT_NE(app_settings::get(app_settings::rateSuggested), asked) << "never answered";
        return Clock::get().nowMs();
    }
    static double ribbonBottom(const popup_GetCoins& p) {
        auto r = p.findByName("getCoinsRibbon");
        return r ? r->y + r->height() / 2 : 0;
    }
    // The frame-clock times at which one of the popup's buttons began its shake.
    std::vector<double> shakesOver(const popup_GetCoins& p, double ms) {
        std::vector<double> at;
        std::vector<const void*> last(p.buttons.size(), nullptr);
        const double end = Clock::get().nowMs() + ms;
        while (Clock::get().nowMs() < end) {
            EXPECT_TRUE(runner->frame());
            for (size_t i = 0; i < p.buttons.size(); ++i) {
                const auto& b = p.buttons[i];
                auto e = b && b->state ? b->state->current(0) : nullptr;
                const void* id =
                    e && e->animation && e->animation->name == "idle" ? e.get() : nullptr;
                if (id && id != last[i]) at.push_back(Clock::get().nowMs());
                last[i] = id;
            }
        }
        return at;
    }
    long long coins() const { return coinsManager::coins(); }
};

TEST_F(GetCoins, TheCoinCounterOpensThreeTwoOrNoOffers) {
    startBoard("get_coins_counter", {{"followUsLinks", {kFollowLink, "xxx", "xxx"}}},
               json::object(), false, {"whatsapp", "twitter", "instagram"});
    // Three: 700 high, the first 90 under the ribbon, 150 apart; a button shakes every 1-3 s.
    auto p = openOffers();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kinds, (V{"rate", "share", "follow"}));
    EXPECT_DOUBLE_EQ(p->bodyHeight, 700);
    ASSERT_EQ(p->buttons.size(), 3u);
    EXPECT_DOUBLE_EQ(p->buttons[0]->y, ribbonBottom(*p) + 90);
    EXPECT_DOUBLE_EQ(p->buttons[1]->y - p->buttons[0]->y, 150);
    EXPECT_DOUBLE_EQ(p->buttons[2]->y - p->buttons[1]->y, 150);
    EXPECT_TRUE(shows("ذهب مجاني") || p->findByName("getCoinsTitle"));
    shot("offers_3");
    const auto shakes = shakesOver(*p, 12000);
    ASSERT_GE(shakes.size(), 4u);
    for (size_t i = 1; i < shakes.size(); ++i) {
        EXPECT_GE(shakes[i] - shakes[i - 1], 1000 - 1);
        EXPECT_LE(shakes[i] - shakes[i - 1], 3000 + 20);
    }
    // Closed: the container destroys it, and no shake timer is left.
    const auto timer = p->shakeTimer;
    back();
    EXPECT_FALSE(find<popup_GetCoins>("popup_GetCoins"));
    EXPECT_FALSE(engine::isPending(timer));
    EXPECT_TRUE(p->buttons.empty());

    // Two: 600 high, 30 lower and 170 apart.
    app_settings::set(app_settings::rateTimes, 1);
    p = openOffers();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kinds, (V{"share", "follow"}));
    EXPECT_DOUBLE_EQ(p->bodyHeight, 600);
    ASSERT_EQ(p->buttons.size(), 2u);
    EXPECT_DOUBLE_EQ(p->buttons[0]->y, ribbonBottom(*p) + 120);
    EXPECT_DOUBLE_EQ(p->buttons[1]->y - p->buttons[0]->y, 170);
    shot("offers_2");
    back();

    // None: the counter opens nothing, unless review window 2 is open; then the frame alone.
    app_settings::set(app_settings::shareTimes, 1);
    app_settings::set(app_settings::followUsCount, 1);
    EXPECT_FALSE(openOffers());
    remote->set("ReviewDate4", "31 Dec 2030 10:00:00");
    p = openOffers();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->buttons.empty());
    EXPECT_DOUBLE_EQ(p->bodyHeight, 600);
    EXPECT_FALSE(p->shakeTimer) << "nothing to shake";
    shot("offers_0");
    back();
}

TEST_F(GetCoins, TheVideoOfferPaysTheVideoAwardFromTheCounterAndFromTheShop) {
    startBoard("get_coins_video", {{"videoAward", 25}});
    const long long start = coins();
    app_settings::set(app_settings::VidwatchedFor, "spins");
    ASSERT_TRUE(openOffers());
    tapObject("getCoins_watch");
    wait(500);
    ASSERT_TRUE(sdk::openAd());
    EXPECT_EQ(sdk::openAd()->kind, "rewardedVideo");
    sdk::finishShow(true);
    wait(1500);
    EXPECT_EQ(coins(), start + 25) << "coins, whatever the video paid for before";
    back();

    // The shop of a hint with none left: its free-coins button, then the video.
    coinsManager::setValues({.coins = 0, .flash = 0});
    app_settings::set(app_settings::VidwatchedFor, "hint");
    tapObject("hintButton1");
    wait(1000);
    ASSERT_TRUE(popup_buyHints::busy());
    tapObject("getCoinsButton");
    wait(1200);
    ASSERT_TRUE(find<popup_GetCoins>("popup_GetCoins"));
    wait(2000); // a new video has loaded
    tapObject("getCoins_watch");
    wait(500);
    ASSERT_TRUE(sdk::openAd());
    sdk::finishShow(true);
    wait(1500);
    EXPECT_EQ(coins(), 25);
    EXPECT_EQ(coinsManager::flash(), 0) << "not a hint";
}

TEST_F(GetCoins, TheRatePromptPaysItsGiftOnceTenSecondsAfterTheYes) {
    // "begLevel" 0: the plain prompt, the in-app review, no gift.
    startBoard("get_coins_rate_plain",
               {{"begLevel", 0}, {"appRatingPage", "https://store.example/rate"}});
    const long long start = coins();
    ASSERT_TRUE(openOffers());
    tapObject("getCoins_rate");
    wait(1200);
    ASSERT_TRUE(ratePrompt());
    EXPECT_TRUE(shows("تقييم اللعبة"));
    EXPECT_TRUE(shows("إذا أحببت اللعبة رجاءً قيّمها ب 5 نجوم\nولك جزيل الشكر\n"));
    EXPECT_FALSE(Display::get().root().findByName("ratePicture"));
    answerRate(true);
    wait(11000);
    EXPECT_EQ(coins(), start);
    EXPECT_EQ(platform::store_review::shownCount(), 1) << "the in-app review";
    EXPECT_EQ(app_settings::get(app_settings::rateTimes), 1);
    EXPECT_EQ(app_settings::get(app_settings::rateSuggested), 1);
    TearDown();

    // With the gift: the amount paid stands in the text; the rating page opens; the gift comes
    // 10 s after the yes, though the board was left in between.
    startBoard("get_coins_rate_gift",
               {{"socialHintAward", 45}, {"appRatingPage", "https://store.example/rate"}});
    const long long before = coins();
    ASSERT_TRUE(openOffers());
    tapObject("getCoins_rate");
    wait(1200);
    EXPECT_TRUE(shows("مساعدة مجانية"));
    EXPECT_TRUE(shows("هل تريد الحصول على 45 قطعة ذهبية مقابل تقييم اللعبة ب 5 نجوم\n"));
    const size_t urls = native::openedUrls().size();
    const double yesAt = answerRate(true);
    ASSERT_EQ(native::openedUrls().size(), urls + 1);
    EXPECT_EQ(native::openedUrls().back(), "https://store.example/rate");
    EXPECT_EQ(platform::store_review::shownCount(), 0);
    back();     // the offers
    back(2500); // the board, for the map
    EXPECT_NE(Composer::get().currentSceneName(), "scene_board");
    if (sdk::openAd()) sdk::finishShow(false); // the interstitial on the way
    wait(yesAt + 9900 - Clock::get().nowMs());
    EXPECT_EQ(coins(), before);
    wait(300);
    EXPECT_EQ(coins(), before + 45);

    // A later prompt with a gift pays nothing more; a "later" only counts the prompt.
    AddCoins::showRate(45);
    wait(1000);
    answerRate(false);
    EXPECT_EQ(app_settings::get(app_settings::rateSuggested), 2);
    AddCoins::showRate(45);
    wait(1000);
    answerRate(true);
    wait(11000);
    EXPECT_EQ(coins(), before + 45);
    EXPECT_EQ(app_settings::get(app_settings::rateTimes), 2);
}

TEST_F(GetCoins, TheRatersChoiceIsFixedWhenThePromptOpens) {
    startBoard("get_coins_rater", {{"appRatingPage", "https://store.example/rate"}});
    struct Case {
        const char* what;
        bool firstSys;
        std::optional<long long> gift;
        long long rateTimes;
        bool inApp;
    };
    const Case cases[] = {
        {"no gift, never rated: the in-app review", true, std::nullopt, 0, true},
        {"a gift: the rating page", true, 30, 0, false},
        {"\"rateFirstSys\" off: the rating page", false, std::nullopt, 0, false},
        {"rated before: the rating page", true, std::nullopt, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        remote->set("rateFirstSys", c.firstSys);
        app_settings::set(app_settings::rateTimes, c.rateTimes);
        const int reviews = platform::store_review::shownCount();
        const size_t urls = native::openedUrls().size();
        AddCoins::showRate(c.gift);
        wait(1000);
        // Changed while it is open: the choice was made at opening.
        remote->set("rateFirstSys", !c.firstSys);
        answerRate(true);
        wait(500);
        EXPECT_EQ(platform::store_review::shownCount() - reviews, c.inApp ? 1 : 0);
        EXPECT_EQ(native::openedUrls().size() - urls, c.inApp ? 0u : 1u);
        wait(10500);
    }
}

TEST_F(GetCoins, TheRatePromptWithItsPleaPicture) {
    startBoard("get_coins_rate_picture", {{"begLevel", 2}});
    ASSERT_TRUE(openOffers());
    tapObject("getCoins_rate");
    wait(300);
    auto pic = Display::get().root().findByName("ratePicture");
    ASSERT_TRUE(pic);
    EXPECT_DOUBLE_EQ(pic->y, 65);
    EXPECT_DOUBLE_EQ(pic->alpha, 0) << "it pops in 500 ms after the prompt";
    wait(900);
    EXPECT_DOUBLE_EQ(pic->alpha, 1);
    EXPECT_DOUBLE_EQ(pic->xScale, 1);
    shot("rate_prompt");
}

TEST_F(GetCoins, ThreeSharesWithinNineSecondsPayOnePrize) {
    startBoard("get_coins_share", {{"fbNoInc", true}, {"fbApplink", "https://vendrix.example"}},
               json::object(), true, {"whatsapp", "facebook", "twitter"});
    const long long start = coins();
    ASSERT_TRUE(openOffers());
    tapObject("getCoins_share");
    wait(1500);
    auto d = find<shareDialog::Dialog>("shareDialog");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->prizeBar) << "with the prize";
    EXPECT_TRUE(shows("وأحصل على قطع ذهبية"));
    EXPECT_EQ(d->iconsGroup->networks, (V{"whatsapp", "twitter", "other"}))
        << "no Facebook for a prize";
    const double firstAt = Clock::get().nowMs();
    tapObject("share_whatsapp");
    wait(2600);
    tapObject("share_twitter");
    wait(2600);
    tapObject("share_other");
    wait(firstAt + 9000 - Clock::get().nowMs());
    EXPECT_EQ(coins(), start) << "a share counts 9 s after it starts";
    wait(200);
    EXPECT_EQ(coins(), start + 30);
    wait(8000);
    EXPECT_EQ(coins(), start + 30) << "the later shares pay nothing";
    EXPECT_EQ(app_settings::get(app_settings::shareTimes), 1);

    const auto& shares = platform::share_service::shares();
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_EQ(shares[0], (json{{"app", "whatsapp"}, {"text", "https://vendrix.example"}}));
    EXPECT_EQ(shares[1]["app"], "twitter");
    EXPECT_EQ(shares[1]["text"], "إنضم الى #فندريكس #لعبة من #كلفارو https://vendrix.example");
    EXPECT_NE(shares[1].value("image", "").find("share_icon.jpg"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(shares[1].value("image", ""))) << "the documents copy";
    EXPECT_EQ(shares[2], (json{{"app", "other"}, {"text", "https://vendrix.example"}}));
    EXPECT_TRUE(d->getPopup()) << "the dialog stays open";
    back();
    EXPECT_EQ(app_settings::get(app_settings::shareSuggested), 1);
}

TEST_F(GetCoins, TheFollowAwardIsPaidOnceTenSecondsAfterTheFirstTap) {
    startBoard("get_coins_follow", {{"followUsLinks", {kFollowLink, "xxx", "xxx"}}}, json::object(),
               false, {"instagram"});
    const long long start = coins();
    auto p = openOffers();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->kinds, (V{"rate", "share", "follow"}));
    const size_t urls = native::openedUrls().size();
    tapObject("getCoins_follow");
    const double firstAt = Clock::get().nowMs();
    wait(3000);
    tapObject("getCoins_follow"); // the list stays as it was while the popup is open
    const auto& opened = native::openedUrls();
    ASSERT_EQ(opened.size(), urls + 2);
    EXPECT_EQ(opened[urls], kFollowLink);
    EXPECT_EQ(opened[urls + 1], kFollowLink);
    EXPECT_EQ(app_settings::get(app_settings::followUsCount), 2);
    wait(firstAt + 9900 - Clock::get().nowMs());
    EXPECT_EQ(coins(), start);
    wait(300);
    EXPECT_EQ(coins(), start + 30);
    wait(5000);
    EXPECT_EQ(coins(), start + 30) << "the second tap pays nothing";
}

TEST_F(GetCoins, TheFacebookBonusNeedsTheGamesPermissions) {
    const json remoteKeys = {{"useFbSDK", true}, {"fbCallInit", true}, {"socialHintAward", 40}};
    // Without them: the sorry popup, nothing paid.
    const json rated = {{"rateTimes", 1}};
    startBoard("get_coins_facebook_refused", remoteKeys, rated);
    fb::scriptLogin(fb::LoginOutcome::Cancel);
    const long long start = coins();
    auto p = openOffers();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kinds, (V{"facebook", "share", "watch"}));
    tapObject("getCoins_facebook");
    wait(1500);
    EXPECT_TRUE(shows("عذراً!"));
    EXPECT_TRUE(shows("التسجيل للفيسبوك لم يتم بشك كامل!"));
    EXPECT_EQ(coins(), start);
    EXPECT_NE(app_settings::get(app_settings::fbLoginAwarded), true);
    TearDown();

    // With them: the bonus and its popup, once.
    startBoard("get_coins_facebook", remoteKeys, rated);
    const long long before = coins();
    ASSERT_TRUE(openOffers());
    tapObject("getCoins_facebook");
    wait(1500);
    EXPECT_TRUE(shows("مبروك!"));
    EXPECT_TRUE(shows("حصلت على 40 قطعة ذهبية\nلا تنسى أن تدعو أصدقاءك للعبة!"));
    EXPECT_EQ(coins(), before + 40);
    EXPECT_EQ(app_settings::get(app_settings::fbLoginAwarded), true);
    shot("facebook_bonus");
    answer(true);
    tapObject("getCoins_facebook");
    wait(1500);
    EXPECT_FALSE(shows("مبروك!")) << "paid once";
    EXPECT_EQ(coins(), before + 40);
    back();
    auto again = openOffers();
    ASSERT_TRUE(again);
    EXPECT_EQ(std::count(again->kinds.begin(), again->kinds.end(), "facebook"), 0);
}

TEST_F(GetCoins, Screenshots) {
    for (const auto& [device, size] :
         {std::pair<const char*, std::pair<int, int>>{"android-phone", {1080, 2400}},
          {"android-tablet", {1600, 2560}}}) {
        startBoard(std::string("get_coins_shots_") + device,
                   {{"begLevel", 2}, {"followUsLinks", {kFollowLink, "xxx", "xxx"}}},
                   json::object(), true, {"whatsapp", "facebook", "twitter", "instagram"}, size,
                   device);
        Clock::get().seed(3);
        ASSERT_TRUE(openOffers());
        shot("offers_3");
        tapObject("getCoins_rate");
        wait(1500);
        shot("rate_prompt");
        answer(false);
        back();
        app_settings::set(app_settings::rateSuggested, 3);
        app_settings::set(app_settings::followUsCount, 1);
        ASSERT_TRUE(openOffers());
        shot("offers_2");
        tapObject("getCoins_share");
        wait(2000);
        shot("share_dialog");
        back();
        back();
        TearDown();
    }
}

} // namespace
