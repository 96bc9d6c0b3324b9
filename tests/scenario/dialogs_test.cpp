// The settings and share dialogs as the side panel opens them on the menu: the settings rows (a
// shorter row between the columns of the row above), the sound switch, the privacy link and the
// share item; the share dialog's network row, its 2.5 s pacing of taps, the sharing achievement
// 15 s after each share that was handed on (and none for a share refused), how each way of
// closing is reported, its layout without titles and with a prize; pictures of both.
#include <set>

#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "core/comm/comm_QuibGameCenter.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/native.h"
#include "platform/game_services.h"
#include "platform/share_service.h"
#include "rewards/AddCoins.h"
#include "rewards/aches/Aches.h"
#include "screens/DrazzPanel.h"
#include "screens/settingsDialog.h"
#include "rewards/shareDialog.h"
#include "support/menu_play.h"
#include "ui/DText.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

class Dialogs : public vendrix::testing::MenuPlay {
  protected:
    void startAt(const std::string& folder, const json& remoteKeys = json::object(),
                 std::pair<int, int> size = {540, 960}, const char* device = "android-phone") {
        startMenu(folder, remoteKeys, json::object(), size, device);
        run(json::array({{{"platform", {{"installed", {"whatsapp", "twitter"}}}}}}));
        wait(5000);
    }
    template <class T> std::shared_ptr<T> find(const std::string& name) {
        return std::dynamic_pointer_cast<T>(runner->findObject(name));
    }
    settingsDialog::DialogPtr openSettings() {
        tapObject("burgerArea");
        wait(1200);
        tapObject("panelItem_settings");
        wait(1200);
        return find<settingsDialog::Dialog>("settingsDialog");
    }
    shareDialog::DialogPtr openShare() {
        tapObject("burgerArea");
        wait(1200);
        tapObject("panelItem_share");
        wait(1500);
        return DrazzPanel::hasActivePopup();
    }
    static std::vector<double> xs(const settingsDialog::Dialog& d, size_t row) {
        std::vector<double> out;
        for (size_t i : d.rows[row])
            out.push_back(d.items[i]->x);
        return out;
    }
    int taps() const {
        int n = 0;
        for (const auto& p : audio::plays())
            if (p.label == "tap") ++n;
        return n;
    }
    // Toasts telling the player the share is on its way.
    static int toastsShown() {
        int n = 0;
        std::function<void(const Group&)> walk = [&](const Group& g) {
            for (const auto& c : g.children()) {
                if (auto t = std::dynamic_pointer_cast<Text>(c); t && t->text() == "جاري المشاركة")
                    ++n;
                if (auto sub = std::dynamic_pointer_cast<Group>(c)) walk(*sub);
            }
        };
        walk(*Display::get().top());
        return n;
    }
    // Signed in, every unlock reaches the game services at once (and raises their banner).
    void signedInToGameServices() {
        auto& gs = platform::gameServicePlugin();
        if (gs.signedIn()) return;
        gs.scriptSignIn(platform::SignInOutcome::Succeed);
        comm_QuibGameCenter::getInstance().login(true);
        wait(500);
        ASSERT_TRUE(gs.signedIn());
    }
    static int shareGameUnlocks() {
        const auto id = Aches::AchesTable().at(Aches::share_game).id.front();
        int n = 0;
        for (const auto& b : platform::gameServicePlugin().banners())
            if (b == id) ++n;
        return n;
    }
};

