#include "engine/json_text.h"

namespace vendrix::engine {

bool jsonNestsTooDeep(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return true;
        } else if (c == ']' || c == '}')
            --depth; // a stray closer makes the text undecodable anyway
    }
    return false;
}

nlohmann::json parseJson(std::string_view text) {
    // The decoder itself keeps its nesting on the heap; the check is for what comes after it.
    if (jsonNestsTooDeep(text)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
}

} // namespace vendrix::engine
