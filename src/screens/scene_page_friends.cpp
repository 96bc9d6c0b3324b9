// The map page's other players and its return from a won level: the heads of the friends board
// on the page, the completion check with its notice to friends and the page- or book-completed
// popup, the player's head carried from a completed page to the next, the overtaken friend, and
// the made-up players that show a signed-out player what friends look like.
#include <algorithm>
#include <cmath>

#include "backend/ParseMod.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/comm/utils.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/numbers.h"
#include "engine/transition.h"
#include "rewards/aches/Aches.h"
#include "screens/bookData.h"
#include "screens/popup_bookCompleted.h"
#include "screens/popup_pageCompleted.h"
#include "screens/scene_page.h"
#include "social/CurrentUserData.h"
#include "social/FriendsUI.h"
#include "social/Leaderboard.h"
#include "social/SignIn.h"
#include "social/UserData.h"
#include "social/UserDataCache.h"
#include "social/popup_defeatFriend.h"
#include "ui/Sounds.h"
#include "ui/popup.h"

namespace vendrix::scene_page {

using namespace engine;
using nlohmann::json;

namespace {

constexpr const char* kPageOrdinals[] = {"الأولى",  "الثانية", "الثالثة", "الرابعة", "الخامسة",
                                         "السادسة", "السابعة", "الثامنة", "التاسعة", "العاشرة"};
constexpr const char* kBookOrdinals[] = {"الأول",  "الثاني", "الثالث", "الرابع", "الخامس",
                                         "السادس", "السابع", "الثامن", "التاسع", "العاشر"};

// The carried head's flight (after the lift) and the popup's delay after the completion check.
constexpr double kPopupDelayMs = 500;
constexpr double kFlightDelayMs = 250, kFlightMs = 1200;

std::vector<json> g_pushes;

std::string ordinal(const char* const (&table)[10], long long n) {
    if (n >= 1 && n <= 10) return table[n - 1];
    return std::to_string(n);
}

std::optional<long long> settingNumber(std::string_view key) {
    return jsonNumberTo<long long>(app_settings::get(key));
}

long long remoteInt(app_configuration::Key key, long long fallback) {
    return app_configuration::getInt(key).value_or(fallback);
}

std::string bookTitle(int book) {
    auto t = bookData::getBookTitle(book);
    return t ? std::string(*t) : std::string();
}

long long solvedLevel() {
    return bookData::layoutSolvedLevel(app_settings::get(app_settings::maxSolvedLevelKey));
}

bool isFake(const std::string& id) {
    return std::any_of(std::begin(kFakePlayers), std::end(kFakePlayers),
                       [&](const FakePlayer& f) { return id == f.id; });
}

// A player as the overtake popup shows it: from the cached record, expiry ignored, else the id
// and an empty name.
PlayerPtr playerFromCache(const std::string& id) {
    auto cached = UserData::getUserData(id, true);
    json record = cached && cached->is_object() ? *cached : json{{"name", ""}};
    record["id"] = id;
    return std::make_shared<Player>(record);
}

} // namespace

std::string pageAnnouncement(int page, std::string_view title) {
    return "الصفحة " + ordinal(kPageOrdinals, page) + " من كتاب " + std::string(title);
}

std::string bookAnnouncement(int book, std::string_view title) {
    return "الكتــاب " + ordinal(kBookOrdinals, book) + " - " + std::string(title) + " - ";
}

bool announces(long long n, long long start, long long freq) {
    if (freq <= 0) return n == start;
    return n >= start && (n - start) % freq == 0;
}

const std::vector<json>& pushes() {
    return g_pushes;
}

void forgetPushes() {
    g_pushes.clear();
}

void forgetFakePlayers() {
    auto& cache = UserDataCache::getInstance();
    for (const auto& f : kFakePlayers)
        cache.removeData(f.id);
}

// ---- heads ----

void ScenePage::showHeads(PageGroup& parent, const pageData::PageLayout& layout) {
    // 1. The view drawn before gives way on the next frame, so the page never shows no heads.
    if (parent.heads) parent.heads->retire();
    parent.heads = nullptr;
    // 2.
    auto& manager = FriendsManager::getInstance(CurrentUserData::getId());
    friendsManager = manager.weak_from_this();
    // 3. Once per build: a refresh while a completion is still to be shown draws heads only.
    if (!m_completionChecked) {
        m_completionChecked = true;
        completionCheck();
    }
    // 4.
    const bool starting = settingNumber(app_settings::justStartPage) == layout.pageNum;
    // 5.
    const int asked = ++parent.headsAsked;
    std::weak_ptr<PageGroup> wg = std::static_pointer_cast<PageGroup>(parent.shared_from_this());
    auto tok = token();
    manager.getLeaderboard({.immediate = starting}, [this, tok, wg, asked, layout, starting](
                                                        const FriendsManager::BoardResult& r) {
        auto group = wg.lock();
        if (!tok.alive() || isHiding || !group || group->isRemoved() || group->headsAsked != asked)
            return;
        Leaderboard& board = r.leaderboard ? *r.leaderboard : Leaderboard::getInstance();
        const std::string me = CurrentUserData::getId();
        // a, b: the player stands on the completed page's last spot, or on the first spot of
        // the page the completion flow opened.
        if (settingNumber(app_settings::justCompletePage)) board.updateUserScore(me, curLevel);
        if (settingNumber(app_settings::justStartPage)) board.updateUserScore(me, curLevel + 1);
        // c.
        const bool fake = showFakeFriends;
        if (fake) {
            setArrowEnabled(arrowNext, false);
            setArrowEnabled(arrowPrev, false);
            fillFakeFriends(board);
        }
        // d.
        HeadsView::Options ho;
        ho.parent = group.get();
        ho.leaderboard = &board;
        ho.startLevel = layout.startLevel;
        ho.headsPos = layout.headsPos;
        ho.levelsPos = layout.levelsPos;
        ho.namesPos = layout.namesPos;
        ho.hideMyHead = starting;
        ho.moveMyHead = revealingSecret != SecretArm::Off;
        std::weak_ptr<ScenePage> self =
            std::static_pointer_cast<ScenePage>(Composer::get().getScene(kName));
        ho.onMyHeadShown = [self, tok](const PlayerHead::HeadPtr& head) {
            auto p = self.lock();
            if (tok.alive() && p && !p->isHiding) p->onMyHeadShown(head);
        };
        auto view = HeadsView::create(ho);
        // Heads stand above the path and the spots, under the chest.
        if (group->chest && group->chest->parent() == group.get()) group->chest->toFront();
        group->heads = view;
        // e.
        if (auto hook = std::move(onHeadsViewReady)) {
            onHeadsViewReady = nullptr;
            hook();
        }
        // f.
        app_settings::set(app_settings::justStartPage, nullptr);
        // g.
        if (fake && !isHiding) runFakeFriends(view);
    });
}

void ScenePage::refreshHeads() {
    if (!pageGroup || isHiding) return;
    showHeads(*pageGroup, pageData::loadPage(myCurrBook, currPageNumber));
}

LevelSpotPtr ScenePage::spotOfLevel(long long level) const {
    if (!pageGroup) return nullptr;
    for (const auto& s : pageGroup->levels)
        if (s && s->level == level) return s;
    return nullptr;
}

// ---- completion ----

void ScenePage::completionCheck() {
    if (auto book = settingNumber(app_settings::justCompleteBook)) {
        if (announces(*book, remoteInt(app_configuration::notifyBookStart, 1),
                      remoteInt(app_configuration::notifyBookFreq, 1)))
            announce(bookAnnouncement(static_cast<int>(*book), bookTitle(static_cast<int>(*book))));
        later(kPopupDelayMs, [this] { showBookCompleted(); });
    } else if (auto page = settingNumber(app_settings::justCompletePage)) {
        const int book = bookData::levelToBookNum(solvedLevel());
        if (announces(*page, remoteInt(app_configuration::notifyPageStart, 1),
                      remoteInt(app_configuration::notifyPageFreq, 1)))
            announce(pageAnnouncement(static_cast<int>(*page), bookTitle(book)));
        later(kPopupDelayMs, [this] { showPageCompleted(); });
    }
}

void ScenePage::announce(const std::string& island) {
    if (!CurrentUserData::isValid()) return;
    const json data = {{"senderId", CurrentUserData::getId()},
                       {"senderName", CurrentUserData::getName()},
                       {"island", island}};
    FriendsManager::getInstance().hasFriends().onComplete(
        [data](const json& yes) -> Promise::Outcome {
            if (yes != true) return nullptr;
            g_pushes.push_back({{"function", "QZ_sendPushToFriends"}, {"data", data}});
            // What the server makes of it is its own affair; the reply is not needed.
            ParseMod::getInstance().callCloud("QZ_sendPushToFriends", data, {});
            return nullptr;
        },
        [](const json&) -> Promise::Outcome { return nullptr; });
}

void ScenePage::showPageCompleted() {
    // The popup speaks of the page that was completed, which is the page on screen unless the
    // map was opened at another book while the completion was still due.
    const auto page = settingNumber(app_settings::justCompletePage);
    if (!page) return;
    const int book = bookData::levelToBookNum(solvedLevel());
    const auto layout = pageData::loadPage(book, static_cast<int>(*page));
    popup_pageCompleted::Params pp;
    pp.bookNumber = book;
    pp.pageNumber = static_cast<int>(*page);
    pp.bookData = bookData::getBook(book);
    pp.image = layout.items.empty() ? "" : layout.items.back();
    auto content = popup_pageCompleted::create(pp);
    Sounds::play(Sounds::winPage);
    Aches::pageCompleted(bookData::totalPageNum(book, pp.pageNumber));
    auto tok = token();
    completionPopup = comm_utils::showPopup(
        content, {.noSound = true, .onTotallyClosed = [this, tok, book, done = pp.pageNumber] {
                      // The popup was seen to its end: the completion is not due any more, also
                      // when the map was left meanwhile.
                      if (settingNumber(app_settings::justCompletePage) != done) return;
                      app_settings::set(app_settings::justCompletePage, nullptr);
                      if (!tok.alive()) return;
                      completionPopup = nullptr;
                      // The head is carried on only from the completed page, when it shows.
                      const bool onPage = !isHiding && myCurrBook == book &&
                                          currPageNumber == done && pageGroup &&
                                          done < bookData::lastPage();
                      if (!onPage) return;
                      app_settings::set(app_settings::justStartPage, done + 1);
                      if (auto head = pageGroup->heads ? pageGroup->heads->getMyHead() : nullptr) {
                          transition::cancel(head);
                          comm_utils::changeObjGroup(head, *view());
                          transition::to(head, {.props = {{"xScale", 0.1}, {"yScale", 0.1}},
                                                .time = 200,
                                                .easing = "inBack",
                                                .delta = true});
                          myHead = head;
                          m_carriedTo = done + 1;
                      }
                      // With a target the turn does not depend on the next arrow, which
                      // showPagesAhead or the made-up players may have disabled.
                      nextPage(done + 1);
                  }});
}

void ScenePage::showBookCompleted() {
    const auto book = settingNumber(app_settings::justCompleteBook);
    if (!book) return;
    auto content = popup_bookCompleted::create({.bookNumber = static_cast<int>(*book)});
    Sounds::play(Sounds::winBook);
    auto tok = token();
    completionPopup = comm_utils::showPopup(
        content, {.noSound = true, .onTotallyClosed = [this, tok, done = *book] {
                      if (settingNumber(app_settings::justCompleteBook) != done) return;
                      app_settings::set(app_settings::solvedBookAnim, done);
                      app_settings::set(app_settings::justCompleteBook, nullptr);
                      if (!tok.alive()) return;
                      completionPopup = nullptr;
                      if (isHiding) return;
                      SceneOptions o;
                      o.effect = "slideUp";
                      o.time = 450;
                      o.params = Composer::get().returnParams;
                      Composer::get().gotoScene("scene_books", o);
                  }});
}

// ---- the player's head shown ----

void ScenePage::onMyHeadShown(const PlayerHead::HeadPtr& head) {
    if (myHead && m_carriedTo > 0) {
        landCarriedHead(head);
        return;
    }
    checkOvertaken();
}

void ScenePage::landCarriedHead(const PlayerHead::HeadPtr& head) {
    auto carried = myHead;
    auto* from = carried->parent();
    auto* to = head->parent();
    if (!from || !to) {
        carried->removeSelf();
        myHead = nullptr;
        return;
    }
    const Point dst = from->contentToLocal(to->localToContent(head->x, head->y));
    auto tok = token();
    std::weak_ptr<PlayerHead::Head> wn = head, wc = carried;
    transition::to(
        carried,
        {.props = {{"x", dst.x}}, .time = kFlightMs, .delay = kFlightDelayMs, .easing = "outSine"});
    transition::to(
        carried,
        {.props = {{"y", dst.y}}, .time = kFlightMs, .delay = kFlightDelayMs, .easing = "inSine"});
    transition::to(carried, {.props = {{"xScale", 0.1}, {"yScale", 0.1}},
                             .time = 600,
                             .delay = kFlightDelayMs,
                             .delta = true});
    transition::to(carried, {.props = {{"xScale", -0.1}, {"yScale", -0.1}},
                             .time = 525,
                             .delay = kFlightDelayMs + 900,
                             .delta = true});
    transition::to(carried, {.props = {{"xScale", -0.1}, {"yScale", -0.1}},
                             .time = 300,
                             .delay = kFlightDelayMs + kFlightMs + 100,
                             .easing = "inBack",
                             .delta = true,
                             .onComplete = [this, tok, wn, wc] {
                                 if (!tok.alive() || isHiding) return;
                                 if (auto n = wn.lock()) n->isVisible = true;
                                 if (auto c = wc.lock()) c->removeSelf();
                                 myHead = nullptr;
                                 curLevel += 1;
                                 myCurrPage = m_carriedTo;
                                 m_carriedTo = 0;
                                 if (auto spot = spotOfLevel(curLevel)) {
                                     updateLevelAnim(nullptr, spot);
                                     addOpenTouch(spot, curLevel);
                                 }
                                 // The home page moved: the next arrow reaches showPagesAhead pages
                                 // beyond it.
                                 refreshArrows();
                                 checkOvertaken();
                             }});
}

void ScenePage::checkOvertaken() {
    if (!CurrentUserData::isValid()) return;
    const long long checked = settingNumber(app_settings::defeatedCheckMaxLevel).value_or(1);
    if (curLevel <= checked) return;
    app_settings::set(app_settings::defeatedCheckMaxLevel, curLevel);
    const Leaderboard& board = Leaderboard::getInstance();
    const std::string me = CurrentUserData::getId();
    std::string loser;
    for (const auto& id : board.getPlayers(curLevel - 1))
        if (id != me) {
            loser = id;
            break;
        }
    if (loser.empty()) return;
    const int rank = board.getRank(curLevel);
    auto content = popup_defeatFriend::create({.me = playerFromCache(me),
                                               .loser = playerFromCache(loser),
                                               .levelNum = curLevel,
                                               .myRank = rank,
                                               .loserRank = rank + 1});
    defeatPopup = comm_utils::showPopup(content, {.noSound = true});
}

// ---- the made-up players ----

void ScenePage::fillFakeFriends(Leaderboard& board) {
    // Records a cut-off show may have left behind go first.
    forgetFakePlayers();
    // The base of the page that holds the current level, so the made-up players stand on the page
    // the player sees also when the current level is its last spot.
    const long long base = ((curLevel - 1) / bookData::levelsOnPage) * bookData::levelsOnPage;
    board.reset();
    auto& cache = UserDataCache::getInstance();
    for (const auto& f : kFakePlayers) {
        const long long level = base + f.offset;
        board.addUserScore(f.id, level);
        cache.addData(f.id, {{"country", f.country},
                             {"img", f.avatar},
                             {"level", level},
                             {"name", f.name},
                             {"userId", f.id}});
    }
    board.addUserScore(CurrentUserData::getId(), curLevel);
    board.setFilled();
    fakeShowRunning = true;
}

void ScenePage::runFakeFriends(const HeadsView::ViewPtr& view) {
    showFakeFriends = false;
    const auto& d = Display::get();
    auto heads = view->getAllHeads();
    int falling = 0;
    for (size_t i = 0; i < heads.size(); ++i) {
        const double at = static_cast<double>(i) * 100;
        auto head = heads[i];
        auto* parent = head->parent();
        if (!parent) continue;
        // Down from above the middle of the screen.
        const Point top = parent->contentToLocal(d.contentWidth() / 2, -0.15 * d.contentHeight());
        transition::from(
            head,
            {.props = {{"x", top.x}, {"y", top.y}}, .time = 1500, .delay = at, .easing = "inBack"});
        if (head->nameLabel) {
            head->nameLabel->isVisible = false;
            std::weak_ptr<Text> wl = head->nameLabel;
            later(at + 2000, [wl] {
                if (auto l = wl.lock()) l->isVisible = true;
            });
        }
        Sounds::play(Sounds::fakeFriends, at + 600);
        // Each bump starts from the scale the head has then (it is still growing in now).
        std::weak_ptr<PlayerHead::Head> bumped = head;
        for (double bumpAt : {at + 2000, at + 2700})
            later(bumpAt, [bumped] {
                if (auto h = bumped.lock()) comm_utils::oneBeatTransition(h, 0, 250, 1.1);
            });
        if (!head->player || !isFake(head->player->getId())) continue;
        ++falling;
        std::weak_ptr<PlayerHead::Head> wh = head;
        const std::string id = head->player->getId();
        const long long level = head->player->level.value_or(0);
        const auto country = head->player->country;
        later(at + 1500, [wh, level, country] {
            auto h = wh.lock();
            if (!h) return;
            if (auto row = h->showCircles(level, country)) {
                row->xScale = row->yScale = 1.2;
                row->y -= 0.1 * h->tileHeight();
            }
        });
        const Point bottom = parent->contentToLocal(d.contentWidth() / 2, 1.1 * d.contentHeight());
        transition::to(
            head,
            {.props = {{"y", bottom.y}}, .time = 1300, .delay = at + 4000, .easing = "inSine"});
        // The fall ends on the scene's clock, so the record goes also when the page was turned
        // and the head went with it.
        later(at + 4000 + 1300, [this, wh, id, view] {
            UserDataCache::getInstance().removeData(id);
            if (auto h = wh.lock()) h->removeSelf();
            if (--m_fakeFalling == 0) afterFakeFriends(view);
        });
    }
    m_fakeFalling = falling;
    if (falling == 0) afterFakeFriends(view);
}

void ScenePage::afterFakeFriends(const HeadsView::ViewPtr& view) {
    fakeShowRunning = false;
    if (isHiding) return;
    // The player's head, alone now, becomes the popup's picture.
    auto picture = Group::create();
    picture->name = "fakeFriendsHead";
    if (auto head = view ? view->getMyHead() : nullptr; head && !head->isRemoved()) {
        transition::cancel(head);
        picture->insert(head);
        head->x = 0;
        head->y = -50;
        head->xScale = head->yScale = 1.3;
        head->alpha = 1;
        head->isVisible = true;
        if (head->nameLabel) head->nameLabel->isVisible = false;
    }
    Leaderboard::getInstance().reset();
    refreshHeads();
    setArrowEnabled(arrowPrev, true);
    refreshArrows();
    popup::PopupParams p;
    p.width = 720;
    p.height = 500;
    p.title = "لا تتركني وحيداً";
    p.text = "\n\n\nسجل الدخول وأضف أصدقاءك لتلعب معهم وتتحداهم!";
    // Our Arabic faces run taller than the popup's standard text size allows for these lines.
    p.textFontSize = 40;
    p.contentGroup = picture;
    p.positiveText = "حسناً";
    p.closeable = false;
    p.sound = std::optional<Sounds::Entry>(Sounds::warning);
    std::weak_ptr<ScenePage> self =
        std::static_pointer_cast<ScenePage>(Composer::get().getScene(kName));
    p.onPositive = [self](const Event&) {
        if (auto s = self.lock(); s && !s->isHiding)
            SignIn::isSignedIn() ? s->showFriends() : s->showLogin();
    };
    popup::show(std::move(p));
}

// ---- arrows ----

void ScenePage::setArrowEnabled(const SpineButtonPtr& arrow, bool enabled) {
    if (!arrow) return;
    arrow->setEnabled(enabled);
    // An arrow that is out of sight (the previous one on page 1) stays out of sight.
    if (arrow->alpha <= 0 || !arrow->isVisible) return;
    fadeArrow(arrow, enabled ? 1 : 0.6, 0, 100);
}

} // namespace vendrix::scene_page
