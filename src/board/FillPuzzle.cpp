/*
 * Turns a level record into a playable puzzle and keeps its progress. create checks the record,
 * fills the cell letters, answers and cards, builds lookup maps keyed by the normalised answer,
 * and then loads saved progress, which needs those maps. During play isWord matches dragged cells
 * with an answer and addFoundWord records the find, while the expose and paint methods keep
 * partial help for answers not yet found. Progress is stored in tables shared by all levels, where
 * each level owns the entry under its puzzleId. Cards, answers and stored positions count from 1.
 */
#include "board/FillPuzzle.h"

#include <algorithm>

#include "core/app_configuration.h"
#include "core/stringUtils.h"
#include "engine/log.h"
#include "engine/numbers.h"

namespace vendrix {

namespace {

const std::string kAlefHamzaAbove = "\xD8\xA3"; // U+0623
const std::string kAlefHamzaBelow = "\xD8\xA5"; // U+0625
const std::string kAlefMadda = "\xD8\xA2";      // U+0622
const std::string kAlef = "\xD8\xA7";           // U+0627
const std::string kTatweel = "\xD9\x80";        // U+0640

// The search goes on after the inserted text, so a replacement is never replaced again. from must
// not be empty, or the loop would not end.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
}

// A list may hold ids as texts or as integers: both "12" and 12 match the id "12". Other kinds of
// entry are passed over.
bool listHoldsId(const nlohmann::json& list, const std::string& id) {
    if (!list.is_array()) return false;
    for (const auto& v : list) {
        if (v.is_string() && v.get<std::string>() == id) return true;
        if (v.is_number_integer() && v.dump() == id) return true; // its digits, exactly
    }
    return false;
}

// The first source that knows the level decides: the blocking list, the non-blocking list, the
// record's own "bo" flag, then the list of level kinds. An id in both lists therefore blocks.
bool decideBlockOthers(const PuzzleRecord& record, const std::string& id, Puzzle::Type type) {
    namespace cfg = app_configuration;
    // The id lists have no default: without them only the record and the kinds decide.
    if (listHoldsId(cfg::getList(cfg::blockOthersPuzzId).value_or(nullptr), id)) return true;
    if (listHoldsId(cfg::getList(cfg::notBlockOthersPuzzId).value_or(nullptr), id)) return false;
    if (auto it = record.find("bo"); it != record.end() && it->is_boolean()) return it->get<bool>();
    auto types = cfg::getList(cfg::blockOthersType).value_or(nlohmann::json::array());
    for (const auto& t : types)
        if (engine::jsonInteger<int>(t) == static_cast<int>(type)) return true;
    return false;
}

// A flag of the record: only a stored true counts, so a flag of another type never throws.
bool flagOf(const nlohmann::json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_boolean() && it->get<bool>();
}

std::string idText(const nlohmann::json& id) {
    if (id.is_string()) return id.get<std::string>();
    if (id.is_number_integer()) return id.dump(); // its digits, exactly
    return {};
}

} // namespace

// Five tables keyed by level id, each an object; the daily levels add to them day after day.
DataSaver::Rules FillPuzzle::fileRules() {
    DataSaver::Rules r{.maxBytes = 4 * 1024 * 1024};
    for (auto key :
         {"foundwords", "puzzlePaintState", "exposeLetCount", "startColor", "lenExposed"})
        r.keys.emplace_back(key, DataSaver::Kind::Object);
    return r;
}

DataSaver& FillPuzzle::saver() {
    // One saver serves all puzzles, so their entries go through the same tables in memory.
    static DataSaver s(kStatsFile, fileRules());
    return s;
}

void FillPuzzle::reloadSaver() {
    // Assigns into the same static object, so references obtained from saver() stay valid.
    saver() = DataSaver(kStatsFile, fileRules());
}

// Reduces spellings to one form for map keys: spaces go, and the three alef forms become a plain
// alef. Going byte by byte is fine in UTF-8, where a space byte never occurs inside a longer
// character. Every lookup in the answer maps has to use this form.
std::string FillPuzzle::normalize(std::string_view written) {
    std::string s;
    s.reserve(written.size());
    for (char ch : written)
        if (ch != ' ') s += ch;
    replaceAll(s, kAlefHamzaAbove, kAlef);
    replaceAll(s, kAlefHamzaBelow, kAlef);
    replaceAll(s, kAlefMadda, kAlef);
    return s;
}

