// The fill marks of the map path: eight still marks that stamp a reached level spot, and the
// "walking" animation that marks the spot of the player's current level. One image sheet, built
// on first use and kept for the run.
#pragma once
#include <memory>
#include <vector>

#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/image_sheet.h"
#include "engine/sprite.h"

namespace vendrix::pathFill {

inline constexpr const char* kPicture = "res2/map/pathFill.png";
inline constexpr int kWidth = 408, kHeight = 392;
inline constexpr int kFrames = 8;

// The frames of the packed picture, 1 to 8 (frames 5 and 6 trimmed from 160 x 119).
const std::vector<engine::SheetFrame>& frames();
// Frames 1, 3, 5, 7, 2, 4, 6, 8 in one second, there and back, without end.
const engine::SpriteSequence& walking();

// The sheet (nullptr, with a console line, when the picture is missing).
const engine::ImageSheetPtr& sheet();
// A still fill mark of frame 1 to 8 in the parent; nullptr for another frame or without the sheet.
std::shared_ptr<engine::Image> newFill(engine::Group& parent, int frame);
// The walking mark in the parent, at scale 1.12 and opacity 0.9, already playing.
std::shared_ptr<engine::Sprite> showFillAnime(engine::Group& parent);

} // namespace vendrix::pathFill
