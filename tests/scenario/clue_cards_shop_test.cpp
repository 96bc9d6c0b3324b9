// Paid flips, enlarged cards and the hint shop, played through the whole game headless in a small
// host scene: a board group with a letter grid and a deck of clue cards, and a hint footer whose
// buttons open the shop when their count is 0. Taps and the back key go through the game's own
// touch and back-key chain on the virtual clock. Pictures land in scenario-out/ to look at.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/runner.h"
#include "cards/CardsManager.h"
#include "cards/FlipHintManager.h"
#include "cards/Hint.h"
#include "cards/PendingSpend.h"
#include "cards/popup_buyHints.h"
#include "cards/popup_buyHintsConfirm.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/native.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "platform/analytics.h"
#include "rewards/aches/Aches.h"
#include "social/UserDataSyncManager.h"
#include "support/remote_values.h"
#include "support/scenario.h"
#include "ui/Toast.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

// The footer of the level board as far as the shop needs it: three hint buttons that use a hint
// or, with none left, open the shop.
class TestFooter : public HintFooter {
  public:
    // Builds a footer with its three buttons and puts it into the parent. The constructor is
    // private, so a footer starts out owned by a shared_ptr, which shared_from_this() in the tap
    // path depends on.
    static std::shared_ptr<TestFooter> make(Group* parent) {
        std::shared_ptr<TestFooter> f(new TestFooter());
        parent->insert(f);
        f->name = "footer";
        const char* names[] = {"footerFlash", "footerBulb", "footerPaint"};
        for (int k = 1; k <= 3; ++k) {
            // The buttons stand 300 apart around the footer's own origin: k = 1 gives x = -300, k
            // = 2 gives 0 and k = 3 gives 300.
            auto b = Rect::create(-300 + 300.0 * (k - 1), 0, 160, 140, f.get());
            b->name = names[k - 1];
            b->setFillColor(0.2, 0.5 + 0.1 * k, 0.3);
            // The footer owns its buttons and they hold this listener, so a strong pointer
            // captured here would form a cycle that keeps the footer alive. The weak one is locked
            // anew at each tap.
            std::weak_ptr<TestFooter> weak = f;
            b->addEventListener("tap", [weak, k](Event&) {
                auto self = weak.lock();
                // While the shop has the footer disabled the tap does nothing, yet the listener
                // still returns true, so the touch counts as handled.
                if (self && self->isEnabled) self->hintClicked(k);
                return true;
            });
            f->buttons[k - 1] = b;
        }
        return f;
    }
    DisplayObjectPtr getButton(std::optional<int> kind) override {
        // Kinds run from 1 to 3 and the array from 0, so kind 2 is buttons[1]. Without a kind, or
        // with one out of range, the caller gets the whole footer.
        if (kind && *kind >= 1 && *kind <= 3) return buttons[*kind - 1];
        return shared_from_this();
    }
    // Uses one hint of the kind or, when the count is 0 or less, opens the shop for it and takes
    // nothing. The taps in the shop tests enter here, since openLevel sets the three counts to 0.
    void hintClicked(int kind) {
        if (coinsManager::getHints(kind) <= 0) {
            showBuyHintDialog(std::static_pointer_cast<TestFooter>(shared_from_this()), kind);
            return;
        }
        // The conditional picks which field of the change receives -1. A kind that is neither
        // FLASH nor BULB is charged to paint, so kinds have to be within 1 to 3 before they get
        // here.
        coinsManager::CoinsChange c;
        (kind == Hint::FLASH ? c.flash : kind == Hint::BULB ? c.bulb : c.paint) = -1;
        coinsManager::update(c);
    }
    std::shared_ptr<Rect> buttons[3];

  private:
    TestFooter() = default;
};

// What the host scene shows: the clue entries of its level.
json g_entries;

