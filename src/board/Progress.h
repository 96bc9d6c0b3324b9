// Level progress kept per level number in the data file "progress", and the player counts shown
// for books and pages. Nothing in the game calls them yet; they sit beside the level list for the
// screens that will.
#pragma once
#include <optional>
#include <nlohmann/json.hpp>
#include "core/comm/comm_datasaver.h"

namespace vendrix {

namespace Progress {
inline constexpr const char* kFileName = "progress";

// The store on "progress", made on first use and kept for the run.
DataSaver& saver();
// Reads the file again (a new documents folder in tests).
void reloadSaver();

// The value stored under the level number (as text), or nothing.
std::optional<nlohmann::json> loadLevel(int level);
void saveLevel(int level, const nlohmann::json& value);
// The level's entry of the object under "foundWords", or an empty list.
nlohmann::json getFoundWords(int level);
// Stores the words as the level's entry of the object under "foundWords".
void setFoundWords(int level, const nlohmann::json& words);
} // namespace Progress

namespace PlayersProgress {
// A fresh random whole number from 3000 to 20000 (both included) on every call.
int getBookPlayers(int book);
int getPagePlayers(int page);
} // namespace PlayersProgress

} // namespace vendrix
