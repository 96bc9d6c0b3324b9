// The badge of a star-timer tile: the timer field, the small star at its right end and the
// remaining time as "mm:ss". The board's timer code (countdown, run-out, winning, saving) is
// in board_timers.cpp, on FillWord.
#pragma once
#include <memory>
#include <string>

#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/text.h"

namespace vendrix {

class TimerBadge : public engine::Group {
  public:
    static std::shared_ptr<TimerBadge> create(engine::Group* parent);
    std::string_view typeName() const override { return "TimerBadge"; }

    // n ticks as minutes and seconds, "%02d:%02d".
    static std::string timeText(int ticks);

    std::shared_ptr<engine::Image> field, star;
    std::shared_ptr<engine::Text> text;
    int ticks = 0;         // the count last shown; kept when the countdown is stopped
    bool selected = false; // shrunk under a drag
    double restY = 0;      // where it sits on its tile
    double height = 0;     // the badge's height as laid out

  private:
    TimerBadge() = default;
};
using TimerBadgePtr = std::shared_ptr<TimerBadge>;

} // namespace vendrix
