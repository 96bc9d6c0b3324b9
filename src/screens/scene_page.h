// The map page: one page of a book as an open book with its winding path of ten level spots. It
// finds the player's current level, book and page, draws the spots in their states (closed,
// reached, current with its walking fill mark and pulse, coming soon past the last level), opens
// a level on a tap, turns pages behind moving masks, and opens spots in place when the progress
// rises while it shows. Each page also carries two items whose facts pay a few coins to a reader,
// a chest that pays once at the page's last level, and on the first book three hidden secrets.
// Every entry builds the whole page afresh from the settings; nothing of a page, its timers or its
// tweens survives a hide.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cards/CallSeq.h"
#include "core/comm/PopupContainer.h"
#include "core/comm/utils_screen.h"
#include "engine/composer.h"
#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/shapes.h"
#include "engine/snapshot.h"
#include "engine/text.h"
#include "engine/timer.h"
#include "rewards/Prize.h"
#include "rewards/ResourcesHeader.h"
#include "rewards/popup_prize.h"
#include "screens/AdBanner.h"
#include "screens/HeadsView.h"
#include "screens/TriviaData.h"
#include "screens/pageData.h"
#include "social/FriendsManager.h"
#include "ui/DText.h"
#include "ui/GameMessage.h"
#include "ui/SkeletonView.h"
#include "ui/SpineButton.h"
#include "ui/popup.h"

