/*
 * Looks up a role's font and turns a missing one into empty text.
 */
#include "ui/kit_text.h"

#include "engine/resources.h"

namespace vendrix::kit_text {

std::string fontOf(std::string_view role) {
    return engine::fontForRole(role).value_or("");
}

} // namespace vendrix::kit_text
