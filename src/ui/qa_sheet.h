// The card image sheet (res2/gameplay/qa_sheet): its named frames at their own size or stretched
// to a size. The cards, their dots, tile rows and solved-answer bars, and the progress bar of
// multi-answer cards take every piece of art from it. The sheet is loaded on the first request and
// kept for the run.
#pragma once
#include <memory>
#include <optional>
#include <string_view>

#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/image_sheet.h"

namespace vendrix::qa_sheet {

inline constexpr std::string_view kSheet = "res2/gameplay/qa_sheet";

// The one sheet of the run (nullptr when it failed to load; that is reported once).
const engine::ImageSheetPtr& sheet();

// The named frame at its own size, inserted into parent when given; gold appends "_gold" to the
// name. nullptr (and a console line) for a frame the sheet lacks.
std::shared_ptr<engine::Image> newImage(engine::Group* parent, std::string_view frame,
                                        bool gold = false);
// The named frame stretched to width x height; otherwise as newImage.
std::shared_ptr<engine::Image> newImageRect(engine::Group* parent, std::string_view frame,
                                            double width, double height, bool gold = false);
struct FrameSize {
    double width = 0, height = 0;
};
// The untrimmed size of a frame; nothing for a frame the sheet lacks.
std::optional<FrameSize> frameSize(std::string_view frame, bool gold = false);

} // namespace vendrix::qa_sheet