namespace vendrix::scene_page {

inline constexpr const char* kName = "scene_page";
inline constexpr const char* kNumberColor = "#835435"; // reached and current spots
inline constexpr const char* kClosedColor = "#d8b77a"; // spots ahead
inline constexpr const char* kPulseColor = "#CD9658";  // the current spot's glow
inline constexpr double kTurnSpeed = 1.3;              // page turns run this much faster

enum class SpotState { Closed, Reached, Current, ComingSoon };
// The state of the spot of level L when the current level is C.
SpotState spotState(long long level, long long current);

// ---- where the map opens ----

struct Entry {
    long long curLevel = 1;
    int book = 1; // myCurrBook
    int page = 1; // myCurrPage, the home page of the visit
};
// Clears a page- or book-completed key that does not belong to the highest solved level (the
// game was left before the map could take it): a book key stands only when that level ends its
// book, a page key only when it ends a page inside a book, and each must name that book or page.
void clearStaleCompletionKeys();
// The current level, book and home page for the entry params ({bookIndex}, {fromScene}, none).
// Clears stale completion keys first.
Entry findEntry(const nlohmann::json& params);

// ---- the update rule ----

struct UpdateRule {
    std::set<long long> forced, optional;
    std::string msg;
};
enum class UpdateAsk { None, Forced, Optional };
// Reads the remote rule; without a value the rule loaded before stays (none at first).
void loadUpdateRule();
const std::optional<UpdateRule>& updateRule();
void forgetUpdateRule(); // a new run, in tests
// What a tap on level L must ask first. An optional ask is remembered (updatePopupShown = L), so
// it comes once per level and never for optional levels below the highest asked.
UpdateAsk checkUpdate(long long level);

// ---- friends and the completion flow ----

// What is told to friends when a page or a book is completed: "الصفحة الأولى من كتاب " + title,
// "الكتــاب الأول - " + title + " - ".
std::string pageAnnouncement(int page, std::string_view bookTitle);
std::string bookAnnouncement(int book, std::string_view bookTitle);
// Whether completed page or book n is announced: from start on, every freq-th one; a freq of 0 or
// less announces start alone.
bool announces(long long n, long long start, long long freq);
// The pushes the map asked the backend to send this run: {"function", "data"}.
const std::vector<nlohmann::json>& pushes();
void forgetPushes();

// The made-up players a signed-out player is shown: on the base level of the page that holds the
// current level plus the offset.
struct FakePlayer {
    const char* id;
    const char* name;
    int offset;
    const char* country;
    const char* avatar;
};
inline constexpr FakePlayer kFakePlayers[] = {
    {"LOCAL_OMAR_ID", "عمر ⚽", 2, "palestine", "a32.png"},
    {"LOCAL_SARA_ID", "سارة 🌸", 7, "egypt", "b24.png"},
    {"LOCAL_YOUSEF_ID", "يوسف 🌙", 9, "saudia", "a1.png"},
};
// Drops the made-up players' records from the user data cache.
void forgetFakePlayers();

// ---- items, chest and secrets ----

// The two-tone looks of an item picture.
struct ItemLook {
    const char *dark, *light;
};
inline constexpr ItemLook kOpenedLook{"#835435", "#fefcee"};
inline constexpr ItemLook kClosedLook{"#d8b77a", "#ffffff"};
inline constexpr const char* kFactTitle = "هل تعلم؟"; // the title of a fact that has none
inline constexpr double kReadingMs = 2800;            // a fact read longer than this pays
inline constexpr const char* kCoinSource = "trivia";

// Where a page stands from the home page of the visit.
enum class PagePlace { Before, Home, After };
// Whether item i of a page shows opened, and whether it is revealed (tappable for its fact), with
// s the page's current spot and openingSpot the item's.
bool itemOpened(PagePlace place, int openingSpot, int s);
bool itemRevealed(PagePlace place, int openingSpot, int s);
// A fact the map shows: one with a text that is not only spaces.
std::optional<TriviaData::Fact> itemFact(int book, int factIndex);

enum class ChestState { Ahead, Claimable, Collected };
ChestState chestState(long long current, long long lastLevel, long long collected);
// The chest's coins by the rule {least, most, mean, variance} (a normal draw, taken up to the next
// whole number, until one falls within the bounds; the mean after ten misses) or, with another
// number of entries, a whole number from the first entry to the second. A rule of fewer than two
// numbers counts as the default. uniform gives numbers in [0, 1).
long long chestPrizeCount(const nlohmann::json& rule, const std::function<double()>& uniform);

// The secrets of the first book.
inline constexpr const char* kSecret1Text = "هيي!\nهناك شيء خفي في هذا المكان!\nإضغط هنا";
inline constexpr const char* kDragMeText = "إسحبني (الرأس) الى رسمة الكأس في الأسفل";
inline constexpr const char* kDontMissText = "لا تفوّت كشف الكنز!";
inline constexpr const char* kRevealSubtitle = "كشفت سر من أسرار اللعبة 🧩";
inline constexpr const char* kReadHintText =
    "إضغط على العنصر لفتحه وإكتشاف حقائق غريبة ومعلومات شيّقة ومذهلة";
inline constexpr double kSecret1Reach = 40;  // the head on item 2 within this many units
inline constexpr double kSecret3Reach = 100; // an item dropped this near the chest's centre
inline constexpr double kShareDoubleMs = 6000;
// Secret 1's state on the page on screen: off, armed, armed after one hint.
enum class SecretArm { Off, Armed, Hinted };

// ---- the scene's pieces ----

class MapItem : public engine::Group {
  public:
    std::string_view typeName() const override { return "MapItem"; }
    int index = 0; // 1 or 2 on its page
    std::string key;
    // The picture in its two-tone look, drawn once into tile: the look's filter is costly to run
    // on every frame, so the tile is drawn again only when the look changes.
    std::shared_ptr<engine::Image> picture;
    engine::SnapshotPtr tile;
    std::optional<TriviaData::Fact> fact; // a tap opens it when set
    std::shared_ptr<engine::Rect> touchArea;
    std::shared_ptr<engine::Image> scroll; // while it carries the reading scroll
    int openingSpot = 0, factIndex = 0, claimIndex = 0;
    double baseScale = 1;
    bool opened = false;    // it shows the opened look
    bool draggable = false; // secret 3's drag
    bool inChest = false;   // dropped into the chest
    // Sets both colours of the look at once.
    void setLook(const ItemLook& look);
    // The picture changed: the tile shows it from the next frame.
    void redraw() {
        if (tile) tile->invalidate();
    }
};
using MapItemPtr = std::shared_ptr<MapItem>;

class LevelSpot : public engine::Group {
  public:
    std::string_view typeName() const override { return "LevelSpot"; }
    long long level = 0;
    int spot = 0; // 1 to 10 on its page
    std::shared_ptr<engine::Text> number;
    engine::GroupPtr numberGroup;
    engine::DisplayObjectPtr pathFill; // nullptr on a closed spot
    bool walking = false;              // pathFill is the walking animation
    bool notExist = false;             // past the last level of the game
    std::shared_ptr<engine::Rect> touchArea;
    std::string numberHex = kClosedColor; // the colour the number was last set to
};
using LevelSpotPtr = std::shared_ptr<LevelSpot>;

class PageGroup : public engine::Group {
  public:
    std::string_view typeName() const override { return "PageGroup"; }
    int page = 0;
    pageData::PageLayout layout;
    std::array<LevelSpotPtr, pageData::spotsOnPage> levels{};
    std::shared_ptr<CallSeq> pulse;
    LevelSpotPtr pulsing;
    std::shared_ptr<engine::Image> path;
    SkeletonViewPtr chest;
    ChestState chestState = ChestState::Ahead;
    bool chestOpened = false; // tapped open; the claim is written when its prize is granted
    bool chestTap = false;    // its tap listener is in place
    std::array<MapItemPtr, 2> items{};
    std::shared_ptr<GameMessage::Bubble> readHint; // over the scroll while no fact was opened
    HeadsView::ViewPtr heads;
    std::string pageReward;
    int headsAsked = 0; // the board answer that is still wanted for this page
    // Stops the pulse, disposes of the chest and removes the group.
    void del();
};
using PageGroupPtr = std::shared_ptr<PageGroup>;

class ScenePage : public engine::Scene {
  public:
    void create(engine::SceneEvent& e) override;
    void show(engine::SceneEvent& e) override;
    void hide(engine::SceneEvent& e) override;
    void destroy(engine::SceneEvent& e) override;

