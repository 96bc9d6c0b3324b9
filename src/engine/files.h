// The game's folders and file primitives. Resources are read-only (build/assets); documents hold
// the player's data; the temporary folder holds throw-away files. A data file is always written
// through writeFileAtomic, so a crash mid-write leaves the old or the new content, never a mix.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vendrix::engine {

enum class BaseDir { Resource, Documents, Temporary };

void setBaseDir(BaseDir dir, const std::filesystem::path& path);
const std::filesystem::path& baseDir(BaseDir dir);
// The path of a file name inside a folder; names are relative and may hold sub-folders.
std::filesystem::path pathForFile(std::string_view name, BaseDir dir = BaseDir::Resource);

std::optional<std::string> readFile(const std::filesystem::path& path);
bool fileExists(const std::filesystem::path& path);
// Temporary file beside the target, fsync, rename over the target, fsync of the folder.
bool writeFileAtomic(const std::filesystem::path& path, std::string_view data);

} // namespace vendrix::engine
