// The star timers of a timed level: a badge counting down on each timer tile, the star won when
// the tile's answer is found in time, the run-out when it is not, and the timer map kept in
// "daily_stat" so that the level goes on from where it was left.
#include "board/board_timers.h"

#include <algorithm>
#include <cstdio>

#include "board/FillWord.h"
#include "core/app_consts.h"
#include "core/comm/utils.h"
#include "engine/resources.h"
#include "engine/transition.h"
#include "rewards/dailyStat.h"
#include "core/Sounds.h"
#include "ui/countDown.h"

namespace vendrix {

namespace {

constexpr const char* kFieldPicture = "res/daily/timer_field.png";
constexpr const char* kStarPicture = "res/daily/star_small.png";
constexpr double kTextSize = 100;
constexpr double kTickMs = 1000;

} // namespace

// ---------------------------------------------------------------- the badge

std::shared_ptr<TimerBadge> TimerBadge::create(engine::Group* parent) {
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<TimerBadge> b(new TimerBadge());
    b->name = "timerGroup";
    if (parent) parent->insert(b);
    b->field = engine::Image::create(kFieldPicture, 0, 0, b.get());
    const double fieldW = b->field ? b->field->width() : 100;
    b->star = engine::Image::create(kStarPicture, fieldW / 2, 0, b.get());
    if (b->star) b->star->name = "timerStar";
    engine::TextOptions t;
    // A sample in the usual five-character shape, set first so that the text can be measured and
    // fitted.
    t.text = "00:00";
    t.font = engine::fontForRole(app_consts::daily).value_or("");
    t.fontSize = kTextSize;
    t.align = engine::TextAlign::Center;
    t.x = -4;
    t.y = 2;
    b->text = engine::Text::create(t, b.get());
    b->text->name = "timerText";
    // Zero without a star, which leaves the text more room. With a field of 200, a text of 260 and
    // a star of 40 the box is min(117 - 20, 200 - 20 - 8) = 97 wide.
    const double starW = b->star ? b->star->width() : 0;
    // Never wider than the field left of the star, so the time stays on its field.
    const double boxW =
        std::min(0.45 * b->text->width() - 0.5 * starW, fieldW - 0.5 * starW - 2 * 4);
    const double boxH = 0.5 * b->text->height();
    comm_utils::fixTextSize(*b->text, kTextSize, boxW, boxH);
    // Measured last, after the text has its final size, because addTileTimer places the badge by
    // this height.
    b->height = b->contentBounds().height();
    return b;
}

// 75 gives "01:15" and a negative count "00:00". Minutes are not cut at two digits: 6000 gives
// "100:00".
std::string TimerBadge::timeText(int ticks) {
    if (ticks < 0) ticks = 0;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02d:%02d", ticks / 60, ticks % 60);
    return buf;
}

// ---------------------------------------------------------------- adding

void FillWord::addTimers() {
    if (!grid) return;
    // A map stored for this puzzle wins over the level's own timers, which serve only when nothing
    // has been stored.
    auto map = dailyStat::getTimers(puzzle->puzzleId);
    if (!map) map = dailyStat::readTimerMap(puzzle->timers);
    if (!map) return;
    for (const auto& [index, value] : *map)
        addTileTimer(std::dynamic_pointer_cast<letterTile>(grid->getTileAtIndex(index)), value);
}

// Turns one stored value into the tile's state: -1 is a star already won and needs no badge, while
// zero or more is the number of ticks left and gets a badge with a running countdown.
void FillWord::addTileTimer(const LetterTilePtr& tile, int value) {
    if (!tile) return;
    if (value == -1) {
        tile->granted = true;
        return;
    }
    // A damaged value is no timer: the tile neither counts nor holds a star.
    if (value < -1) return;

    auto badge = TimerBadge::create(tile.get());
    tile->timerGroup = badge;
    // Sets the badge's lower edge on the cell's: with a cell of 100 and a badge of 30, restY is 35
    // and the edge lies at 35 + 15 = 50.
    badge->restY = tile->cellHeight / 2 - badge->height / 2;
    badge->y = badge->restY;
    tile->adJustTextBy(-0.25 * badge->height + 4, -4);

    // The tile owns the countdown, so strong pointers in its callbacks would keep the tile alive
    // through itself.
    std::weak_ptr<TimerBadge> weakBadge = badge;
    std::weak_ptr<letterTile> weakTile = tile;
    std::weak_ptr<FillWord> weak = std::static_pointer_cast<FillWord>(shared_from_this());
    // One tick more than the value: 90 runs for 91000 ms, and a stored 0 still runs for 1000 ms
    // instead of starting with no time at all.
    tile->countDown =
        countDown::create({.totalTime = (value + 1) * kTickMs,
                           .tickTime = kTickMs,
                           .onTick =
                               [weakBadge](int n) {
                                   auto b = weakBadge.lock();
                                   if (!b) return;
                                   b->ticks = n;
                                   b->text->setText(TimerBadge::timeText(n));
                                   // Beats and ticking belong to the last seconds: from 4 down the
                                   // text beats, from 3 down the sound joins in.
                                   if (n / 60 != 0) return;
                                   if (n <= 4)
                                       comm_utils::oneBeatTransition(b->text, 800, 300, 1.05);
                                   if (n <= 3) Sounds::playTick();
                               },
                           .elapsedListener =
                               [weak, weakTile] {
                                   auto b = weak.lock();
                                   auto t = weakTile.lock();
                                   if (b && t && !b->m_cleared) b->timerRanOut(t);
                               },
                           .owner = engine::Owner(token())});
}

// ---------------------------------------------------------------- running out and winning

void FillWord::timerRanOut(const LetterTilePtr& tile) {
    auto badge = tile->timerGroup;
    if (!badge) return;
    // Detached before anything else: without a badge the tile can no longer win its star, and
    // timerMap leaves it out, so the save at the end drops this timer from the stored map.
    tile->timerGroup.reset();
    if (tile->countDown) tile->countDown->cancel();
    tile->countDown.reset();
    badge->ticks = 0;
    badge->text->setText("00:00");
    Sounds::play(Sounds::starFail);
    if (auto star = badge->star) {
        star->effect.set("desaturate");
        star->effect.set("intensity", 0);
        // The colour drains from 0 to 300 ms, the star shrinks from 500 to 1100 ms and the whole
        // badge fades from 850 to 1400 ms before it is removed.
        std::weak_ptr<engine::Image> weakStar = star;
        engine::transition::to(
            star, {.props = {{"effect.intensity", 1}}, .time = 300, .onComplete = [weakStar] {
                       if (auto s = weakStar.lock()) s->effect.set("grayscale");
                   }});
        engine::transition::to(star, {.props = {{"xScale", 0.1}, {"yScale", 0.1}},
                                      .time = 600,
                                      .delay = 500,
                                      .easing = "inBack"});
    }
    std::weak_ptr<TimerBadge> weakBadge = badge;
    engine::transition::to(badge, {.props = {{"alpha", 0}},
                                   .time = 550,
                                   .delay = 850,
                                   .easing = "inCubic",
                                   .onComplete = [weakBadge] {
                                       if (auto b = weakBadge.lock()) b->removeSelf();
                                   }});
    save();
}

// A word that crosses two timer tiles wins both stars.
void FillWord::winTimerStars(const Word& cells) {
    for (Cell c : cells)
        if (auto tile = tileAt(c)) winTimerStar(c, tile);
}

void FillWord::winTimerStar(Cell c, const LetterTilePtr& tile) {
    auto badge = tile->timerGroup;
    // A missing badge means no timer or one that has run out; granted means the star is already
    // counted.
    if (!badge || tile->granted) return;
    // Before showStars has run no star is sent to the scene, since showStars counts the granted
    // tiles itself and would report this one again.
    if (sceneController && grid && m_starsShown) {
        // The stored place of the cell; the grid's own positions stay as they are.
        auto at = grid->getCellPosition(c);
        // If the grid has no place for the cell, the tile's own position is used; adding the
        // grid's offset takes the point out of the grid's coordinates.
        const double cx = at ? at->x : tile->x, cy = at ? at->y : tile->y;
        const double starX = badge->star ? badge->star->x : 0;
        sceneController->AddStar({cx + grid->x + starX, cy + grid->y + badge->restY});
    }
    if (tile->countDown) tile->countDown->cancel();
    tile->countDown.reset();
    // Must come before the badge is detached: selectTimerBadge finds it through the tile, and
    // otherwise the letter would keep the shift it got under the drag.
    selectTimerBadge(tile, false);
    tile->timerGroup.reset();
    // Set before save, so that the tile is stored as -1.
    tile->granted = true;
    ++starsCount;
    save();
    std::weak_ptr<TimerBadge> weakBadge = badge;
    engine::transition::to(badge, {.props = {{"alpha", 0}}, .time = 300, .onComplete = [weakBadge] {
                                       if (auto b = weakBadge.lock()) b->removeSelf();
                                   }});
}

void FillWord::selectTimerBadge(const LetterTilePtr& tile, bool selected) {
    auto badge = tile ? tile->timerGroup : nullptr;
    // Repeated calls with the same state stop here; without this the letter would be shifted again
    // by each of them.
    if (!badge || badge->selected == selected) return;
    badge->selected = selected;
    const double scale = selected ? 0.72 : 1;
    // The target is worked out from restY, not from the present y, so quick changes of selection
    // do not make the badge drift.
    engine::transition::to(badge, {.props = {{"xScale", scale},
                                             {"yScale", scale},
                                             {"alpha", selected ? 0.55 : 1.0},
                                             {"y", badge->restY + (selected ? 4 : 0)}},
                                   .time = 100});
    tile->adJustTextBy(selected ? 6 : -6, selected ? 3 : -3);
}

// ---------------------------------------------------------------- keeping

std::map<int, int> FillWord::timerMap(bool cancel) {
    // Index of a tile to its value: -1 for a won star, otherwise the ticks left. Tiles without a
    // timer and those that ran out get no entry. With cancel the countdowns are ended as they are
    // read.
    std::map<int, int> map;
    if (!grid) return map;
    for (int index = 1; index <= puzzle->rows * puzzle->cols; ++index) {
        auto tile = std::dynamic_pointer_cast<letterTile>(grid->getTileAtIndex(index));
        if (!tile) continue;
        if (tile->granted) {
            map[index] = -1;
        } else if (tile->countDown && tile->countDown->running()) {
            map[index] = tile->countDown->remainTicks();
            // The count is kept on the badge, so a later call, after the countdown has gone, still
            // reports the same number.
            if (tile->timerGroup) tile->timerGroup->ticks = map[index];
            if (cancel) {
                tile->countDown->cancel();
                tile->countDown.reset();
            }
        } else if (tile->timerGroup) {
            // Stopped earlier: its ticks stay as they were taken.
            map[index] = tile->timerGroup->ticks;
        }
    }
    return map;
}

void FillWord::save() {
    // Without its grid the board knows no timers, and must not overwrite the stored ones.
    if (!hasTimerTable() || !grid) return;
    dailyStat::setTimers(puzzle->puzzleId, timerMap(false));
}

void FillWord::stop() {
    if (!grid) return;
    if (!hasTimerTable()) {
        // Nothing more is stored; the countdowns still end here.
        timerMap(true);
        return;
    }
    // Stores the same values as save but ends the countdowns; resume cannot restart them, as the
    // tiles no longer hold one.
    dailyStat::setTimers(puzzle->puzzleId, timerMap(true));
}

void FillWord::pause() {
    if (!grid) return;
    for (auto& [index, obj] : grid->cells())
        if (auto t = std::dynamic_pointer_cast<letterTile>(obj); t && t->countDown)
            t->countDown->pause();
    // A suspended app may be killed without another word: what the timers hold is kept now.
    save();
}

void FillWord::resume() {
    if (!grid) return;
    // Won and run-out tiles have no countdown left and are passed over.
    for (auto& [index, obj] : grid->cells())
        if (auto t = std::dynamic_pointer_cast<letterTile>(obj); t && t->countDown)
            t->countDown->resume();
}

void FillWord::showStars() {
    m_starsShown = true;
    // Counted afresh from the granted tiles, which include stars restored from the stored map;
    // from here on winTimerStar adds to the count.
    starsCount = 0;
    if (grid)
        for (auto& [index, obj] : grid->cells())
            if (auto t = std::dynamic_pointer_cast<letterTile>(obj); t && t->granted) ++starsCount;
    if (starsCount > 0 && sceneController) sceneController->showStars(starsCount);
}

} // namespace vendrix