// Returns either a finished puzzle or an error text with no puzzle. The entries are checked in the
// first loop, and later steps rely on that when they read answers and cells without checking
// again.
Puzzle::BuildResult FillPuzzle::create(const PuzzleRecord& record, bool alreadyHasStars) {
    Puzzle::BuildResult result;
    // fail moves result out, so each use must return its value at once.
    auto fail = [&](std::string msg) {
        result.error = std::move(msg);
        engine::logLine("level cannot be built: " + result.error);
        return std::move(result);
    };
    if (!record.is_object()) return fail("the record is not an object");
    std::unique_ptr<FillPuzzle> p(new FillPuzzle());

    // 1-2. Identity and grid.
    p->puzzleId = idText(record.value("id", nlohmann::json()));
    std::string gridError;
    auto grid = Puzzle::resolveGrid(record, &gridError);
    if (!grid) return fail(p->puzzleId + ": " + gridError);
    p->rows = grid->rows;
    p->cols = grid->cols;
    p->gridName = record.value("gName", std::string());
    p->removed.insert(grid->removed.begin(), grid->removed.end());
    p->type = Puzzle::typeOf(record);
    p->blockOtherCardAnswer = decideBlockOthers(record, p->puzzleId, p->type);
    p->alreadyHasStars = alreadyHasStars;

    auto cluesIt = record.find("clues");
    if (cluesIt == record.end() || !cluesIt->is_array()) return fail(p->puzzleId + ": no clues");
    // A copy, because the silhouette mark is written into the entries while the record is const.
    nlohmann::json entries = *cluesIt;
    // 3. A level drawn in silhouettes marks every entry before the cards are made.
    bool levelThel = flagOf(record, "thel");

    // Letters of the cells: a cell named by several entries keeps the letter of the last one.
    for (auto& e : entries) {
        if (!e.is_object()) return fail(p->puzzleId + ": a clue entry is not an object");
        if (levelThel) e["thel"] = true;
        auto a = e.find("a");
        auto cells = e.find("p");
        if (a != e.end() && !a->is_string()) return fail(p->puzzleId + ": an answer is not a text");
        if (cells != e.end()) {
            if (!cells->is_array()) return fail(p->puzzleId + ": a cell list is not a list");
            for (const auto& c : *cells) {
                if (!c.is_number_integer())
                    return fail(p->puzzleId + ": a cell list holds a non-number");
                auto cell = engine::jsonInteger<int>(c);
                // The product is computed as long long so that a large grid can't overflow int. A
                // number that doesn't fit an int gives no cell and fails here as well.
                if (!cell || *cell < 1 || *cell > static_cast<long long>(p->rows) * p->cols)
                    return fail(p->puzzleId + ": cell " + c.dump() + " lies outside the grid");
            }
        }
        // An entry needs both an answer and cells to give letters. The loop below stops at the
        // shorter of the two, so an answer of four letters over three cells sets three.
        if (a == e.end() || cells == e.end()) continue;
        auto units = stringUtils::strToArr(a->get<std::string>());
        for (size_t i = 0; i < cells->size() && i < units.size(); ++i)
            p->letters[(*cells)[i].get<int>()] = units[i];
    }

    // 4. Answers, cards and flags.
    for (const auto& e : entries)
        if (auto a = e.find("a"); a != e.end()) p->answers.push_back(a->get<std::string>());
    p->timers = record.value("timers", nlohmann::json());
    if (auto t = record.find("title"); t != record.end() && t->is_string())
        p->title = t->get<std::string>();
    for (const auto& e : entries)
        p->clues.push_back(Clue::create(e));
    p->listAnswers = flagOf(record, "listAns");
    p->solveByOrder = flagOf(record, "byOrder");

    // 5-6. Subtitles and titles that depend on the level.
    if (!p->clues.empty()) {
        auto& first = *p->clues.front();
        if (p->listAnswers && p->solveByOrder && !first.subTitle) first.subTitle = "(بالترتيب)";
        if (p->type == Puzzle::Type::Proverb) {
            first.isProverb = true;
            first.comp = true;
            // The card takes the level's title only if the record gave the card none of its own.
            if (!first.title && p->title) first.title = p->title;
        } else if (p->type == Puzzle::Type::Complete) {
            first.comp = true;
        }
    }
    if (p->type == Puzzle::Type::Fill && !p->title) p->title = "بلمفتش";

    // 7. Words and the maps keyed by the normalised answer.
    for (const auto& e : entries) {
        auto cells = e.find("p");
        if (cells == e.end()) continue;
        Word w;
        for (const auto& c : *cells)
            w.push_back(indexToCell(c.get<int>(), p->cols));
        p->answersCells.push_back(std::move(w));
    }
    // Answers and cell lists are paired by position. If two answers normalise to the same key, the
    // later one replaces the earlier in the map. spaceWords keeps the original spelling wherever
    // normalising changed it, by a space or by an alef.
    for (size_t i = 0; i < p->answers.size() && i < p->answersCells.size(); ++i) {
        auto norm = normalize(p->answers[i]);
        p->answersToCells[norm] = p->answersCells[i];
        if (norm != p->answers[i]) p->spaceWords[norm] = p->answers[i];
    }
    // An entry with a question or image opens a new card, and entries without one add answers to
    // the card before. Question, plain, plain, question gives card and answer 1/1, 1/2, 1/3 and
    // 2/1.
    int card = 0, answerNo = 0;
    for (size_t i = 0; i < p->clues.size(); ++i) {
        const auto& c = *p->clues[i];
        if (c.hasQuestionOrImage()) {
            ++card;
            answerNo = 1;
        } else {
            ++answerNo;
        }
        // The numbers are counted before this test, so an entry without an answer still takes up
        // its place.
        if (!c.answer) continue;
        auto norm = normalize(*c.answer);
        p->answerToClueIndex[norm] = ClueIndex{card, answerNo, static_cast<int>(i) + 1};
        p->clueToAnswers[card].push_back(norm);
    }

    // 8-9. Hint state, then the saved progress.
    p->hints = std::make_unique<hintsManager>(p->puzzleId, alreadyHasStars);
    p->hints->loadStatus();
    p->cellUsed.clear();
    p->loadStatus();
    result.puzzle = std::move(p);
    return result;
}