// Sets up the board, the deck and the footer when the scene is created. It reads g_entries at that
// moment, so a test fills g_entries before it calls openLevel; a later change would not reach the
// deck.
struct CardsHost : Scene {
    void create(SceneEvent&) override {
        board = Group::create(view().get());
        board->name = "board";
        auto grid = Rect::create(540, 1150, 900, 700, board.get());
        // The picture test finds the grid by this name to check where it stands among the board's
        // children.
        grid->name = "grid";
        grid->setFillColor(0.85, 0.8, 0.65);
        std::vector<std::shared_ptr<Clue>> records;
        for (const auto& e : g_entries)
            records.push_back(Clue::create(e));
        CardsManager::Options o;
        o.parent = board.get();
        o.clues = Clue::cardList(records, false);
        // The deck gets the addresses of the scene's own solved list and palette, not values, so
        // these members belong to the scene and have to stay in place while the deck uses them.
        o.solvedClues = &solved;
        o.tilesColors = &palette;
        o.top = 150;
        deck = CardsManager::create(o);
        deck->showupCards();
        footer = TestFooter::make(view().get());
        footer->x = 540;
        footer->y = 1800;
    }
    GroupPtr board;
    std::shared_ptr<CardsManager> deck;
    std::shared_ptr<TestFooter> footer;
    std::vector<int> solved;
    TilesPalette palette{{5, 1}};
};

// Runs one test in the order g_entries, start, openLevel, then host() for the deck and footer.
// Each test asks host() again after a restart, because the old scene goes with the old game.
class CardsScenario : public ::testing::Test {
  protected:
    // Starts a game with a new runner. With fresh false the directory of the previous start is
    // kept, so the new game finds the settings the old one saved; that is how a restart is played.
    void start(const std::string& name, bool fresh = true) {
        if (fresh) dir = vendrix::testing::outDir(name);
        game = std::make_unique<app::App>(vendrix::testing::headlessOptions(dir, 540, 960));
        ASSERT_TRUE(game->init());
        // Held coins and the sync hold are reached through static calls and are not part of the
        // App object, so they are reset for each new game, or one run's state could leak into the
        // next.
        PendingSpend::reset();
        UserDataSyncManager::resetForNewRun();
        Composer::get().registerScene("cards_host", [] { return std::make_shared<CardsHost>(); });
        runner = std::make_unique<app::Runner>(*game);
    }
    // Opens the host scene on a level the player is playing for the first time.
    void openLevel(long long level, long long coins) {
        // Level 25 is stored as opened last and 24 as the highest solved, which makes 25 a level
        // that is still unsolved.
        app_settings::set(app_settings::lastOpenedLevelKey, level);
        app_settings::set(app_settings::maxSolvedLevelKey, level - 1);
        coinsManager::Values v;
        v.coins = coins;
        // With no hints left, a tap on any footer button opens the shop instead of using a hint.
        v.flash = v.bulb = v.paint = 0;
        coinsManager::setValues(v);
        // The extra 600 ms after the scene is reached let the cards finish coming in before a test
        // taps them.
        run(R"([{"goto": "cards_host"}, {"wait_until": {"scene": "cards_host"}, "timeout": 2000},
                {"wait": 600}])");
    }
    // Ends the game and starts another on the same directory. The runner was built on *game and
    // goes first; the empty name is not used, since start keeps dir when fresh is false.
    void restart() {
        runner.reset();
        game.reset();
        start("", false);
    }
    // The cast is unchecked and the result is dereferenced at once, so this may be called only
    // after openLevel has brought up the host scene.
    CardsHost& host() {
        return *std::static_pointer_cast<CardsHost>(Composer::get().getScene("cards_host"));
    }
    // A failed ASSERT returns from this helper only and the test that called it goes on, so after
    // a broken script the first reported failure is the one to read.
    void run(const std::string& script) {
        ASSERT_TRUE(runner->run(json::parse(script))) << runner->error();
    }
    // Taps the middle of the object's bounds on the screen: a span of 100 to 300 is tapped at 200.
    // The bounds are read at the call, so a moving object is tapped where it stood then.
    void tapAt(const DisplayObject& o) {
        const Bounds b = o.contentBounds();
        run(json::array({{{"tap", {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2}}}}).dump());
    }
    void wait(double ms) { run(json::array({{{"wait", ms}}}).dump()); }
    void key(const std::string& k) { run(json::array({{{"key", k}}}).dump()); }
    void shot(const std::string& file) {
        run(json::array({{{"shot", (dir / file).string()}}}).dump());
    }
    void TearDown() override {
        // The runner goes before the game it was built on, as in restart.
        runner.reset();
        game.reset();
    }
    std::filesystem::path dir;
    std::unique_ptr<app::App> game;
    std::unique_ptr<app::Runner> runner;
};

