// The texts of the reminders: a clue of the level in progress with the first letters of an answer,
// a teaser of the next level, a note on how close the page is to its end, or a general invitation.
// Each text is a weighted pick from a template list of the data file "texts/noti_texts.json",
// filled by plain substitution of "%s" and "%d". Over the reminders of one schedule the content
// types follow the rotation of the remote list "NotiContentMap" (read once).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/PuzzleType.h"

namespace vendrix {

class FillPuzzle;

namespace NotiContent {

enum class NotiContentType { QUESTION, PAGE_PROGRESS, GENERAL };
// "question", "progress", "general".
std::string_view toString(NotiContentType type);
std::optional<NotiContentType> typeFromString(std::string_view text);

enum class NotiMessageKind : int {
    REGULAR_PUZZLE = 1,
    IMAGE_PUZZLE = 2,
    FILL_PUZZLE = 3,
    GROUP_PUZZLE = 4,
    COMPLETE_PUZZLE = 5,
    PAGE_PROGRESS_10 = 7,
    PAGE_PROGRESS_9 = 8,
    PAGE_PROGRESS_8 = 9,
    GENERAL_MSG = 11,
    CURRENT_PUZZLE_IMAGE = 12,
    CURRENT_PUZZLE_FILL = 13,
    CURRENT_PUZZLE_GROUP = 14,
    CURRENT_PUZZLE_COMPLETE = 15,
};
// The kind's name as the data file keys it ("REGULAR_PUZZLE").
std::string_view nameOf(NotiMessageKind kind);

inline constexpr int kLevelsPerPage = 10;
inline constexpr const char* kTextsFile = "texts/noti_texts.json";

// What one reminder says and what it is about.
struct Content {
    NotiContentType type = NotiContentType::GENERAL;
    std::string message;
    std::optional<int> levelId;
    std::optional<std::string> questionId; // the answer the text hints at
};

// The level being played as the texts read it: its kind, title and clues with their solved state,
// and, when the first clue lists several answers, that list.
struct LiveClue {
    std::optional<std::string> question, answer, title;
    bool solved = false;
};
struct LivePuzzle {
    Puzzle::Type type = Puzzle::Type::Regular;
    std::optional<std::string> title;
    std::vector<LiveClue> clues;
    std::optional<std::vector<std::pair<std::string, bool>>> firstAnswers;
};
// A copy of what the texts need of the board's puzzle model, as it stands now.
LivePuzzle livePuzzleOf(const FillPuzzle& puzzle);

// What the texts read of the board: the copy of its puzzle model, and the record of level n of
// the level list (null past its end). The board installs them at start-up; without them the copy
// is empty and there is no next level.
struct BoardReaders {
    std::function<LivePuzzle(const FillPuzzle&)> livePuzzle;
    std::function<const PuzzleRecord*(int n)> level;
};
void setBoardReaders(BoardReaders readers);

// What the builders know of play: the live puzzle (when a level is being played), the level last
// reported, and the next level.
struct Context {
    const LivePuzzle* puzzle = nullptr;
    std::optional<int> levelIndex;
    int nextLevelIndex = 1;
};

// ---- templates ----
struct Entry {
    std::string text;
    double weight = 0;
};
using Entries = std::vector<Entry>;
// The kind's list from the data file (read on first use); empty for a kind it lacks.
const Entries& entriesOf(NotiMessageKind kind);
// The walk of a weighted pick: the first entry whose running sum of weights is at least r.
// Nothing for an empty list.
std::optional<size_t> pickIndex(const Entries& entries, double r);
// A pick with a uniform r in [0, total weight); the empty text for an empty list.
std::string pick(NotiMessageKind kind);
// The template with each "%s" or "%d" replaced in turn by the next value, literally; a
// placeholder past the values becomes empty. Runs of spaces left by empty values are closed up.
std::string fill(std::string_view tmpl, const std::vector<std::string>& values);

// ---- masking (complete and proverb levels) ----
// The text with every occurrence of each answer replaced by one "_" per character; with
// keepEarliest, the answer that occurs first in the text (on equal starts the earlier one) stays.
std::string maskText(const std::string& text, const std::vector<std::string>& answers,
                     bool keepEarliest);

// ---- builders ----
Content general();
// Nothing when no text can be made (all levels solved, or no level index for the page).
std::optional<Content> question(const Context& context);
std::optional<Content> pageProgress(const Context& context);
// The next-level teaser of a level record.
std::string nextLevelText(const nlohmann::json& record);
// The current-level text of the live puzzle and the answer it hints at.
std::pair<std::string, std::optional<std::string>> currentLevelText(const LivePuzzle& puzzle);

// The builder of that type; general content when it gives nothing.
Content contentOf(NotiContentType type, const Context& context);
// The rotation: reminder k of a schedule takes the type at position ((k - 1) mod n) + 1 of the
// content map. Given the previous reminder's position (0 before the first), the content and its
// position.
std::pair<Content, int> nextRotated(int previousPosition, const Context& context);
// The content map as read once: texts of the remote list, or the built-in one.
const std::vector<std::string>& contentMap();

// Forgets the loaded templates and the content map (a new run, tests).
void resetForNewRun();

} // namespace NotiContent
} // namespace vendrix
