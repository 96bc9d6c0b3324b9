// The level in play: the letter of every cell, the answers and the cells that spell them, the
// cards, the found answers and the level's hint state (revealed letters, painted letters, shown
// lengths, the card palette's start). It decides whether a dragged path spells an answer and keeps
// all of this per level id in the data file "puzzles_stats_file_1", so a half-done level opens as
// it was.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "board/Puzzle.h"
#include "board/cell.h"
#include "cards/Clue.h"
#include "cards/hintsManager.h"
#include "core/comm/comm_datasaver.h"

namespace vendrix {

// Where an answer sits: its card, its number within the card, its entry in `clues` (all 1-based).
struct ClueIndex {
    int card = 0;
    int answer = 0;
    int entry = 0;
    bool operator==(const ClueIndex&) const = default;
};

struct WordMatch {
    Word cells; // the dragged cells in the answer's own order
    ClueIndex clue;
    bool inTurn = true;   // false when an earlier answer of an ordered card is still missing
    int answerNumber = 0; // the dragged answer's number, given when not in turn
};

struct FoundWord {
    std::string answer; // as written
    int card = 0;
    int answerNumber = 0;
};

struct PaintEntry {
    int color = 0;
    std::vector<int> positions; // 1-based letter positions, in painting order
};

class FillPuzzle {
  public:
    inline static const char* kStatsFile = "puzzles_stats_file_1";

    static Puzzle::BuildResult create(const PuzzleRecord& record, bool alreadyHasStars = false);

    // The store on "puzzles_stats_file_1", made on first use and kept for the run.
    static DataSaver& saver();
    static DataSaver::Rules fileRules();
    // Reads the file again (a new documents folder in tests).
    static void reloadSaver();

    // Normalised form of a written answer: spaces deleted, hamza/madda alef forms made bare alef.
    static std::string normalize(std::string_view written);

    // ---- fields ----
    int rows = 0, cols = 0;
    std::string gridName;
    std::map<int, std::string> letters;
    std::set<int> removed;
    Puzzle::Type type = Puzzle::Type::Regular;
    bool blockOtherCardAnswer = false;
    std::vector<std::string> answers;
    nlohmann::json timers;
    std::string puzzleId;
    std::vector<Word> foundWords;
    std::optional<std::string> title;
    std::vector<std::shared_ptr<Clue>> clues;
    bool listAnswers = false, solveByOrder = false;
    std::vector<Word> answersCells;
    std::map<std::string, Word> answersToCells;
    std::map<std::string, std::string> spaceWords;
    std::map<std::string, ClueIndex> answerToClueIndex;
    std::map<int, std::vector<std::string>> clueToAnswers;
    std::unique_ptr<hintsManager> hints;
    std::set<int> cellUsed;
    std::map<int, int> clueExposed;
    std::map<std::string, PaintEntry> cluePaint;
    bool lenExposed = false;
    std::optional<int> startColorIndex;
    bool alreadyHasStars = false;

    // ---- operations ----
    std::optional<Word> getAnswersCells(std::string_view text) const;
    int cellToIndex(Cell c) const { return vendrix::cellToIndex(c, cols); }
    const Word& getWordCells(const Word& word) const { return word; }
    std::string cellsToWord(const Word& cells) const;
    std::optional<std::string> getLetterAtIndex(int index) const;
    std::optional<std::string> getLetter(Cell c) const {
        if (c.row < 1 || c.col < 1 || c.row > rows || c.col > cols) return std::nullopt;
        return getLetterAtIndex(cellToIndex(c));
    }
    const std::vector<std::string>& getWords() const { return answers; }
    void markWordUsed(const Word& word);
    std::optional<FoundWord> addFoundWord(const Word& word);
    bool isAvailable(Cell c) const;
    bool isFoundWord(const Word& word) const;
    // True when the cell belongs to an answer already found.
    bool isCellFound(Cell c) const;
    std::optional<WordMatch> isWord(const Word& cells) const;
    std::optional<ClueIndex> wordCellsToClueIndex(const Word& cells) const;
    std::optional<ClueIndex> wordToClueIndex(const std::string& normalized) const;
    void setLenExposed(bool flag);
    bool isLenExposed() const { return lenExposed; }
    std::optional<Word> getCurrentClueAnswer(int card) const;
    bool exposeNext(int card, bool noSave = false);
    std::pair<bool, Word> getExposed(int card) const;
    void saveExposeStat();
    void loadExposeStat();
    bool paintLetter(const std::string& written, int position, int color, bool noSave = false);
    std::optional<std::pair<int, Word>> getPainted(const std::string& written) const;
    void savePaintLetters();
    void loadPaintStat();
    std::optional<Word> getUnfoundWord() const;
    bool finished() const { return foundWords.size() == answers.size(); }
    int FoundAnswersCount() const { return static_cast<int>(foundWords.size()); }
    void loadStatus();
    void setStartColorIndex(int index);
    std::optional<int> getStartColorIndex() const { return startColorIndex; }
    void saveStatus();
    void resetStatus();
    void solve();

  private:
    FillPuzzle() = default;
    // Sets (or, with null, removes) this level's entry under one key of the data file.
    void storeLevelEntry(const char* key, const nlohmann::json& value);
    nlohmann::json levelEntry(const char* key) const;
    int answerLetterCount(const std::string& written) const;
};

} // namespace vendrix
