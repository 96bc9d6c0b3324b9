// File routines of the data files: whole-file text and JSON in the documents folder. Only the
// data-file store uses them; JSON is written with invalid UTF-8 replaced, so a bad text in a
// value can never make a write fail.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/files.h"

namespace vendrix::ioUtils {

// The whole text of the named file in the folder, or nothing when it cannot be opened.
std::optional<std::string> readFile(std::string_view name,
                                    engine::BaseDir dir = engine::BaseDir::Documents);
// The lines of the file at a full path (no line ends); empty when it cannot be opened.
std::vector<std::string> readLines(const std::filesystem::path& path);
// Replaces the named file in the documents folder with the text, atomically. False on failure.
bool writeToFile(std::string_view text, std::string_view name);
// The one JSON encoding of the data files.
std::string encode(const nlohmann::json& value);
bool writeObjToFile(const nlohmann::json& value, std::string_view name);
// The decoded content of the named file, or nothing when it cannot be read or decoded.
std::optional<nlohmann::json> readObjFromFile(std::string_view name);
// Decodes a data-file text: nothing for text that is not JSON or nests absurdly deep.
std::optional<nlohmann::json> decode(std::string_view text);
void print(const nlohmann::json& value);

} // namespace vendrix::ioUtils
