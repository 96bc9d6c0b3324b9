// The one image sheet of the letter tiles: eleven coloured hexagons and the shadow, loaded on
// first use and kept for the run, and the pictures made from it.
#pragma once
#include <memory>

#include "engine/image.h"
#include "engine/image_sheet.h"

namespace vendrix::tiles_sheet {

inline constexpr const char* kSheet = "res2/gameplay/tiles_sheet";
inline constexpr int kShadowFrame = 12;

// nullptr when the sheet cannot be loaded (then no tile picture is made).
const engine::ImageSheetPtr& sheet();
// The frame of a colour number 1 to 11 (the frame order is not the colour order); 0 for none.
int frameOf(int colour);

// Pictures at the frame's untrimmed size, or with the untrimmed area scaled to width x height.
std::shared_ptr<engine::Image> newTile(engine::Group* group, int colour);
std::shared_ptr<engine::Image> newShadow(engine::Group* group);
std::shared_ptr<engine::Image> newTileRect(engine::Group* group, int colour, double width,
                                           double height);
std::shared_ptr<engine::Image> newShadowRect(engine::Group* group, double width, double height);

} // namespace vendrix::tiles_sheet
