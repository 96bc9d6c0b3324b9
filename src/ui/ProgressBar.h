// The progress bar of a multi-answer clue card: a track, a fill that grows in steps, and the
// count "found/total" over it. The pieces are frames of the card image sheet.
#pragma once
#include <memory>

#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/text.h"
#include "ui/MorphingLabel.h"

namespace vendrix {

class ProgressBar : public engine::Group {
  public:
    struct Options {
        engine::Group* parent = nullptr;
        double x = 0, y = 0;
        int steps = 1; // the total; below 1 counts as 1
        double width = 300;
        bool gold = false; // the track's gold frames
    };
    static std::shared_ptr<ProgressBar> create(const Options& options);
    std::string_view typeName() const override { return "ProgressBar"; }

    // Fills to n after 1500 ms. n above the total fills the bar and counts the total; n below 0
    // counts as 0. A lower n than the present count empties down to it at the same pace.
    void setFill(int n);
    // Fills one step more after 500 ms.
    void incFill();

    // The filled share of the present count (the fill reaches it once its tween ends).
    double fraction() const { return static_cast<double>(currentFill) / steps; }

    int steps = 1;
    int currentFill = 0;
    engine::GroupPtr bar, fillGroup;
    std::shared_ptr<engine::Image> trackLeft, trackCenter, trackRight;
    std::shared_ptr<engine::Image> fillLeft, fillCenter, fillRight;
    std::shared_ptr<engine::Text> totalText;
    MorphingLabelPtr solvedText;

  private:
    ProgressBar() = default;
    void fillTo(int n, double startDelay);
    double centerX(double fraction) const { return m_fillStart + m_fillLength * fraction / 2; }
    double rightCapX(double fraction) const {
        return m_fillStart + m_fillLength * fraction + m_capWidth / 2;
    }
    double m_fillStart = 0, m_fillLength = 0, m_capWidth = 0;
};

} // namespace vendrix
