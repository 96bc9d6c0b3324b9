// The tilted digits of the book covers: one image sheet of ten frames, "0" to "9", built on first
// use and kept for the run.
#pragma once
#include <memory>
#include <string_view>

#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/image_sheet.h"

namespace vendrix::numbers_sheet {

inline constexpr const char* kSheet = "res2/books/numbers_sheet";

// The sheet (nullptr, with a console line, when its files are missing).
const engine::ImageSheetPtr& sheet();
// The picture of a digit ("0" to "9": frame digit + 1) inserted into the parent; nullptr for any
// other text or without the sheet.
std::shared_ptr<engine::Image> newImage(engine::Group& parent, std::string_view digit);

} // namespace vendrix::numbers_sheet
