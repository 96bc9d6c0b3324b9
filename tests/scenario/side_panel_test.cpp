// The side panel as the player meets it through the menu button of the menu, the shelf, the map
// page and the level board: its items per screen, its size and grow-in, the menu button's
// leaning, the back key it takes and always gives back (also when its back item leaves the
// screen), the back item per screen, the share item's dialog and the menu button meanwhile, the
// account id toast, the game services' lists, the head, and a picture of it on the map.
#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/native.h"
#include "engine/runtime.h"
#include "platform/game_services.h"
#include "screens/DrazzPanel.h"
#include "screens/scene_main_menu.h"
#include "social/popup_PlayerProfile.h"
#include "support/menu_play.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

class SidePanel : public vendrix::testing::MenuPlay {
  protected:
    void startAt(const std::string& folder, const json& remoteKeys = json::object(),
                 std::pair<int, int> size = {540, 960}, const char* device = "android-phone") {
        startMenu(folder, remoteKeys, json::object(), size, device);
        wait(5000); // the menu's intro is over
    }
    // The panel of the screen showing now, opened with its menu button.
    DrazzPanel::SidePanelPtr openPanel(double settleMs = 1200) {
        tapObject("burgerArea");
        wait(settleMs);
        auto p = DrazzPanel::current();
        EXPECT_TRUE(p && p->showing);
        return p;
    }
    std::vector<std::string> keys(const DrazzPanel::SidePanel& p) {
        std::vector<std::string> out;
        for (const auto& d : p.data)
            out.push_back(d.key);
        return out;
    }
    void tapItem(const std::string& key) { tapObject("panelItem_" + key); }
    // A press and release handed to the object itself, whatever lies over it.
    void pressDirectly(const std::string& name) {
        auto o = runner->findObject(name);
        ASSERT_TRUE(o);
        auto b = o->contentBounds();
        for (const char* phase : {"began", "ended"}) {
            Event e;
            e.name = "touch";
            e.phase = phase;
            e.x = e.xStart = (b.xMin + b.xMax) / 2;
            e.y = e.yStart = (b.yMin + b.yMax) / 2;
            e.target = o.get();
            o->dispatchEvent(e);
        }
    }
    // From the menu through the shelf to the first book's map page.
    void toMap() {
        toShelf();
        wait(3500);
        run(json::array({{{"tap", "bookTap1"}}}));
        wait(2500);
        ASSERT_EQ(Composer::get().currentSceneName(), "scene_page");
    }
    void toShelf() {
        tapObject("startButton");
        wait(1500);
        ASSERT_EQ(Composer::get().currentSceneName(), "scene_books");
    }
};

TEST_F(SidePanel, ItemsComeFromTheScreensListWithUnknownKeysSkipped) {
    using V = std::vector<std::string>;
    startAt("panel_items", {{"panelItems",
                             {{"main", {"sound", "nonsense", "share", 7, "kelvaro"}},
                              {"default", {"profile", "sound", "settings", "back"}}}}});
    auto p = openPanel();
    ASSERT_TRUE(p);
    EXPECT_EQ(keys(*p), (V{"sound", "share", "kelvaro"}));
    EXPECT_EQ(p->items.size(), 3u);
    EXPECT_DOUBLE_EQ(p->height(), 200 + 3 * 117 + 15);
    EXPECT_EQ(p->screenName, "main");
    // The shelf has no entry of its own in this list: the default.
    run(json::array({{{"key", "back"}}}));
    wait(600);
    toShelf();
    p = openPanel();
    ASSERT_TRUE(p);
    EXPECT_EQ(keys(*p), (V{"profile", "sound", "settings", "back"}));
    TearDown();

    // The built-in lists: no share on the shelf, no back on the menu, back last elsewhere; a
    // screen the list lacks gets the default.
    start("panel_items_default");
    struct Case {
        const char* screen;
        V keys;
    };
    const V other = {"profile", "sound", "aches", "leader", "share", "settings", "back"};
    const Case cases[] = {
        {"main", {"profile", "sound", "aches", "leader", "share", "moregames", "settings"}},
        {"books", {"profile", "sound", "aches", "leader", "moregames", "settings", "back"}},
        {"page", other},
        {"board", other},
        {"weekly", other},
    };
    for (const auto& c : cases) {
        V got;
        for (const auto& item : DrazzPanel::itemsFor(c.screen))
            got.push_back(item.key);
        EXPECT_EQ(got, c.keys) << c.screen;
    }
}