// The coins_spent achievement as far as it has come: sent, or waiting for the game services.
double coinsSpent() {
    // The buying test compares two readings of this, so progress made before its purchase does not
    // count.
    return vendrix::testing::achievementProgress("coins_spent");
}

json question(const std::string& q, const std::string& a) {
    return {{"q", q}, {"a", a}, {"t", "سؤال"}};
}

// Card 1 turns to a picture for two coins; cards 2 and 3 are plain questions.
json flipLevel(int price) {
    json first = question("ما هي الفاكهة الحمراء؟", "تفاحة");
    // The price stands in the entry of the front, beside "f2", and not inside the back face's own
    // entry.
    first["c"] = price;
    first["f2"] = {{"img", "apple.png"}};
    return json::array(
        {first, question("ما هو لون السماء؟", "أزرق"), question("ما هو أكبر كوكب؟", "المشتري")});
}

// Follows the wallet through four stages: 10 to 8 for the first turn, still 8 for turning back and
// over again, still 8 after a restart, and 6 once the next level charges anew.
TEST_F(CardsScenario, AFlipIsPaidOncePerCardAndLevelAndKeptAfterARestart) {
    g_entries = flipLevel(2);
    start("cards_flip_paid");
    openLevel(25, 10);
    auto card = host().deck->getCardAtIndex(1);
    ASSERT_TRUE(card->front.priceLabel) << "the first turn shows its price";
    shot("flip_price.png");
    tapAt(*card->front.flipArea);
    // At 300 ms the turn is still under way: the back face is already visible, but the card is
    // narrower than 0.9. The second 300 ms complete it, and the payment is checked after that.
    wait(300);
    EXPECT_TRUE(card->backContent->group->isVisible);
    EXPECT_LT(card->cardGroup->xScale, 0.9);
    shot("flip_mid.png"); // the back face widening again, half way round
    wait(300);
    EXPECT_EQ(coinsManager::coins(), 8) << "2 coins on level 25 are taken without asking";
    EXPECT_TRUE(card->backShowing());
    // The record holds one level and, for each paid card, a key of level and card number, so card
    // 1 of level 25 is "25_1".
    EXPECT_EQ(app_settings::get(app_settings::flipPaid),
              json({{"level", 25}, {"cards", {{"25_1", true}}}}));
    shot("flip_back.png");

    // Back to the front for free, and over again without a second charge.
    tapAt(*card->backContent->flipArea);
    wait(500);
    EXPECT_FALSE(card->backShowing());
    tapAt(*card->front.flipArea);
    wait(500);
    EXPECT_TRUE(card->backShowing());
    EXPECT_EQ(coinsManager::coins(), 8);

    // After a restart the level still knows the turn was paid.
    restart();
    // openLevel writes the wallet anew, so it is given the 8 coins that were left. It does not
    // touch the record of paid turns, which therefore has to come from the saved settings.
    openLevel(25, 8);
    // The card is fetched again because the earlier pointer belongs to the deck of the game that
    // has ended.
    card = host().deck->getCardAtIndex(1);
    EXPECT_FALSE(card->front.priceLabel);
    tapAt(*card->front.flipArea);
    wait(500);
    EXPECT_TRUE(card->backShowing());
    EXPECT_EQ(coinsManager::coins(), 8);

    // The next level pays again, and its record replaces the old one.
    restart();
    openLevel(26, 8);
    card = host().deck->getCardAtIndex(1);
    EXPECT_TRUE(card->front.priceLabel);
    tapAt(*card->front.flipArea);
    wait(500);
    EXPECT_EQ(coinsManager::coins(), 6);
    EXPECT_EQ(app_settings::get(app_settings::flipPaid),
              json({{"level", 26}, {"cards", {{"26_1", true}}}}));
}