    // ---- state ----
    long long curLevel = 1;
    int myCurrBook = 1, myCurrPage = 1, currPageNumber = 1;
    SkeletonViewPtr book, pageTurn;
    engine::GroupPtr bookGroup;
    PageGroupPtr pageGroup;
    std::array<LevelSpotPtr, pageData::spotsOnPage> levels{};
    SpineButtonPtr arrowNext, arrowPrev;
    comm_utils::BurgerButtonPtr burger;
    SpineButtonPtr friends;
    bool isHiding = false;
    nlohmann::json params;
    double bookScale = 1;
    double pageWidth = 0;     // of the open book, in book-group units
    engine::Point pageCentre; // where the page's units have their origin, in book-group units
    std::shared_ptr<popup::Popup2> comingSoon;
    // The maker's games strip shown under the coming-soon popup.
    std::weak_ptr<AdBanner::GamesBanner> comingSoonStrip;

    // ---- friends and the completion flow ----
    std::weak_ptr<FriendsManager> friendsManager;
    PlayerHead::HeadPtr myHead; // the player's head, while it is carried to the next page
    bool showFakeFriends = false;
    // The hooks of the page's secrets: while secret 1 is armed the player's head can be dragged;
    // onHeadsViewReady runs once, when a heads view exists.
    SecretArm revealingSecret = SecretArm::Off;
    std::function<void()> onHeadsViewReady;
    std::shared_ptr<GameMessage::Bubble> secretGameMessage;
    SkeletonViewPtr secretChest; // secret 1's prize box
    bool secretChestOpened = false;
    std::shared_ptr<popup_prize> secretRevealPopup;
    comm_utils::PopupContainerPtr secretRevealContainer;
    comm_utils::ShareIconsRowPtr secretShareIcons;
    ResourcesHeaderPtr headerGroup;
    // Items dropped into the chest for secret 3, over the life of the scene object.
    int removedItems = 0;
    // The coins bar while coins are paid.
    engine::GroupPtr coinsGroup;
    std::shared_ptr<engine::Image> coinsIcon;
    DTextPtr coinsText;
    // Reading coins drawn and not yet landed; the hide pays them.
    long long readingCoinsOwed = 0;
    // The last fact popup and chest prize popup, while they show.
    comm_utils::PopupContainerPtr triviaPopup, chestPopup;
    comm_utils::PopupContainerPtr completionPopup, defeatPopup;
    bool fakeShowRunning = false;

