// The game's resources by name (relative to the resource folder): finding a file, reading a JSON
// resource, the frame table of an image sheet, and the font of a font role. A resource that is
// missing or unreadable is reported on the console by its name, so a broken asset build shows
// at once; callers get nothing back and fall back as they document.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/sheet_frame.h"

namespace vendrix::engine {

// The file's path, or nothing (and "<kind> not found: <name>" on the console).
std::optional<std::filesystem::path> findResource(std::string_view name,
                                                  std::string_view kind = "resource");
// The decoded JSON of a resource, or nothing (missing, or "<kind> unreadable: <name>").
std::optional<nlohmann::json> readJsonResource(std::string_view name, std::string_view kind);

// The frame table "<sheet>.json" beside the picture "<sheet>.png".
struct SheetTable {
    int width = 0, height = 0;
    std::vector<SheetFrame> frames;
    // 1-based frame number of a named frame; 0 when the sheet has no such frame.
    int frameIndex(std::string_view name) const;
};

// sheet is the name without extension ("res2/gameplay/qa_sheet"). A table whose frames are
// malformed or lie outside the sheet is reported and gives nothing.
std::optional<SheetTable> readSheetTable(std::string_view sheet);

// The font file (a resource name such as "fonts/Amiri-Bold.ttf") of a font role, from
// "fonts/fontmap.json"; nothing for a role the map lacks, so the caller uses the default font.
std::optional<std::string> fontForRole(std::string_view role);
// The fonts tried, in order, for characters the role's font lacks.
std::vector<std::string> fontMapFallbacks();

} // namespace vendrix::engine
