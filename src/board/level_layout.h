// Lays a level's answers out on its grid shape: each answer goes on a path of neighbouring free
// cells, no two answers share a cell, no answer can be spelled along other cells than its own, and
// the cells are written into the entries' `p` lists. A seed
// fixes the layout, so the same input always gives the same grid. Also makes whole synthetic
// level lists in the shipped form, for tests and benchmarks.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include "board/Puzzle.h"

namespace vendrix::level_layout {

// A small generator whose sequence is the same on every platform.
class Rng {
  public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    uint64_t next();
    int below(int n); // uniform-ish in [0, n)
  private:
    uint64_t m_state;
};

// Cell index lists, one per length, in the order of `lengths`; nothing when no layout was found.
std::optional<std::vector<std::vector<int>>> placeAnswers(int rows, int cols,
                                                          const std::vector<int>& removed,
                                                          const std::vector<int>& lengths,
                                                          uint64_t seed);

// The same for whole words (one letter a cell, alef forms bare): only a layout where no word can
// be spelled along any path but its own cells is taken.
std::optional<std::vector<std::vector<int>>>
placeWords(int rows, int cols, const std::vector<int>& removed,
           const std::vector<std::vector<std::string>>& words, uint64_t seed);

// Writes the `p` of every entry with an answer. Unless relayout, a record whose answers all have
// cells is left alone. False with a message when the grid does not resolve or no layout fits.
bool layoutRecord(PuzzleRecord& record, uint64_t seed, bool relayout, std::string* error);

// A well-formed synthetic list of `count` levels: the kinds and id ordinals of the version-1 order,
// with special levels ("sp1", "sp2" ...) put in at the given 1-based positions.
std::vector<PuzzleRecord> synthesize(int count, uint64_t seed,
                                     const std::vector<int>& specialPositions);

} // namespace vendrix::level_layout