// Tries a turn that costs 5 in three ways: with 4 coins it is refused by a toast, with 6 it is
// cancelled at the question, and with 6 again it is confirmed, which leaves 1.
TEST_F(CardsScenario, TooFewCoinsForAFlipTurnNothingAndACancelledConfirmationTakesNothing) {
    g_entries = flipLevel(5);
    start("cards_flip_short");
    openLevel(25, 4);
    auto card = host().deck->getCardAtIndex(1);
    tapAt(*card->front.flipArea);
    wait(300);
    // Checked while the toast is still up; the longer wait that follows gives a wrongly started
    // turn time to show itself.
    EXPECT_EQ(Toast::showing(), 1) << FlipHintManager::kTooFewCoins;
    wait(800);
    EXPECT_FALSE(card->backShowing());
    EXPECT_EQ(coinsManager::coins(), 4);
    // A refused turn leaves no record at all, not even an empty one for the level.
    EXPECT_TRUE(app_settings::get(app_settings::flipPaid).is_null());

    // Five coins on level 25 ask first (the price reaches the warning's 3): "إلغاء" takes nothing,
    // "إقلب" pays.
    coinsManager::Values v;
    v.coins = 6;
    coinsManager::setValues(v);
    tapAt(*card->front.flipArea);
    // The button can exist before its popup has finished opening, so the script waits another 500
    // ms before the tap.
    run(R"([{"wait_until": {"object": "popupButton_negative"}, "timeout": 1000}, {"wait": 500},
            {"tap": "popupButton_negative"}, {"wait": 900}])");
    EXPECT_FALSE(card->backShowing());
    EXPECT_EQ(coinsManager::coins(), 6);
    // After the cancel the card still shows its front and nothing counts as paid, so the same tap
    // asks the question again.
    tapAt(*card->front.flipArea);
    run(R"([{"wait_until": {"object": "popupButton_positive"}, "timeout": 1000}, {"wait": 500},
            {"tap": "popupButton_positive"}, {"wait": 1200}])");
    EXPECT_TRUE(card->backShowing());
    EXPECT_EQ(coinsManager::coins(), 1);
}

TEST_F(CardsScenario, AQuestionCardEnlargesAndClosesByATapAndByTheBackKey) {
    g_entries = json::array({question("ما هو لون السماء في يوم صافٍ؟", "أزرق"),
                             question("ما هو أكبر كوكب؟", "المشتري")});
    start("cards_enlarge_question");
    openLevel(25, 10);
    auto& c = Composer::get();
    // The checks compare with this starting count, so they hold however many back handlers the
    // scene itself has registered.
    const size_t handlers = c.popupBack.size();
    auto card = host().deck->getCardAtIndex(1);
    tapAt(*card->cardGroup);
    // 100 ms is early enough that the copy is still growing. That it still shows 300 ms after the
    // key proves that neither the tap nor the key closed it.
    wait(100);
    // Touches during the growth do nothing; the back key is taken and does nothing either.
    run(R"([{"tap": [270, 80]}])");
    key("back");
    wait(300);
    auto& enlarger = host().deck->enlarger();
    ASSERT_TRUE(enlarger.showing());
    EXPECT_FALSE(card->isVisible);
    EXPECT_EQ(c.popupBack.size(), handlers + 1);
    // The step is added to the card's scale, not multiplied with it: a card at 1.0 gives a copy at
    // 1.3.
    EXPECT_NEAR(enlarger.copy()->xScale, card->xScale + 0.3, 1e-6);
    shot("enlarged_question.png");

    // A touch on the copy of a text card reaches the backdrop and closes it.
    tapAt(*enlarger.copy()->cardGroup);
    wait(600);
    EXPECT_FALSE(enlarger.showing());
    EXPECT_TRUE(card->isVisible);
    EXPECT_EQ(c.popupBack.size(), handlers);

    // The second round closes the copy by the back key, which also shows that a card can be
    // enlarged again after its copy was closed.
    tapAt(*card->cardGroup);
    wait(400);
    ASSERT_TRUE(enlarger.showing());
    key("back");
    wait(600);
    EXPECT_FALSE(enlarger.showing());
    EXPECT_EQ(c.popupBack.size(), handlers);
    EXPECT_FALSE(native::exitRequested()) << "the key went to the copy, not to the game";
}

