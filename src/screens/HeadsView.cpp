/*
 * Places the heads of the players who stand at each level of a page and animates them. create
 * makes a group for each spot that has players; a spot with several heads opens into a ring around
 * its level and closes again, by itself after the arrival and later at a tap. The current player's
 * head walks over from the previous spot when the level is new, and otherwise pops in. Dragged
 * heads spring back to their home, orgX and orgY. Delayed steps go through later, which drops them
 * once the view has been cleared.
 */
#include "screens/HeadsView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/app_settings.h"
#include "core/comm/utils.h"
#include "engine/numbers.h"
#include "engine/runtime.h"
#include "engine/transition.h"
#include "ui/transition_rotate.h"

namespace vendrix::HeadsView {

using namespace engine;

namespace {

constexpr double kTau = 2 * std::numbers::pi;
// Where a lifted head stands from its home, and how much it grows.
constexpr double kLiftDx = -10, kLiftDy = -30, kLiftScale = 1.3;

// placeSpot stores the level here when the head walks. A missing or non-numeric setting counts as
// 0.
long long mapShowProg() {
    return jsonNumberTo<long long>(app_settings::get(app_settings::mapShowProg)).value_or(0);
}

double distance(pageData::Point a, pageData::Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The spring back home after a drag; the current player's head beats again once it is home.
void goHome(const PlayerHead::HeadPtr& head) {
    std::weak_ptr<PlayerHead::Head> wh = head;
    transition::to(
        head, {.props = {{"x", head->orgX}}, .time = 600, .delay = 300, .easing = "inOutBack"});
    transition::to(
        head, {.props = {{"y", head->orgY}}, .time = 700, .delay = 200, .easing = "inOutBack"});
    // Both moves end at 900 ms (300 + 600 and 200 + 700), and only then does the head shrink back.
    // The yScale tween ends last, at 1300 ms, so it carries the callback.
    transition::to(head,
                   {.props = {{"xScale", 1}}, .time = 300, .delay = 900, .easing = "inOutBack"});
    transition::to(head, {.props = {{"yScale", 1}},
                          .time = 400,
                          .delay = 900,
                          .easing = "inOutBack",
                          .onComplete = [wh] {
                              auto h = wh.lock();
                              if (h && h->myHead) comm_utils::smoothBeating(h, 0, 1.1, 900);
                          }});
}

} // namespace

// With a progress of 4, level 5 is walked to; once 5 is stored it is not. Level 1 has no level
// before it to walk from.
bool walksIn(long long level, long long progress) {
    return progress < level && level > 1;
}

// The turn of head i, counted from 1, in radians. On the first opening four heads turn by 0, 90,
// 180 and 270 degrees. Later openings need only the kLaterTurn share, because closing leaves the
// rest in place.
double openAngle(int i, int n, bool first) {
    if (n <= 0) return 0;
    return (i - 1) * (first ? 1.0 : kLaterTurn) * kTau / n;
}

// What is left of head i's turn after a closing. Added to a later opening's angle it gives the
// full even spacing again, so the two formulas must change together.
double restAngle(int i, int n) {
    if (n <= 0) return 0;
    return (i - 1) * (1 - kLaterTurn) * kTau / n;
}

// Spots count from 1. The result is null outside the page and also for a spot without players.
SpotGroupPtr View::getPlayers(int spot) const {
    if (spot < 1 || spot > pageData::spotsOnPage) return nullptr;
    return m_spots[spot - 1];
}

std::vector<PlayerHead::HeadPtr> View::getAllHeads() const {
    std::vector<PlayerHead::HeadPtr> out;
    for (const auto& g : m_spots) {
        if (!g) continue;
        // A pile's group also holds its tap area, which the cast leaves out.
        for (const auto& c : g->children())
            if (auto h = std::dynamic_pointer_cast<PlayerHead::Head>(c)) out.push_back(h);
    }
    return out;
}

void View::clear() {
    m_cleared = true;
    removeSelf();
}

void View::retire() {
    m_cleared = true;
    // The removal waits for the timer, so a caller running inside one of the view's own handlers
    // can finish first. The flag already stops delayed work.
    std::weak_ptr<DisplayObject> weak = shared_from_this();
    performWithDelay(0, [weak] {
        if (auto v = weak.lock()) v->removeSelf();
    });
}

// Callbacks given to this may capture a plain this: the lock holds the view while fn runs, and a
// cleared view skips it.
void View::later(double ms, std::function<void()> fn) {
    std::weak_ptr<View> weak = std::static_pointer_cast<View>(shared_from_this());
    performWithDelay(
        ms,
        [weak, fn = std::move(fn)] {
            auto v = weak.lock();
            if (v && !v->m_cleared) fn();
        },
        1, Owner(shared_from_this()));
}

void View::openRing(int spot, double delay) {
    if (m_cleared) return;
    if (delay > 0) {
        later(delay, [this, spot] { openRing(spot, 0); });
        return;
    }
    auto g = getPlayers(spot);
    // moving stays set until closeRing has finished. The angles are relative, so a second opening
    // in between would add its turns to the first.
    if (!g || g->ring.size() < 2 || g->moving) return;
    const int n = static_cast<int>(g->ring.size());
    const bool first = !g->openedBefore;
    g->moving = true;
    g->openedBefore = true;
    const auto centre = m_opt.levelsPos[spot - 1];
    // The heads share one home on the spot, so they also share one radius, its distance from the
    // level's centre.
    const double r = distance(m_opt.headsPos[spot - 1], centre);
    std::weak_ptr<SpotGroup> wg = g;
    for (int i = 1; i <= n; ++i) {
        auto head = g->ring[i - 1];
        std::weak_ptr<PlayerHead::Head> wh = head;
        transition_rotate::Params p;
        p.center = {centre.x, centre.y};
        p.radius = r;
        p.toRadius = kRingGrowth * r;
        p.angleTo = openAngle(i, n, first);
        p.delta = true;
        p.time = kRingTimeMs;
        p.ease = "inOutSine";
        p.onStart = [wh] {
            if (auto h = wh.lock()) h->focus();
        };
        // The heads turn for the same time, so the end of the last one stands for the whole ring.
        if (i == n)
            p.onComplete = [this, wg] {
                later(kRingRestMs, [this, wg] {
                    if (auto g = wg.lock()) closeRing(g);
                });
            };
        transition_rotate::doRotate(head, p);
    }
}

void View::closeRing(const SpotGroupPtr& g) {
    const int n = static_cast<int>(g->ring.size());
    const auto centre = m_opt.levelsPos[g->spot - 1];
    const double r = distance(m_opt.headsPos[g->spot - 1], centre);
    std::weak_ptr<SpotGroup> wg = g;
    for (int i = 1; i <= n; ++i) {
        transition_rotate::Params p;
        p.center = {centre.x, centre.y};
        p.radius = kRingGrowth * r;
        p.toRadius = r;
        // Turns back the kLaterTurn share only, even after the first opening, which leaves each
        // head at its restAngle.
        p.angleTo = -(i - 1) * kLaterTurn * kTau / n;
        p.delta = true;
        p.time = kRingTimeMs;
        p.ease = "inOutSine";
        if (i == n)
            p.onComplete = [this, wg] {
                auto g = wg.lock();
                if (!g || m_cleared) return;
                g->moving = false;
                // The last head in the ring, that of the first player listed, keeps its focus.
                for (size_t k = 0; k + 1 < g->ring.size(); ++k)
                    if (auto h = g->ring[k]; h && !h->isRemoved()) h->unfocus();
            };
        transition_rotate::doRotate(g->ring[i - 1], p);
    }
}

void View::arrive(const PlayerHead::HeadPtr& head, int spot, bool walk) {
    std::weak_ptr<View> weak = std::static_pointer_cast<View>(shared_from_this());
    std::weak_ptr<PlayerHead::Head> wh = head;
    auto shown = [weak, wh](double beatDelay, double beatTime) {
        auto v = weak.lock();
        auto h = wh.lock();
        if (!v || v->m_cleared || !h) return;
        comm_utils::smoothBeating(h, beatDelay, 1.1, beatTime);
        if (v->m_opt.onMyHeadShown) v->m_opt.onMyHeadShown(h);
    };
    if (walk && spot >= 2) {
        // The arrays count from 0, so spot 3 reads index 1, the place of spot 2.
        const auto& from = m_opt.headsPos[spot - 2];
        const auto& fromName = m_opt.namesPos[spot - 2];
        transition::from(head, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                                .time = 700,
                                .delay = 500,
                                .easing = "outBack"});
        head->transitionFrom({from.x, from.y}, {fromName.x, fromName.y}, 1300, 700,
                             [shown] { shown(100, 1000); });
        return;
    }
    // Pops in: quickly on spot 1 of a walk (there is no spot before it on the page), else after
    // a pause that lets the page settle.
    const bool quick = walk && spot == 1;
    transition::from(head, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                            .time = quick ? 50.0 : 1200.0,
                            .delay = quick ? 50.0 : 700.0,
                            .easing = "outBack",
                            .onComplete = [shown] { shown(0, 900); }});
}