std::optional<Word> FillPuzzle::getAnswersCells(std::string_view text) const {
    auto it = answersToCells.find(normalize(text));
    if (it == answersToCells.end()) return std::nullopt;
    return it->second;
}

// Cells without a letter add nothing. The tatweel, which only stretches the writing, is dropped
// from the result.
std::string FillPuzzle::cellsToWord(const Word& cells) const {
    std::string out;
    for (auto c : cells)
        if (auto l = getLetter(c)) out += *l;
    replaceAll(out, kTatweel, "");
    return out;
}

std::optional<std::string> FillPuzzle::getLetterAtIndex(int index) const {
    auto it = letters.find(index);
    if (it == letters.end()) return std::nullopt;
    return it->second;
}

void FillPuzzle::markWordUsed(const Word& word) {
    for (auto c : word)
        cellUsed.insert(cellToIndex(c));
}

// The bounds are tested before the cell becomes an index, so a cell outside the grid is never
// looked up. A cell is free if it holds a letter, isn't removed and isn't part of a found word.
bool FillPuzzle::isAvailable(Cell c) const {
    if (c.row < 1 || c.col < 1 || c.row > rows || c.col > cols) return false;
    int i = cellToIndex(c);
    return !cellUsed.count(i) && letters.count(i) && !removed.count(i);
}

bool FillPuzzle::isCellFound(Cell c) const {
    if (c.row < 1 || c.col < 1 || c.row > rows || c.col > cols) return false;
    return cellUsed.count(cellToIndex(c)) > 0;
}

// Words are equal only with the same cells in the same order; isWord returns its match in the
// stored order for that reason.
bool FillPuzzle::isFoundWord(const Word& word) const {
    return std::find(foundWords.begin(), foundWords.end(), word) != foundWords.end();
}