TEST_F(CardsScenario, APictureIsEnlargedTwiceAndTheBackKeyReturnsAndClosesInOneGo) {
    g_entries = json::array({{{"img", "apple.png"}, {"a", "تفاحة"}, {"t", "ما هذا؟"}},
                             question("ما هو أكبر كوكب؟", "المشتري")});
    start("cards_enlarge_picture");
    openLevel(25, 10);
    // Clears the reported events after the level has opened, so the list read at the end holds
    // what the enlarging itself reports.
    platform::resetReportRecord();
    auto& c = Composer::get();
    const size_t handlers = c.popupBack.size();
    auto card = host().deck->getCardAtIndex(1);
    ASSERT_TRUE(CardEnlarger::showsPicture(*card));
    auto picture = card->front.qBody;
    // Taken before the first tap, as the resting place the picture must have again after both
    // steps are undone.
    const double restScale = picture->xScale, restY = picture->y;
    tapAt(*card->cardGroup);
    wait(500);
    auto& enlarger = host().deck->enlarger();
    ASSERT_TRUE(enlarger.showing());
    EXPECT_FLOAT_EQ(card->dots->alpha, 0) << "the dots make room for the picture";
    shot("enlarged_picture.png");

    auto copy = enlarger.copy();
    tapAt(*copy->cardGroup);
    wait(900);
    EXPECT_TRUE(enlarger.secondStep());
    EXPECT_DOUBLE_EQ(copy->rotation, 90);
    const auto& d = Display::get();
    // The expected scale comes from the copy's own unscaled size and the size of the screen, so
    // the check holds if the card's measures change.
    const double target =
        CardEnlarger::secondStepScale(copy->cardWidth, copy->cardGroup->localBounds().height(),
                                      d.contentWidth(), d.contentHeight());
    EXPECT_NEAR(copy->xScale, target, 1e-6);
    // Each of the two steps adds a back handler of its own.
    EXPECT_EQ(c.popupBack.size(), handlers + 2);
    EXPECT_EQ(host().board->children().front()->name, "grid") << "the grid goes to the back";
    shot("enlarged_picture_turned.png");

    // A single press has to undo both steps, so the wait is long enough for the turn back and the
    // closing, one after the other.
    key("back");
    wait(1500);
    EXPECT_FALSE(enlarger.showing());
    EXPECT_EQ(c.popupBack.size(), handlers);
    EXPECT_TRUE(card->isVisible);
    EXPECT_FLOAT_EQ(card->dots->alpha, 1);
    EXPECT_DOUBLE_EQ(picture->xScale, restScale) << "the picture is back where it was";
    EXPECT_DOUBLE_EQ(picture->y, restY);
    std::vector<std::string> steps;
    for (const auto& e : platform::reportRecord().events)
        if (e["name"] == "image_scale") steps.push_back(e["fields"]["enlarge"]);
    // One event for each step, in order; returning and closing add none.
    EXPECT_EQ(steps, (std::vector<std::string>{"1", "2"}));
}