TEST_F(SidePanel, SevenItemsMakeA200By1034BoxThatGrowsOpenIn840Ms) {
    startAt("panel_geometry");
    tapObject("burgerArea");
    auto p = DrazzPanel::current();
    ASSERT_TRUE(p && p->bg && p->bg->center);
    EXPECT_DOUBLE_EQ(p->width(), 200);
    EXPECT_DOUBLE_EQ(p->height(), 1034);
    ASSERT_EQ(p->items.size(), 7u);
    // The first item 223.5 under the box's top, 117 apart, and 15 more after the head.
    EXPECT_DOUBLE_EQ(p->items[0]->y, 223.5);
    EXPECT_DOUBLE_EQ(p->items[1]->y, 223.5 + 117 + 15);
    EXPECT_DOUBLE_EQ(p->items[6]->y, 223.5 + 6 * 117 + 15);
    const double full = p->bg->centerHeight;
    // The panel showed at the release, one frame before the tap step ended.
    const double shownAt = Clock::get().nowMs() - Clock::kVirtualFrameMs;
    auto at = [&](double ms) { wait(shownAt + ms - Clock::get().nowMs()); };
    at(40);
    EXPECT_LT(p->bg->center->height(), 1) << "the background opens after 50 ms";
    at(500);
    EXPECT_GT(p->bg->center->height(), 1);
    at(860);
    EXPECT_LT(p->bg->center->height(), full);
    at(910); // 50 + 840 has passed
    EXPECT_DOUBLE_EQ(p->bg->center->height(), full);
    EXPECT_EQ(p->completeState, "shown");
    at(1100);
    // Every item has popped in, the last from 150 + 80 x 7 ms on.
    for (const auto& item : p->items) {
        EXPECT_DOUBLE_EQ(item->alpha, 1);
        EXPECT_DOUBLE_EQ(item->xScale, 1);
    }
}

TEST_F(SidePanel, TheMenuButtonLeansAwayAndSpringsBackAndTheBackKeyIsAlwaysGivenBack) {
    startAt("panel_back");
    auto& composer = Composer::get();
    auto burger = runner->findObject("burger");
    ASSERT_TRUE(burger);
    const double restX = burger->x;
    const size_t handlers = composer.popupBack.size();
    auto p = openPanel(400);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(burger->x, restX + 40);
    EXPECT_DOUBLE_EQ(burger->xScale, 0.75);
    EXPECT_EQ(composer.popupBack.size(), handlers + 1);
    EXPECT_FALSE(composer.onBack) << "the screen's own handler is left alone";

    // The back key hides the panel and gives the key back.
    run(json::array({{{"key", "back"}}}));
    EXPECT_FALSE(p->showing);
    EXPECT_EQ(composer.popupBack.size(), handlers);
    EXPECT_DOUBLE_EQ(burger->yScale, 0.01) << "flattened";
    wait(400);
    EXPECT_DOUBLE_EQ(burger->x, restX);
    EXPECT_DOUBLE_EQ(burger->yScale, 1);
    EXPECT_FALSE(p->isVisible);
    EXPECT_FALSE(native::exitRequested());
    // A touch on the dimmed screen hides it too.
    p = openPanel(400);
    run(json::array({{{"tap", {800, 1500}}}}));
    EXPECT_FALSE(p->showing);
    EXPECT_EQ(composer.popupBack.size(), handlers);
    wait(400); // the dim layer takes touches until it has faded

    // The back item leaves the map page with the panel open: nothing of the panel stays on the
    // back key, so the shelf's first back key goes to the menu.
    app_settings::set(app_settings::maxSolvedLevelKey, 24);
    toMap();
    p = openPanel();
    tapItem("back");
    wait(200);
    auto shelf = composer.getScene("scene_books");
    ASSERT_TRUE(shelf);
    EXPECT_GT(shelf->view()->y, 1) << "sliding up from the map page";
    EXPECT_EQ(shelf->view()->x, 0);
    wait(600);
    ASSERT_EQ(composer.currentSceneName(), "scene_books");
    EXPECT_TRUE(composer.popupBack.empty());
    run(json::array({{{"key", "back"}}}));
    wait(200);
    auto menu = composer.getScene(scene_main_menu::kName);
    ASSERT_TRUE(menu);
    EXPECT_LT(menu->view()->x, -1) << "sliding right from the shelf: in from the left";
    wait(600);
    EXPECT_EQ(composer.currentSceneName(), scene_main_menu::kName);
}

