/*
 * Pure arithmetic that turns card widths into positions, and a scroll offset into distances,
 * scales and the nearest card.
 */
#include "cards/slider_layout.h"

#include <cmath>

namespace vendrix::slider_layout {

std::vector<double> cardXs(const std::vector<double>& cardWidths, double contentWidth) {
    const size_t n = cardWidths.size();
    std::vector<double> xs(n, 0);
    // Needed before n - 1, which would wrap round for an unsigned zero.
    if (n == 0) return xs;
    xs[n - 1] = contentWidth / 2;
    // Width 1000 and three cards of 500 give 500, 1135 and 1770 from last to first.
    for (size_t i = n - 1; i >= 1; --i)
        xs[i - 1] = xs[i] + 0.4 * cardWidths[i - 1] + 0.435 * contentWidth;
    return xs;
}

double distance(double x, double offset, double contentWidth) {
    return std::fabs(contentWidth / 2 - x - offset);
}

double scaleAt(double d, double contentWidth) {
    const double range = kScaleRange * contentWidth;
    if (d > range) return kFarScale;
    // At width 1000 the range is 760, so a distance of 380 gives 0.9.
    return kFarScale + (1 - kFarScale) * (range - d) / range;
}

int nearestPosition(const std::vector<double>& xs, double offset, double contentWidth) {
    if (xs.empty()) return 1;
    int best = 1;
    double bestD = distance(xs[0], offset, contentWidth);
    for (size_t i = 1; i < xs.size(); ++i) {
        const double d = distance(xs[i], offset, contentWidth);
        // Stopping early is right because cardXs() orders the positions from right to left, so
        // distances fall and then rise.
        if (!(d < bestD)) break;
        bestD = d;
        best = static_cast<int>(i) + 1;
    }
    return best;
}

bool isQuickSwipe(double elapsedMs, double travelPx, double contentWidth) {
    const double t = std::fabs(travelPx);
    return elapsedMs < kQuickSwipeMs && t > kQuickSwipeMinPx && t < contentWidth / 2;
}

} // namespace vendrix::slider_layout
