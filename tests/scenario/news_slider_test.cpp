// The maker's news button and the app slider on the main menu, headless: when there is news (the
// counters, the level limit, a new release against the app's own), the badge and the header strip
// once per news number, the news kinds at a tap (a text asking yes or no, a new version, a
// picture from the dev server or, when it fails, the news link, the games strip), the popup
// without a network clock, and the slider's start, arrows, swipes and taps; pictures of the menu
// with news and of the games strip.
#include <functional>

#include <gtest/gtest.h>

#include "core/NetworkClock.h"
#include "core/app_settings.h"
#include "core/comm/comm_device.h"
#include "core/deployment.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/device_profile.h"
#include "engine/display.h"
#include "engine/files.h"
#include "engine/native.h"
#include "platform/analytics.h"
#include "platform/share_service.h"
#include "screens/AdBanner.h"
#include "screens/AppsSlider.h"
#include "screens/logoPromotion.h"
#include "screens/scene_main_menu.h"
#include "support/dev_server.h"
#include "support/frames.h"
#include "support/menu_play.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;
namespace vt = vendrix::testing;

namespace {

using scene_main_menu::Menu;

class News : public vt::MenuPlay {
  protected:
    void TearDown() override {
        MenuPlay::TearDown();
        setCurrentDevice(*deviceProfile("android-phone"));
        comm_device::recompute();
        if (!m_oldTemp.empty()) setBaseDir(BaseDir::Temporary, m_oldTemp);
    }
    // The news picture and the icons are kept in the test's own temporary folder; the app's own
    // release is the one the case asks for.
    void beforeEntry() override {
        if (m_oldTemp.empty()) m_oldTemp = baseDir(BaseDir::Temporary);
        if (!releaseVersion.empty()) release(releaseVersion);
        std::filesystem::create_directories(dir / "tmp");
        setBaseDir(BaseDir::Temporary, dir / "tmp");
    }
    static void release(const std::string& version) {
        auto d = currentDevice();
        d.appVersion = version;
        setCurrentDevice(d);
    }
    // Every text on the stage, in tree order.
    static std::vector<std::string> texts() {
        std::vector<std::string> out;
        std::function<void(const Group&)> walk = [&](const Group& g) {
            for (const auto& c : g.children()) {
                if (auto t = std::dynamic_pointer_cast<Text>(c); t && t->isVisible)
                    out.push_back(t->text());
                if (auto sub = std::dynamic_pointer_cast<Group>(c)) walk(*sub);
            }
        };
        walk(Display::get().root());
        return out;
    }
    static bool shows(const std::string& text) {
        auto all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // Back from the shelf: the menu is built again.
    void rebuild() {
        tapObject("startButton");
        wait(1500);
        run(json::array({{{"key", "back"}}}));
        wait(1000);
        ASSERT_EQ(Composer::get().currentSceneName(), scene_main_menu::kName);
    }
    std::filesystem::path m_oldTemp;
    std::string releaseVersion; // the app's own release at the next start
};

TEST_F(News, WhenThereIsNews) {
    struct Case {
        const char* name;
        json remote, settings;
        std::string release;
        bool news;
    };
    const json text = {{"promoType", "text"}, {"promoContent", "خبر"}};
    auto with = [](json base, const json& more) {
        base.update(more);
        return base;
    };
    const std::vector<Case> cases = {
        {"defaults", json::object(), json::object(), "1.21", false},
        {"a news number not opened yet",
         with(text, {{"promoUpdates", 3}}),
         {{"promosShown", 2}},
         "1.21",
         true},
        {"opened", with(text, {{"promoUpdates", 3}}), {{"promosShown", 3}}, "1.21", false},
        {"below the level limit",
         with(text, {{"promoUpdates", 3}, {"promoLevelLimit", 10}}),
         {{"maxSolvedLevelKey", 9}},
         "1.21",
         false},
        {"at the level limit",
         with(text, {{"promoUpdates", 3}, {"promoLevelLimit", 10}}),
         {{"maxSolvedLevelKey", 10}},
         "1.21",
         true},
        {"a newer release",
         {{"promoType", "newVersion"}, {"promoContent", 57}},
         json::object(),
         "56",
         true},
        {"a newer release as text",
         {{"promoType", "newVersion"}, {"promoContent", "57"}},
         {{"promosShown", 9}},
         "56",
         true},
        {"the same release",
         {{"promoType", "newVersion"}, {"promoContent", 56}},
         json::object(),
         "56",
         false},
        {"a release that is no number reads as 0",
         {{"promoType", "newVersion"}, {"promoContent", "x57"}},
         json::object(),
         "56",
         false},
        {"the app's own release is no number",
         {{"promoType", "newVersion"}, {"promoContent", 57}},
         json::object(),
         "56b",
         false},
    };
    startMenu("news_state", json::object());
    for (const auto& c : cases) {
        for (const auto& k : {"promosShown", "maxSolvedLevelKey"})
            app_settings::set(k, c.settings.contains(k) ? c.settings[k] : json());
        for (const auto& k : {"promoType", "promoContent", "promoUpdates", "promoLevelLimit"})
            remote->set(k, c.remote.contains(k) ? c.remote[k] : json());
        release(c.release);
        EXPECT_EQ(logoPromotion::newsState().hasNews, c.news) << c.name;
    }
}

TEST_F(News, ABadgeAndTheHeaderOncePerNewsNumberThenAYesOrNoQuestion) {
    startMenu("news_text",
              {{"promoUpdates", 3},
               {"promoType", "text"},
               {"promoContent", "هل جربت لعبتنا الجديدة?"},
               {"promoLink", "https://news.example/k"}},
              {{"promosShown", 2}});
    syncClock();
    auto b = logoPromotion::current();
    ASSERT_TRUE(b && b->badge);
    auto header = logoPromotion::currentHeader();
    ASSERT_TRUE(header);
    EXPECT_EQ(app_settings::get(app_settings::headersShown), 3);
    EXPECT_TRUE(shows("هل جربت لعبتنا الجديدة?")) << "the header carries the text";
    until(900);
    EXPECT_DOUBLE_EQ(header->y, -300);
    until(1550);
    EXPECT_DOUBLE_EQ(header->y, 0) << "down from 1.0 s in 500 ms";
    until(1770);
    EXPECT_LT(b->x, b->restX) << "with news the button comes at half its delay (1800 ms)";
    EXPECT_DOUBLE_EQ(b->alpha, 0);
    until(2150);
    EXPECT_DOUBLE_EQ(b->x, b->restX);
    until(7400);
    EXPECT_TRUE(logoPromotion::currentHeader()) << "going up from 6.5 s for 1 s";
    until(7600);
    EXPECT_FALSE(logoPromotion::currentHeader());

    // A tap opens the news: the text ends in "?", so it asks yes or no; yes opens the link.
    tapObject("logoPromotionTag");
    wait(800);
    EXPECT_EQ(app_settings::get(app_settings::promosShown), 3);
    EXPECT_FALSE(b->badge);
    EXPECT_TRUE(shows("نعم"));
    EXPECT_TRUE(shows("لا"));
    tapObject("popupButton_positive");
    wait(500);
    EXPECT_EQ(native::openedUrls(), std::vector<std::string>{"https://news.example/k"});

    // Opened: the next build shows neither badge nor header.
    rebuild();
    ASSERT_TRUE(logoPromotion::current());
    EXPECT_FALSE(logoPromotion::current()->badge);
    EXPECT_FALSE(logoPromotion::currentHeader());
    TearDown();

    // The Arabic question mark does not ask: one button.
    startMenu("news_text_arabic",
              {{"promoUpdates", 1}, {"promoType", "text"}, {"promoContent", "هل جربت لعبتنا؟"}});
    syncClock();
    until(5000);
    tapObject("logoPromotionTag");
    wait(800);
    EXPECT_TRUE(shows("حسنـــاً"));
    EXPECT_FALSE(shows("نعم"));
}

TEST_F(News, WithoutANetworkClockTheNewsStaysUnopened) {
    startMenu("news_no_clock", {{"promoUpdates", 4}, {"promoType", "link"}}, {{"promosShown", 3}});
    until(5000);
    ASSERT_FALSE(NetworkClock::isSynced());
    platform::resetReportRecord();
    tapObject("logoPromotionTag");
    wait(800);
    EXPECT_TRUE(shows("تعذّر الإتصال"));
    EXPECT_TRUE(native::openedUrls().empty());
    tapObject("popupButton_positive");
    wait(1500);
    EXPECT_EQ(app_settings::get(app_settings::promosShown), 3);
    EXPECT_FALSE(logoPromotion::current()) << "the button left";
    for (const auto& e : platform::reportRecord().events)
        EXPECT_NE(e["name"], "custom_event") << "no tap was handled";
}

TEST_F(News, ANewReleaseKeepsItsBadgeButAnnouncesItselfOnce) {
    releaseVersion = "56";
    startMenu("news_version", {{"promoUpdates", 5},
                               {"promoType", "newVersion"},
                               {"promoContent", 57},
                               {"appPageLink", "https://store.example/vendrix"}});
    syncClock();
    ASSERT_TRUE(logoPromotion::current()->badge);
    EXPECT_TRUE(logoPromotion::currentHeader());
    EXPECT_TRUE(shows("يوجد تحديث للعبة مع ميزات جديدة, حمله الآن!"));
    until(5000);
    tapObject("logoPromotionTag");
    wait(800);
    EXPECT_TRUE(shows("نسخة جديدة"));
    EXPECT_EQ(app_settings::get(app_settings::promosShown), 0) << "a new version never counts";
    tapObject("popupButton_positive");
    wait(500);
    EXPECT_EQ(native::openedUrls(), std::vector<std::string>{"https://store.example/vendrix"});
    rebuild();
    ASSERT_TRUE(logoPromotion::current()->badge) << "the badge comes back on every build";
    EXPECT_FALSE(logoPromotion::currentHeader()) << "the header once per news number";
}

TEST_F(News, APictureNewsFromTheNetworkOrElseTheNewsLink) {
    vt::DevServer server("test");
    ASSERT_TRUE(server.ok());
    struct Case {
        std::string path;
        bool picture;
    };
    const Case cases[] = {{"/test/picture", true},
                          {"/test/status/404", false},
                          {"/test/echo", false},
                          {"/nothing-here", false}};
    for (const auto& c : cases) {
        startMenu("news_picture", {{"promoUpdates", 1},
                                   {"promoType", "image"},
                                   {"promoContent", server.url(c.path)},
                                   {"promoLink", "https://news.example/k"}});
        syncClock();
        until(5000);
        tapObject("logoPromotionTag");
        ASSERT_TRUE(vt::pumpUntil([&] {
            return logoPromotion::currentPicture() || !native::openedUrls().empty();
        })) << c.path;
        if (c.picture) {
            EXPECT_TRUE(native::openedUrls().empty()) << c.path;
            auto pic = logoPromotion::currentPicture();
            ASSERT_TRUE(pic);
            wait(1200);
            EXPECT_DOUBLE_EQ(pic->xScale, 1) << "grown in from 2";
            run(json::array({{{"key", "back"}}}));
            wait(500);
            EXPECT_TRUE(pic->isRemoved()) << "the back key closes it";
            EXPECT_FALSE(Composer::get().overlayOnBack);
            EXPECT_EQ(Composer::get().currentSceneName(), scene_main_menu::kName);
        } else {
            EXPECT_FALSE(logoPromotion::currentPicture()) << c.path;
            EXPECT_EQ(native::openedUrls(), std::vector<std::string>{"https://news.example/k"})
                << c.path;
        }
        TearDown();
    }
}

TEST_F(News, GamesStripNewsStaysWhenTheButtonLeaves) {
    startMenu("news_banner", {{"promoUpdates", 2}, {"promoType", "banner"}});
    syncClock();
    // The header's place: the games strip over the menu, framed, leaving by itself after 8 s.
    auto strip = AdBanner::current();
    ASSERT_TRUE(strip);
    EXPECT_TRUE(strip->overlay);
    EXPECT_FALSE(logoPromotion::currentHeader());
    EXPECT_EQ(app_settings::get(app_settings::headersShown), 2);
    until(9600);
    EXPECT_TRUE(strip->isRemoved());
    // A tap shows it again; the button leaves and the strip stays.
    tapObject("logoPromotionTag");
    wait(1500);
    strip = AdBanner::current();
    ASSERT_TRUE(strip);
    EXPECT_FALSE(logoPromotion::current());
    EXPECT_EQ(app_settings::get(app_settings::promosShown), 2);
    run(json::array({{{"key", "back"}}})); // the framed strip takes the back key
    wait(400);
    EXPECT_TRUE(strip->isRemoved());
    EXPECT_FALSE(native::exitRequested());
}

TEST_F(News, TheSliderStartsOnTheSecondGameAndStepsToTheEnds) {
    deployment::setAll({});
    startMenu("news_slider", {{"appsSliderSkipShuffle", true}});
    until(5000);
    deployment::setAll({{"storeAppPageAndroid", "https://play.example/details?id="},
                        {"storePackagePrefix", "com.kelvaro."}});
    auto& s = *menu()->appSlider;
    auto& strip = *s.scrollView;
    const auto games = AdBanner::getGameList(true);
    ASSERT_EQ(strip.items.size(), 6u);
    EXPECT_EQ(strip.current, 2);
    EXPECT_EQ(s.currGameText->text(), games[1]->getName());
    EXPECT_DOUBLE_EQ(strip.items[1]->xScale, 1);
    EXPECT_DOUBLE_EQ(strip.items[0]->xScale, 0.75);

    tapObject("appSliderPrevArea");
    wait(500);
    EXPECT_EQ(strip.current, 1);
    EXPECT_EQ(s.currGameText->text(), games[0]->getName());
    tapObject("appSliderPrevArea");
    wait(500);
    EXPECT_EQ(strip.current, 1) << "nothing before the first";
    for (int i = 0; i < 5; ++i) {
        tapObject("appSliderNextArea");
        wait(500);
    }
    EXPECT_EQ(strip.current, 6);
    tapObject("appSliderNextArea");
    wait(500);
    EXPECT_EQ(strip.current, 6) << "the right arrow at the last does nothing";

    // A swipe of more than 5 units to the right goes back one, once per touch.
    auto mid = strip.items[5]->contentBounds();
    const double cx = (mid.xMin + mid.xMax) / 2, cy = (mid.yMin + mid.yMax) / 2;
    run(json::array({{{"drag", {{cx, cy}, {cx + 40, cy}, {cx + 80, cy}}}, {"ms", 200}}}));
    wait(500);
    EXPECT_EQ(strip.current, 5);
    // A tap on the middle opens its page; one on a neighbour steps towards it.
    tapObject("appSliderItem5");
    EXPECT_EQ(native::openedUrls(), std::vector<std::string>{*games[4]->getLink()});
    tapObject("appSliderItem6");
    wait(500);
    EXPECT_EQ(strip.current, 6);
    EXPECT_EQ(native::openedUrls().size(), 1u);

    // A list of one starts on it; an empty one shows nothing.
    auto one = AppsSlider::create({.parent = menu()->view().get()}, {games[0]});
    EXPECT_EQ(one->scrollView->current, 1);
    EXPECT_TRUE(one->isVisible);
    auto none = AppsSlider::create({.parent = menu()->view().get()}, {});
    EXPECT_EQ(none->scrollView->current, 0);
    EXPECT_FALSE(none->isVisible);
    none->scrollView->showNext();
    none->scrollView->showPrev();
    EXPECT_EQ(none->scrollView->getCurrGame(), nullptr);
}

TEST_F(News, TheComingSoonPopupCarriesTheStripAndTheChosenFollowLink) {
    startMenu("coming_soon_strip",
              {{"followUsLinks", {"xxx", "https://tw.example/kelvaro", "https://fb.example/k"}}},
              {{"maxSolvedLevelKey", 310}}, {1080, 2400});
    run(json::array({{{"platform", {{"installed", {"twitter", "facebook"}}}}}}));
    wait(500);
    run(json::array({{{"goto", "scene_page"}, {"params", {{"bookIndex", 4}}}}}));
    wait(3000);
    run(json::array({{{"tap", "tapArea_311"}}}));
    wait(2600);
    auto strip = AdBanner::current();
    ASSERT_TRUE(strip);
    EXPECT_FALSE(strip->overlay) << "no frame under the popup";
    EXPECT_DOUBLE_EQ(strip->y, 0.75 * Display::get().contentHeight());
    shot("coming_soon_strip");
    tapObject("followButton");
    EXPECT_EQ(native::openedUrls(), std::vector<std::string>{"https://tw.example/kelvaro"});
    // Closing the popup sends the strip away: gone 1.4 s later.
    run(json::array({{{"key", "back"}}}));
    wait(1300);
    EXPECT_FALSE(strip->isRemoved());
    wait(800);
    EXPECT_TRUE(strip->isRemoved());
    // A popup closed by the back key opens again on the next tap; leaving the map with it open
    // takes the strip away at once: it lies above every screen and would take the next screen's
    // taps.
    run(json::array({{{"tap", "tapArea_311"}}}));
    wait(2600);
    strip = AdBanner::current();
    ASSERT_TRUE(strip);
    run(json::array({{{"goto", "scene_main_menu"}}}));
    wait(100);
    EXPECT_TRUE(strip->isRemoved());
    EXPECT_FALSE(AdBanner::current());
}

TEST_F(News, Screenshots) {
    for (const auto& [device, size] :
         {std::pair<const char*, std::pair<int, int>>{"android-phone", {1080, 2400}},
          {"android-tablet", {1600, 2560}}}) {
        const std::string d = device;
        startMenu(
            "news_shots_" + d,
            {{"promoUpdates", 2}, {"promoType", "text"}, {"promoContent", "تحدي جديد كل يوم!"}},
            json::object(), size, device);
        until(5000);
        shot("menu_with_news");
        TearDown();
        startMenu("news_strip_shots_" + d, {{"promoUpdates", 2}, {"promoType", "banner"}},
                  json::object(), size, device);
        until(3600);
        shot("games_strip");
        TearDown();
    }
}

} // namespace