TEST_F(Dialogs, SettingsRowsOfThreeWithShorterRowsBetweenTheColumnsAbove) {
    // Equal items: the slots share the width, a row of another parity sits between them.
    const auto three = settingsDialog::rowCentres(3, 0, 100, 900);
    const auto two = settingsDialog::rowCentres(2, 3, 100, 900);
    const auto one = settingsDialog::rowCentres(1, 3, 100, 900);
    EXPECT_EQ(three, (std::vector<double>{-300, 0, 300}));
    EXPECT_EQ(two, (std::vector<double>{-150, 150}));
    EXPECT_EQ(one, (std::vector<double>{0}));
    EXPECT_EQ(settingsDialog::rowCentres(2, 2, 100, 900), (std::vector<double>{-225, 225}));
    using S = std::vector<size_t>;
    EXPECT_EQ(settingsDialog::rowSizes(5), (S{3, 2}));
    EXPECT_EQ(settingsDialog::rowSizes(7), (S{3, 3, 1}));
    EXPECT_EQ(settingsDialog::rowSizes(4), (S{3, 1}));

    // The default popup: sound, achievements, leaderboards over share and the maker's page.
    startAt("settings_rows");
    auto d = openSettings();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->keys,
              (std::vector<std::string>{"sound", "aches", "leader", "share", "moregames"}));
    ASSERT_EQ(d->rows.size(), 2u);
    auto top = xs(*d, 0), under = xs(*d, 1);
    ASSERT_EQ(under.size(), 2u);
    EXPECT_LT(top[0], under[0]);
    EXPECT_LT(under[0], top[1]);
    EXPECT_LT(top[1], under[1]);
    EXPECT_LT(under[1], top[2]);
    EXPECT_GT(d->items[3]->y, d->items[0]->y);
    TearDown();

    // Seven items give 3, 3 and 1, the last in the middle; four give 3 and 1.
    for (const auto& [list, sizes] :
         {std::pair<json, S>{
              {"sound", "share", "report", "leader", "aches", "moregames", "kelvaro", "settings"},
              S{3, 3, 1}},
          {{"aches", "bogus", "leader", "share", "moregames"}, S{3, 1}}}) {
        startAt("settings_rows_list", {{"settingItems", {{"main", list}, {"default", {"sound"}}}}});
        d = openSettings();
        ASSERT_TRUE(d);
        S got;
        for (const auto& r : d->rows)
            got.push_back(r.size());
        EXPECT_EQ(got, sizes) << list.dump();
        EXPECT_NEAR(xs(*d, d->rows.size() - 1).front(), 0, 1e-9) << "a single item in the middle";
        TearDown();
    }
}

TEST_F(Dialogs, TheSoundSwitchThePrivacyLinkAndTheShareItem) {
    startAt("settings_items", {{"privacyUrl", "https://privacy.example/p"}});
    auto d = openSettings();
    ASSERT_TRUE(d);
    // Off plays no tap (the setting is already off when the sound is asked for); on plays one.
    const int before = taps();
    tapObject("settingsSoundToggle");
    EXPECT_EQ(app_settings::get(app_settings::soundOn), false);
    EXPECT_EQ(taps(), before);
    wait(600);
    tapObject("settingsSoundToggle");
    EXPECT_EQ(app_settings::get(app_settings::soundOn), true);
    EXPECT_EQ(taps(), before + 1);

    tapObject("privacyLinkArea");
    EXPECT_EQ(native::openedUrls(), std::vector<std::string>{"https://privacy.example/p"});

    // Share closes the popup, and 100 ms later the share dialog opens without a prize.
    tapObject("settingsButton_share");
    EXPECT_TRUE(d->getPopup() == nullptr || d->getPopup()->closing);
    wait(60);
    EXPECT_FALSE(runner->findObject("shareDialog"));
    wait(60);
    auto share = find<shareDialog::Dialog>("shareDialog");
    ASSERT_TRUE(share);
    EXPECT_FALSE(share->prizeBar);
    TearDown();

    // An unset privacy link opens nothing.
    startAt("settings_no_privacy", {{"privacyUrl", "xxx"}});
    openSettings();
    tapObject("privacyLinkArea");
    EXPECT_TRUE(native::openedUrls().empty());
}

TEST_F(Dialogs, ShareTapsArePacedAndEachSharePaysTheAchievement15sLater) {
    startAt("share_pacing");
    signedInToGameServices();
    auto d = openShare();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->iconsGroup->networks, (std::vector<std::string>{"whatsapp", "twitter", "other"}));
    const auto& shares = platform::share_service::shares();
    tapObject("share_whatsapp");
    EXPECT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares.back()["app"], "whatsapp");
    EXPECT_EQ(toastsShown(), 1);
    wait(1000);
    tapObject("share_twitter");
    EXPECT_EQ(shares.size(), 1u) << "within 2.5 s of the last share";
    EXPECT_EQ(toastsShown(), 0) << "and no toast for it";
    wait(1600); // 2.6 s after the first
    tapObject("share_other");
    EXPECT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares.back()["app"], "other");

    // The dialog closes; each share still pays its achievement 15 s after its tap.
    d->close();
    wait(12000); // 14.6 s after the first
    EXPECT_EQ(shareGameUnlocks(), 0);
    wait(600);
    EXPECT_EQ(shareGameUnlocks(), 1) << "15 s after the first share";
    wait(2000); // 17.2 s after the first, 14.6 after the second
    EXPECT_EQ(shareGameUnlocks(), 1);
    wait(600);
    EXPECT_EQ(shareGameUnlocks(), 2) << "15 s after the second share";
}

TEST_F(Dialogs, AShareTheCallerRefusesStartsNothing) {
    startAt("share_refused");
    signedInToGameServices();
    int asked = 0;
    auto d = shareDialog::newDialog(
        {.title = "t", .onComplete = [&](shareDialog::Dialog&, const std::string&) {
             ++asked;
             return false;
         }});
    wait(1500);
    tapObject("share_whatsapp");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(toastsShown(), 0);
    wait(16000);
    EXPECT_EQ(shareGameUnlocks(), 0);
}

