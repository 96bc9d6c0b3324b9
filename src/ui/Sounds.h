// The game's one player of sound effects, in its least form so far: the named effects the wallet
// uses, the sound switch and the volume setting. Plays go through the engine's audio, which keeps a
// record of each (tests and the runner's dump read it).
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace vendrix::Sounds {

inline constexpr const char* kFolder = "res2/sounds/";
inline const std::string coinCollect = "correct_coin.mp3";
inline const std::string coinTile = "sfx_races-collect5.mp3";
inline const std::string tap = "tap4.mp3";

// Plays a file of the sounds folder, or one of a list in turn. With a delay (0 included) an
// engine timer starts it later; the sound switch is read when it starts.
void play(const std::string& file, std::optional<double> delayMs = std::nullopt);
void play(const std::vector<std::string>& files, std::optional<double> delayMs = std::nullopt);
void init();

} // namespace vendrix::Sounds