void View::makeDraggable(const PlayerHead::HeadPtr& head) {
    const double h = head->tileHeight();
    // For a head 100 high this is a circle of radius 25 whose centre lies 10 above the head's
    // origin.
    auto area = Circle::create(0, -0.1 * h, 0.25 * h, head.get());
    area->name = "headHitArea";
    area->isVisible = false;
    area->isHitTestable = true;
    head->hitArea = area;
    struct Drag {
        bool active = false;
        Point first{};
        TransitionHandle lift;
    };
    auto st = std::make_shared<Drag>();
    // The listener belongs to the area and the area to the head, so strong pointers here would
    // keep both alive for good.
    std::weak_ptr<PlayerHead::Head> wh = head;
    std::weak_ptr<Circle> wa = area;
    area->addEventListener("touch", [st, wh, wa](Event& e) {
        auto head = wh.lock();
        auto area = wa.lock();
        if (!head || !area || head->isRemoved()) return false;
        auto* parent = head->parent();
        // The finger in the units the head is placed in, so the head stays under it whatever the
        // page's and the book's scales are.
        auto local = [parent](const Event& ev) {
            return parent ? parent->contentToLocal(ev.x, ev.y) : Point{ev.x, ev.y};
        };
        if (e.phase == "began") {
            Runtime::get().setFocus(area, e.id);
            st->active = true;
            st->first = local(e);
            transition::cancel(head);
            transition::to(head, {.props = {{"xScale", kLiftScale}, {"yScale", kLiftScale}},
                                  .time = 250,
                                  .easing = "inOutBack"});
            // Kept apart from the scaling, so that the first move can stop this shift while the
            // head goes on growing.
            st->lift = transition::to(
                head, {.props = {{"x", head->orgX + kLiftDx}, {"y", head->orgY + kLiftDy}},
                       .time = 250,
                       .easing = "inOutBack"});
            return true;
        }
        if (!st->active) return false;
        auto release = [&] {
            Runtime::get().setFocus(nullptr, e.id);
            st->active = false;
            transition::cancel(st->lift);
            goHome(head);
        };
        if (e.phase == "moved") {
            transition::cancel(st->lift);
            const Point p = local(e);
            // Counted from home, not from where the head was caught. With a home x of 200 and a
            // finger going from 210 to 240, the head stands at 200 + 30 - 10 = 220.
            head->x = head->orgX + (p.x - st->first.x) + kLiftDx;
            head->y = head->orgY + (p.y - st->first.y) + kLiftDy;
            // A true result from onMove ends the drag early; the rest of the touch is then
            // ignored, as active is false.
            if (head->onMove && head->onMove(*head)) release();
            return true;
        }
        if (e.phase == "ended" || e.phase == "cancelled") {
            release();
            return true;
        }
        return false;
    });
}