TEST_F(CardsScenario, LeavingTheLevelWithACopyOpenTakesItsBackHandlersAlong) {
    g_entries = json::array(
        {{{"img", "apple.png"}, {"a", "تفاحة"}}, question("ما هو أكبر كوكب؟", "المشتري")});
    start("cards_enlarge_leave");
    openLevel(25, 10);
    auto& c = Composer::get();
    const size_t handlers = c.popupBack.size();
    tapAt(*host().deck->getCardAtIndex(1)->cardGroup);
    wait(500);
    tapAt(*host().deck->enlarger().copy()->cardGroup);
    wait(900);
    // Checked as a precondition: without both handlers in place, the return to the starting count
    // below would prove nothing.
    ASSERT_EQ(c.popupBack.size(), handlers + 2);
    // There is no wait between this call and the checks, so destroy has to remove the handlers,
    // the copy and the backdrop at once and cannot leave them to an animation.
    host().deck->destroy();
    EXPECT_EQ(c.popupBack.size(), handlers);
    EXPECT_FALSE(host().view()->findByName("enlargedCard"));
    EXPECT_FALSE(host().board->findByName("enlargeBackdrop"));
}

// The flash shop with the default packs: 10 for 1, 50 for 6, 100 for 15, and the box for 200.
TEST_F(CardsScenario, BuyingAPackWithJustEnoughCoinsDeliversItAtTheEndOfItsFlight) {
    g_entries = json::array({question("ما هو أكبر كوكب؟", "المشتري")});
    start("cards_shop_buy");
    // 50 coins are exactly the price of the second pack, so this also tests the limit where price
    // and wallet are equal.
    openLevel(25, 50);
    const double spentBefore = coinsSpent();
    run(R"([{"tap": "footerFlash"}, {"wait": 1200}])");
    ASSERT_TRUE(popup_buyHints::busy());
    // An open shop holds the sync and disables the footer; the end of the test checks that both
    // are released again.
    EXPECT_TRUE(UserDataSyncManager::isHold());
    EXPECT_FALSE(host().footer->isEnabled);
    shot("shop_flash.png");
    run(R"([{"tap": "pack2"}, {"wait_until": {"object": "confirmGrant"}, "timeout": 1000},
            {"wait": 1600}])");
    shot("shop_confirm.png");
    // The wallet still has 50, but 50 are held, so 50 - 50 = 0 are available to anything else.
    EXPECT_EQ(PendingSpend::available(), 0) << "the price is held from the tap";
    EXPECT_EQ(coinsManager::coins(), 50) << "nothing is taken before the delivery";
    // The button is tapped twice on purpose. A second delivery would show as 12 hints instead of
    // 6.
    run(R"([{"tap": "confirmGrant"}, {"tap": "confirmGrant"}, {"wait": 1000}])");
    // One second after the tap the prize is still on its way, so neither coins nor hints have
    // changed; 1200 ms later both have.
    EXPECT_EQ(coinsManager::coins(), 50);
    EXPECT_EQ(coinsManager::flash(), 0);
    wait(1200);
    EXPECT_EQ(coinsManager::coins(), 0);
    EXPECT_EQ(coinsManager::flash(), 6) << "delivered once";
    EXPECT_EQ(PendingSpend::held(), 0);
    EXPECT_DOUBLE_EQ(coinsSpent() - spentBefore, 50);
    wait(1000);
    EXPECT_FALSE(popup_buyHints::busy());
    EXPECT_FALSE(UserDataSyncManager::isHold());
    EXPECT_TRUE(host().footer->isEnabled);
}

