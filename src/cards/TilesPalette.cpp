#include "cards/TilesPalette.h"

#include <algorithm>

#include "cards/TileColors.h"
#include "engine/clock.h"

namespace vendrix {

TilesPalette::TilesPalette(const Options& o) {
    std::vector<int> palette;
    if (o.count > 7)
        palette.assign(TileColors::ColorsPalette10.begin(), TileColors::ColorsPalette10.end());
    else
        palette.assign(TileColors::ColorsPalette7.begin(), TileColors::ColorsPalette7.end());
    const int n = static_cast<int>(palette.size());
    currColorIndex = o.startColorIndex ? *o.startColorIndex
                                       : static_cast<int>(engine::Clock::get().randomInt(1, n));
    // Steps of four, stepping on by one past a position already taken. A start outside the
    // palette (saved when the level had more answers, or damaged) names no colour itself: the
    // walk goes on from it, and the assignment has one colour fewer.
    std::vector<int> taken;
    auto isTaken = [&taken](int q) {
        return std::find(taken.begin(), taken.end(), q) != taken.end();
    };
    auto take = [&](int q) {
        taken.push_back(q);
        if (q >= 1 && q <= n) colorAssignArr.push_back(palette[static_cast<size_t>(q - 1)]);
    };
    int p = currColorIndex;
    take(p);
    for (int k = 1; k < n; ++k) {
        p = ((p - 1 + 4) % n + n) % n + 1;
        while (isTaken(p))
            p = p % n + 1;
        take(p);
    }
}

int TilesPalette::getClueColor(int i) const {
    if (colorAssignArr.empty()) return TileColors::WHITE;
    int n = static_cast<int>(colorAssignArr.size());
    return colorAssignArr[static_cast<size_t>(((std::max(i, 1) - 1) % n))];
}

} // namespace vendrix
