// The level hint state: the answer whose letters the flash hint was revealing and how many, per
// level id, in the data file "hint_status". Today the file only ever loses entries: an entry left
// from before goes once its answer is found. A replayed level neither reads nor writes it.
#pragma once
#include <optional>
#include <string>
#include "board/cell.h"
#include "core/comm/comm_datasaver.h"

namespace vendrix {

class hintsManager {
  public:
    inline static const char* kFileName = "hint_status";
    static DataSaver::Rules fileRules();

    // Opens "hint_status" afresh (an absent or broken file reads as empty).
    hintsManager(std::string puzzleId, bool alreadyHasStars);

    void loadStatus();
    // Told of every newly found answer; clears the state when it is the word being revealed.
    void foundWord(const Word& cells);
    void saveStatus();

    const std::optional<Word>& currentWord() const { return m_currentWord; }
    int exposedLetters() const { return m_exposedLetters; }

  private:
    std::string m_puzzleId;
    bool m_alreadyHasStars;
    DataSaver m_saver;
    std::optional<Word> m_currentWord;
    int m_exposedLetters = 0;
};

} // namespace vendrix
