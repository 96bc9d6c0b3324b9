/*
 * Turns resource names into paths, parsed JSON objects, checked sheet tables and font names. Each
 * reader builds on the one before: sheet tables and the font map come through readJsonResource,
 * which gets its path from findResource. The step that fails writes the console line, and the
 * callers above it just pass the empty result on. Only the font map is kept between calls; a sheet
 * table is read anew each time.
 */
#include "engine/resources.h"

#include "engine/files.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/numbers.h"

namespace vendrix::engine {

std::optional<std::filesystem::path> findResource(std::string_view name, std::string_view kind) {
    auto path = pathForFile(name, BaseDir::Resource);
    // An empty name counts as not found, whatever path it maps to.
    if (name.empty() || !fileExists(path)) {
        logLine(std::string(kind) + " not found: " + std::string(name));
        return std::nullopt;
    }
    return path;
}

std::optional<nlohmann::json> readJsonResource(std::string_view name, std::string_view kind) {
    auto path = findResource(name, kind);
    if (!path) return std::nullopt;
    auto text = readFile(*path);
    auto json = text ? parseJson(*text) : nlohmann::json();
    // A top-level array or number is refused too, so callers can look up keys without checking the
    // type first.
    if (!text || json.is_discarded() || !json.is_object()) {
        logLine(std::string(kind) + " unreadable: " + std::string(name));
        return std::nullopt;
    }
    return json;
}

int SheetTable::frameIndex(std::string_view name) const {
    // With duplicate names the first frame wins; a match at index 0 gives 1, which leaves 0 free
    // for "none".
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].name == name) return static_cast<int>(i) + 1;
    return 0;
}

namespace {

// A whole-number field that an int holds; anything else spoils the table.
int intField(const nlohmann::json& j, const char* key, bool& ok) {
    auto it = j.find(key);
    auto v = it == j.end() ? std::nullopt : jsonInteger<int>(*it);
    // ok is cleared but never set here, so a caller can read several fields and test it once. The
    // 0 returned for a bad field is only a filler.
    if (!v) ok = false;
    return v.value_or(0);
}

} // namespace

std::optional<SheetTable> readSheetTable(std::string_view sheet) {
    std::string name = std::string(sheet) + ".json";
    auto json = readJsonResource(name, "image sheet");
    if (!json) return std::nullopt;
    SheetTable t;
    bool ok = true;
    t.width = intField(*json, "width", ok);
    t.height = intField(*json, "height", ok);
    auto frames = json->find("frames");
    if (!ok || frames == json->end() || !frames->is_array())
        ok = false;
    else
        for (const auto& fj : *frames) {
            if (!fj.is_object()) {
                ok = false;
                break;
            }
            SheetFrame f;
            if (auto n = fj.find("name"); n != fj.end() && n->is_string()) f.name = *n;
            f.x = intField(fj, "x", ok), f.y = intField(fj, "y", ok);
            f.width = intField(fj, "width", ok), f.height = intField(fj, "height", ok);
            // The presence of sourceWidth alone marks a frame as trimmed, and the other three
            // source fields then become mandatory. Without it, a 40 by 30 frame gets a source size
            // of 40 by 30.
            f.trimmed = fj.contains("sourceWidth");
            if (f.trimmed) {
                f.sourceX = intField(fj, "sourceX", ok), f.sourceY = intField(fj, "sourceY", ok);
                f.sourceWidth = intField(fj, "sourceWidth", ok);
                f.sourceHeight = intField(fj, "sourceHeight", ok);
            } else {
                f.sourceWidth = f.width, f.sourceHeight = f.height;
            }
            // One bad frame rejects the whole table: skipping it would shift the numbers of all
            // later frames.
            if (!ok || !frameFitsSheet(f, t.width, t.height)) {
                ok = false;
                break;
            }
            t.frames.push_back(std::move(f));
        }
    if (!ok) {
        logLine("image sheet unreadable: " + name);
        return std::nullopt;
    }
    return t;
}

namespace {

const nlohmann::json& fontMap() {
    // Read on first use and kept for the whole run. A missing map is therefore reported once and
    // then acts as an empty object.
    static const nlohmann::json map = [] {
        auto j = readJsonResource("fonts/fontmap.json", "font map");
        return j ? *j : nlohmann::json::object();
    }();
    return map;
}

} // namespace

std::optional<std::string> fontForRole(std::string_view role) {
    const auto& roles = fontMap().value("roles", nlohmann::json::object());
    auto it = roles.find(std::string(role));
    if (it == roles.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::vector<std::string> fontMapFallbacks() {
    std::vector<std::string> out;
    for (const auto& f : fontMap().value("fallback", nlohmann::json::array()))
        if (f.is_string()) out.push_back(f);
    return out;
}

} // namespace vendrix::engine
