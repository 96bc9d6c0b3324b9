// The map page's items, facts, chest and secrets played headless on the virtual clock over a
// small stored trivia file: the items' looks by page and current spot, reading a fact and the
// coins it pays (also when the page is left while they fly), the chest and its claim, the three
// secrets of the first book, the fact popup's hooks, and claims that survive a restart only once
// their prize was granted.
#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/effects.h"
#include "engine/files.h"
#include "platform/share_service.h"
#include "screens/SessionVals.h"
#include "screens/TriviaData.h"
#include "screens/popup_trivia.h"
#include "screens/scene_page.h"
#include "support/map_play.h"
#include "ui/Toast.h"
#include "ui/colors.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;
using scene_page::ScenePage;

namespace {

// Entry k of book 1 is "fact k" with the title "title k"; entry 5 (page 3, item 1) is blank and
// entry 6 has no title.
json triviaFixture() {
    json items = json::array();
    for (int k = 1; k <= 20; ++k) {
        json e = {{"text", "حقيقة رقم " + std::to_string(k)},
                  {"title", "عنوان " + std::to_string(k)}};
        // Entry k belongs to item i of page p with k = 2 * (p - 1) + i. The blank one is 2 * 2 + 1
        // = 5, and the facts 12 and 19 used below are page 6 item 2 and page 10 item 1.
        if (k == 5) e["text"] = "   ";
        if (k == 6) e.erase("title");
        items.push_back(e);
    }
    return {{"version", 1}, {"books", {{"1", {{"items", items}}}}}};
}

// Has to spell the text exactly as triviaFixture() does, since the tests compare the popup's and
// the share's text with it.
std::string factText(int k) {
    return "حقيقة رقم " + std::to_string(k);
}

// Each test sets stored progress, enters the map anew through mapAt() and then acts by taps, drags
// and the back key. The waits between steps let the animations and popups settle.
class MapItems : public vendrix::testing::MapPlay {
  protected:
    void SetUp() override { startWith("android-phone", 540, 960); }
    // `sub` is appended to the run's name, so a test that starts more than once, as Screenshots
    // does for two devices, keeps its runs apart.
    void startWith(const std::string& device, int w, int h, const std::string& sub = "") {
        start("map_items/" + testName() + sub, device.c_str(), w, h);
        storeTrivia();
        platform::share_service::reset();
    }
    // The trivia file as a download would have left it; the store reads it afresh.
    void storeTrivia() {
        ASSERT_TRUE(writeFileAtomic(pathForFile(TriviaData::kFile, BaseDir::Documents),
                                    triviaFixture().dump()));
        // Comes after the write, so that entries read earlier are dropped and the next read finds
        // the fixture. If the write fails, the assertion returns from this helper and the reset is
        // skipped.
        TriviaData::resetForNewRun();
    }
    // The map at this progress, once its items have come in.
    std::shared_ptr<ScenePage> mapAt(long long solved, const json& more = json::object()) {
        // `more` is applied second, so it can add further keys or override the solved level. Keys
        // not named keep what an earlier call stored, which is why tests that loop reset theirs
        // explicitly.
        progress({{"maxSolvedLevelKey", solved}});
        progress(more);
        return enter({}, 3500);
    }
    // Counts items from 1, as the tests and the page do, while the array starts at 0. Gives null
    // when the page has no group, so callers assert the result before they use it.
    scene_page::MapItemPtr item(const ScenePage& p, int i) {
        return p.pageGroup ? p.pageGroup->items[static_cast<size_t>(i - 1)] : nullptr;
    }
    // Taps a point of an object, where the player's finger goes.
    void tapAt(const DisplayObjectPtr& o) {
        // A fatal assertion in a helper returns from the helper only: the failure is recorded, but
        // the calling test runs on.
        ASSERT_TRUE(o);
        const auto at = o->localToContent(0, 0);
        run(json::array({{{"tap", {at.x, at.y}}}}));
    }
    void openFact(const ScenePage& p, int i) {
        auto it = item(p, i);
        // The tap goes to the touch area, which a closed item or one with a blank fact lacks, so
        // this fails with a clear message instead of tapping nothing.
        ASSERT_TRUE(it && it->touchArea) << "item " << i << " takes no tap";
        tapAt(it->touchArea);
    }
    std::shared_ptr<popup_trivia::Popup> factPopup(const ScenePage& p) {
        // Null stands for three cases: no popup was opened, it is already gone, or its content is
        // not a fact. Tests use this to show that a tap on a fact opened something else.
        if (!p.triviaPopup || p.triviaPopup->gone()) return nullptr;
        return std::dynamic_pointer_cast<popup_trivia::Popup>(p.triviaPopup->content());
    }
    void back() { run(json::parse(R"([{"key": "back"}])")); }
    // A prize popup's claim as the player makes it: the claim button, else the close icon.
    void claim() {
        // The popup needs time to come in before its buttons are looked up. Callers that time the
        // grant have to count from after this wait, since the tap is the last step.
        wait(1500);
        tapObject(runner->findObject("prizeClaim") ? "prizeClaim" : "prizeClose");
    }
    // Drags from one content point to another in small steps.
    void drag(Point from, Point to, double ms = 600) {
        run(json::array({{{"drag", {{from.x, from.y}, {to.x, to.y}}}, {"ms", ms}}}));
    }
    static Point contentOf(const DisplayObjectPtr& o) { return o->localToContent(0, 0); }
    static double secretsAchievement() { return vendrix::testing::achievementProgress("secrets"); }
    static bool hasLook(const scene_page::MapItem& it, const scene_page::ItemLook& look) {
        // The look is read from the duotone filter on the picture. A picture without that filter
        // has neither look, so the answer is false for both the opened and the closed one.
        auto* f = it.picture->effect.stage(FilterKind::Duotone);
        if (!f) return false;
        auto same = [](Color a, Color b) {
            // Colour channels are compared with a tolerance of 0.01, as they are fractions
            // converted from the look's values; alpha is not compared.
            return std::abs(a.r - b.r) < 0.01 && std::abs(a.g - b.g) < 0.01 &&
                   std::abs(a.b - b.b) < 0.01;
        };
        return same(f->darkColor, colors::toRGB(look.dark)) &&
               same(f->lightColor, colors::toRGB(look.light));
    }
};

TEST_F(MapItems, LooksTapsScrollAndHintByPageAndCurrentSpot) {
    // What is expected of one item: whether it is opened, whether it has a touch area, and whether
    // the scroll lies on it. They are separate because a blank fact leaves an item opened with
    // neither of the other two.
    struct Look {
        bool opened, tap, scroll;
    };
    struct Case {
        const char* what;
        long long solved;
        int turn; // -1 to the page before, +1 to the page after
        // Null and 0 differ here: null means that no fact was ever read and brings the hint, while
        // 0 shows the scroll without it.
        json lastClaimed;
        Look first, second;
        bool hint;
    };
    const Look open{true, true, false}, openScroll{true, true, true}, closed{false, false, false};
    // The current level is solved + 1, so 4 solved puts the player on spot 5. Item 1 is open from
    // spot 5 and item 2 from spot 8. With 24 solved the player is on level 25, spot 5 of page 3,
    // whose first fact is the blank entry 5.
    const Case cases[] = {
        {"a page before the home page", 15, -1, nullptr, open, open, false},
        {"current spot 4", 3, 0, nullptr, closed, closed, false},
        {"current spot 5, no fact read yet", 4, 0, nullptr, openScroll, closed, true},
        {"current spot 5, an earlier fact read", 4, 0, 0, openScroll, closed, false},
        {"current spot 5, its fact read", 4, 0, 1, open, closed, false},
        {"current spot 8: the scroll moves to item 2", 7, 0, 1, open, openScroll, false},
        {"current spot 10", 9, 0, 1, open, openScroll, false},
        {"a page after the home page", 4, +1, nullptr, closed, closed, false},
        {"a blank fact has no tap and no scroll",
         24,
         0,
         nullptr,
         {true, false, false},
         closed,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The claim is written for each case, null included, so that the value of the case before
        // does not carry over.
        auto p = mapAt(c.solved, {{"triviaLastClaimed", c.lastClaimed}});
        ASSERT_TRUE(p);
        if (c.turn) {
            ASSERT_TRUE(c.turn > 0 ? p->nextPage() : p->prevPage());
            // The page turned to builds its own items, which need time to come in, as those of the
            // first page did inside mapAt().
            wait(4500);
        }
        for (int i = 1; i <= 2; ++i) {
            SCOPED_TRACE("item " + std::to_string(i));
            const Look& want = i == 1 ? c.first : c.second;
            auto it = item(*p, i);
            ASSERT_TRUE(it);
            EXPECT_EQ(it->opened, want.opened);
            // Checked apart from the `opened` flag, so that a flag changed without recolouring the
            // picture is noticed.
            EXPECT_TRUE(
                hasLook(*it, want.opened ? scene_page::kOpenedLook : scene_page::kClosedLook));
            EXPECT_EQ(it->touchArea != nullptr, want.tap);
            EXPECT_EQ(it->scroll != nullptr, want.scroll);
        }
        EXPECT_EQ(p->pageGroup->readHint != nullptr, c.hint);
    }
}

TEST_F(MapItems, ProgressRisingInPlaceOpensThePassedItemsAndTheChest) {
    // 22 solved puts the player on level 23, spot 3 of page 3, before both items and the chest.
    auto p = mapAt(22);
    ASSERT_FALSE(item(*p, 1)->opened);
    EXPECT_EQ(p->pageGroup->chestState, scene_page::ChestState::Ahead);
    // The page is not entered again here: the same scene object has to update its items and chest
    // as the level rises.
    p->jumpLevels(3); // 23 to 26: past item 1's spot
    wait(1000);
    EXPECT_TRUE(item(*p, 1)->opened);
    EXPECT_TRUE(hasLook(*item(*p, 1), scene_page::kOpenedLook));
    EXPECT_FALSE(item(*p, 2)->opened);
    p->jumpLevels(4); // to 30, the page's last level
    wait(2000);
    EXPECT_TRUE(item(*p, 2)->opened);
    EXPECT_EQ(p->pageGroup->chestState, scene_page::ChestState::Claimable);
    // The state alone does not show that the chest takes taps after an update in place, so it is
    // tapped as well.
    tapObject("chest");
    wait(300);
    EXPECT_TRUE(p->chestPopup);
}

TEST_F(MapItems, AFactReadLongEnoughPaysCoinByCoin) {
    auto p = mapAt(4);
    const long long before = coinsManager::coins();
    openFact(*p, 1);
    wait(300);
    auto popup = factPopup(*p);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->title->text(), "عنوان 1");
    EXPECT_EQ(popup->text->text(), factText(1));
    EXPECT_EQ(app_settings::get(app_settings::triviaLastClaimed), 1) << "claimed as it opens";
    // Opening the fact removes the hint, though the scroll outlives a reading that was too short.
    EXPECT_FALSE(p->pageGroup->readHint) << "its ask is done";

    // Closed at 2 s: nothing, and the scroll stays for another try.
    wait(1700);
    back();
    // Long enough for coins to fly in if some had been wrongly paid, so the unchanged balance
    // means something.
    wait(3000);
    EXPECT_EQ(coinsManager::coins(), before);
    ASSERT_TRUE(item(*p, 1)->scroll);

    // Closed at 3 s: two or three coins, the balance rising by one as each lands.
    openFact(*p, 1);
    wait(3000);
    back();
    // Read right after the back key, before a coin can land, because the count owed runs down to 0
    // as they are paid.
    const long long n = p->readingCoinsOwed;
    EXPECT_GE(n, 2);
    EXPECT_LE(n, 3);
    std::vector<long long> seen{coinsManager::coins()};
    // The balance is sampled frame by frame and each new value noted. With n = 2 and a balance of
    // 100, `seen` ends as 100, 101, 102; a payment in one lump would leave just 100 and 102 and
    // fail the size check below.
    ASSERT_TRUE(frameUntil(
        [&] {
            if (coinsManager::coins() != seen.back()) seen.push_back(coinsManager::coins());
            return coinsManager::coins() == before + n && !p->coinsGroup->parent();
        },
        6000))
        << "every coin lands and the bar leaves";
    ASSERT_EQ(seen.size(), static_cast<size_t>(n) + 1);
    for (size_t k = 1; k < seen.size(); ++k)
        EXPECT_EQ(seen[k], seen[k - 1] + 1);
    EXPECT_EQ(p->readingCoinsOwed, 0);
    EXPECT_FALSE(item(*p, 1)->scroll);
    EXPECT_FALSE(runner->findObject("scroll")) << "the scroll shrank away";
    EXPECT_EQ(app_settings::get(app_settings::triviaLastClaimed), 1);

    // Once read, a later visit has no scroll on it.
    p = mapAt(4);
    EXPECT_FALSE(item(*p, 1)->scroll);
}

TEST_F(MapItems, CoinsEarnedArePaidWhenThePageLeavesAndNothingWithoutADraw) {
    // One way of leaving the page, with the remote limits for the draw. Null limits leave the
    // defaults, which give 2 or 3 coins. `low` and `high` bound the payment, and the draw itself
    // is compared exactly.
    struct Case {
        const char* what;
        json least, most;
        double leaveAfterMs; // after the popup closed; < 0 leaves with the popup open
        long long low, high; // the coins paid
    };
    const Case cases[] = {
        {"left 1 s after: no coin has landed yet", nullptr, nullptr, 1000, 2, 3},
        {"left 2.5 s after: some have landed", nullptr, nullptr, 2500, 2, 3},
        {"left with the popup open: nothing was drawn", nullptr, nullptr, -1, 0, 0},
        {"no coins for reading", 2, 0, 1000, 0, 0},
        {"fewest above most", 4, 3, 1000, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        remote->set("triviaMinCoins", c.least);
        remote->set("triviaMaxCoins", c.most);
        // The claim is cleared so that the fact counts as unread again; otherwise the cases after
        // the first would find no scroll and draw nothing.
        auto p = mapAt(4, {{"triviaLastClaimed", nullptr}});
        const long long before = coinsManager::coins();
        openFact(*p, 1);
        wait(3000);
        // Stays 0 when the page is left with the popup open, so the exact check at the end then
        // demands that nothing was paid.
        long long drawn = 0;
        if (c.leaveAfterMs >= 0) {
            back();
            // Taken before the wait: after 2.5 s some coins have landed, and the count owed would
            // no longer be the whole draw.
            drawn = p->readingCoinsOwed;
            wait(c.leaveAfterMs);
            EXPECT_FALSE(item(*p, 1)->scroll) << "the scroll leaves in any case";
        }
        // Off to the shelf, as a push or the side panel would take the player.
        ASSERT_TRUE(Composer::get().gotoScene("scene_books", {.time = 0}));
        wait(2000);
        EXPECT_GE(coinsManager::coins() - before, c.low);
        EXPECT_LE(coinsManager::coins() - before, c.high);
        // The range alone would accept 2 coins paid out of 3 drawn, or a coin paid both on landing
        // and on leaving. Equality with the draw rules out both.
        EXPECT_EQ(coinsManager::coins() - before, drawn) << "exactly the coins drawn";
    }
}

TEST_F(MapItems, TheChestAtTheLastLevelPaysOnce) {
    // Claimable while level 10 is still to be won.
    auto p = mapAt(9);
    EXPECT_EQ(p->pageGroup->chestState, scene_page::ChestState::Claimable);
    const long long before = coinsManager::coins();
    tapObject("chest");
    wait(300);
    ASSERT_TRUE(p->chestPopup);
    auto prize = std::dynamic_pointer_cast<popup_prize>(p->chestPopup->content());
    ASSERT_TRUE(prize);
    // The amount is random, so it is read from the popup and the balance is checked against this
    // very number.
    const long long count = prize->prize->count;
    EXPECT_GE(count, 12);
    EXPECT_LE(count, 30);
    claim();
    // Before the grant the claim is not written, and the chest takes no second tap.
    wait(700);
    // The claim has been tapped but the prize is still on its way. A claim written this early
    // would lose the prize if the game ended now.
    EXPECT_EQ(app_settings::get(app_settings::collectedChest), 0);
    tapObject("chest");
    wait(1500);
    EXPECT_EQ(coinsManager::coins(), before + count);
    // The value stored is the level of the chest, 10, and not the number of its page.
    EXPECT_EQ(app_settings::get(app_settings::collectedChest), 10);
    EXPECT_FALSE(p->chestPopup) << "no second popup";
    tapObject("chest");
    wait(500);
    EXPECT_FALSE(p->chestPopup);
    EXPECT_EQ(coinsManager::coins(), before + count);

    // The chest of a later page claimed closes every earlier one.
    progress({{"collectedChest", 0}});
    p = mapAt(19);
    tapObject("chest");
    wait(300);
    claim();
    wait(1500);
    EXPECT_EQ(app_settings::get(app_settings::collectedChest), 20);
    ASSERT_TRUE(p->prevPage());
    wait(3000);
    EXPECT_EQ(p->pageGroup->page, 1);
    EXPECT_EQ(p->pageGroup->chestState, scene_page::ChestState::Collected);
    EXPECT_NEAR(p->pageGroup->chest->alpha, 0.6, 1e-9) << "dimmed";
    const long long held = coinsManager::coins();
    tapObject("chest");
    wait(500);
    EXPECT_FALSE(p->chestPopup);
    // A dimmed chest must not pay either, so the balance is checked along with the missing popup.
    EXPECT_EQ(coinsManager::coins(), held);
    // A page ahead: its chest waits.
    p = mapAt(3);
    // The stored claim is still 20 here, yet the chest of level 10 counts as ahead, because the
    // player stands on level 4: progress decides before the claim does.
    EXPECT_EQ(p->pageGroup->chestState, scene_page::ChestState::Ahead);
}

TEST_F(MapItems, ARestartWithAPrizePopupOpenOffersTheChestOrTheSecretAgain) {
    auto p = mapAt(9);
    tapObject("chest");
    wait(1500);
    ASSERT_TRUE(p->chestPopup);
    boot(); // the game is killed with the popup open
    // The progress is set again and the map entered anew, so the states below come from what was
    // stored and not from the page that was open before the restart.
    p = mapAt(9);
    EXPECT_EQ(app_settings::get(app_settings::collectedChest), 0);
    EXPECT_EQ(p->pageGroup->chestState, scene_page::ChestState::Claimable);

    p = mapAt(12);
    // 12 solved makes level 13 the current one, which is where the first secret is armed as long
    // as it is not in the stored list.
    ASSERT_EQ(p->revealingSecret, scene_page::SecretArm::Armed);
    tapObject("secretMessage");
    auto head = p->pageGroup->heads->getMyHead();
    drag(contentOf(head->hitArea), contentOf(item(*p, 2)));
    wait(2000);
    ASSERT_TRUE(p->secretChest);
    tapObject("secretChest");
    wait(1500);
    ASSERT_TRUE(p->secretRevealPopup);
    boot();
    p = mapAt(12);
    // Opening the prize box and its popup writes nothing; the secret is stored only with the
    // grant, so it can be found again after the restart.
    EXPECT_EQ(app_settings::get(app_settings::secretRevealed), nullptr);
    EXPECT_EQ(p->revealingSecret, scene_page::SecretArm::Armed);
}

TEST_F(MapItems, Secret1ByTheBubbleOrTheSpotTapsThenTheHeadOnTheCup) {
    struct Case {
        const char* what;
        bool bySpotTaps;
    };
    for (const auto& c : {Case{"the bubble tapped", false}, Case{"two taps on the spot", true}}) {
        SCOPED_TRACE(c.what);
        // The first round ends with the secret found, so it is forgotten here; otherwise the
        // second round would never be armed.
        progress({{"secretRevealed", nullptr}});
        auto p = mapAt(12);
        ASSERT_EQ(p->revealingSecret, scene_page::SecretArm::Armed);
        ASSERT_TRUE(p->secretGameMessage) << "the bubble on the player's head";
        EXPECT_EQ(item(*p, 2)->key, "rune_cup");
        EXPECT_FALSE(item(*p, 2)->opened);
        if (c.bySpotTaps) {
            tapLevel(13);
            EXPECT_EQ(p->lastTap, ScenePage::TapResult::Secret);
            // The first tap on the spot moves the state from Armed to Hinted and the second from
            // Hinted to Off. Neither opens the level, which is why the scene is checked
            // afterwards.
            EXPECT_EQ(p->revealingSecret, scene_page::SecretArm::Hinted);
            EXPECT_GT(Toast::showing(), 0) << "the toast";
            wait(1200);
            tapLevel(13);
            EXPECT_EQ(p->lastTap, ScenePage::TapResult::Secret);
            EXPECT_EQ(p->revealingSecret, scene_page::SecretArm::Off) << "later taps open levels";
            EXPECT_EQ(Composer::get().currentSceneName(), "scene_page");
        } else {
            tapObject("secretMessage");
            wait(600);
            EXPECT_TRUE(item(*p, 2)->opened) << "the cup opens and beats";
        }
        wait(800);
        // Both ways meet here: whichever was used, the bubble now asks for the drag, and the steps
        // that follow are the same.
        EXPECT_EQ(p->secretGameMessage->text->text(), scene_page::kDragMeText);
        // The head dragged onto the cup.
        auto head = p->pageGroup->heads->getMyHead();
        ASSERT_TRUE(head && head->hitArea);
        drag(contentOf(head->hitArea), contentOf(item(*p, 2)));
        wait(2000);
        ASSERT_TRUE(p->secretChest) << "a prize box comes up at the cup";
        EXPECT_EQ(p->revealingSecret, scene_page::SecretArm::Off);
        // Taken before the box is opened, because this prize pays in four places: one coin and one
        // hint of each of the three kinds.
        const long long coins = coinsManager::coins(), flash = coinsManager::getHints(1),
                        bulb = coinsManager::getHints(2), paint = coinsManager::getHints(3);
        tapObject("secretChest");
        wait(300);
        EXPECT_FALSE(p->secretChest) << "the box is gone";
        ASSERT_TRUE(p->secretRevealPopup);
        EXPECT_EQ(p->secretRevealPopup->prize->type, Prize::Box);
        claim();
        wait(2500);
        EXPECT_EQ(app_settings::get(app_settings::secretRevealed), json({1}));
        EXPECT_EQ(secretsAchievement(), 1);
        EXPECT_EQ(coinsManager::coins(), coins + 1);
        EXPECT_EQ(coinsManager::getHints(1), flash + 1);
        EXPECT_EQ(coinsManager::getHints(2), bulb + 1);
        EXPECT_EQ(coinsManager::getHints(3), paint + 1);
        EXPECT_TRUE(frameUntil([&] { return !p->headerGroup || !p->headerGroup->alive(); }, 5000))
            << "the header leaves by itself";
        // Found: never armed again.
        p = mapAt(12);
        EXPECT_EQ(p->revealingSecret, scene_page::SecretArm::Off);
        tapLevel(13);
        // With the secret found, the same tap on the current spot goes straight to the level,
        // which shows that the arming was what held it back.
        EXPECT_EQ(p->lastTap, ScenePage::TapResult::Board);
        wait(1500);
    }
}

TEST_F(MapItems, Secret2AfterThreeTapsOnTheRuneLetterOfPage6) {
    // 60 solved puts the player on level 61, the first of page 7, so one page back is page 6,
    // where both items are open.
    auto p = mapAt(60);
    ASSERT_TRUE(p->prevPage());
    wait(4500);
    ASSERT_EQ(item(*p, 2)->key, "rune_letter");
    openFact(*p, 2);
    wait(1500);
    auto popup = factPopup(*p);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->secretId, 2);
    for (int tap = 1; tap <= 3; ++tap) {
        tapObject("triviaPicture");
        wait(500);
    }
    // The third tap swaps the fact for the hint and sets the session flag. That flag outlives the
    // popup and changes what the next tap on a fact does.
    EXPECT_EQ(popup->text->text(), popup_trivia::kHintText);
    EXPECT_EQ(SessionVals::get(popup_trivia::kRevealed1), json(true));
    back();
    wait(1000);
    // The next tap on any fact opens the secret instead.
    const long long before = coinsManager::coins();
    openFact(*p, 1);
    wait(300);
    EXPECT_FALSE(factPopup(*p));
    ASSERT_TRUE(p->secretRevealPopup);
    // The flag is used up when the secret opens, so later taps on facts open facts again.
    EXPECT_FALSE(SessionVals::get(popup_trivia::kRevealed1));
    claim();
    wait(2500);
    EXPECT_EQ(coinsManager::coins(), before + 15);
    EXPECT_EQ(app_settings::get(app_settings::secretRevealed), json({2}));
    EXPECT_EQ(secretsAchievement(), 1);
    // Found: the picture's taps change nothing any more, and facts open again.
    openFact(*p, 2);
    wait(1500);
    popup = factPopup(*p);
    ASSERT_TRUE(popup);
    for (int tap = 1; tap <= 3; ++tap) {
        tapObject("triviaPicture");
        wait(500);
    }
    EXPECT_EQ(popup->text->text(), factText(12));
    EXPECT_FALSE(SessionVals::get(popup_trivia::kRevealed1));
}

TEST_F(MapItems, Secret3ByTwoItemsDroppedIntoTheChestOfPage10) {
    // Secret 2 is stored beforehand so that the length of the list, 2 at the end, differs from the
    // id of the secret found, 3.
    progress({{"secretRevealed", {2}}});
    // 95 solved puts the player on level 96, spot 6 of page 10: item 1 is open and can be read,
    // while item 2 would normally wait for spot 8.
    auto p = mapAt(95);
    ASSERT_EQ(item(*p, 1)->key, "rune_letter");
    openFact(*p, 1);
    wait(1500);
    auto popup = factPopup(*p);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->mirrored);
    EXPECT_DOUBLE_EQ(popup->text->xScale, -1);
    EXPECT_DOUBLE_EQ(popup->title->xScale, -1);
    EXPECT_EQ(SessionVals::get(popup_trivia::kRevealed2), json(true)) << "set as it opens";
    back();
    wait(1500);
    // The flag lives just as long as the popup, but closing it makes both items draggable, and
    // item 2 is opened early, at spot 6.
    EXPECT_FALSE(SessionVals::get(popup_trivia::kRevealed2));
    for (int i = 1; i <= 2; ++i) {
        EXPECT_TRUE(item(*p, i)->draggable);
        EXPECT_TRUE(item(*p, i)->opened);
    }
    const Point chest = contentOf(p->pageGroup->chest);
    // Dropped far from the chest: it stays where it was let go.
    const Point first = contentOf(item(*p, 1));
    drag(first, {first.x + 60, first.y - 40});
    wait(500);
    EXPECT_FALSE(item(*p, 1)->inChest);
    EXPECT_EQ(p->removedItems, 0);
    // The start point is measured again, because the first drag left the picture somewhere else.
    drag(contentOf(item(*p, 1)), chest);
    wait(600);
    EXPECT_TRUE(item(*p, 1)->inChest);
    EXPECT_EQ(p->removedItems, 1);
    EXPECT_FALSE(p->secretRevealPopup) << "the popup waits for the second";
    // A picture in the chest takes no more touches.
    const Point gone = contentOf(item(*p, 1));
    // The drag starts on the chest, where the picture now lies. If the picture still took touches,
    // it would follow the finger 200 units to the side.
    drag(chest, {chest.x + 200, chest.y});
    wait(300);
    EXPECT_NEAR(contentOf(item(*p, 1)).x, gone.x, 1e-6);
    const long long before = coinsManager::coins();
    drag(contentOf(item(*p, 2)), chest);
    wait(600);
    EXPECT_EQ(p->removedItems, 2);
    ASSERT_TRUE(p->secretRevealPopup);
    claim();
    wait(2500);
    EXPECT_EQ(coinsManager::coins(), before + 15);
    EXPECT_EQ(app_settings::get(app_settings::secretRevealed), json({2, 3}));
    EXPECT_EQ(secretsAchievement(), 2) << "the list's length";
}

