#include "core/comm/ioUtils.h"

#include <fstream>

#include "engine/log.h"

namespace vendrix::ioUtils {

namespace {

// Our files nest a few levels; a text nested deeper than this is damage or mischief, and
// refusing it keeps the recursive encoder far from the stack's end.
constexpr int kMaxDepth = 128;

bool nestsTooDeep(std::string_view text) {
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
            if (++depth > kMaxDepth) return true;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return false;
}

} // namespace

std::optional<std::string> readFile(std::string_view name, engine::BaseDir dir) {
    return engine::readFile(engine::pathForFile(name, dir));
}

std::vector<std::string> readLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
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
    if (nestsTooDeep(text)) return std::nullopt;
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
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
