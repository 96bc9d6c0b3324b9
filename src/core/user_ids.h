// The one check of player ids for the whole game, and the names of the files a player id names.
// Ids reach the game from outside (invite links, inbox keys, backend rows) and end up in file
// names and database paths, so every entry refuses an id that is not 1 to 128 letters, digits,
// "_" or "-". Files named by an id live in their own folders of the documents folder, apart from
// the game's own data files: no id, whatever it spells ("settings2", "fans"), names one of those.
#pragma once
#include <string>
#include <string_view>

namespace vendrix::user_ids {

inline constexpr size_t kMaxLength = 128;

// True for an id of 1..kMaxLength characters out of A-Z, a-z, 0-9, "_" and "-".
bool isWellFormed(std::string_view id);

// The folder of the per-user stores and the one of player pictures, inside the documents folder.
inline constexpr const char* kStoreFolder = "users";
inline constexpr const char* kPictureFolder = "pics";

// The per-user store's file name inside kStoreFolder: "ud_state" + id, or + "nil" for no id.
// Empty for an id that is not well formed (no file then).
std::string storeFileName(std::string_view idOrEmpty);
// A player picture's path relative to the documents folder: kPictureFolder + "/" + key. The key
// is a user id or a picture's file name ("a3.png"): 1..kMaxLength letters, digits, "_", "-" and
// ".", not starting with "."; empty for any other key.
std::string picturePath(std::string_view key);

} // namespace vendrix::user_ids
