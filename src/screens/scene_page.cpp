/*
 * Draws an open book whose pages carry level spots, and lets the player turn pages, tap a spot and
 * leave for its level. Showing happens in two phases: "will" works out the entry level, book and
 * page and builds the book, arrows and first page, while "did" loads the update rule. Each page
 * lives in its own PageGroup, and a turn keeps the old and new groups side by side until the new
 * one has arrived. Hiding raises isHiding first, which turns late callbacks into no-ops, and
 * disposes the main display objects in its second phase. The turning flag, update rule and current
 * scene are shared at file level.
 */
#include "screens/scene_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "backend/Browser.h"
#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/comm/comm_device.h"
#include "core/comm/firebase_analytics.h"
#include "core/comm/utils.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/effects.h"
#include "engine/numbers.h"
#include "engine/log.h"
#include "engine/native.h"
#include "engine/runtime.h"
#include "engine/transition.h"
#include "screens/AdBanner.h"
#include "screens/DrazzPanel.h"
#include "screens/TriviaData.h"
#include "screens/bookData.h"
#include "screens/comm_follow.h"
#include "screens/pathFill.h"
#include "social/SignIn.h"
#include "ui/Sounds.h"
#include "ui/SpineUtils.h"
#include "ui/colors.h"
#include "ui/kit_text.h"
#include "ui/transition_color.h"

