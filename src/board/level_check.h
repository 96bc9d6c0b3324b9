// Every rule a shipped level must keep so it can be built and solved: the grid resolves, the first
// entry opens a card, each answer has exactly one cell per letter on a path of neighbouring free
// cells, no two answers share a cell or a normalised form, ids follow the kind-and-ordinal scheme.
// And the rules that keep a level fair: no answer can be dragged anywhere but on its own cells, an
// answer fits the tile row under its card on every device, no clue text gives an answer away; a
// grid with many empty cells is worth a warning. The build runs these checks over the shipped list
// (tools/levelcheck).
//
// Beside them stand the rules of a book's content (checkContent): words, pictures and clues that
// keep a book fresh and fair across its levels, and difficulty that does not fall within a book.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "board/Puzzle.h"

namespace vendrix::level_check {

struct Violation {
    std::string levelId; // the record's id, or "#N" (its position) when it has none
    int entry = 0;       // 1-based entry of `clues`, 0 for the record itself
    std::string rule;    // a short stable name, one per rule
    std::string detail;
    bool warning = false; // reported, but the level still ships
};

// The letters of a level's grid as a drag reads them at the start: cell index (1-based) -> the
// cell's letter with its alef form made bare; empty for holes and cells no answer names.
struct LetterGrid {
    int rows = 0, cols = 0;
    std::vector<std::string> letters; // slot 0 unused
};
// Nothing when the grid does not resolve or a cell list is malformed.
std::optional<LetterGrid> letterGrid(const PuzzleRecord& record);
// The letters of an answer as the grid holds them (one element a cell), alef forms made bare.
std::vector<std::string> answerLetters(const std::string& written);
// A path of neighbouring lettered cells that spells the letters but is not made of exactly the
// cells of `own`; empty when there is none.
std::vector<int> findDecoy(const LetterGrid& grid, const std::vector<std::string>& letters,
                           const std::vector<int>& own);

// The clue card of every device profile: its width in content units and whether the device
// counts as a tablet (larger tiles and questions).
struct DeviceCard {
    std::string device;
    double cardWidth = 0;
    bool tablet = false;
};
const std::vector<DeviceCard>& deviceCards();

std::vector<Violation> checkLevels(const std::vector<PuzzleRecord>& levels);

// What the content rules read beside the list.
struct ContentTables {
    // Clue picture file ("apple.png") -> the Arabic names of what it shows; an answer drawn from
    // the picture may use any of them. Empty: the picture rules do not run.
    std::map<std::string, std::vector<std::string>> pictures;
    // A clue word that shares a root with an answer of its level, kept on purpose.
    struct Accepted {
        std::string levelId, answer, word, reason;
    };
    std::vector<Accepted> accepted;
    // The font of the cards' questions (a resource name or a path); empty: the rule that a
    // question fits two lines of its card does not run.
    std::string questionFont;
};

// The picture list, one picture a line: "<file stem> <emoji, or art:<drawing>> [@x,y,size] =
// <Arabic name>[/<another name>...]"; "#" starts a comment. A line without a name is an error.
std::map<std::string, std::vector<std::string>> parsePictureList(std::string_view text,
                                                                 std::vector<std::string>& errors);
// The accepted root giveaways: a JSON list of {"level", "answer", "word", "reason"}, each field a
// text that is not empty.
bool parseAccepted(std::string_view text, std::vector<ContentTables::Accepted>& out,
                   std::string& error);

// The content rules over a whole list of well-formed levels, books of 100 in list order:
// - an answer's stem stands at most twice in the list and never twice within 10 levels; two
//   levels sharing 3 answers fail, 2 warn; no two questions are the same text;
// - a clue word that shares the root of an answer of its level is a warning, unless accepted;
// - a picture is used at most 3 times, every picture is in the picture list, a first-letters card
//   spells its answer from its pictures' names, a word-plus-word card joins them, and a card that
//   shows what its answer names (one picture, two pictures and a word, a difference, a back face)
//   shows a picture of that name;
// - a question fits two lines of its card on every device; "عكس" opens at most one question of
//   a level; a category (a group's question, a level title) stands once in a book;
// - band by band of 10 levels, a book's mean cells, answers and answer length never fall.
std::vector<Violation> checkContent(const std::vector<PuzzleRecord>& levels,
                                    const ContentTables& tables);
// One line per violation: "<id> entry <n>: <rule>: <detail>".
std::string format(const Violation& v);

} // namespace vendrix::level_check
