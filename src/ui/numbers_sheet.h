// The tilted digits of the book covers: one image sheet of ten frames, frame d + 1 holding the
// digit d, built on first use and kept for the run.
#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/image_sheet.h"

namespace vendrix::numbers_sheet {

inline constexpr const char* kSheet = "res2/books/numbers_sheet";
inline constexpr const char* kPicture = "res2/books/numbers_sheet.png";
inline constexpr int kWidth = 96, kHeight = 123;

// The frames of the packed picture, digit 0 first (several trimmed one pixel from the left).
const std::vector<engine::SheetFrame>& frames();
// The sheet (nullptr, with a console line, when its picture is missing).
const engine::ImageSheetPtr& sheet();
// The picture of a digit inserted into the parent: 0 to 9, or a text of one digit "0" to "9".
// nullptr for anything else or without the sheet.
std::shared_ptr<engine::Image> newImage(engine::Group& parent, int digit);
std::shared_ptr<engine::Image> newImage(engine::Group& parent, std::string_view digit);

} // namespace vendrix::numbers_sheet