TEST_F(CardsScenario, TooFewCoinsForAPackLeadToTheGetCoinsQuestionAndTheShopStaysOpen) {
    g_entries = json::array({question("ما هو أكبر كوكب؟", "المشتري")});
    start("cards_shop_short");
    // 49 is one coin short of the second pack's 50, but enough for the first pack at 10.
    openLevel(25, 49);
    run(R"([{"tap": "footerFlash"}, {"wait": 1200}, {"tap": "pack2"},
            {"wait_until": {"object": "popupButton_negative"}, "timeout": 1000}, {"wait": 400}])");
    auto message = host().view()->findByName("popupButton_negative");
    EXPECT_TRUE(message);
    shot("shop_short.png");
    run(R"([{"tap": "popupButton_negative"}, {"wait": 900}])");
    EXPECT_TRUE(popup_buyHints::busy()) << "the shop is still open";
    EXPECT_EQ(popup_buyHintsConfirm::openCount(), 0);
    EXPECT_EQ(coinsManager::coins(), 49);
    // The pack that costs 10 passes.
    run(R"([{"tap": "pack1"}, {"wait_until": {"object": "confirmGrant"}, "timeout": 1000}])");
    EXPECT_EQ(popup_buyHintsConfirm::openCount(), 1);
}

TEST_F(CardsScenario, TappingTheFooterWhileTheConfirmationShowsOpensNoSecondShop) {
    g_entries = json::array({question("ما هو أكبر كوكب؟", "المشتري")});
    start("cards_shop_footer");
    // With 60 coins, buying the pack for 50 leaves 10, too few to buy it twice.
    openLevel(25, 60);
    run(R"([{"tap": "footerFlash"}, {"wait": 1200}, {"tap": "pack2"},
            {"wait_until": {"object": "confirmGrant"}, "timeout": 1000}, {"wait": 1200}])");
    // The footer stands above the confirmation's overlay and takes the tap; no shop opens.
    run(R"([{"tap": "footerFlash"}, {"wait": 1200}, {"tap": "footerPaint"}, {"wait": 1200}])");
    EXPECT_FALSE(host().view()->findByName("popup_buyHints"));
    // The direct call is refused as well, so the guard lies in showBuyHintDialog and not just in
    // the footer's disabled state.
    EXPECT_FALSE(showBuyHintDialog(host().footer, Hint::FLASH));
    // Even a shop opened some other way cannot spend the held coins a second time.
    auto second = popup_buyHints::create({Hint::FLASH, host().footer});
    // Shows the popup without going through showBuyHintDialog, and so gets past its guard.
    comm_utils::showPopup(second);
    wait(1200);
    second->packTapped(1);
    wait(100);
    // 60 - 50 held leaves 10 free. The count stays at the one confirmation already open, so the
    // second shop got none of its own.
    EXPECT_EQ(popup_buyHintsConfirm::openCount(), 1) << "50 of 60 coins are held";
    if (auto box = second->getPopup()) box->close();
    // The message from the refused pack is dismissed first so that the first confirmation's button
    // can be reached; its purchase then goes through as usual, 60 - 50 = 10.
    run(R"([{"wait": 1200}, {"tap": "popupButton_negative"}, {"wait": 600},
            {"tap": "confirmGrant"}, {"wait": 3000}])");
    EXPECT_EQ(coinsManager::coins(), 10);
    EXPECT_EQ(coinsManager::flash(), 6);
    EXPECT_GE(coinsManager::coins(), 0);
}

TEST_F(CardsScenario, AMalformedRemotePackListShowsOnlyItsSoundEntries) {
    g_entries = json::array({question("ما هو أكبر كوكب؟", "المشتري")});
    start("cards_shop_malformed");
    testing_support::RemoteValues remote;
    // One entry is sound, 4 for 40. The others have a negative price, a price that is not whole, a
    // count given as a string, a count of 0, and a number where an object belongs. The values are
    // set before the shop opens and reads them.
    remote.set("buyHintsFlash", json::array({{{"price", -5}, {"count", 3}},
                                             {{"price", 10.5}, {"count", 1}},
                                             {{"price", 20}, {"count", "6"}},
                                             {{"price", 40}, {"count", 4}},
                                             {{"price", 5}, {"count", 0}},
                                             7}));
    openLevel(25, 100);
    run(R"([{"tap": "footerFlash"}, {"wait": 1200}])");
    auto shop =
        std::dynamic_pointer_cast<popup_buyHints>(host().view()->findByName("popup_buyHints"));
    ASSERT_TRUE(shop);
    ASSERT_EQ(shop->packs.size(), 2u); // the one sound pack, then the box
    EXPECT_EQ(shop->packs[0].price, 40);
    EXPECT_EQ(shop->packs[0].prize->count, 4);
    // The box does not count in the placing of the packs: with one pack beside it, the pack still
    // stands at 0.
    EXPECT_DOUBLE_EQ(shop->packs[0].group->x, 0) << "a single pack stands in the middle";
    EXPECT_TRUE(shop->packs[1].isBox);
    shot("shop_malformed.png");
}