// The letters must spell an answer and the cells must be that answer's own, so the same word
// spelled elsewhere in the grid is refused. A word that reads the same both ways can be dragged
// backwards; its cells come back in the stored order.
std::optional<WordMatch> FillPuzzle::isWord(const Word& cells) const {
    auto norm = normalize(cellsToWord(cells));
    auto it = answersToCells.find(norm);
    if (it == answersToCells.end()) return std::nullopt;
    const Word& answer = it->second;
    if (cells.size() != answer.size()) return std::nullopt;
    // Every dragged cell must be one of the answer's own cells; it goes to its place in the answer.
    Word ordered(answer.size());
    std::vector<bool> taken(answer.size(), false);
    for (auto c : cells) {
        auto pos = std::find(answer.begin(), answer.end(), c);
        if (pos == answer.end()) return std::nullopt;
        size_t k = static_cast<size_t>(pos - answer.begin());
        // A cell used twice is refused; with equal sizes this means that each answer cell is
        // covered exactly once.
        if (taken[k]) return std::nullopt;
        taken[k] = true;
        ordered[k] = c;
    }
    auto ci = answerToClueIndex.find(norm);
    if (ci == answerToClueIndex.end()) return std::nullopt;
    WordMatch m{std::move(ordered), ci->second, true, 0};
    // In an ordered level the earlier answers of the card must be found first. For answer 3 with
    // answer 1 found and 2 open, the loop stops at the second, clears inTurn and sets answerNumber
    // to 3. The word is still returned as a match, so the caller has to look at inTurn.
    if (solveByOrder) {
        auto cardIt = clueToAnswers.find(m.clue.card);
        if (cardIt != clueToAnswers.end()) {
            const auto& list = cardIt->second;
            for (int k = 0; k + 1 < m.clue.answer && k < static_cast<int>(list.size()); ++k) {
                auto w = answersToCells.find(list[static_cast<size_t>(k)]);
                if (w != answersToCells.end() && !isFoundWord(w->second)) {
                    m.inTurn = false;
                    m.answerNumber = m.clue.answer;
                    break;
                }
            }
        }
    }
    return m;
}

std::optional<ClueIndex> FillPuzzle::wordCellsToClueIndex(const Word& cells) const {
    return wordToClueIndex(normalize(cellsToWord(cells)));
}

std::optional<ClueIndex> FillPuzzle::wordToClueIndex(const std::string& normalized) const {
    auto it = answerToClueIndex.find(normalized);
    if (it == answerToClueIndex.end()) return std::nullopt;
    return it->second;
}

// Returns nothing for a word already found or one that isn't an answer in its stored order.
// Otherwise it updates the help state, the used cells, the hints and the saved list together.
std::optional<FoundWord> FillPuzzle::addFoundWord(const Word& word) {
    if (isFoundWord(word)) return std::nullopt;
    auto norm = normalize(cellsToWord(word));
    auto ci = answerToClueIndex.find(norm);
    auto cells = answersToCells.find(norm);
    // Only an answer's own cells, in its order, can be recorded as found.
    if (ci == answerToClueIndex.end() || cells == answersToCells.end() || cells->second != word)
        return std::nullopt;
    ClueIndex idx = ci->second;
    // This must come before the word joins foundWords: afterwards the current answer would be the
    // next one, and the exposed count would stay and reveal letters of that answer. Finding
    // another answer of the card leaves the count alone.
    auto current = getCurrentClueAnswer(idx.card);
    if (current && *current == word) {
        clueExposed[idx.card] = 0;
        saveExposeStat();
    }
    // Paint is keyed by the written spelling, not the normalised one, so the original text is
    // looked up first.
    auto sw = spaceWords.find(norm);
    std::string written = sw == spaceWords.end() ? norm : sw->second;
    if (cluePaint.erase(written)) savePaintLetters();
    foundWords.push_back(word);
    markWordUsed(word);
    if (hints) hints->foundWord(word);
    saveStatus();
    return FoundWord{written, idx.card, idx.answer};
}

// An unchanged flag writes nothing, and false removes the entry instead of storing it.
void FillPuzzle::setLenExposed(bool flag) {
    if (flag == lenExposed) return;
    lenExposed = flag;
    storeLevelEntry("lenExposed", flag ? nlohmann::json(true) : nlohmann::json());
}

// The current answer is the first one of the card, in clue order, that isn't found yet. Exposed
// letters belong to it.
std::optional<Word> FillPuzzle::getCurrentClueAnswer(int card) const {
    auto it = clueToAnswers.find(card);
    if (it == clueToAnswers.end()) return std::nullopt;
    for (const auto& norm : it->second) {
        auto w = answersToCells.find(norm);
        if (w != answersToCells.end() && !isFoundWord(w->second)) return w->second;
    }
    return std::nullopt;
}

