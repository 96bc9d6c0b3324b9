/*
 * Shows one tutorial hand that taps, holds or walks from point to point, with an optional dark
 * layer under it. The gestures share one state: the hand, the layer, the delayed steps still to
 * come and the stopped flag. Each gesture fetches the hand and queues its steps through later; a
 * walk alternates moveTo and arrived until the last point. stop raises the flag and empties the
 * queue. tapPlace, oneLongTap, showHelpForLevel and moveOnPath lower the flag again, whereas
 * moveFingerAlongPath does nothing while it is up.
 */
#include "ui/HowToPlay.h"

#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "ui/sprites.h"

namespace vendrix::HowToPlay {

using namespace engine;

namespace {

constexpr double kPopMs = 250, kFadeMs = 80;
constexpr double kFirstMoveMs = 500, kPauseMs = 50;
constexpr int kHelpWalks = 5;
constexpr double kHelpEveryMs = kStepMs + 4000;

struct State {
    SpritePtr finger;
    bool stopped = false;
    std::vector<TimerHandle> pending;
    std::shared_ptr<Rect> overlay;
};

State& state() {
    static State s;
    return s;
}

void cancelPending() {
    for (auto t : state().pending)
        engine::cancel(t);
    state().pending.clear();
}

void later(double ms, std::function<void()> fn, const Owner& owner) {
    auto& p = state().pending;
    // Timers that have fired are dropped here, so the list does not grow with each step and holds
    // just what cancelPending may have to cancel.
    std::erase_if(p, [](TimerHandle t) { return !isPending(t); });
    p.push_back(performWithDelay(ms, std::move(fn), 1, owner));
}

// The one hand, moved into parent, or a new one there.
SpritePtr getHand(Group* parent) {
    auto& s = state();
    if (s.finger && !s.finger->isRemoved()) {
        // A fade or move left over from the last gesture would otherwise go on working against the
        // new one.
        transition::cancel(s.finger);
        if (s.finger->parent() != parent) parent->insert(s.finger);
        return s.finger;
    }
    s.finger = hand_tap::showSprite(parent);
    return s.finger;
}

// Leaves the hand in its group at alpha 0 instead of removing it, so getHand can use it again.
void fadeOut(const SpritePtr& hand, double delay) {
    transition::to(hand, {.props = {{"alpha", 0.0}}, .time = kFadeMs, .delay = delay});
}

// Shows the hand at (x, y), popping it in at appearDelay when that is above 0.
void placeHand(const SpritePtr& hand, double x, double y, double appearDelay) {
    hand->x = x;
    hand->y = y;
    hand->alpha = 1;
    hand->xScale = hand->yScale = 1;
    hand->isVisible = true;
    if (appearDelay > 0)
        transition::from(hand, {.props = {{"xScale", 0.5}, {"yScale", 0.5}, {"alpha", 0.0}},
                                .time = kPopMs,
                                .delay = appearDelay,
                                .easing = comm_utils::inOutCubicOvershoot2});
}

struct Walk {
    // Weak, because the callbacks of timers and animations keep the Walk alive, and it must not
    // keep the hand alive in turn.
    std::weak_ptr<Sprite> hand;
    std::vector<Point> points;
    double stepMs = kStepMs;
    std::function<void()> onDone;
};

void arrived(const std::shared_ptr<Walk>& w, size_t k);

void moveTo(const std::shared_ptr<Walk>& w, size_t k) {
    auto hand = w->hand.lock();
    // moveTo and arrived both check this, so after stop, or once the hand is gone, the walk ends
    // quietly and onDone is not called.
    if (state().stopped || !hand) return;
    transition::to(hand, {.props = {{"x", w->points[k].x}, {"y", w->points[k].y}},
                          .time = w->stepMs,
                          .easing = "inOutSine",
                          .onComplete = [w, k] { arrived(w, k); }});
}

void arrived(const std::shared_ptr<Walk>& w, size_t k) {
    auto hand = w->hand.lock();
    if (state().stopped || !hand) return;
    if (k + 1 >= w->points.size()) {
        hand_tap::playSeq(hand, "up");
        if (w->onDone) w->onDone();
        return;
    }
    later(
        kPauseMs, [w, k] { moveTo(w, k + 1); }, Owner(hand));
}

// Down at the first point, then from point to point, up at the last.
void walk(const SpritePtr& hand, std::vector<Point> points, double stepMs,
          std::function<void()> onDone) {
    if (!hand || points.empty()) return;
    // With three points and a step of 300 ms, the hand goes down at 0, leaves at 500, reaches the
    // second point at 800, leaves it at 850 and goes up at the third at 1150. A single point gets
    // the down and, 500 ms later, the up.
    auto w = std::make_shared<Walk>(Walk{hand, std::move(points), stepMs, std::move(onDone)});
    hand->x = w->points[0].x;
    hand->y = w->points[0].y;
    hand_tap::playSeq(hand, "down");
    if (w->points.size() == 1)
        later(
            kFirstMoveMs, [w] { arrived(w, 0); }, Owner(hand));
    else
        later(
            kFirstMoveMs, [w] { moveTo(w, 1); }, Owner(hand));
}

// Where the fingertip goes on a cell: by its tile when it has one, else by the cell's centre.
Point fingertip(TileGrid& grid, Cell c, double yFactor) {
    if (auto tile = grid.tileOf(c)) {
        // A tile that reports no size takes the grid's cell size. A tile of 80 x 80 at (100, 200)
        // with yFactor 0.5 gives (128, 240).
        double w = tile->width() > 0 ? tile->width() : grid.tileCellWidth();
        double h = tile->height() > 0 ? tile->height() : grid.tileCellHeight();
        return {tile->x + 0.35 * w, tile->y + yFactor * h};
    }
    auto p = grid.cellCentre(c).value_or(Point{});
    return {p.x + 0.35 * grid.tileCellWidth(), p.y + yFactor * grid.tileCellHeight()};
}

} // namespace

SpritePtr finger() {
    auto& f = state().finger;
    return f && !f->isRemoved() ? f : nullptr;
}

std::shared_ptr<Rect> backgroundOverlay() {
    return state().overlay;
}

bool isStopped() {
    return state().stopped;
}

void reset() {
    // Comes first, because the new state forgets the timer handles. The hand and the overlay are
    // forgotten too, but not taken out of their groups.
    cancelPending();
    state() = State{};
}

void tapPlace(Group* parent, double x, double y, int times, double delay, double interval,
              double appearDelay) {
    if (!parent) return;
    // Steps queued by an earlier gesture would otherwise tap or fade this hand at their own times.
    cancelPending();
    state().stopped = false;
    auto hand = getHand(parent);
    if (!hand) return;
    placeHand(hand, x, y, appearDelay);
    std::weak_ptr<Sprite> weak = hand;
    // With times 3, delay 200 and interval 600 the taps come at 200, 800 and 1400, and the fade
    // one interval later at 2000.
    for (int k = 1; k <= times; ++k)
        later(
            delay + interval * (k - 1),
            [weak] {
                if (auto h = weak.lock(); h && !state().stopped) hand_tap::playSeq(h, "allWay");
            },
            Owner(hand));
    later(
        delay + interval * times,
        [weak] {
            if (auto h = weak.lock()) fadeOut(h, 0);
        },
        Owner(hand));
}

SpritePtr oneLongTap(Group* parent, double x, double y, double appearDelay, double downDelay,
                     double holdTime, double fadeDelay, std::function<void()> onDone) {
    if (!parent) return nullptr;
    cancelPending();
    state().stopped = false;
    auto hand = getHand(parent);
    if (!hand) return nullptr;
    placeHand(hand, x, y, appearDelay);
    std::weak_ptr<Sprite> weak = hand;
    // With appearDelay 100, downDelay 300, holdTime 1000 and fadeDelay 200, the hand goes down at
    // 400 and up at 1400, then shrinks from 1600 to 1700 and is removed.
    later(
        appearDelay + downDelay,
        [weak] {
            if (auto h = weak.lock(); h && !state().stopped) hand_tap::playSeq(h, "down");
        },
        Owner(hand));
    later(
        appearDelay + downDelay + holdTime,
        [weak, fadeDelay, onDone = std::move(onDone)] {
            auto h = weak.lock();
            if (!h || state().stopped) return;
            hand_tap::playSeq(h, "up");
            transition::to(h, {.props = {{"xScale", 0.2}, {"yScale", 0.2}, {"alpha", 0.0}},
                               .time = 100,
                               .delay = fadeDelay,
                               .onComplete = [weak, onDone] {
                                   if (auto h = weak.lock()) h->removeSelf();
                                   // Runs before onDone so that onDone can start a new gesture;
                                   // the other way round, stop would end that gesture at once.
                                   stop();
                                   if (onDone) onDone();
                               }});
        },
        Owner(hand));
    return hand;
}

void moveFingerAlongPath(const std::vector<Cell>& cells, TileGrid& grid, double yFactor) {
    // The flag is obeyed, not lowered, and the queue is left alone: the later rounds of
    // showHelpForLevel wait in it, and emptying it here would drop them.
    if (state().stopped || cells.empty()) return;
    auto hand = getHand(&grid.tileGroup());
    if (!hand) return;
    std::vector<Point> points;
    for (const auto& c : cells)
        points.push_back(fingertip(grid, c, yFactor));
    hand->isVisible = true;
    std::weak_ptr<Sprite> weak = hand;
    walk(hand, std::move(points), kStepMs, [weak] {
        if (auto h = weak.lock()) fadeOut(h, 400);
    });
}

void showHelpForLevel(const std::vector<Cell>& cells, TileGrid& tiles, double delay, bool noOverlay,
                      double yFactor) {
    Group& grid = tiles.tileGroup();
    auto hand = getHand(&grid);
    if (!hand) return;
    hand->isVisible = false;
    state().stopped = false;
    auto gridPtr = std::static_pointer_cast<Group>(grid.shared_from_this());

    if (!noOverlay) {
        const auto& d = Display::get();
        // The overlay is a child of the grid, so the screen's vertical middle has to be converted
        // into the grid's coordinates.
        const double cy = grid.contentToLocal(0, d.screenOriginY() + d.actualContentHeight() / 2).y;
        auto ov = Rect::create(0, cy, d.actualContentWidth(), d.actualContentHeight(), &grid);
        ov->name = "howToPlayOverlay";
        ov->setFillColor(0, 0, 0);
        ov->alpha = 0;
        transition::to(ov, {.props = {{"alpha", 0.3}}, .time = 200, .delay = 1200});
        state().overlay = ov;
    }
    // The order makes the layers: the new overlay covers the grid's earlier children, the path's
    // tiles are raised above it, and the hand above them. The grid itself then goes to the front
    // of its own parent.
    for (const auto& c : cells)
        if (auto tile = tiles.tileOf(c)) tile->toFront();
    hand->toFront();
    grid.toFront();

    // The tile grid is the group itself: alive while the group is.
    std::weak_ptr<Group> weakGrid = gridPtr;
    TileGrid* tilesOfGroup = &tiles;
    // The rounds start at delay, delay + kHelpEveryMs and so on, the fifth at delay + 4 x
    // kHelpEveryMs. The hand is hidden one interval after that.
    for (int k = 1; k <= kHelpWalks; ++k)
        later(
            delay + (k - 1) * kHelpEveryMs,
            [weakGrid, tilesOfGroup, cells, yFactor] {
                if (auto g = weakGrid.lock()) moveFingerAlongPath(cells, *tilesOfGroup, yFactor);
            },
            Owner(gridPtr));
    later(
        delay + kHelpWalks * kHelpEveryMs,
        [] {
            if (auto h = finger()) h->isVisible = false;
        },
        Owner(gridPtr));
}

SpritePtr moveOnPath(Group* parent, const std::vector<Point>& points, double time,
                     std::function<void()> onDone) {
    if (!parent) return nullptr;
    state().stopped = false;
    auto hand = getHand(parent);
    if (!hand) return nullptr;
    hand->isVisible = true;
    // The time is for one step between two points, not for the whole path. The hand is neither
    // faded nor removed at the end, which leaves its fate to onDone or a later stop.
    walk(hand, points, time, std::move(onDone));
    return hand;
}

void retap() {
    auto hand = finger();
    if (!hand) return;
    hand_tap::playSeq(hand, "allWay");
    fadeOut(hand, 1500);
}

void stop() {
    auto& s = state();
    if (s.stopped) return;
    // Also makes a repeated call return above until a gesture lowers the flag.
    s.stopped = true;
    if (s.finger) s.finger->removeSelf();
    s.finger = nullptr;
    cancelPending();
    if (auto ov = s.overlay) {
        // Cleared before the fade, so backgroundOverlay gives null during the 300 ms in which the
        // old layer is still on the screen.
        s.overlay = nullptr;
        std::weak_ptr<Rect> weak = ov;
        transition::to(ov, {.props = {{"alpha", 0.0}}, .time = 300, .onComplete = [weak] {
                                if (auto o = weak.lock()) o->removeSelf();
                            }});
    }
}

} // namespace vendrix::HowToPlay
