/*
 * Places words on a grid by randomised search. layoutRecord turns a record's answers into letter
 * lists, placeWords takes their lengths, and place runs rounds in which placeOne picks a start
 * cell and walk grows a path from it. Each round works on its own copy of the board, where cells
 * taken by earlier words stay marked, and it counts only if the decoy check, where there is one,
 * accepts it. One Rng is passed down through a whole placement, so adding, dropping or reordering
 * a draw changes the layouts a seed gives. synthesize invents words and sends them down the same
 * route.
 */
#include "board/level_layout.h"

#include <algorithm>
#include <array>
#include <functional>
#include <set>

#include "board/FillPuzzle.h"
#include "board/GridInfo.h"
#include "board/grid.h"
#include "board/level_check.h"
#include "board/puzzlesUpdateManager.h"
#include "core/stringUtils.h"

namespace vendrix::level_layout {

// The state moves by a fixed step with unsigned wraparound, and the mixing touches only the
// returned copy, so the n-th value depends on the seed and n alone.
uint64_t Rng::next() {
    // splitmix64: tiny, and the same numbers everywhere.
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// For n of zero or less the result is 0 and no number is drawn, so the sequence does not advance.
int Rng::below(int n) {
    return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n));
}

namespace {

struct Board {
    int rows, cols;
    std::vector<char> free; // by index, 1-based (slot 0 unused)
    std::vector<std::vector<int>> neighbours;
};

// Flags in `free` must be exactly 0 or 1, because they are added up as the count.
int freeDegree(const Board& b, int cell) {
    int n = 0;
    for (int x : b.neighbours[static_cast<size_t>(cell)])
        n += b.free[static_cast<size_t>(x)];
    return n;
}

// A self-avoiding path of `length` free cells, searched depth first with a bounded number of
// steps. Cells with few free neighbours go first, so the search keeps the free area in one piece.
bool walk(Board& b, int length, Rng& rng, std::vector<int>& path, int& budget) {
    // The path must already hold a start cell marked as taken. Length is tested before the budget
    // is charged, so a path finished on the last step still counts.
    if (static_cast<int>(path.size()) == length) return true;
    // The budget is shared by the whole recursion: once it runs out every further call fails, and
    // the search unwinds, giving its cells back.
    if (--budget < 0) return false;
    std::vector<std::pair<int, int>> options;
    for (int x : b.neighbours[static_cast<size_t>(path.back())])
        if (b.free[static_cast<size_t>(x)])
            options.push_back({freeDegree(b, x) * 4 + rng.below(6), x});
    std::sort(options.begin(), options.end());
    for (auto [_, x] : options) {
        b.free[static_cast<size_t>(x)] = 0;
        path.push_back(x);
        // On success the cells stay marked as taken, which keeps later words of the round off
        // them.
        if (walk(b, length, rng, path, budget)) return true;
        path.pop_back();
        b.free[static_cast<size_t>(x)] = 1;
    }
    return false;
}

// Expects a length of at least 1. On success the path's cells are taken from the board; on failure
// the board's flags are as they were before the call.
bool placeOne(Board& b, int length, Rng& rng, std::vector<int>& path) {
    std::vector<int> starts;
    for (int i = 1; i <= b.rows * b.cols; ++i)
        if (b.free[static_cast<size_t>(i)]) starts.push_back(i);
    if (static_cast<int>(starts.size()) < length) return false;
    // The list of starts holds for all attempts, since a failed one frees every cell it took.
    for (int attempt = 0; attempt < 24; ++attempt) {
        // Favour cells at the edge of the free area as starting points.
        int best = starts[static_cast<size_t>(rng.below(static_cast<int>(starts.size())))];
        for (int k = 0; k < 2; ++k) {
            int c = starts[static_cast<size_t>(rng.below(static_cast<int>(starts.size())))];
            if (freeDegree(b, c) < freeDegree(b, best)) best = c;
        }
        path.assign(1, best);
        b.free[static_cast<size_t>(best)] = 0;
        // Each start gets a fresh budget, so one dead end cannot use up the others; a word costs
        // at most 24 * 400 = 9600 expanded steps.
        int budget = 400;
        if (walk(b, length, rng, path, budget)) return true;
        b.free[static_cast<size_t>(best)] = 1;
    }
    return false;
}

std::string idOf(Puzzle::Type t, int ordinal) {
    return std::string(Puzzle::idLetter(t)) + std::to_string(ordinal);
}

} // namespace

