// The card image sheet (res2/gameplay/qa_sheet): its named frames drawn stretched to a size. The
// progress bar of multi-answer cards draws its track and fill from it.
#pragma once
#include <memory>
#include <string_view>

#include "engine/display_object.h"
#include "engine/image.h"

namespace vendrix::qa_sheet {

inline constexpr std::string_view kSheet = "res2/gameplay/qa_sheet";

// The named frame at width x height, inserted into parent when given; gold appends "_gold" to
// the name. nullptr (and a console line) for a frame the sheet lacks.
std::shared_ptr<engine::Image> newImageRect(engine::Group* parent, std::string_view frame,
                                            double width, double height, bool gold = false);

} // namespace vendrix::qa_sheet