    // ---- operations ----
    bool isOpenedLevel(long long level) const { return level <= curLevel; }
    void showPageLevels(PageGroup& parent, const pageData::PageLayout& layout);
    LevelSpotPtr showLevelData(PageGroup& parent, long long level, pageData::Point position, int i);
    void addOpenTouch(const LevelSpotPtr& spot, long long level);
    void setLevelOpened(const LevelSpotPtr& spot);
    void updateLevelAnim(const LevelSpotPtr& oldSpot, const LevelSpotPtr& newSpot);
    void jumpLevels(long long n);
    void loadPage(PageGroup& group, int page, bool forward = false);
    // ---- items, chest and secrets ----
    void openItem(int i);
    void showChest(const SkeletonViewPtr& chest, const pageData::PageLayout& layout);
    void openChest(const SkeletonViewPtr& chest, long long lastLevel);
    void showCoinsBar(std::function<void()> done = {});
    void hideCoinsBar();
    // Flies one coin from each point (content units) to the coins bar, crediting it as it lands.
    void AddCoins(const std::vector<engine::Point>& points);
    void revealItemSecret();
    void showSecretRevealPopup(const std::shared_ptr<Prize>& prize, int n);
    // A tap on an item that holds a fact.
    void onItemTap(const MapItemPtr& item);
    void refreshArrows(bool instant = false);
    // True when the turn started. A target bypasses the next arrow's disabled state.
    bool nextPage(std::optional<int> target = std::nullopt);
    bool prevPage(std::optional<int> target = std::nullopt);
    void createHeader();
    // The completion check (once per build) and the heads of a page.
    void showHeads(PageGroup& parent, const pageData::PageLayout& layout);
    // The heads of the page on screen drawn again.
    void refreshHeads();
    void showPageCompleted();
    void showBookCompleted();
    // ---- asks, login and sign-in ----
    bool friendsIsVisible = false;             // the friends list is open
    std::shared_ptr<popup::Popup2> loginPopup; // while it shows
    bool newSignIn = false; // a sign-in happened while the login or profile popup was open
    // The friends button's targets: the friends list when signed in, else the login popup.
    void showFriends();
    void showLogin();
    // Closes the login popup after a sign-in from it.
    void reload();
    void onSignEvent(const nlohmann::json& event);
    // Moves the map to the progress of the account just signed in.
    void updateSceneAfterSignIn();
    // The rating popup, when one of the rating levels is due.
    void showRateUs();

    bool turning() const;
    // The spot of the current level on the page group, or 0 (before it) or 10 (beyond it).
    int currentSpotOn(const pageData::PageLayout& layout) const;
    // What the last tap on a spot did, for the scene's observers.
    enum class TapResult { None, UpdatePopup, ComingSoon, Secret, Board };
    TapResult lastTap = TapResult::None;

  private:
    void buildBook();
    void buildArrows();
    void onSpotTap(const LevelSpotPtr& spot, long long level);
    void showUpdatePopup(UpdateAsk ask);
    void showComingSoon();
    void leaveForLevel(long long level);
    void showItems(PageGroup& group, const pageData::PageLayout& layout, bool forward);
    MapItemPtr buildItem(PageGroup& group, const pageData::PageLayout& layout, int i);
    void giveScroll(PageGroup& group, const MapItemPtr& item, double at);
    void armSecret1(const PageGroup& group);
    void onSecretSpotTap();
    void onSecret1Found();
    void startSecret3Drag();
    void makeItemDraggable(const MapItemPtr& item);
    void dropIntoChest(const MapItemPtr& item);
    void afterFact(const MapItemPtr& item, double openedAt);
    void payOwedCoins();
    void disposeSecretChest();
    MapItemPtr itemOnScreen(int i) const;
    bool m_secret1Found = false; // the head reached item 2 on this page
    double coinsBarY = 0;
    void startPulse(PageGroup& group, const LevelSpotPtr& spot);
    void stopPulse(PageGroup& group);
    void turn(bool forward);
    PageGroupPtr newPageGroup();
    void fadeArrow(const SpineButtonPtr& arrow, double alpha, double delay, double time);
    void setArrowEnabled(const SpineButtonPtr& arrow, bool enabled);
    LevelSpotPtr spotOfLevel(long long level) const;
    void completionCheck();
    // After a won level: the push ask, the sign-in ask or the rating, at most one.
    void askAfterLevel();
    bool m_loginSignedIn = false; // a sign-in from the login popup still awaits its account
    void announce(const std::string& island);
    void onMyHeadShown(const PlayerHead::HeadPtr& head);
    void landCarriedHead(const PlayerHead::HeadPtr& head);
    void checkOvertaken();
    void fillFakeFriends(Leaderboard& board);
    void runFakeFriends(const HeadsView::ViewPtr& view);
    void afterFakeFriends(const HeadsView::ViewPtr& view);
    bool m_completionChecked = false;
    int m_carriedTo = 0;   // the page the carried head flies to
    int m_fakeFalling = 0; // made-up heads still to fall
    // A timer that does nothing once the scene hides or is gone.
    void later(double ms, std::function<void()> fn);
    void cancelTimers();
    std::vector<engine::TimerHandle> m_timers;
    engine::ListenerId m_signListener = 0, m_notificationListener = 0;
    PageGroupPtr m_turnOld; // the page being covered while a turn runs
};
using ScenePagePtr = std::shared_ptr<ScenePage>;

// The map page on screen, or nullptr.
ScenePagePtr current();

// Registers "scene_page" with the scene manager.
void registerScene();

} // namespace vendrix::scene_page