// Returns false when the card has no open answer or all its letters are already shown. With noSave
// only the count in memory changes.
bool FillPuzzle::exposeNext(int card, bool noSave) {
    auto current = getCurrentClueAnswer(card);
    if (!current) return false;
    int count = clueExposed.count(card) ? clueExposed[card] : 0;
    if (count >= static_cast<int>(current->size())) return false;
    clueExposed[card] = count + 1;
    if (!noSave) saveExposeStat();
    return true;
}

// The flag tells whether the whole answer is shown. The count is limited to the answer's length
// because it may come from storage: a count of 6 on an answer of four cells gives those four and
// true.
std::pair<bool, Word> FillPuzzle::getExposed(int card) const {
    auto current = getCurrentClueAnswer(card);
    if (!current) return {false, {}};
    auto it = clueExposed.find(card);
    size_t n = it == clueExposed.end() ? 0 : static_cast<size_t>(std::max(0, it->second));
    n = std::min(n, current->size());
    Word cells(current->begin(), current->begin() + static_cast<long>(n));
    return {n == current->size(), cells};
}

// Stores one number per card in card order; with three clues and three letters shown on card 2 the
// list is [0, 3, 0]. The clue count is long enough, since each card numbered from 1 needs a clue
// of its own. If all are zero the entry is removed.
void FillPuzzle::saveExposeStat() {
    auto list = nlohmann::json::array();
    bool any = false;
    for (size_t i = 1; i <= clues.size(); ++i) {
        auto it = clueExposed.find(static_cast<int>(i));
        int v = it == clueExposed.end() ? 0 : it->second;
        any = any || v != 0;
        list.push_back(v);
    }
    storeLevelEntry("exposeLetCount", any ? list : nlohmann::json());
}

// Only positive counts are kept, because a card missing from the map already counts as 0.
void FillPuzzle::loadExposeStat() {
    clueExposed.clear();
    auto list = levelEntry("exposeLetCount");
    if (!list.is_array()) return;
    for (size_t i = 0; i < list.size(); ++i)
        if (auto n = engine::jsonInteger<int>(list[i]); n && *n > 0)
            clueExposed[static_cast<int>(i) + 1] = *n;
}

// For a known answer the cell count decides; other texts are measured by their own length.
int FillPuzzle::answerLetterCount(const std::string& written) const {
    auto it = answersToCells.find(normalize(written));
    if (it != answersToCells.end()) return static_cast<int>(it->second.size());
    return static_cast<int>(stringUtils::strLen(written));
}

// The first stroke fixes the colour, and later strokes on the same answer add only their position.
// Painting a position again changes nothing.
bool FillPuzzle::paintLetter(const std::string& written, int position, int color, bool noSave) {
    auto it = cluePaint.find(written);
    if (it == cluePaint.end()) {
        cluePaint[written] = PaintEntry{color, {position}};
    } else if (std::find(it->second.positions.begin(), it->second.positions.end(), position) ==
               it->second.positions.end()) {
        it->second.positions.push_back(position);
    }
    // A fully painted answer keeps its entry until it is recorded as found (addFoundWord drops it),
    // so leaving the level between the last stroke and the find loses nothing.
    if (!noSave) savePaintLetters();
    return true;
}

// Returns the colour and the cells in the order they were painted. Positions count from 1, and
// those outside the answer are skipped, which matters for stored values that no longer fit.
std::optional<std::pair<int, Word>> FillPuzzle::getPainted(const std::string& written) const {
    auto it = cluePaint.find(written);
    if (it == cluePaint.end() || it->second.positions.empty()) return std::nullopt;
    auto word = answersToCells.find(normalize(written));
    Word cells;
    if (word != answersToCells.end())
        for (int pos : it->second.positions)
            if (pos >= 1 && pos <= static_cast<int>(word->second.size()))
                cells.push_back(word->second[static_cast<size_t>(pos - 1)]);
    return std::make_pair(it->second.color, cells);
}