namespace vendrix::scene_page {

using namespace engine;
using nlohmann::json;

namespace {

// Empty until loadUpdateRule finds a usable configuration. It sits outside the scene, so a rule
// loaded during one showing still applies at the start of the next.
std::optional<UpdateRule> g_rule;
// Set by turn and cleared when the new page arrives. Leaving in mid-turn skips that arrival, so
// both show and hide clear it too; otherwise nextPage and prevPage would keep refusing.
bool g_turning = false;
// Weak, so this shortcut does not keep a discarded scene alive.
std::weak_ptr<ScenePage> g_current;

// Base times of a page turn, before the speed-up.
constexpr double kOldJumpMs = 250, kOldMoveMs = 920;
// The new page must finish last, because its completion deletes the old one. Forward, the old page
// ends at 250 + 920 = 1170 ms and the new one at 200 + 1000 = 1200 ms. Backward the ends are 950
// and 50 + 950 = 1000 ms. Dividing all of them by the same speed keeps that order.
constexpr double kNewDelayMs = 200, kNewMoveMs = 1000;
constexpr double kBackMoveMs = 950, kBackNewDelayMs = 50;
// Mask scales are a wanted size divided by this number, so it has to match the side of the mask
// images.
constexpr double kMaskSize = 64;

long long solvedLevel() {
    return bookData::layoutSolvedLevel(app_settings::get(app_settings::maxSolvedLevelKey));
}

// Rounds a stored fraction and gives nothing for null, text or other kinds. Callers that must tell
// an absent key from an unreadable one check the setting for null themselves.
std::optional<long long> intKey(std::string_view key) {
    auto v = app_settings::get(key);
    if (v.is_number_integer()) return engine::jsonInteger<long long>(v);
    if (v.is_number_float()) return engine::roundTo<long long>(v.get<double>());
    return std::nullopt;
}

// A number, or a text that holds only a number.
std::optional<long long> readsAsLevel(const json& v) {
    if (v.is_number_integer()) return engine::jsonInteger<long long>(v);
    if (v.is_number_float()) {
        double d = v.get<double>();
        // 12.0 counts as level 12, while 12.5 is refused rather than cut down to 12.
        if (std::isfinite(d) && d == std::floor(d)) return engine::truncateTo<long long>(d);
        return std::nullopt;
    }
    if (!v.is_string()) return std::nullopt;
    std::string s = v.get<std::string>();
    auto b = s.find_first_not_of(" \t");
    auto e = s.find_last_not_of(" \t");
    // Blank text has to leave here: both positions are npos, and the pointer sums below would be
    // meaningless.
    if (b == std::string::npos) return std::nullopt;
    double d = 0;
    // The parse must use up everything between the outer blanks: " 12 " gives 12 and "1e2" gives
    // 100, but "12a" stops early and "1.5" is not whole, so both give nothing.
    auto [p, ec] = std::from_chars(s.data() + b, s.data() + e + 1, d);
    if (ec != std::errc() || p != s.data() + e + 1 || !std::isfinite(d) || d != std::floor(d))
        return std::nullopt;
    return engine::truncateTo<long long>(d);
}

// Entries that do not read as levels are skipped, so one bad entry does not cost the rest of the
// list. Anything but an array gives an empty set.
std::set<long long> levelSet(const json& list) {
    std::set<long long> out;
    if (!list.is_array()) return out;
    for (const auto& v : list)
        if (auto l = readsAsLevel(v)) out.insert(*l);
    return out;
}

const char* colorOf(SpotState s) {
    return s == SpotState::Closed ? kClosedColor : kNumberColor;
}

// numberHex has to follow the colour of the text, because setLevelOpened starts its fade from it.
void setNumberColor(LevelSpot& spot, const std::string& hex) {
    if (spot.number) spot.number->setFillColor(colors::toRGB(hex));
    spot.numberHex = hex;
}

// Removes the spot's fill mark and puts a new one behind the number.
void replaceFill(LevelSpot& spot, bool walking) {
    if (spot.pathFill) spot.pathFill->removeSelf();
    spot.pathFill = nullptr;
    DisplayObjectPtr fill;
    if (walking)
        fill = pathFill::showFillAnime(spot);
    else
        fill =
            pathFill::newFill(spot, static_cast<int>(Clock::get().randomInt(1, pathFill::kFrames)));
    if (fill) {
        fill->name = walking ? "walkingFill" : "stillFill";
        spot.insert(1, fill);
    }
    spot.pathFill = fill;
    // Stays false when no fill could be made, so the flag never promises an animation that is not
    // there.
    spot.walking = walking && fill;
}

} // namespace

// The order of the checks decides the overlaps. With N levels in the game and current at N + 1,
// spot N + 1 is ComingSoon rather than Current, while N + 2 is Closed because it lies beyond the
// player even though it does not exist either.
SpotState spotState(long long level, long long current) {
    if (level > current) return SpotState::Closed;
    if (level > app_consts::levelsCount) return SpotState::ComingSoon;
    return level == current ? SpotState::Current : SpotState::Reached;
}

// ---- entry ----

void clearStaleCompletionKeys() {
    const long long m = solvedLevel();
    // With nothing solved yet, level 1 stands in so that the lookup gets a real level; the m > 0
    // tests below still reject the marks.
    const auto bp = bookData::levelToBookAndPage(std::max<long long>(m, 1));
    if (auto k = intKey(app_settings::justCompleteBook)) {
        // A book mark holds just when the last solved level closes a book and the mark names that
        // very book. A mark left over from earlier progress fails one of the two tests and is
        // erased.
        bool valid = m > 0 && m % bookData::levelsInBook == 0 && *k == bp.book;
        if (!valid) app_settings::set(app_settings::justCompleteBook, nullptr);
    } else if (!app_settings::get(app_settings::justCompleteBook).is_null()) {
        app_settings::set(app_settings::justCompleteBook, nullptr);
    }
    if (auto k = intKey(app_settings::justCompletePage)) {
        // The last page of a book is excluded: solving its final level completes the book, so a
        // page mark is dropped there.
        bool valid = m > 0 && m % bookData::levelsOnPage == 0 && m % bookData::levelsInBook != 0 &&
                     *k == bp.page;
        if (!valid) app_settings::set(app_settings::justCompletePage, nullptr);
    } else if (!app_settings::get(app_settings::justCompletePage).is_null()) {
        app_settings::set(app_settings::justCompletePage, nullptr);
    }
}

// Stale marks must be cleared before the keys are read below, or an old completion would hold the
// current level one step back.
Entry findEntry(const json& params) {
    clearStaleCompletionKeys();
    const long long m = solvedLevel();
    std::optional<int> bookIndex;
    // Accepts a number or numeric text. A book outside 1 to booksCount is treated as if none had
    // been asked for.
    if (params.is_object() && params.contains("bookIndex"))
        if (auto b = readsAsLevel(params["bookIndex"]); b && *b >= 1 && *b <= bookData::booksCount)
            bookIndex = static_cast<int>(*b);
    Entry e;
    // With 20 levels solved the current one is 21; if a completion mark is still waiting, the
    // condition below puts it back to 20.
    e.curLevel = m + 1;
    const bool justCompleted = !app_settings::get(app_settings::justCompletePage).is_null() ||
                               !app_settings::get(app_settings::justCompleteBook).is_null();
    // The level just won stays current while its completion is still to be shown, unless the
    // shelf opens another book.
    if (justCompleted && (!bookIndex || *bookIndex == bookData::levelToBookNum(m))) e.curLevel = m;
    const auto bp = bookData::levelToBookAndPage(e.curLevel);
    // The player's own book opens at the page of the current level, another book at its last page.
    if (!bookIndex || *bookIndex == bp.book) {
        e.book = bp.book;
        e.page = bp.page;
    } else {
        e.book = *bookIndex;
        e.page = bookData::lastPage(*bookIndex);
    }
    return e;
}

// ---- update rule ----

void loadUpdateRule() {
    auto v = app_configuration::get(app_configuration::updateOnLevel);
    if (!v || !v->is_object()) return;
    UpdateRule r;
    r.forced = levelSet(v->value("forceLevels", json()));
    r.optional = levelSet(v->value("optLevels", json()));
    if (auto m = v->find("msg"); m != v->end() && m->is_string()) r.msg = m->get<std::string>();
    g_rule = std::move(r);
}

const std::optional<UpdateRule>& updateRule() {
    return g_rule;
}
void forgetUpdateRule() {
    g_rule.reset();
}

// Asking has a side effect: an optional prompt is recorded as shown before it is returned, so call
// this once per tap. The stored level only grows here. With optional levels 30 and 50, a tap on 50
// stores 50, and a later tap on 30 no longer asks. Forced levels are tested first and ask on each
// tap.
UpdateAsk checkUpdate(long long level) {
    if (!g_rule) return UpdateAsk::None;
    if (g_rule->forced.contains(level)) return UpdateAsk::Forced;
    if (g_rule->optional.contains(level)) {
        long long shown = intKey(app_settings::updatePopupShown).value_or(0);
        if (shown < level) {
            app_settings::set(app_settings::updatePopupShown, level);
            return UpdateAsk::Optional;
        }
    }
    return UpdateAsk::None;
}

// ---- page group ----

void PageGroup::del() {
    if (pulse) pulse->destroy();
    pulse = nullptr;
    pulsing = nullptr;
    if (chest) chest->despose();
    chest = nullptr;
    if (heads) heads->clear();
    heads = nullptr;
    transition::cancel(this);
    removeSelf();
}

// ---- scene ----

ScenePagePtr current() {
    return g_current.lock();
}

// Runs fn after the delay unless the scene has been destroyed or is leaving. The token is tested
// before isHiding, because the captured this may no longer exist and reading its field first would
// touch freed memory. Handles of timers that have fired stay in the list until cancelTimers.
void ScenePage::later(double ms, std::function<void()> fn) {
    auto tok = token();
    m_timers.push_back(performWithDelay(
        ms,
        [this, tok, fn = std::move(fn)] {
            if (!tok.alive() || isHiding) return;
            fn();
        },
        1, Owner(tok)));
}

void ScenePage::cancelTimers() {
    for (auto& t : m_timers)
        engine::cancel(t);
    m_timers.clear();
}

void ScenePage::create(SceneEvent&) {}

bool ScenePage::turning() const {
    return g_turning;
}

// When the player is past this page, its last spot stands for the current one.
int ScenePage::currentSpotOn(const pageData::PageLayout& layout) const {
    if (curLevel > layout.lastLevel) return pageData::spotsOnPage;
    return pageData::pageLevel(layout, curLevel);
}

void ScenePage::show(SceneEvent& e) {
    if (e.phase == "will") {
        // Must come before the header, arrows and listeners are built, since they take their weak
        // reference to the scene from current().
        g_current = std::static_pointer_cast<ScenePage>(
            Composer::get().getScene(kName) ? Composer::get().getScene(kName) : nullptr);
        params = e.params.is_object() ? e.params : json::object();
        // State is reset here rather than in create, so showing the same scene object again starts
        // without leftovers.
        isHiding = false;
        g_turning = false;
        m_completionChecked = false;
        myHead = nullptr;
        m_carriedTo = 0;
        showFakeFriends = false;
        fakeShowRunning = false;
        friendsIsVisible = false;
        newSignIn = false;
        m_loginSignedIn = false;
        loginPopup = nullptr;
        revealingSecret = SecretArm::Off;
        onHeadsViewReady = nullptr;
        secretGameMessage = nullptr;
        secretChest = nullptr;
        secretRevealPopup = nullptr;
        secretRevealContainer = nullptr;
        headerGroup = nullptr;
        coinsGroup = nullptr;
        readingCoinsOwed = 0;
        // A download started now shows its facts on the pages built after it has come.
        TriviaData::prepareData();
        createHeader();
        auto entry = findEntry(params);
        curLevel = entry.curLevel;
        myCurrBook = entry.book;
        // This is the page the scene opens on, and refreshArrows counts the pages allowed ahead
        // from it. currPageNumber starts equal and then moves with each turn.
        myCurrPage = entry.page;
        currPageNumber = myCurrPage;
        buildBook();
        // Created before the page-turn skeleton, which is then inserted after it and so lies on
        // top. Later groups are slipped in beneath that skeleton by newPageGroup.
        pageGroup = newPageGroup();
        pageTurn = SpineUtils::loadSkeleton(SpineUtils::kMainAtlas, "bookPage_Page.json");
        pageTurn->name = "pageTurn";
        pageTurn->x = pageCentre.x;
        pageTurn->y = pageCentre.y;
        bookGroup->insert(pageTurn);
        pageTurn->speedUp(kTurnSpeed);
        buildArrows();
        // The header stays over the open book, which reaches up under it on tall screens.
        if (burger) burger->toFront();
        if (friends) friends->toFront();
        loadPage(*pageGroup, currPageNumber);
        refreshArrows(true);
        std::weak_ptr<ScenePage> self = current();
        // The listener holds the scene weakly and its handle is kept so that hide can remove it.
        m_signListener = Runtime::get().addEventListener(
            "SignEvent",
            [self](Event& ev) {
                if (auto p = self.lock()) p->onSignEvent(ev.data);
                return false;
            },
            Owner(token()));
        Composer::get().returnTo = "scene_books";
        Composer::get().returnParams = json::object();
        return;
    }
    // Runs in the second phase, so a tap that comes earlier is judged by a rule from a previous
    // showing, if there is one.
    loadUpdateRule();
    firebase_analytics::showScene(kName);
    askAfterLevel();
    // A friend request accepted from the banner brings a new head, unless the friends list,
    // which follows the banner itself, is open.
    std::weak_ptr<ScenePage> self = current();
    m_notificationListener = Runtime::get().addEventListener(
        "NotificationAction",
        [self](Event& ev) {
            auto p = self.lock();
            if (p && !p->isHiding && !p->friendsIsVisible && ev.data.is_object() &&
                ev.data.value("action", "") == "acceptFR")
                p->refreshHeads();
            return false;
        },
        Owner(token()));
}

void ScenePage::hide(SceneEvent& e) {
    if (e.phase == "will") {
        // Comes first, because timers and transition endings test this flag and must not start new
        // work while the rest is taken down.
        isHiding = true;
        // The panel is cleared only if it hangs on this scene's view; one that belongs to another
        // screen is left alone.
        if (auto panel = DrazzPanel::current(); panel && panel->parent() == view().get())
            panel->clear();
        if (m_notificationListener)
            Runtime::get().removeEventListener("NotificationAction", m_notificationListener);
        if (m_signListener) Runtime::get().removeEventListener("SignEvent", m_signListener);
        m_notificationListener = m_signListener = 0;
        if (pageGroup && pageGroup->heads) pageGroup->heads->clear();
        payOwedCoins();
        if (headerGroup) headerGroup->destroy();
        headerGroup = nullptr;
        if (secretRevealContainer) secretRevealContainer->removeSelf();
        if (secretRevealPopup) secretRevealPopup->destroy();
        secretRevealContainer = nullptr;
        secretRevealPopup = nullptr;
        disposeSecretChest();
        // Made-up players never outlive their show, also when it is cut short.
        if (fakeShowRunning) forgetFakePlayers();
        fakeShowRunning = false;
        // The in-place popups live above the scenes: they leave with the page.
        if (comingSoon) comingSoon->close();
        comingSoon = nullptr;
        if (loginPopup) loginPopup->close();
        loginPopup = nullptr;
        // Its strip lies above every screen: it must not stay over the next one and take its taps.
        if (auto strip = comingSoonStrip.lock(); strip && strip == AdBanner::current())
            AdBanner::remove();
        return;
    }
    // From here on the display objects are disposed, so pending timers go before the things they
    // would act on.
    cancelTimers();
    g_turning = false;
    if (pageTurn) pageTurn->despose();
    if (book) book->despose();
    // Set when the scene was left in mid-turn: the turn's completion returns early while hiding,
    // which leaves two page groups to delete instead of one.
    if (m_turnOld) m_turnOld->del();
    m_turnOld = nullptr;
    if (pageGroup) pageGroup->del();
    for (auto& l : levels)
        l = nullptr;
    if (arrowNext) arrowNext->despose();
    if (arrowPrev) arrowPrev->despose();
    if (friends) friends->despose();
    Composer::get().removeHidden();
}

void ScenePage::destroy(SceneEvent&) {
    cancelTimers();
    logLine("map destroy");
}

void ScenePage::createHeader() {
    burger = comm_utils::createBurger(view().get(), "page", 500);
    SpineButtonOptions o;
    o.jsonFile = "buttonFriends.json";
    o.noSound = true;
    o.scale = 0.8;
    o.parent = view().get();
    std::weak_ptr<ScenePage> weak = current();
    o.onTap = [weak](Event&) {
        // The sign-in state is read at the tap, not when the button is built, so signing in
        // meanwhile changes where the button leads.
        if (auto p = weak.lock(); p && !p->isHiding)
            SignIn::isSignedIn() ? p->showFriends() : p->showLogin();
        return true;
    };
    friends = SpineButton::create(o);
    if (friends) {
        friends->name = "friendsButton";
        const auto& d = Display::get();
        auto b = friends->contentBounds();
        // Empty bounds fall back to 120 units, so the button still gets a sensible place.
        double w = b.empty() ? 120 : b.width();
        double h = b.empty() ? 120 : b.height();
        friends->x = d.contentWidth() - 12 - w / 2;
        // Keeps at least 30 units above the button. For a height of 120, a safe area top of 0
        // gives 30 + 60 = 90, and one of 59 gives 49 + 60 = 109.
        friends->y = std::max(d.safeAreaTop - 10, 30.0) + h / 2;
    }
}

void ScenePage::buildBook() {
    const auto& d = Display::get();
    const double W = d.contentWidth(), H = d.contentHeight();
    bookGroup = Group::create(view().get());
    bookGroup->name = "bookGroup";
    book = SpineUtils::loadSkeleton(SpineUtils::kMainAtlas, "bookPage_Book.json");
    book->name = "book";
    bookGroup->insert(book);
    // These sizes stand in when the skeleton has not loaded, so the scale below never divides by
    // zero for lack of one.
    double bw = 1124, bh = 1502;
    pageCentre = {};
    if (book->skeleton) {
        bw = book->skeleton->data().width;
        bh = book->skeleton->data().height;
        // The map's page units have their origin at the centre of the book's page, which the
        // skeleton marks with its "page" bone (y up in the file).
        if (auto* page = book->skeleton->findBone("page"))
            pageCentre = {page->worldX, -page->worldY};
    }
    pageWidth = bw;
    // The smaller of a width fit and a height fit wins. For a 1124 x 1502 book on a 750 x 1334
    // screen they are 0.81 and 0.70, so height decides; on 750 x 1624 they are 0.81 and 0.87, so
    // width does.
    bookScale = std::min(W / (0.825 * bw), 0.9 * (H - 166) / bh);
    bookGroup->xScale = bookGroup->yScale = bookScale;
    const double scaled = bw * bookScale;
    bookGroup->y = 0.55 * H;
    // A book much wider than the screen is placed from the right side, so its overhang goes mostly
    // to the left; a narrower one is placed from the left. At 750 x 1624 the scaled width is 909,
    // over the limit of 825, giving x = 750 - 482 = 268. At 750 x 1334 it is 787, giving x = 338.
    bookGroup->x = scaled >= 1.1 * W ? W - 0.53 * scaled : 0.43 * scaled;
}

void ScenePage::buildArrows() {
    const auto& d = Display::get();
    const bool tall = comm_device::isTall();
    // edge is the distance of the arrow's centre from the screen side, as a share of its width. At
    // 0.5 a centred arrow just touches the side; at 0.4 a tenth of it hangs outside.
    const double s = tall ? 0.9 : 1, edge = tall ? 0.4 : 0.5;
    auto make = [&](bool next) {
        SpineButtonOptions o;
        o.jsonFile = "buttonArrow.json";
        o.noSound = true;
        o.parent = view().get();
        std::weak_ptr<ScenePage> weak = current();
        o.onTap = [weak, next](Event&) {
            if (auto p = weak.lock()) next ? p->nextPage() : p->prevPage();
            return true;
        };
        auto b = SpineButton::create(o);
        b->name = next ? "arrowNext" : "arrowPrev";
        auto bounds = b->contentBounds();
        double w = bounds.empty() ? 150 : bounds.width();
        // The bounds were read before this scaling, which is why w is multiplied by s below. The
        // negative scale mirrors the same artwork for the previous arrow.
        b->xScale = next ? s : -s;
        b->yScale = s;
        b->y = d.contentHeight() / 2;
        b->x = next ? d.contentWidth() - edge * w * s : edge * w * s;
        return b;
    };
    arrowNext = make(true);
    arrowPrev = make(false);
}

PageGroupPtr ScenePage::newPageGroup() {
    auto g = std::shared_ptr<PageGroup>(new PageGroup());
    g->name = "pageGroup";
    g->x = pageCentre.x;
    g->y = pageCentre.y;
    if (pageTurn && pageTurn->parent() == bookGroup.get()) {
        // New pages go under the page-turn skeleton.
        bookGroup->insert(bookGroup->numChildren(), g);
    } else {
        bookGroup->insert(g);
    }
    return g;
}

// Fills an empty group with the page's spots, path, items, heads and chest. The group can already
// be masked by turn, and forward is merely handed on to showItems.
void ScenePage::loadPage(PageGroup& group, int page, bool forward) {
    disposeSecretChest();
    auto layout = pageData::loadPage(myCurrBook, page);
    group.page = page;
    group.layout = layout;
    showPageLevels(group, layout);
    auto path = Image::create("res2/map/" + layout.pathInfo.name + ".png", 0, 0);
    if (path) {
        path->name = "path";
        path->xScale = layout.pathInfo.xScale;
        path->yScale = layout.pathInfo.yScale;
        // The path is made after the spots, so it goes in at the back slot to lie beneath them.
        group.insert(1, path);
        group.path = path;
    }
    group.pageReward = layout.items.empty() ? "" : layout.items.back();
    showItems(group, layout, forward);
    armSecret1(group);
    // The heads of the players on the page, after the completion check.
    showHeads(group, layout);
    // The chest at the page's third item place.
    auto chest = SpineUtils::loadSkeleton(SpineUtils::kMainAtlas, "chest.json");
    chest->name = "chest";
    chest->x = layout.itemPos[2].x;
    chest->y = layout.itemPos[2].y;
    group.insert(chest);
    group.chest = chest;
    showChest(chest, layout);
    // Comes last, when the page's items and chest are in place to be worked with.
    if (revealingSecret != SecretArm::Off) revealItemSecret();
}

void ScenePage::showPageLevels(PageGroup& parent, const pageData::PageLayout& layout) {
    for (int i = 1; i <= pageData::spotsOnPage; ++i)
        parent.levels[i - 1] =
            showLevelData(parent, layout.startLevel + i - 1, layout.levelsPos[i - 1], i);
    // The scene's own list follows the page built last, so during a turn it already refers to the
    // incoming page.
    levels = parent.levels;
}

LevelSpotPtr ScenePage::showLevelData(PageGroup& parent, long long level, pageData::Point position,
                                      int i) {
    auto spot = std::shared_ptr<LevelSpot>(new LevelSpot());
    parent.insert(spot);
    spot->name = "level_" + std::to_string(level);
    spot->level = level;
    spot->spot = i;
    spot->x = position.x;
    spot->y = position.y;
    const bool opened = isOpenedLevel(level);
    const bool exists = level <= app_consts::levelsCount;
    spot->notExist = !exists;
    const auto state = spotState(level, curLevel);
    // Spots that are not open get no fill. An open one gets the animated fill if it is the
    // current, existing level, and a still one otherwise.
    if (opened) replaceFill(*spot, level == curLevel && exists);
    spot->numberGroup = Group::create(spot.get());
    TextOptions t;
    int written = bookData::writtenNumber(level);
    t.text = std::to_string(written);
    t.font = kit_text::fontOf(app_consts::numFont);
    t.fontSize = written <= 10 ? 70 : 68;
    t.align = TextAlign::Center;
    spot->number = Text::create(t, spot->numberGroup.get());
    spot->number->name = "number";
    setNumberColor(*spot, colorOf(state));
    if (opened) addOpenTouch(spot, level);
    // The path fills spot by spot; the current spot starts to pulse once it is in.
    std::weak_ptr<LevelSpot> ws = spot;
    std::weak_ptr<PageGroup> wg = std::static_pointer_cast<PageGroup>(parent.shared_from_this());
    auto tok = token();
    const bool pulses = level == curLevel;
    // Each spot starts 88 ms after the one before it, so spot 1 begins at once and spot 5 after
    // 352 ms, each taking 500 ms.
    transition::from(spot, {.props = {{"alpha", 0}, {"xScale", 0.1}, {"yScale", 0.1}},
                            .time = 500,
                            .delay = (i - 1) * 88.0,
                            .easing = "inBack",
                            .onComplete = [this, tok, ws, wg, pulses] {
                                if (!tok.alive() || isHiding || !pulses) return;
                                auto s = ws.lock();
                                auto g = wg.lock();
                                // The level is compared again because jumpLevels may have moved
                                // curLevel while the spot was fading in; a spot that has been
                                // passed must not begin to pulse.
                                if (s && g && !g->isRemoved() && s->level == curLevel)
                                    startPulse(*g, s);
                            }});
    return spot;
}

// Any earlier touch area is removed first, so calling this again does not make one tap count
// twice. The callback holds the spot weakly because the spot itself owns the touch area, and a
// strong capture could keep both alive.
void ScenePage::addOpenTouch(const LevelSpotPtr& spot, long long level) {
    if (!spot) return;
    if (spot->touchArea) spot->touchArea->removeSelf();
    std::weak_ptr<LevelSpot> ws = spot;
    auto tok = token();
    spot->touchArea =
        comm_utils::addTouchArea({.object = spot,
                                  .widthMult = 1.2,
                                  .heightMult = 1.2,
                                  .noSound = true,
                                  .touchEffect = true,
                                  .onTap = [this, tok, ws, level](const DisplayObjectPtr&) {
                                      if (!tok.alive() || isHiding) return true;
                                      if (auto s = ws.lock()) onSpotTap(s, level);
                                      return true;
                                  }});
    if (spot->touchArea) spot->touchArea->name = "tapArea_" + std::to_string(level);
}

// The checks run in order of precedence, and the first that applies uses up the tap. An optional
// update therefore takes the first tap on its level, and the next tap goes on to the later checks.
void ScenePage::onSpotTap(const LevelSpotPtr& spot, long long level) {
    if (auto ask = checkUpdate(level); ask != UpdateAsk::None) {
        lastTap = TapResult::UpdatePopup;
        showUpdatePopup(ask);
        return;
    }
    if (spot->notExist) {
        lastTap = TapResult::ComingSoon;
        showComingSoon();
        return;
    }
    if (revealingSecret != SecretArm::Off) {
        // The secret is still to be found: the tap is spent on its hints.
        lastTap = TapResult::Secret;
        onSecretSpotTap();
        return;
    }
    lastTap = TapResult::Board;
    leaveForLevel(level);
}

void ScenePage::showUpdatePopup(UpdateAsk ask) {
    popup::PopupParams p;
    p.width = 720;
    p.height = 400;
    p.closeable = true;
    std::string text;
    // Both kinds can be closed. What holds a forced level back is onSpotTap, which returns after
    // this popup on each tap while the rule stands.
    if (ask == UpdateAsk::Forced) {
        p.title = "تحديث !";
        text = "يجب عليك تحديث اللعبة لمتابعة اللعب";
        p.positiveText = "حسناً";
    } else {
        p.title = "متوفر تحديث";
        text = "قم بتحديث اللعبة للحصول على المزيد من المراحل والمفاجآت!";
        p.positiveText = "حسناً";
        p.negativeText = "لا";
    }
    if (g_rule && !g_rule->msg.empty()) text += "\n" + g_rule->msg;
    p.text = text;
    p.onPositive = [](const Event&) {
        if (auto link = app_configuration::getString(app_configuration::appPageLinkKey))
            Browser::openURL(*link);
    };
    popup::show(std::move(p));
}

void ScenePage::showComingSoon() {
    // A second tap while the popup is open must not stack another popup and banner.
    if (comingSoon && comingSoon->isOpen()) return;
    popup::PopupParams p;
    p.newMethod = true;
    p.width = 720;
    p.height = 600;
    p.title = "قريباً";
    p.text = "نعمل على إضافة مراحل جديدة\nتابعنا لتكون أول من يعلم!\nلن نتأخر عليك!\n\n";
    // Our Arabic faces run taller than the popup's standard size allows for six lines.
    p.textFontSize = 40;
    p.closeable = true;
    // The maker's other games under the popup, gone with it.
    const auto& d = Display::get();
    comingSoonStrip = AdBanner::show(
        nullptr,
        {.x = d.contentCenterX(), .y = 0.75 * d.contentHeight(), .height = 200, .hideAfter = 8000});
    // Covers closing by the player; leaving the scene removes the strip separately in hide.
    p.onClosed = [] { AdBanner::hide(); };
    SpineButtonOptions o;
    o.jsonFile = "buttonSettingsKelvaro.json";
    o.onTap = [](Event&) {
        // The maker's page on the player's social app.
        if (auto link = comm_follow::getMyNetworkLink()) Browser::openURL(*link);
        return true;
    };
    auto follow = SpineButton::create(o);
    if (follow) {
        follow->name = "followButton";
        follow->y = 190;
        p.elements.push_back(follow);
    }
    comingSoon = popup::show(std::move(p));
    if (comingSoon) comingSoon->name = "comingSoonPopup";
}

void ScenePage::leaveForLevel(long long level) {
    if (burger) burger->hide();
    const double W = Display::get().contentWidth();
    // The book moves left by 1.2 screen widths, 900 units on a 750 wide screen, which takes it out
    // of view. The scene change begins after 200 ms, before the 300 ms slide has ended, so the two
    // motions overlap.
    transition::to(bookGroup,
                   {.props = {{"x", bookGroup->x - 1.2 * W}}, .time = 300, .easing = "outSine"});
    later(200, [level] {
        SceneOptions o;
        o.effect = "slideLeft";
        o.time = 500;
        o.params = {{"puzzleIndex", level}};
        Composer::get().gotoScene("scene_board", o);
    });
}

// ---- pulse and opening in place ----

namespace {

// One round of the pulse: tilt and grow with the glow, back, the other way, back.
void fillPulse(CallSeq& q, const std::weak_ptr<LevelSpot>& ws) {
    struct Step {
        double rotation, scale;
        const char *from, *to;
        double time;
    };
    // The last step ends at the -6 degrees that startPulse sets beforehand, so rounds join without
    // a jump. One round takes 900 + 670 + 900 + 670 ms plus four delays of 10 ms, 3180 ms in all.
    static constexpr Step kSteps[4] = {{0, 1.15, kNumberColor, kPulseColor, 900},
                                       {6, 1, kPulseColor, kNumberColor, 670},
                                       {0, 1.15, kNumberColor, kPulseColor, 900},
                                       {-6, 1, kPulseColor, kNumberColor, 670}};
    for (const auto& st : kSteps)
        q.addFunc([ws, st](CallSeq::Next next) {
            auto s = ws.lock();
            if (!s || s->isRemoved()) return;
            transition::to(
                s,
                {.props = {{"rotation", st.rotation}, {"xScale", st.scale}, {"yScale", st.scale}},
                 .time = st.time,
                 .delay = 10,
                 .easing = "inOutSine",
                 .onComplete = [next] { next(); }});
            transition_color::fromtocolor(s->number, st.from, st.to, st.time, 10);
            // Records the colour the step is heading for, not the one on screen at this moment.
            s->numberHex = st.to;
        });
}

// Rounds until the sequence is destroyed (the page group holds it) or the spot is gone.
void runPulse(const std::weak_ptr<CallSeq>& wq, const std::weak_ptr<LevelSpot>& ws) {
    auto q = wq.lock();
    if (!q || q->isDestroyed() || ws.expired()) return;
    fillPulse(*q, ws);
    q->runAll([wq, ws](std::optional<bool>) { runPulse(wq, ws); });
}

} // namespace

// The earlier pulse is stopped first, so a page has one at a time. The group holds the sequence
// that runPulse refers to weakly, so it must be stored before the pulse runs.
void ScenePage::startPulse(PageGroup& group, const LevelSpotPtr& spot) {
    stopPulse(group);
    auto seq = CallSeq::create();
    group.pulse = seq;
    group.pulsing = spot;
    spot->rotation = -6;
    runPulse(seq, spot);
}

void ScenePage::stopPulse(PageGroup& group) {
    if (group.pulse) group.pulse->destroy();
    group.pulse = nullptr;
    group.pulsing = nullptr;
}

// Turns a spot into a reached one: still fill, open colour and upright at full size.
void ScenePage::setLevelOpened(const LevelSpotPtr& spot) {
    if (!spot) return;
    // A pulse step or the fade-in may still be running and would compete for the same properties.
    // Cancelling can leave the spot tilted, small or half clear, so the last transition brings all
    // of these to their resting values.
    transition::cancel(spot);
    if (spot->number) transition::cancel(spot->number);
    replaceFill(*spot, false);
    std::string from = spot->numberHex;
    transition_color::fromtocolor(spot->number, from, kNumberColor, 900, 100);
    spot->numberHex = kNumberColor;
    transition::to(spot, {.props = {{"rotation", 0}, {"alpha", 1}, {"xScale", 1}, {"yScale", 1}},
                          .time = 900});
}

void ScenePage::updateLevelAnim(const LevelSpotPtr& oldSpot, const LevelSpotPtr& newSpot) {
    if (!newSpot) return;
    transition::cancel(newSpot);
    if (newSpot->number) transition::cancel(newSpot->number);
    replaceFill(*newSpot, true);
    setNumberColor(*newSpot, kNumberColor);
    // The cancelled fade-in may have left the spot small and faint, and transition::from below
    // takes the present values as its goal, so they are restored first.
    newSpot->xScale = newSpot->yScale = 1;
    newSpot->alpha = 1;
    std::weak_ptr<LevelSpot> wo = oldSpot, wn = newSpot;
    std::weak_ptr<PageGroup> wg = pageGroup;
    auto tok = token();
    transition::from(newSpot, {.props = {{"alpha", 0.3}},
                               .time = 150,
                               .easing = "inBack",
                               .onComplete = [this, tok, wo, wn, wg] {
                                   if (!tok.alive() || isHiding) return;
                                   auto g = wg.lock();
                                   auto n = wn.lock();
                                   if (!g || !n) return;
                                   // The old pulse ends before its spot is settled, so no further
                                   // step is queued on it, and then the new spot takes over. The
                                   // old spot may be null.
                                   stopPulse(*g);
                                   if (auto o = wo.lock()) setLevelOpened(o);
                                   startPulse(*g, n);
                               }});
}

// Moves the current level by n and, if the page it belongs to is on screen, updates that page in
// place. In all other cases, n of zero or less included, the number changes and nothing is
// redrawn.
void ScenePage::jumpLevels(long long n) {
    const long long old = curLevel;
    curLevel = old + n;
    if (n <= 0 || !pageGroup || pageGroup->page != myCurrPage) return;
    const auto layout = pageData::loadPage(myCurrBook, myCurrPage);
    auto spotOf = [&](long long level) {
        // Levels beyond the page are held at its last spot, so a long jump stays inside the
        // arrays.
        if (level > layout.lastLevel) return pageData::spotsOnPage;
        return pageData::pageLevel(layout, level);
    };
    const int from = spotOf(old), to = spotOf(curLevel);
    auto at = [&](int s) -> LevelSpotPtr {
        return s >= 1 && s <= pageData::spotsOnPage ? pageGroup->levels[s - 1] : nullptr;
    };
    // On a page starting at level 21, a jump from 23 to 25 gives from = 3 and to = 5. Spots 3 and
    // 4 become reached, spots 4 and 5 get touch areas, the pulse moves to spot 5, and an item with
    // opening spot 4 opens.
    for (int s = std::max(from, 1); s <= to - 1; ++s)
        setLevelOpened(at(s));
    for (int s = from + 1; s <= to; ++s)
        if (auto sp = at(s)) addOpenTouch(sp, layout.startLevel + s - 1);
    // The two are equal when the player was already held at the last spot, and then there is no
    // pulse to move.
    if (to >= 1 && from != to) updateLevelAnim(at(from), at(to));
    // The items the new current spot has passed open, and the chest takes its new state.
    for (int i = 1; i <= 2; ++i)
        if (auto item = itemOnScreen(i); item && item->openingSpot > from && item->openingSpot < to)
            openItem(i);
    if (pageGroup->chest) showChest(pageGroup->chest, layout);
}

// ---- arrows and turning ----

void ScenePage::fadeArrow(const SpineButtonPtr& arrow, double alpha, double delay, double time) {
    if (!arrow) return;
    // A faded-out arrow is hidden as well, so it takes no taps from the spots beneath it.
    std::weak_ptr<SpineButton> wa = arrow;
    // The tag lets refreshArrows cancel a fade that is still waiting. Visibility changes at the
    // start for a fade in, so the arrow stays hidden during the delay, and at the end for a fade
    // out.
    transition::to(arrow, {.props = {{"alpha", alpha}},
                           .time = time,
                           .delay = delay,
                           .tag = arrow == arrowNext ? "mapArrowNext" : "mapArrowPrev",
                           .onStart =
                               [wa, alpha] {
                                   if (auto a = wa.lock(); a && alpha > 0) a->isVisible = true;
                               },
                           .onComplete =
                               [wa, alpha] {
                                   if (auto a = wa.lock(); a && alpha <= 0) a->isVisible = false;
                               }});
}

void ScenePage::refreshArrows(bool instant) {
    const long long ahead =
        app_configuration::getInt(app_configuration::showPagesAhead).value_or(2);
    // Fades of an earlier refresh give way, so quick turns cannot leave an arrow at the look of
    // the page before.
    transition::cancelTag("mapArrowNext");
    transition::cancelTag("mapArrowPrev");
    if (arrowNext) {
        // With myCurrPage 4 and two pages ahead allowed, pages 4 and 5 still lead on and page 6
        // stops. Page 10 stops whatever the setting.
        const bool stop = currPageNumber >= myCurrPage + ahead || currPageNumber == 10;
        if (!arrowNext->disabled && stop) {
            fadeArrow(arrowNext, 0.65, 0, 100);
            arrowNext->setEnabled(false);
        } else if (arrowNext->disabled && !stop) {
            fadeArrow(arrowNext, 1, 0, 100);
            arrowNext->setEnabled(true);
        }
    }
    if (arrowPrev) {
        // On entry the previous arrow takes its state at once, without waiting for the delayed
        // fades used after a turn.
        if (instant) {
            arrowPrev->alpha = currPageNumber > 1 ? 1 : 0;
            arrowPrev->isVisible = currPageNumber > 1;
        } else if (currPageNumber > 1)
            fadeArrow(arrowPrev, 1, 1200, 100);
        else
            fadeArrow(arrowPrev, 0, 200, 200);
    }
    if (arrowNext) {
        if (currPageNumber == 10)
            fadeArrow(arrowNext, 0, 300, 500);
        else
            fadeArrow(arrowNext, 1, 1200, 100);
    }
}

// Goes to the next page, or straight to a later target, and returns false when it refuses. A
// target skips the disabled-arrow test, so code can go further than the arrow allows, though not
// past the last page.
bool ScenePage::nextPage(std::optional<int> target) {
    if (g_turning || isHiding) return false;
    if (!target && arrowNext && arrowNext->disabled) return false;
    int to = target.value_or(currPageNumber + 1);
    if (to <= currPageNumber || to > bookData::lastPage()) return false;
    // The page number has to change first, because both refreshArrows and turn read it.
    currPageNumber = to;
    refreshArrows();
    turn(true);
    return true;
}

bool ScenePage::prevPage(std::optional<int> target) {
    if (g_turning || isHiding) return false;
    if (currPageNumber <= 1) return false;
    int to = target.value_or(currPageNumber - 1);
    if (to < 1 || to >= currPageNumber) return false;
    currPageNumber = to;
    refreshArrows();
    turn(false);
    return true;
}

// Expects currPageNumber to hold the page to show already. Both pages stay in place, and sliding
// their masks uncovers one while covering the other beneath the page-turn animation.
void ScenePage::turn(bool forward) {
    g_turning = true;
    const double H = Display::get().contentHeight();
    const double pw = pageWidth;
    auto maskFor = [&](const char* file) {
        auto m = Mask::load(file);
        if (!m) return m;
        m->scaleX = 1.3 * pw / kMaskSize;
        // The mask lives inside the scaled book, so dividing by bookScale makes it span the screen
        // height: at scale 0.7 and height 1334 it is about 1906 units high, which the book shrinks
        // back to 1334.
        m->scaleY = H / bookScale / kMaskSize;
        return m;
    };
    auto old = pageGroup;
    // Kept so that hide can delete the old page if the scene is left before the turn ends.
    m_turnOld = old;
    if (old) {
        stopPulse(*old);
        old->setMask(maskFor("res2/map/rect_mask.png"));
    }
    auto fresh = newPageGroup();
    fresh->setMask(maskFor(forward ? "res2/map/rect_mask2.png" : "res2/map/rect_mask.png"));
    pageGroup = fresh;
    auto tok = token();
    std::weak_ptr<PageGroup> wo = old, wf = fresh;
    auto arrived = [this, tok, wo, wf] {
        if (!tok.alive() || isHiding) return;
        if (auto o = wo.lock()) o->del();
        m_turnOld = nullptr;
        if (auto f = wf.lock()) f->setMask(nullptr);
        g_turning = false;
    };
    if (forward) {
        if (old)
            later(kOldJumpMs / kTurnSpeed, [wo, pw] {
                auto o = wo.lock();
                if (!o) return;
                // The mask is 1.3 page widths across, so it reaches 0.65 to each side. Moving it
                // by -0.15 brings its right edge to 0.5, the edge of the page, and the slide
                // starts to hide content without a pause.
                o->setProperty("maskX", -0.15 * pw);
                Sounds::play(Sounds::pageNext);
                transition::to(o,
                               {.props = {{"maskX", -1.15 * pw}}, .time = kOldMoveMs / kTurnSpeed});
            });
        loadPage(*fresh, currPageNumber, true);
        // At 1.15 page widths the mask's near edge lies at 1.15 - 0.65 = 0.5, just at the edge of
        // the page, so nothing of the new page shows until the mask moves.
        fresh->setProperty("maskX", 1.15 * pw);
        transition::to(fresh, {.props = {{"maskX", 0}},
                               .time = kNewMoveMs / kTurnSpeed,
                               .delay = kNewDelayMs / kTurnSpeed,
                               .onComplete = arrived});
    } else {
        if (old) {
            Sounds::play(Sounds::pagePrev);
            transition::to(old,
                           {.props = {{"maskX", 1.15 * pw}}, .time = kBackMoveMs / kTurnSpeed});
        }
        loadPage(*fresh, currPageNumber);
        // The mirror image of the forward case: the new page is uncovered from the left while the
        // old page's mask leaves to the right.
        fresh->setProperty("maskX", -1.15 * pw);
        transition::to(fresh, {.props = {{"maskX", 0}},
                               .time = kBackMoveMs / kTurnSpeed,
                               .delay = kBackNewDelayMs / kTurnSpeed,
                               .onComplete = arrived});
    }
    const char* anim = forward ? "nextPage" : "previousPage";
    if (pageTurn && !pageTurn->disposed()) {
        // Keeps the turning sheet above both pages and in the top slot that newPageGroup counts
        // on.
        pageTurn->toFront();
        pageTurn->addAnimation(anim);
    }
    // The book plays the animation of the same name, so its body moves along with the sheet.
    if (book && !book->disposed()) book->addAnimation(anim);
}

void registerScene() {
    // The composer gets a factory, so this has to run before anything goes to the scene by its
    // name.
    Composer::get().registerScene(kName, [] { return std::make_shared<ScenePage>(); });
}

} // namespace vendrix::scene_page