TEST_F(CardsScenario, TheBoxFliesToTheFooterAndPaysInOneChangeAndTheBackKeyWaits) {
    g_entries = json::array({question("ما هو أكبر كوكب؟", "المشتري")});
    start("cards_shop_box");
    openLevel(25, 200);
    run(R"([{"tap": "footerBulb"}, {"wait": 1200}, {"tap": "packBox"},
            {"wait_until": {"object": "confirmGrant"}, "timeout": 1000}, {"wait": 1600},
            {"key": "back"}, {"wait": 600}])");
    EXPECT_EQ(popup_buyHintsConfirm::openCount(), 1) << "only its button ends the confirmation";
    EXPECT_FALSE(native::exitRequested());
    // Taken just before the purchase, to tell one wallet change from several.
    const size_t eventsBefore = coinsManager::dumpSection()["events"].size();
    run(R"([{"tap": "confirmGrant"}, {"wait": 1000}])");
    // Looked up one second after the tap, when the prize has arrived over the footer but has not
    // yet been taken out of the view.
    auto prize = host().view()->findByName("hintPrize");
    ASSERT_TRUE(prize);
    // Compares the horizontal middles only, to within 1 unit; the height at which the box stops is
    // not checked.
    const Bounds at = prize->contentBounds(), footer = host().footer->contentBounds();
    EXPECT_NEAR((at.xMin + at.xMax) / 2, (footer.xMin + footer.xMax) / 2, 1)
        << "the box flies to the middle of the footer";
    wait(1500);
    EXPECT_EQ(coinsManager::coins(), 0);
    // The box gives 10 of each kind, although the shop was opened from the bulb button.
    EXPECT_EQ(coinsManager::flash(), 10);
    EXPECT_EQ(coinsManager::bulb(), 10);
    EXPECT_EQ(coinsManager::paint(), 10);
    EXPECT_EQ(coinsManager::dumpSection()["events"].size(), eventsBefore + 1)
        << "hints and price in a single wallet change";
    EXPECT_DOUBLE_EQ(host().footer->buttons[1]->xScale, 1) << "no hint button beats for the box";
}

TEST_F(CardsScenario, TheShopLeadsToTheFreeCoinsOverItself) {
    g_entries = json::array({question("ما هو أكبر كوكب؟", "المشتري")});
    start("cards_shop_free");
    openLevel(25, 5);
    run(R"([{"tap": "footerPaint"}, {"wait": 1200}])");
    // Whether the button appears depends on an offer being available, so without one the test is
    // skipped and does not fail.
    if (!host().view()->findByName("getCoinsButton")) GTEST_SKIP() << "no free offer stands";
    run(R"([{"tap": "getCoinsButton"}, {"wait": 1200}])");
    auto offers = host().view()->findByName("popup_GetCoins");
    ASSERT_TRUE(offers);
    EXPECT_TRUE(host().view()->findByName("popup_buyHints")) << "the shop stays beneath";
    shot("get_coins.png");
    // The back key closes the offers first, then the shop.
    run(R"([{"key": "back"}, {"wait": 1200}])");
    EXPECT_FALSE(host().view()->findByName("popup_GetCoins"));
    EXPECT_TRUE(popup_buyHints::busy());
    run(R"([{"key": "back"}, {"wait": 1200}])");
    EXPECT_FALSE(popup_buyHints::busy());
    // The footer is released when the shop itself closes, the second of the two back presses.
    EXPECT_TRUE(host().footer->isEnabled);
}

} // namespace
