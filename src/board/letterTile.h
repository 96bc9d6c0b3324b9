// The letter tile: one grid cell drawn as a coloured hexagon (the base) with an optional second
// hexagon laid over it while the cell is selected or answered (the overlay), the letter with an
// embossed copy beneath it, and the base's shadow in the grid. A cell without a letter gets a
// decorative picture instead. Every colour and movement animation the board plays on a cell is
// here; movements go through these methods so the shadow, which lives in the grid, moves along.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "board/FillTile.h"
#include "cards/TileColors.h"
#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/text.h"

namespace vendrix {

class TimerBadge;
class countDown;

class letterTile : public engine::Group {
  public:
    struct Options {
        engine::Group* parent = nullptr;
        std::optional<std::string> letter; // nothing: a decorative cell; "" is a letter
        double width = 151, height = 138;
        double fsize = 80;
        std::string font;
        int tileColor = TileColors::WHITE;
        double textOffset = 0;
        std::string shadowColor = kShadowColor;
        std::string bookName; // empty: "nature"
    };
    static std::shared_ptr<letterTile> create(const Options& options);
    std::string_view typeName() const override { return "letterTile"; }

    // ---- fields ----
    double cellWidth = 0, cellHeight = 0;
    int tileColor = TileColors::WHITE;
    double textOffset = 0;
    double fsize = 80;
    std::shared_ptr<FillTile> myRoundedRect; // the base; absent on a decorative tile
    std::shared_ptr<FillTile> markRect;      // the overlay while a colour is laid over
    std::shared_ptr<engine::Text> letterText, shadow;
    std::shared_ptr<engine::Image> tile; // the decorative picture
    std::optional<double> orgScale;      // set by the first blink
    bool moving = false;
    // Kept here by the board and the paint animation.
    std::optional<int> paintColor;
    bool hasCoin = false;
    // A star timer: its badge while it shows, its running countdown, and whether its star is won.
    std::shared_ptr<TimerBadge> timerGroup;
    std::shared_ptr<vendrix::countDown> countDown;
    bool granted = false;

    bool isDecorative() const { return !myRoundedRect; }
    std::optional<std::string> getText() const;

    void setBgColor(int colour, bool animated = true, double alpha = 1);
    void removeColor(bool animated, double time = 200, double delay = 0);
    void changeColor(int colour, bool animated);
    void solidColor(int colour);
    void MarkedMoveAnim(double dy, double time, double delay = 0);
    void showUp(double dy, double time, double delay = 0);
    void blinkTiles(int times, double delay = 500);
    void stopBlink(bool keepBright);
    void setFaded(bool instant, bool full = false);
    void setExposure(double exposure = 0.5, double time = 267, double delay = 0);
    void shadowBlink(double first, double time, double delay = 0);
    void setTextColor(const std::string& hex);
    void setTextPos(double dy, double dsize);
    void adJustTextBy(double dy, double dsize);
    void setBlending() {}
    void setXY(double x, double y);

    // A beat: after delay the scale grows by delta in halfMs (outSine when growing, inSine back),
    // and back; times 0 beats until the tile's animations are stopped. onDone after the last.
    void beat(double delta, double delay, double halfMs, int times,
              std::function<void()> onDone = {});

  private:
    letterTile() = default;
    void fadeLetter(const std::string& fromHex, const std::string& toHex, double time,
                    double delay);
    void blinkPass(int left, double d);
};

using LetterTilePtr = std::shared_ptr<letterTile>;

} // namespace vendrix