TEST_F(MapItems, TheFactPopupsHooksAndTheTextItShares) {
    // Page 6: taps 1 and 2 pulse the text, tap 3 uncovers the hint, tap 6 again.
    auto p = mapAt(60);
    ASSERT_TRUE(p->prevPage());
    wait(4500);
    openFact(*p, 2);
    wait(1500);
    auto popup = factPopup(*p);
    ASSERT_TRUE(popup);
    for (int tap = 1; tap <= 6; ++tap) {
        SCOPED_TRACE("tap " + std::to_string(tap));
        if (tap == 4) {
            // Clearing the flag lets the count start over, so the flag comes back at tap 6 and not
            // at tap 4. The hint text stays on screen from tap 3 on, which is why text and flag
            // are expected separately.
            SessionVals::set(popup_trivia::kRevealed1, nullptr);
            EXPECT_EQ(popup->tapCount, 0) << "the count starts again";
        }
        tapObject("triviaPicture");
        wait(500);
        const bool hint = tap >= 3;
        EXPECT_EQ(popup->text->text(), hint ? popup_trivia::kHintText : factText(12));
        EXPECT_EQ(SessionVals::get(popup_trivia::kRevealed1).has_value(), tap == 3 || tap == 6);
    }
    back();
    wait(1000);
    // Secret 2 is not found in this test, so a flag left set would make the next tap on a fact
    // open the secret instead of the popup.
    SessionVals::set(popup_trivia::kRevealed1, nullptr);

    // Page 10 once secret 3 is found: the fixed sentence, read plainly; a share still tells
    // the item's own fact. A fact of another page holds no hook.
    platform::share_service::setInstalled({"whatsapp"});
    progress({{"secretRevealed", {3}}});
    p = mapAt(95);
    openFact(*p, 1);
    wait(2000);
    popup = factPopup(*p);
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->mirrored);
    EXPECT_DOUBLE_EQ(popup->text->xScale, 1);
    EXPECT_EQ(popup->text->text(), popup_trivia::kAfterSecret3Text);
    EXPECT_FALSE(SessionVals::get(popup_trivia::kRevealed2));
    popup->share("whatsapp");
    wait(1500);
    ASSERT_EQ(platform::share_service::shares().size(), 1u);
    const auto shared = platform::share_service::shares()[0].value("text", "");
    EXPECT_NE(shared.find(factText(19)), std::string::npos) << shared;
    // Finding the fact does not prove that it was shared alone, so a phrase is also checked to be
    // absent.
    EXPECT_EQ(shared.find("حلق رأس"), std::string::npos);
    back();
    wait(1000);
    // 27 solved puts the player on spot 8 of page 3, where item 2 is open; its fact is entry 6,
    // the one without a title.
    p = mapAt(27);
    openFact(*p, 2);
    wait(1500);
    popup = factPopup(*p);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->secretId, 0);
    EXPECT_EQ(popup->title->text(), "هل تعلم؟") << "a fact without a title";
}

