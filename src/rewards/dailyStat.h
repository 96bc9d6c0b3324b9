// The tile timers of timed levels, kept per level id in the data file "daily_stat": for each
// timer tile (by its cell index) the ticks its countdown had left, or -1 once its star was won.
// A level with no entry starts from its record's own timers.
#pragma once
#include <map>
#include <optional>
#include <string>

#include "core/comm/comm_datasaver.h"

namespace vendrix::dailyStat {

inline constexpr const char* kFileName = "daily_stat";

// Cell index (1-based, row-major) -> remaining ticks, or -1 for a star already won.
using TimerMap = std::map<int, int>;

// The stored map of the level, or nothing when none is stored. The file keeps the indexes as
// texts; they are read back as numbers. Entries that are not whole numbers (a damaged file) are
// left out; a stored value that is no map at all reads as nothing.
std::optional<TimerMap> getTimers(const std::string& puzzleId);
// Stores the map under the level id and rewrites the file at once; nothing removes the entry.
void setTimers(const std::string& puzzleId, const std::optional<TimerMap>& map);

// Reads a timer map from its JSON form: an object from index texts (or numbers) to whole numbers,
// or a list whose n-th element belongs to index n. The level records give theirs this way too.
std::optional<TimerMap> readTimerMap(const nlohmann::json& value);

// The store, made on first use and kept for the run.
DataSaver& store();
// Reads the file again (a new documents folder in tests and runs).
void reload();

} // namespace vendrix::dailyStat
