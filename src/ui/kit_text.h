// The font file of a text role, as the kit's widgets draw their texts with it.
#pragma once
#include <string>
#include <string_view>

namespace vendrix::kit_text {

// The font file of a text role ("numFont", "system", ...); empty, so the default font applies,
// when the role has none.
std::string fontOf(std::string_view role);

} // namespace vendrix::kit_text
