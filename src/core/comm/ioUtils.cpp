/*
 * Moves text and JSON between memory and files. Objects go out through encode and writeToFile and
 * come back through readFile and decode, so both directions share one text form. Failures show as
 * an empty result or false.
 */
#include "core/comm/ioUtils.h"

#include "engine/json_text.h"
#include "engine/log.h"

namespace vendrix::ioUtils {

std::optional<std::string> readFile(std::string_view name, engine::BaseDir dir) {
    return engine::readFile(engine::pathForFile(name, dir));
}

// Cuts at each LF and drops one CR before it, so files with Windows line ends read the same. A
// final line end adds no empty line: a text of "a", LF, LF, "b", LF gives "a", an empty line and
// "b".
std::vector<std::string> readLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    auto text = engine::readFile(path);
    if (!text) return lines;
    std::string_view rest = *text;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return lines;
}

bool writeToFile(std::string_view text, std::string_view name) {
    if (name.empty()) return false;
    return engine::writeFileAtomic(engine::pathForFile(name, engine::BaseDir::Documents), text);
}

std::string encode(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool writeObjToFile(const nlohmann::json& value, std::string_view name) {
    return writeToFile(encode(value), name);
}

std::optional<nlohmann::json> decode(std::string_view text) {
    nlohmann::json j = engine::parseJson(text);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

std::optional<nlohmann::json> readObjFromFile(std::string_view name) {
    auto text = readFile(name);
    if (!text) return std::nullopt;
    return decode(*text);
}

void print(const nlohmann::json& value) {
    engine::logLine(encode(value));
}

} // namespace vendrix::ioUtils