TEST_F(MapItems, Screenshots) {
    for (auto [device, w, h] : {std::tuple{"android-phone", 0, 0}, {"android-tablet", 0, 0}}) {
        SCOPED_TRACE(device);
        const std::string d = device;
        startWith(d, w, h, "/" + d);
        auto p = mapAt(4);
        shot(d + "_page1_level5_scroll_hint");
        // With fact 1 read and the player on spot 8, the scroll lies on item 2. Two pictures on,
        // with 2 claimed, neither item has one and the chest stands out.
        p = mapAt(7, {{"triviaLastClaimed", 1}});
        shot(d + "_page1_level8");
        p = mapAt(9, {{"triviaLastClaimed", 2}});
        wait(1500);
        shot(d + "_page1_chest_claimable");
        openFact(*p, 2);
        wait(2000);
        shot(d + "_fact_popup");
        back();
        wait(1000);
        tapObject("chest");
        wait(2500);
        shot(d + "_chest_prize");
        // The mirrored text needs secret 3 unfound, and the bubble in the last picture needs
        // secret 1 unfound, so the list is cleared for both.
        p = mapAt(95, {{"secretRevealed", nullptr}});
        openFact(*p, 1);
        wait(2200);
        shot(d + "_page10_mirrored");
        back();
        p = mapAt(12);
        wait(1500);
        shot(d + "_secret1_bubble");
    }
}

} // namespace
