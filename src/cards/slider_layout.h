// The geometry of the card carousel, apart from any view: where each card stands in the scroll
// content, how a card scales with its distance from the screen centre, which card a drag snaps to
// and whether a touch was a quick swipe. Positions run right to left: card 1 is the rightmost.
#pragma once
#include <vector>

namespace vendrix::slider_layout {

inline constexpr double kFarScale = 0.8;
inline constexpr double kScaleRange = 0.76;   // × content width
inline constexpr double kTapZoneWidth = 0.24; // × content width
inline constexpr double kQuickSwipeMs = 500;
inline constexpr double kQuickSwipeMinPx = 15;

// Content x of each card (index 0 = position 1): the last at width / 2, each lower position
// 0.4 × its own width + 0.435 × the content width further right.
std::vector<double> cardXs(const std::vector<double>& cardWidths, double contentWidth);
// The content offset that centres a card standing at x.
inline double offsetToCentre(double x, double contentWidth) {
    return contentWidth / 2 - x;
}
// Distance of a card's centre from the screen centre for a content offset.
double distance(double x, double offset, double contentWidth);
// 1 at the centre, falling linearly to 0.8 at 0.76 × the content width, 0.8 beyond.
double scaleAt(double distance, double contentWidth);
// The position (1-based) nearest the centre: scanned from position 1 until the distance stops
// falling, so at equal distance the lower position wins.
int nearestPosition(const std::vector<double>& xs, double offset, double contentWidth);
// A touch shorter than 500 ms that travelled more than 15 px and less than half the width.
bool isQuickSwipe(double elapsedMs, double travelPx, double contentWidth);

} // namespace vendrix::slider_layout