TEST_F(SidePanel, TheBackItemPerScreen) {
    // On the shelf it goes to the menu; on the menu (when the list has one) it does nothing.
    startAt("panel_back_item",
            {{"panelItems", {{"main", {"sound", "back"}}, {"default", {"sound", "back"}}}}});
    auto& composer = Composer::get();
    openPanel();
    tapItem("back");
    wait(1000);
    EXPECT_EQ(composer.currentSceneName(), scene_main_menu::kName);
    EXPECT_TRUE(DrazzPanel::current()->showing) << "it stays open";
    run(json::array({{{"key", "back"}}}));
    wait(400);
    toShelf();
    openPanel();
    tapItem("back");
    wait(1000);
    EXPECT_EQ(composer.currentSceneName(), scene_main_menu::kName);
    TearDown();

    // On the level board the items fold away, last first, the background closes, and only then
    // does the level leave for the map.
    start("panel_back_board");
    skipTutorials();
    app_settings::set(app_settings::maxSolvedLevelKey, 11);
    auto* board = open({{"puzzleIndex", 12}}, 2500);
    ASSERT_TRUE(board);
    auto p = openPanel();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->screenName, "board");
    const auto& items = p->items;
    tapItem("back");
    wait(130); // the last item folds from 80 ms, the one above it from 130 ms
    EXPECT_LT(items.back()->xScale, 1);
    EXPECT_GE(items[items.size() - 2]->xScale, 1);
    wait(370);
    EXPECT_TRUE(p->showing) << "still closing its background";
    EXPECT_EQ(composer.currentSceneName(), "scene_board");
    wait(200); // 700 ms: the background has shut at 590 ms
    EXPECT_FALSE(p->showing);
    wait(1500);
    EXPECT_EQ(composer.currentSceneName(), "scene_page");
}

TEST_F(SidePanel, TheShareItemHidesThePanelAndOpensTheDialogTheMenuButtonThenCloses) {
    startAt("panel_share");
    auto p = openPanel();
    ASSERT_TRUE(p);
    tapItem("share");
    EXPECT_FALSE(p->showing) << "the panel starts its fast hide at the tap";
    wait(60);
    EXPECT_FALSE(DrazzPanel::hasActivePopup());
    wait(60);
    auto dialog = DrazzPanel::hasActivePopup();
    ASSERT_TRUE(dialog) << "the dialog 100 ms after the tap";
    EXPECT_TRUE(dialog->content->findByName("shareTitle"));
    wait(200);
    EXPECT_FALSE(p->isVisible) << "gone in 200 ms";
    EXPECT_DOUBLE_EQ(p->x, p->hiddenPos.x);

    // The dialog's dim layer lies over the menu button; a tap that still reaches the button
    // closes the dialog and the panel stays hidden.
    wait(1000);
    tapObject("burgerArea");
    EXPECT_TRUE(DrazzPanel::hasActivePopup()) << "the dim layer took the tap";
    pressDirectly("burgerArea");
    EXPECT_FALSE(DrazzPanel::hasActivePopup());
    EXPECT_TRUE(dialog->getPopup() == nullptr || dialog->getPopup()->closing);
    wait(1000);
    EXPECT_FALSE(p->showing);
    tapObject("burgerArea");
    wait(500);
    EXPECT_TRUE(p->showing) << "with the dialog gone the button shows the panel again";
}

