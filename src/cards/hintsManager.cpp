/*
 * Holds the partly revealed answer of one level, as its cells and a count of letters shown, and
 * mirrors it in the data store under the level id. The constructor reads no entry, so loadStatus
 * has to run before foundWord has a word to compare with. On a match foundWord clears the pair and
 * hands over to saveStatus, which then writes a null for the level.
 */
#include "cards/hintsManager.h"

#include "engine/numbers.h"

namespace vendrix {

namespace {
// An entry is [word or null, exposed]; anything else counts as no entry.
bool readEntry(const nlohmann::json& e, std::optional<Word>& word, int& exposed) {
    if (!e.is_array() || e.size() != 2) return false;
    auto count = engine::jsonInteger<int>(e[1]);
    if (!count || *count < 0) return false;
    // Built apart and handed over at the end, so a bad cell halfway through leaves the caller's
    // word and count as they were. An entry [null, 3] is valid and gives three letters without a
    // word.
    std::optional<Word> w;
    if (!e[0].is_null()) {
        if (!e[0].is_array()) return false;
        Word cells;
        for (const auto& c : e[0]) {
            if (!c.is_object() || !c.contains("row") || !c.contains("col")) return false;
            auto row = engine::jsonInteger<int>(c["row"]), col = engine::jsonInteger<int>(c["col"]);
            if (!row || !col) return false;
            cells.push_back(Cell{*row, *col});
        }
        w = std::move(cells);
    }
    word = std::move(w);
    exposed = *count;
    return true;
}
} // namespace

DataSaver::Rules hintsManager::fileRules() {
    // A short entry per level in progress, each a list.
    return {.otherKeys = DataSaver::Kind::List};
}

hintsManager::hintsManager(std::string puzzleId, bool alreadyHasStars)
    : m_puzzleId(std::move(puzzleId)), m_alreadyHasStars(alreadyHasStars),
      m_saver(kFileName, fileRules()) {}

void hintsManager::loadStatus() {
    m_currentWord.reset();
    m_exposedLetters = 0;
    if (m_alreadyHasStars) return;
    std::optional<Word> w;
    int n = 0;
    if (readEntry(m_saver.get(m_puzzleId), w, n)) {
        m_currentWord = std::move(w);
        m_exposedLetters = n;
    }
}

void hintsManager::foundWord(const Word& cells) {
    if (!m_currentWord) return;
    if (cells != *m_currentWord) return;
    m_currentWord.reset();
    m_exposedLetters = 0;
    saveStatus();
}

void hintsManager::saveStatus() {
    if (m_alreadyHasStars) return;
    // Both parts must be empty; a null word with a count above 0 is still written.
    if (!m_currentWord && m_exposedLetters == 0) {
        m_saver.set(m_puzzleId, nullptr);
        return;
    }
    nlohmann::json word = nullptr;
    if (m_currentWord) {
        word = nlohmann::json::array();
        for (auto c : *m_currentWord)
            word.push_back({{"row", c.row}, {"col", c.col}});
    }
    m_saver.set(m_puzzleId, nlohmann::json::array({word, m_exposedLetters}));
}

} // namespace vendrix