TEST_F(Dialogs, OnlyTheCloseIconReportsTrue) {
    startAt("share_closed");
    std::vector<comm_utils::CloseArg> closed;
    auto open = [&] {
        return AddCoins::showShareDialog(nullptr, false, {},
                                         [&](comm_utils::CloseArg a) { closed.push_back(a); });
    };
    auto d = open();
    wait(1500);
    auto close = d->getPopup()->findByName("popupCloseArea");
    ASSERT_TRUE(close);
    tapObject("popupCloseArea");
    wait(1500);
    d = open();
    wait(1500);
    run(json::array({{{"key", "back"}}}));
    wait(1500);
    d = open();
    wait(1500);
    d->close();
    d->close(); // a second close does nothing
    wait(1500);
    EXPECT_EQ(closed, (std::vector<comm_utils::CloseArg>{true, std::nullopt, std::nullopt}));
}

TEST_F(Dialogs, WithoutTitlesThePictureStartsUnderTheMarginAndAPrizeAddsItsBar) {
    startAt("share_layout");
    auto bare = shareDialog::newDialog(
        {.onComplete = [](shareDialog::Dialog&, const std::string&) { return true; }});
    // The content is centred on the frame: its top lies half the frame's height up.
    EXPECT_DOUBLE_EQ(bare->picture->y, 45 + 165 - 24);
    EXPECT_DOUBLE_EQ(bare->content->y, -bare->frameHeight / 2);
    EXPECT_DOUBLE_EQ(bare->frameHeight, 45 + 330 + 60);
    EXPECT_FALSE(bare->prizeBar);
    bare->close();
    wait(1500);
    auto paid = shareDialog::newDialog(
        {.title = "أرسل اللعبة الى أصدقاءك",
         .title2 = "وأحصل على قطع ذهبية",
         .prize = 30,
         .blockedNetworks = {"whatsapp"},
         .onComplete = [](shareDialog::Dialog&, const std::string&) { return true; }});
    ASSERT_TRUE(paid->prizeBar);
    auto text = paid->prizeBar->findByName("sharePrizeText");
    ASSERT_TRUE(text);
    EXPECT_EQ(std::dynamic_pointer_cast<DText>(text)->text, "+30");
    EXPECT_EQ(paid->iconsGroup->networks, (std::vector<std::string>{"twitter", "other"}));
    EXPECT_GT(paid->frameHeight, 45 + 330 + 60 + 100);
}

TEST_F(Dialogs, Screenshots) {
    for (const auto& [device, size] :
         {std::pair<const char*, std::pair<int, int>>{"android-phone", {1080, 2400}},
          {"android-tablet", {1600, 2560}}}) {
        startAt(std::string("dialog_shots_") + device, json::object(), size, device);
        openSettings();
        shot("settings_dialog");
        run(json::array({{{"key", "back"}}}));
        wait(1500);
        // Once with the logo and once with the share picture (one dialog in ten).
        std::set<bool> seen;
        for (unsigned seed = 1; seen.size() < 2 && seed < 200; ++seed) {
            Clock::get().seed(seed);
            auto d = AddCoins::showShareDialog();
            wait(2000);
            if (seen.insert(d->showsLogo).second)
                shot(std::string("share_dialog_") + (d->showsLogo ? "logo" : "picture"));
            d->close();
            wait(1000);
        }
        EXPECT_EQ(seen.size(), 2u);
        TearDown();
    }
}

} // namespace

namespace {

// The settings' "more games" link set to an Instagram page: on an Android phone without the
// Instagram app it opens nothing; with the app it opens there, never in the system's opener.
TEST_F(Dialogs, AnInstagramLinkOnAndroidOpensOnlyInTheApp) {
    startAt("settings_instagram", {{"developerURL", "https://www.instagram.com/kelvaro.games"}});
    ASSERT_TRUE(openSettings());
    tapObject("settingsButton_moregames");
    EXPECT_TRUE(native::openedUrls().empty());
    EXPECT_TRUE(platform::share_service::appLinks().empty());
    run(json::array({{{"platform", {{"installed", {"whatsapp", "twitter", "instagram"}}}}}}));
    tapObject("settingsButton_moregames");
    EXPECT_TRUE(native::openedUrls().empty());
    ASSERT_EQ(platform::share_service::appLinks().size(), 1u);
    EXPECT_EQ(platform::share_service::appLinks()[0]["url"],
              "https://www.instagram.com/kelvaro.games");
}

} // namespace