namespace {

using Accept = std::function<bool(const std::vector<std::vector<int>>&)>;

// Rounds of placements from one seed; the first that `accept` takes (any, without one) wins.
std::optional<std::vector<std::vector<int>>> place(int rows, int cols,
                                                   const std::vector<int>& removed,
                                                   const std::vector<int>& lengths, uint64_t seed,
                                                   int rounds, const Accept& accept) {
    Board base{rows, cols, std::vector<char>(static_cast<size_t>(rows * cols + 1), 1), {}};
    // Slot 0 is no cell, and left at 1 it would add one to the free count below.
    base.free[0] = 0;
    for (int h : removed)
        if (h >= 1 && h <= rows * cols) base.free[static_cast<size_t>(h)] = 0;
    base.neighbours.resize(static_cast<size_t>(rows * cols + 1));
    for (int i = 1; i <= rows * cols; ++i)
        base.neighbours[static_cast<size_t>(i)] = grid::getNeighbors(i, rows, cols);
    int total = 0;
    for (int l : lengths)
        total += l;
    // More letters than free cells can never fit, so the rounds are not even started.
    if (total > std::count(base.free.begin(), base.free.end(), 1)) return std::nullopt;

    // Long answers are the hardest to fit, so they are placed first.
    std::vector<size_t> order(lengths.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Only the order of placing changes: lengths 3, 5, 4 are placed as indices 1, 2, 0, but each
    // path is stored under its original index, so results match the caller's order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return lengths[a] > lengths[b]; });
    // Seeded once, outside the loop, so each round continues the sequence and tries something
    // different.
    Rng rng(seed);
    for (int round = 0; round < rounds; ++round) {
        Board b = base;
        std::vector<std::vector<int>> cells(lengths.size());
        bool ok = true;
        // One word that cannot be placed ends the round. A length below 1 does so in every round,
        // so an empty word means no layout.
        for (size_t i : order)
            if (lengths[i] < 1 || !placeOne(b, lengths[i], rng, cells[i])) {
                ok = false;
                break;
            }
        if (ok && (!accept || accept(cells))) return cells;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<std::vector<int>>> placeAnswers(int rows, int cols,
                                                          const std::vector<int>& removed,
                                                          const std::vector<int>& lengths,
                                                          uint64_t seed) {
    return place(rows, cols, removed, lengths, seed, 400, nullptr);
}

std::optional<std::vector<std::vector<int>>>
placeWords(int rows, int cols, const std::vector<int>& removed,
           const std::vector<std::vector<std::string>>& words, uint64_t seed) {
    std::vector<int> lengths;
    for (const auto& w : words)
        lengths.push_back(static_cast<int>(w.size()));
    // A placement is kept only when no word can be dragged anywhere but on its own cells.
    auto noDecoy = [&](const std::vector<std::vector<int>>& cells) {
        level_check::LetterGrid g{rows, cols,
                                  std::vector<std::string>(static_cast<size_t>(rows * cols + 1))};
        // All words are written before any is checked, because a decoy may run through the cells
        // of several words. Cells without a word keep an empty string.
        for (size_t k = 0; k < words.size(); ++k)
            for (size_t i = 0; i < words[k].size(); ++i)
                g.letters[static_cast<size_t>(cells[k][i])] = words[k][i];
        for (size_t k = 0; k < words.size(); ++k)
            if (!level_check::findDecoy(g, words[k], cells[k]).empty()) return false;
        return true;
    };
    return place(rows, cols, removed, lengths, seed, 5000, noDecoy);
}

bool layoutRecord(PuzzleRecord& record, uint64_t seed, bool relayout, std::string* error) {
    auto fail = [&](std::string m) {
        if (error) *error = std::move(m);
        return false;
    };
    std::string gridError;
    auto grid = Puzzle::resolveGrid(record, &gridError);
    if (!grid) return fail(gridError);
    auto clues = record.find("clues");
    if (clues == record.end() || !clues->is_array()) return fail("no clues");
    // Maps the k-th word back to its clue entry, as entries without an answer are skipped: if only
    // entry 0 has none, this holds 1, 2, 3 and so on.
    std::vector<size_t> answered;
    std::vector<std::vector<std::string>> words;
    bool complete = true;
    for (size_t i = 0; i < clues->size(); ++i) {
        auto& e = (*clues)[i];
        if (!e.is_object() || !e.contains("a") || !e["a"].is_string()) continue;
        answered.push_back(i);
        words.push_back(level_check::answerLetters(e["a"].get<std::string>()));
        complete = complete && e.contains("p");
    }
    // A single answer without cells is enough to lay out all of them again, replacing the cells
    // the others had.
    if (complete && !relayout) return true;
    auto cells = placeWords(grid->rows, grid->cols, grid->removed, words, seed);
    if (!cells) return fail("the answers do not fit on the grid without a decoy");
    // Cells are written only once every word has a place, so a failed layout leaves the old `p`
    // lists alone.
    for (size_t k = 0; k < answered.size(); ++k)
        (*clues)[answered[k]]["p"] = (*cells)[k];
    return true;
}

std::vector<PuzzleRecord> synthesize(int count, uint64_t seed,
                                     const std::vector<int>& specialPositions) {
    static const char* kLetters[] = {"ب", "ت", "ث", "ج", "ح", "خ", "د", "ذ", "ر", "ز",
                                     "س", "ش", "ص", "ض", "ط", "ظ", "ع", "غ", "ف", "ق",
                                     "ك", "ل", "م", "ن", "ه", "و", "ي", "ا"};
    Rng rng(seed);
    std::set<int> special(specialPositions.begin(), specialPositions.end());
    std::vector<PuzzleRecord> out;
    std::array<int, 6> ordinals{};
    // Advances only at ordinary levels, so a special level shifts the version-1 order without
    // skipping any of it: with position 2 special, position 3 gets version-1 position 2.
    int v1Position = 0, spCount = 0;
    const auto& shapes = GridInfo::allShapes();
    for (int pos = 1; pos <= count; ++pos) {
        Puzzle::Type type;
        std::string id;
        if (special.count(pos)) {
            type = Puzzle::Type::Regular;
            id = "sp" + std::to_string(++spCount);
        } else {
            type = puzzlesUpdateManager::versionOneType(++v1Position);
            id = idOf(type, ++ordinals[static_cast<size_t>(static_cast<int>(type) - 1)]);
        }
        // Repeats until a layout succeeds, with the id and type already fixed. This needs at least
        // one shape with 14 or more free cells.
        for (int attempt = 0;; ++attempt) {
            const GridShape& shape =
                shapes[static_cast<size_t>(rng.below(static_cast<int>(shapes.size())))];
            int freeCells = shape.rows * shape.cols - static_cast<int>(shape.removed.size());
            if (freeCells < 14) continue;
            // Words of 2 to 6 letters filling more than two thirds of the grid (a sparser grid
            // gives its answers away) and at most five sixths of it.
            std::vector<std::string> words;
            std::set<std::string> seen;
            int used = 0;
            // With 25 free cells the target is 17 letters and the cap 20; with 14 they are 10 and
            // 11.
            const int target = freeCells * 2 / 3 + 1, cap = freeCells * 5 / 6;
            while (used < target) {
                // Draws 3 to 6 letters, cut to the room under the cap: with 14 free cells and 9
                // used, only 2 remain.
                int len = std::min(3 + rng.below(4), cap - used);
                if (len < 2) break;
                std::string w;
                for (int k = 0; k < len; ++k)
                    w += kLetters[rng.below(28)];
                // A repeated word is drawn again without counting its letters; its twin's cells
                // would spell it a second time.
                if (!seen.insert(FillPuzzle::normalize(w)).second) continue;
                words.push_back(w);
                used += len;
            }
            // Words of 6 and 5 letters already meet the target of a 14-cell grid, but two are too
            // few: the Complete kind uses up the first two in its opening text.
            if (words.size() < 3 || used < target) continue;
            PuzzleRecord r{{"id", id}, {"gName", shape.name}};
            if (type != Puzzle::Type::Regular) r["type"] = static_cast<int>(type);
            auto clues = nlohmann::json::array();
            int n = static_cast<int>(words.size());
            for (int k = 0; k < n; ++k) {
                nlohmann::json e{{"a", words[static_cast<size_t>(k)]}};
                std::string q = "سؤال رقم " + std::to_string(k + 1);
                switch (type) {
                case Puzzle::Type::Images:
                    e["img"] = "synth" + std::to_string(k % 9) + ".png";
                    break;
                case Puzzle::Type::Fill:
                    if (k == 0) e["img"] = "synth_fill.png";
                    break;
                case Puzzle::Type::Group:
                    if (k == 0) e["q"] = "مجموعة من الكلمات";
                    break;
                case Puzzle::Type::Complete:
                    if (k == 0)
                        e["q"] = "في " + words[0] + " و " + words[1] + " كلام";
                    else if (k > 1)
                        e["q"] = q;
                    break;
                default:
                    e["q"] = q;
                    break;
                }
                clues.push_back(e);
            }
            // The leading entry has a `q` but no `a`, so layoutRecord passes over it and gives it
            // no cells.
            if (type == Puzzle::Type::Proverb) {
                std::string sentence;
                for (const auto& w : words)
                    sentence += (sentence.empty() ? "" : " ") + w;
                clues.insert(clues.begin(), nlohmann::json{{"q", sentence}});
            }
            r["clues"] = clues;
            // The layout gets a seed of its own from the sequence. If it fails, the record is
            // dropped and the next attempt draws a new shape and new words.
            if (layoutRecord(r, rng.next(), true, nullptr)) {
                out.push_back(std::move(r));
                break;
            }
            (void)attempt;
        }
    }
    return out;
}

} // namespace vendrix::level_layout
