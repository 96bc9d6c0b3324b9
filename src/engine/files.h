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

// What a read found at a path. Reads take only regular files (a link to one is followed) and
// never wait: a pipe, a device or a folder in a file's place is NotRegular, refused at once.
enum class ReadStatus {
    Ok,
    Missing,    // nothing at the path
    NotRegular, // something else stands there: a folder, a link to nothing, a pipe ...
    Failed,     // a file is there but cannot be read (permission denied, I/O error)
};
struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    std::string text;   // the whole content when Ok
    std::string reason; // otherwise, for log lines: "a folder", "Permission denied" ...
};
ReadResult readRegularFile(const std::filesystem::path& path);
// The whole content, or nothing whenever readRegularFile is not Ok.
std::optional<std::string> readFile(const std::filesystem::path& path);
bool fileExists(const std::filesystem::path& path);
// Temporary file beside the target, fsync, rename over the target, fsync of the folder. The
// temporary file is always a new file of our own: a link planted under its name is never followed.
bool writeFileAtomic(const std::filesystem::path& path, std::string_view data);

} // namespace vendrix::engine