void FillPuzzle::savePaintLetters() {
    if (cluePaint.empty()) {
        storeLevelEntry("puzzlePaintState", nullptr);
        return;
    }
    auto obj = nlohmann::json::object();
    // Each entry is the colour followed by the positions, such as [2, [1, 3]], the shape that
    // loadPaintStat expects.
    for (const auto& [written, e] : cluePaint)
        obj[written] = nlohmann::json::array({e.color, e.positions});
    storeLevelEntry("puzzlePaintState", obj);
}

// A malformed entry is skipped on its own, so the paint of the other answers still loads.
void FillPuzzle::loadPaintStat() {
    cluePaint.clear();
    auto obj = levelEntry("puzzlePaintState");
    if (!obj.is_object()) return;
    for (const auto& [written, v] : obj.items()) {
        if (!v.is_array() || v.size() != 2 || !v[1].is_array()) continue;
        auto color = engine::jsonInteger<int>(v[0]);
        if (!color) continue;
        PaintEntry e{*color, {}};
        for (const auto& pos : v[1])
            if (auto n = engine::jsonInteger<int>(pos)) e.positions.push_back(*n);
        cluePaint[written] = std::move(e);
    }
}

std::optional<Word> FillPuzzle::getUnfoundWord() const {
    for (const auto& w : answersCells)
        if (!isFoundWord(w)) return w;
    return std::nullopt;
}

// Rebuilds foundWords and the used cells from the stored positions, so cellUsed needs no storage
// of its own. Positions outside the answer list are dropped.
void FillPuzzle::loadStatus() {
    cellUsed.clear();
    foundWords.clear();
    auto list = levelEntry("foundwords");
    if (list.is_array()) {
        for (const auto& v : list) {
            // A position no int holds names no answer (never a wrapped-around one).
            int pos = engine::jsonInteger<int>(v).value_or(0);
            if (pos < 1 || pos > static_cast<int>(answersCells.size())) continue;
            const Word& w = answersCells[static_cast<size_t>(pos - 1)];
            // A position stored twice must not count an answer twice.
            if (isFoundWord(w)) continue;
            foundWords.push_back(w);
            markWordUsed(w);
        }
    }
    auto start = levelEntry("startColor");
    // Without a stored integer startColorIndex keeps the value it had.
    if (auto index = engine::jsonInteger<int>(start)) startColorIndex = *index;
    loadExposeStat();
    loadPaintStat();
    // Comparing the JSON value with true gives false for a missing entry or another type, without
    // throwing.
    lenExposed = levelEntry("lenExposed") == true;
}

void FillPuzzle::setStartColorIndex(int index) {
    startColorIndex = index;
    storeLevelEntry("startColor", index);
}

// Found words are stored as positions in answersCells, counted from 1: finding the third answer,
// then the first, gives [3, 1]. Reordering a level's entries would therefore change what a saved
// list means.
void FillPuzzle::saveStatus() {
    auto list = nlohmann::json::array();
    for (const auto& w : foundWords) {
        auto it = std::find(answersCells.begin(), answersCells.end(), w);
        if (it != answersCells.end())
            list.push_back(static_cast<int>(it - answersCells.begin()) + 1);
    }
    storeLevelEntry("foundwords", list);
}

void FillPuzzle::resetStatus() {
    storeLevelEntry("foundwords", nullptr);
    foundWords.clear();
    cellUsed.clear();
    storeLevelEntry("puzzlePaintState", nullptr);
    storeLevelEntry("exposeLetCount", nullptr);
}

// Changes only the list in memory and writes nothing to storage.
void FillPuzzle::solve() {
    foundWords = answersCells;
}

// Reads the whole table, changes this level's entry and writes the table back, so the entries of
// other levels survive. A null value removes the entry, and a table that isn't an object is
// replaced by an empty one.
void FillPuzzle::storeLevelEntry(const char* key, const nlohmann::json& value) {
    auto& s = saver();
    auto obj = s.get(key, nlohmann::json::object());
    if (!obj.is_object()) obj = nlohmann::json::object();
    if (value.is_null())
        obj.erase(puzzleId);
    else
        obj[puzzleId] = value;
    s.set(key, obj);
}

// Returns null for a missing table or entry, so callers test the type of the result before they
// use it.
nlohmann::json FillPuzzle::levelEntry(const char* key) const {
    auto obj = saver().get(key);
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(puzzleId);
    return it == obj.end() ? nlohmann::json() : *it;
}

} // namespace vendrix