TEST_F(SidePanel, TheSecondTapOnThePanelsOwnButtonToastsTheAccountId) {
    startAt("panel_toast");
    auto toasts = [&] {
        auto t = Display::get().top()->findByName("toastText");
        auto text = std::dynamic_pointer_cast<Text>(t);
        return text ? text->text() : std::string();
    };
    auto p = openPanel();
    tapObject("panelBurgerArea");
    EXPECT_FALSE(p->showing);
    wait(100);
    EXPECT_EQ(toasts(), "") << "the first tap only hides the panel";
    wait(1000);
    openPanel();
    tapObject("panelBurgerArea");
    wait(100);
    const auto id = app_settings::get(app_settings::associatedWith)["user"]["id"];
    EXPECT_EQ(toasts(), id.get<std::string>());
    wait(7500);
    EXPECT_EQ(toasts(), id.get<std::string>()) << "shown for 8 s";
    wait(2000);
    EXPECT_EQ(toasts(), "");
}

TEST_F(SidePanel, LeaderboardsAndAchievementsAfterASignInThePlayerAsksFor) {
    startAt("panel_lists");
    auto& gs = platform::gameServicePlugin();
    auto shown = [&] {
        std::vector<std::string> out;
        for (const auto& v : gs.shownViews())
            if (v.value("shown", false)) out.push_back(v.value("view", ""));
        return out;
    };
    // Signed out: a sign-in the player asked for, then the list.
    gs.signOut();
    gs.scriptSignIn(platform::SignInOutcome::Succeed);
    auto p = openPanel();
    tapItem("leader");
    wait(1500);
    EXPECT_TRUE(gs.signedIn());
    EXPECT_EQ(shown(), std::vector<std::string>{"leaderboards"});
    EXPECT_TRUE(p->showing) << "the panel stays open";
    // Connected: the list at once.
    tapItem("aches");
    wait(100);
    EXPECT_EQ(shown(), (std::vector<std::string>{"leaderboards", "achievements"}));
    // A refused sign-in shows nothing.
    gs.signOut();
    gs.scriptSignIn(platform::SignInOutcome::Cancel);
    tapItem("leader");
    wait(1500);
    EXPECT_EQ(shown().size(), 2u);
}

TEST_F(SidePanel, TheHeadIsMadeAgainOnASignEventAndItsProfileClosesWithTheScreen) {
    startAt("panel_head");
    auto p = openPanel();
    ASSERT_TRUE(p && p->head);
    auto before = p->head;
    Runtime::get().dispatchEvent("SignEvent", {{"phase", "signedIn"}});
    EXPECT_NE(p->head, before);
    EXPECT_TRUE(before->isRemoved());
    tapItem("profile");
    wait(800);
    ASSERT_TRUE(p->userProfilePopup);
    auto profile = p->userProfilePopup;
    // Leaving the screen clears the panel: the profile popup goes with it.
    p->clear();
    EXPECT_TRUE(profile->closed);
    EXPECT_FALSE(p->userProfilePopup);
    auto head = p->head;
    Runtime::get().dispatchEvent("SignEvent", {{"phase", "signedOut"}});
    EXPECT_EQ(p->head, head) << "no longer listening";
}

TEST_F(SidePanel, Screenshots) {
    for (const auto& [device, size] :
         {std::pair<const char*, std::pair<int, int>>{"android-phone", {1080, 2400}},
          {"android-tablet", {1600, 2560}}}) {
        startAt(std::string("panel_shots_") + device, json::object(), size, device);
        app_settings::set(app_settings::maxSolvedLevelKey, 24);
        toMap();
        openPanel(1500);
        shot("panel_on_map");
        TearDown();
    }
}

} // namespace
