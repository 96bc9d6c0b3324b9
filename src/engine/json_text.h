// Decoding JSON that comes from outside the program: files in the documents and resource folders,
// server replies, remote values. Every such reader decodes through parseJson, so one depth limit
// holds everywhere: copying, comparing and re-encoding a decoded value recurse once per level,
// and a text nested thousands deep would run them off the end of the stack.
#pragma once
#include <string_view>

#include <nlohmann/json.hpp>

namespace vendrix::engine {

// Our files and replies nest a few levels; deeper than this is damage or mischief.
inline constexpr int kMaxJsonDepth = 128;

// True when arrays and objects open more than maxDepth deep somewhere in the text (brackets
// inside strings do not count). A cheap scan that builds nothing.
bool jsonNestsTooDeep(std::string_view text, int maxDepth = kMaxJsonDepth);

// The decoded value, or a discarded one (is_discarded()) for text that is not JSON or that nests
// deeper than kMaxJsonDepth. Never throws.
nlohmann::json parseJson(std::string_view text);

} // namespace vendrix::engine
