/*
 * Turns colour numbers into frames of one shared image sheet and makes tile and shadow images from
 * them. The four makers return nullptr when the sheet is missing, and the two tile makers also for
 * a colour without a frame.
 */
#include "board/tiles_sheet.h"

#include <array>

#include "cards/TileColors.h"

namespace vendrix::tiles_sheet {

using namespace TileColors;

const engine::ImageSheetPtr& sheet() {
    // The load runs once, at the first call; a null result is kept as well and not retried.
    static engine::ImageSheetPtr s = engine::ImageSheet::load(kSheet);
    return s;
}

int frameOf(int colour) {
    // Frame 1 WHITE, 2 RED, 3 PURPLE, 4 BLUE, 5 TURQ, 6 GREEN, 7 YELLOW, 8 ORANGE, 9 BLUE2,
    // 10 LIME, 11 MAGNETA.
    static constexpr std::array<int, 12> kFrame = {0, 1, 2, 11, 3, 9, 4, 5, 6, 10, 7, 8};
    if (colour < WHITE || colour > ORANGE) return 0;
    return kFrame[static_cast<size_t>(colour)];
}

std::shared_ptr<engine::Image> newTile(engine::Group* group, int colour) {
    int f = frameOf(colour);
    // Frame 0 is tested first, so an unknown colour returns before the sheet is touched.
    if (!f || !sheet()) return nullptr;
    return engine::Image::fromSheet(sheet(), f, group);
}

std::shared_ptr<engine::Image> newShadow(engine::Group* group) {
    if (!sheet()) return nullptr;
    return engine::Image::fromSheet(sheet(), kShadowFrame, group);
}

std::shared_ptr<engine::Image> newTileRect(engine::Group* group, int colour, double w, double h) {
    int f = frameOf(colour);
    if (!f || !sheet()) return nullptr;
    return engine::Image::fromSheet(sheet(), f, w, h, group);
}

std::shared_ptr<engine::Image> newShadowRect(engine::Group* group, double w, double h) {
    if (!sheet()) return nullptr;
    return engine::Image::fromSheet(sheet(), kShadowFrame, w, h, group);
}

} // namespace vendrix::tiles_sheet