void View::placeSpot(int s) {
    // With a startLevel of 21, spot 3 stands for level 23.
    const long long level = m_opt.startLevel + s - 1;
    const Leaderboard& board = m_opt.leaderboard ? *m_opt.leaderboard : Leaderboard::getInstance();
    const auto ids = board.getPlayers(level);
    if (ids.empty()) return;
    auto g = std::shared_ptr<SpotGroup>(new SpotGroup());
    g->name = "heads_" + std::to_string(s);
    g->spot = s;
    insert(g);
    m_spots[s - 1] = g;
    const auto& pos = m_opt.headsPos[s - 1];
    const auto& namePos = m_opt.namesPos[s - 1];
    const int n = static_cast<int>(ids.size());
    g->ring.resize(n);
    double openAfter = 0;
    PlayerHead::HeadPtr last;
    for (int j = 1; j <= n; ++j) {
        auto player = players::getPlayer(ids[j - 1], true);
        // Only the first match counts, so a player listed twice still has one head of their own.
        const bool me = player->isMe() && !m_myHead;
        const bool walk = me && walksIn(level, mapShowProg());
        // The pile opens after the longest wait that one of its heads asks for.
        openAfter = std::max(openAfter, walk ? kWalkOpenMs : kAutoOpenMs);
        auto head = PlayerHead::create(
            player,
            {.pos = {pos.x, pos.y}, .namePos = {namePos.x, namePos.y}, .showName = m_opt.showName},
            {}, g.get());
        head->orgX = pos.x;
        head->orgY = pos.y;
        // The ring is filled backwards: players A, B, C give C, B, A. Since toBack puts each new
        // head under the others, the ring starts with the rearmost one, which does not turn.
        g->ring[n - j] = head;
        last = head;
        if (me) {
            head->DisplayObject::name = "myHead";
            head->myHead = true;
            m_myHead = head;
            m_walked = walk;
            if (m_opt.hideMyHead) head->isVisible = false;
            head->toFront();
            // The arrival settles mapShowProg: the next visit pops in without walking.
            if (walk) app_settings::set(app_settings::mapShowProg, level);
            arrive(head, s, walk);
        } else {
            head->toBack();
            transition::from(
                head,
                {.props = {{"xScale", 0.3}, {"yScale", 0.3}}, .time = 1500, .easing = "outBack"});
        }
    }
    if (n > 1) {
        openRing(s, openAfter);
        auto area = Rect::create(0, 0, 0.5 * last->tileWidth(), 0.75 * last->tileHeight());
        area->name = "pileArea_" + std::to_string(s);
        area->x = pos.x;
        area->y = pos.y;
        area->isVisible = false;
        area->isHitTestable = true;
        g->insert(1, area);
        g->hitArea = area;
        std::weak_ptr<View> weak = std::static_pointer_cast<View>(shared_from_this());
        comm_utils::addEasyTap({.target = area,
                                .animTarget = nullptr,
                                .sound = std::nullopt,
                                .onTap = [weak, s](const DisplayObjectPtr&) {
                                    if (auto v = weak.lock()) v->openRing(s, 0);
                                    return true;
                                }});
    }
    // A lone head can be dragged whoever it belongs to; in a pile only the current player's head
    // can, and only with moveMyHead.
    for (const auto& head : g->ring)
        if (n == 1 || (head->myHead && m_opt.moveMyHead)) makeDraggable(head);
}

ViewPtr create(const Options& options) {
    auto view = std::shared_ptr<View>(new View());
    view->name = "headsView";
    view->m_opt = options;
    if (options.parent) options.parent->insert(view);
    // The clamp keeps the spot numbers within the page's arrays; a negative count places nothing.
    const int spots = std::clamp(options.levelsCount, 0, pageData::spotsOnPage);
    for (int s = 1; s <= spots; ++s)
        view->placeSpot(s);
    return view;
}

} // namespace vendrix::HeadsView
