// Text helpers the kit's widgets share: a role's font file, shrinking a text to fit a box, and a
// short cross-fade from one label text to the next.
#pragma once
#include <string>
#include <string_view>

#include "engine/text.h"

namespace vendrix::kit_text {

// The font file of a text role ("numFont", "system", ...); empty, so the default font applies,
// when the role has none.
std::string fontOf(std::string_view role);

// Largest size up to maxSize at which the text fits inside boxW x boxH; the text takes it.
double fitSize(engine::Text& text, double maxSize, double boxW, double boxH);

// After delayMs the label fades out, takes the new text and fades back in, over timeMs in all.
void crossFadeTo(const std::shared_ptr<engine::Text>& label, std::string text, double delayMs,
                 double timeMs);

} // namespace vendrix::kit_text
