// The tutorial hand: one pointing hand for the whole game that taps a place again and again,
// presses and holds, or walks over the tiles of an answer on the letter grid as if dragging the
// word. A new movement takes over the same hand and its pending steps; stop ends everything. For
// the first-level help it also darkens the screen behind the answer's tiles. Every step is owned
// by the hand (or the grid), so removing the owner's group cancels what is left.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/cell.h"
#include "engine/display_object.h"
#include "engine/geometry.h"
#include "engine/shapes.h"
#include "engine/sprite.h"

namespace vendrix::HowToPlay {

// Time of one step of a walk from tile to tile.
inline constexpr double kStepMs = 500;

// What the hand needs of a letter grid: the group holding its tiles (the hand walks in it), the
// tile of a cell, the size of a cell and where a cell's centre stands, in the group's
// coordinates. The board's grid is one; the group is the grid object itself, or lives as long.
class TileGrid {
  public:
    virtual engine::Group& tileGroup() = 0;
    virtual engine::DisplayObjectPtr tileOf(Cell c) const = 0;
    virtual double tileCellWidth() const = 0;
    virtual double tileCellHeight() const = 0;
    virtual std::optional<engine::Point> cellCentre(Cell c) const = 0;

  protected:
    ~TileGrid() = default;
};

// times taps every interval ms, the first at delay; the hand pops in at appearDelay when it is
// above 0, and fades out (staying in place) after the last.
void tapPlace(engine::Group* parent, double x, double y, int times, double delay, double interval,
              double appearDelay = 0);

// One press at appearDelay + downDelay, released holdTime later; fadeDelay after the release
// the hand shrinks away, is removed, and onDone runs.
engine::SpritePtr oneLongTap(engine::Group* parent, double x, double y, double appearDelay,
                             double downDelay, double holdTime, double fadeDelay,
                             std::function<void()> onDone = {});

// One walk of the hand over the tiles of the cells, in the grid's coordinates; the hand's
// fingertip stands 0.35 of a tile's width right of its centre and yFactor of its height below.
void moveFingerAlongPath(const std::vector<Cell>& cells, TileGrid& grid, double yFactor = 0.65);

// The first-level help: a darkening behind the grid (unless noOverlay), the answer's tiles raised
// above it, and five walks 4.5 s apart, the first at delay.
void showHelpForLevel(const std::vector<Cell>& cells, TileGrid& grid, double delay,
                      bool noOverlay = false, double yFactor = 0.65);

// A walk over given points of parent with its own step time.
engine::SpritePtr moveOnPath(engine::Group* parent, const std::vector<engine::Point>& points,
                             double time, std::function<void()> onDone = {});
// One more full tap of the present hand, which fades out 1500 ms later.
void retap();

// Ends every movement: the hand goes, pending steps are cancelled, the darkening fades out.
void stop();

// The hand now in use, or null. Owners may change its opacity.
engine::SpritePtr finger();
std::shared_ptr<engine::Rect> backgroundOverlay();
bool isStopped();
// Forgets the hand and every pending step (a fresh run in tests).
void reset();

} // namespace vendrix::HowToPlay
