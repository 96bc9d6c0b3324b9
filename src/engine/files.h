// The game's folders and file primitives. Resources are read-only (build/assets); documents hold
// the player's data; the temporary folder holds throw-away files. A data file is always written
// through writeFileAtomic, so a crash mid-write leaves the old or the new content, never a mix.
#pragma once
#include <cstdint>
#include <filesystem>
#include <limits>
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
    TooLarge,   // a file past the size the reader takes; nothing of it was read
};
struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    std::string text;   // the whole content when Ok
    std::string reason; // otherwise, for log lines: "a folder", "Permission denied", "61 MB" ...
};
inline constexpr std::uintmax_t kAnySize = std::numeric_limits<std::uintmax_t>::max();
ReadResult readRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes = kAnySize);
// The whole content, or nothing whenever readRegularFile is not Ok.
std::optional<std::string> readFile(const std::filesystem::path& path);
bool fileExists(const std::filesystem::path& path);
// Temporary file beside the target, fsync, rename over the target, fsync of the folder. The
// temporary file is always a new file of our own: a link planted under its name is never followed.
bool writeFileAtomic(const std::filesystem::path& path, std::string_view data);

// A player's data file has a size that fits its use; a file past it is damage or runaway growth,
// and reading or rewriting it at every change would stall the game. readDataFile reads like
// readRegularFile, but a file past maxBytes is not read: it is renamed to "<name>.big" beside it
// (the data stays on disk, out of the way of the next write) and the read is TooLarge. When the
// rename fails the read is Failed, so the caller leaves the file alone. writeDataFile refuses a
// text past maxBytes and leaves the file as it is. Both log what they refuse.
ReadResult readDataFile(const std::filesystem::path& path, std::uintmax_t maxBytes);
bool writeDataFile(const std::filesystem::path& path, std::string_view data,
                   std::uintmax_t maxBytes);
// The name a file past its size is kept under.
std::filesystem::path setAsideName(const std::filesystem::path& path);
// "812 bytes", "300 KB", "61 MB": sizes for log lines.
std::string sizeText(std::uintmax_t bytes);

} // namespace vendrix::engine
