// Base64 in fixed-size chunks, and a light scrambling of the coded text: a random capital letter
// after each listed position. Positions are 1-based, ascending, counted in the plain coded text;
// without a list both directions use the same built-in one.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendrix::base64 {

// Standard alphabet with "=" padding, over chunks of 384 bytes (the same as coding it whole).
std::string encode(std::string_view text);
// Decodes chunks of 384 characters; characters outside the alphabet are skipped, and decoding
// of a chunk stops at its padding.
std::string decode(std::string_view text);

const std::vector<int>& defaultPositions();
std::string encodeEncrypt(std::string_view text,
                          const std::optional<std::vector<int>>& positions = std::nullopt);
std::string decodeEncrypt(std::string_view text,
                          const std::optional<std::vector<int>>& positions = std::nullopt);

} // namespace vendrix::base64
