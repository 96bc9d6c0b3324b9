/*
 * Builds reminder texts by picking a weighted template from a data file and filling in parts of a
 * puzzle. nextRotated steps through a list of content types and asks contentOf for the one whose
 * turn it is; a question or progress reminder that cannot be built becomes a general message. A
 * question describes the live puzzle when the context has one, otherwise the record of the next
 * level. Templates and the rotation list are read on first use and kept until resetForNewRun,
 * while the board readers outlive it.
 */
#include "social/NotiContent.h"

#include <algorithm>
#include <map>

#include "core/app_configuration.h"
#include "core/comm/ioUtils.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "social/noti_config.h"

namespace vendrix::NotiContent {

using json = nlohmann::json;
namespace cfg = app_configuration;

namespace {
// Installed once per process, apart from the run's state.
BoardReaders& boardReaders() {
    static BoardReaders r;
    return r;
}

// The names double as keys of the texts file: a kind missing here would get no templates and an
// empty nameOf.
constexpr std::pair<NotiMessageKind, std::string_view> kKindNames[] = {
    {NotiMessageKind::REGULAR_PUZZLE, "REGULAR_PUZZLE"},
    {NotiMessageKind::IMAGE_PUZZLE, "IMAGE_PUZZLE"},
    {NotiMessageKind::FILL_PUZZLE, "FILL_PUZZLE"},
    {NotiMessageKind::GROUP_PUZZLE, "GROUP_PUZZLE"},
    {NotiMessageKind::COMPLETE_PUZZLE, "COMPLETE_PUZZLE"},
    {NotiMessageKind::PAGE_PROGRESS_10, "PAGE_PROGRESS_10"},
    {NotiMessageKind::PAGE_PROGRESS_9, "PAGE_PROGRESS_9"},
    {NotiMessageKind::PAGE_PROGRESS_8, "PAGE_PROGRESS_8"},
    {NotiMessageKind::GENERAL_MSG, "GENERAL_MSG"},
    {NotiMessageKind::CURRENT_PUZZLE_IMAGE, "CURRENT_PUZZLE_IMAGE"},
    {NotiMessageKind::CURRENT_PUZZLE_FILL, "CURRENT_PUZZLE_FILL"},
    {NotiMessageKind::CURRENT_PUZZLE_GROUP, "CURRENT_PUZZLE_GROUP"},
    {NotiMessageKind::CURRENT_PUZZLE_COMPLETE, "CURRENT_PUZZLE_COMPLETE"},
};

const std::vector<std::string>& builtInMap() {
    static const std::vector<std::string> m = {"general",  "question", "question",
                                               "progress", "general",  "question"};
    return m;
}

struct State {
    bool loaded = false;
    std::map<NotiMessageKind, Entries> templates;
    std::optional<std::vector<std::string>> contentMap;
};
State& state() {
    static State s;
    return s;
}

// One template list of the data file: [{"text": "...", "weight": n}, ...]. Entries of another
// shape are left out.
Entries readEntries(const json& list) {
    Entries out;
    if (!list.is_array()) return out;
    for (const auto& e : list) {
        if (!e.is_object() || !e.contains("text") || !e["text"].is_string()) continue;
        const json& w = e.value("weight", json());
        // Written as a negated >= so that NaN is refused along with negative weights; 0 is
        // accepted.
        if (!w.is_number() || !(w.get<double>() >= 0)) continue;
        out.push_back({e["text"].get<std::string>(), w.get<double>()});
    }
    return out;
}

void load() {
    auto& s = state();
    if (s.loaded) return;
    // Set before reading, so a missing file is tried and logged once per run, not at every pick.
    s.loaded = true;
    auto text = ioUtils::readFile(kTextsFile, engine::BaseDir::Resource);
    auto data = text ? ioUtils::decode(*text) : std::nullopt;
    if (!data || !data->is_object()) {
        engine::logLine(std::string("reminders: the texts file ") + kTextsFile +
                        " is missing or unreadable; reminders go out without text");
        return;
    }
    for (auto [kind, name] : kKindNames)
        if (auto it = data->find(name); it != data->end()) s.templates[kind] = readEntries(*it);
}

// ---- characters ----

// The UTF-8 characters of a text (a stray byte counts as one).
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length: 0xD8, which starts many Arabic letters, shifted right by
        // 5 is 6, so two bytes.
        size_t n = c < 0x80           ? 1
                   : (c >> 5) == 0x6  ? 2
                   : (c >> 4) == 0xE  ? 3
                   : (c >> 3) == 0x1E ? 4
                                      : 1;
        // A sequence cut off by the end of the text, or with a wrong continuation byte, falls back
        // to one byte. The loop thus stays inside the text and still moves on.
        if (i + n > text.size()) n = 1;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) n = 1;
        // The pieces are views into the caller's text, which must outlive them.
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

size_t characterCount(std::string_view text) {
    return characters(text).size();
}

// The position, in characters, where the first occurrence of what starts; nothing when none.
std::optional<size_t> firstOccurrence(const std::string& text, const std::string& what) {
    if (what.empty()) return std::nullopt;
    auto at = text.find(what);
    if (at == std::string::npos) return std::nullopt;
    // find answers in bytes; counting the characters before the match converts that. After three
    // two-byte letters, byte 6 becomes position 3.
    return characterCount(std::string_view(text).substr(0, at));
}

std::string firstCharacters(const std::string& text, size_t n) {
    std::string out;
    for (auto ch : characters(text)) {
        if (n-- == 0) break;
        out += ch;
    }
    return out;
}

double uniform() {
    return engine::Clock::get().random();
}

// A uniformly chosen element of a non-empty list.
template <class T> const T& anyOf(const std::vector<T>& list) {
    // The range includes both ends, hence size - 1. An empty list has no valid index, so callers
    // check for it first.
    auto i = static_cast<size_t>(
        engine::Clock::get().randomInt(0, static_cast<long long>(list.size()) - 1));
    return list[i];
}

std::string textField(const json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

const json& cluesOf(const json& record) {
    // Static, so the returned reference stays valid when the record has no clue list.
    static const json none = json::array();
    auto it = record.find("clues");
    return it != record.end() && it->is_array() ? *it : none;
}

// A level's title for a saying: its own, else its first clue's.
std::string sayingTitle(const std::optional<std::string>& title,
                        const std::optional<std::string>& firstClueTitle) {
    if (title && !title->empty()) return *title;
    return firstClueTitle.value_or("");
}

// "title: text" with no title reads as the text alone.
std::string saying(NotiMessageKind kind, const std::string& title, const std::string& masked) {
    std::string out = fill(pick(kind), {title, masked});
    // Without a title, "%s: %s" fills to ": text", and dropping the leading colon and space leaves
    // "text". A result made only of colons and spaces becomes empty.
    if (title.empty() && !out.empty() && out.front() == ':')
        out.erase(0, std::min(out.size(), out.find_first_not_of(": ")));
    return out;
}

} // namespace

// ---------------------------------------------------------------- names

std::string_view toString(NotiContentType type) {
    switch (type) {
    case NotiContentType::QUESTION:
        return "question";
    case NotiContentType::PAGE_PROGRESS:
        return "progress";
    case NotiContentType::GENERAL:
        break;
    }
    return "general";
}

// Accepts exactly the words toString writes; for any other word nextRotated uses a general
// message.
std::optional<NotiContentType> typeFromString(std::string_view text) {
    if (text == "question") return NotiContentType::QUESTION;
    if (text == "progress") return NotiContentType::PAGE_PROGRESS;
    if (text == "general") return NotiContentType::GENERAL;
    return std::nullopt;
}

std::string_view nameOf(NotiMessageKind kind) {
    for (auto [k, name] : kKindNames)
        if (k == kind) return name;
    return "";
}

// ---------------------------------------------------------------- the live puzzle

LivePuzzle livePuzzleOf(const FillPuzzle& puzzle) {
    // With no reader installed the result is a default LivePuzzle.
    return boardReaders().livePuzzle ? boardReaders().livePuzzle(puzzle) : LivePuzzle{};
}

void setBoardReaders(BoardReaders readers) {
    boardReaders() = std::move(readers);
}

// ---------------------------------------------------------------- templates

const Entries& entriesOf(NotiMessageKind kind) {
    load();
    // Shared by the kinds without templates. A reference to a loaded list points into the run's
    // state, so it must not be kept across resetForNewRun.
    static const Entries none;
    auto& t = state().templates;
    auto it = t.find(kind);
    return it == t.end() ? none : it->second;
}

std::optional<size_t> pickIndex(const Entries& entries, double r) {
    double sum = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Each entry covers a stretch of the running sum as long as its weight. With weights 1 and
        // 3, r = 0.5 gives index 0; r = 2 gives index 1, since 1 < 2 and 4 >= 2.
        sum += entries[i].weight;
        if (sum >= r) return i;
    }
    if (entries.empty()) return std::nullopt;
    // Reached when r lies above the sum; the last entry is taken, so only an empty list gives
    // nothing.
    return entries.size() - 1;
}

std::string pick(NotiMessageKind kind) {
    const Entries& entries = entriesOf(kind);
    double total = 0;
    for (const auto& e : entries)
        total += e.weight;
    // Scaling by the total means the weights need not add up to 1.
    auto i = pickIndex(entries, uniform() * total);
    return i ? entries[*i].text : std::string();
}

std::string fill(std::string_view tmpl, const std::vector<std::string>& values) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < tmpl.size(); ++i) {
        // Both placeholders take the next value in order, whatever their letter. One beyond the
        // last value vanishes, and inserted values are not searched for placeholders.
        if (tmpl[i] == '%' && i + 1 < tmpl.size() && (tmpl[i + 1] == 's' || tmpl[i + 1] == 'd')) {
            if (next < values.size()) out += values[next];
            ++next;
            ++i;
            continue;
        }
        out += tmpl[i];
    }
    // A value left empty must not leave a double space or a space at either end.
    std::string tidy;
    // A space is kept only after a character other than a space: "%s %s %s" with "a", "" and "b"
    // gives "a b". Double spaces inside the values close up too.
    for (char c : out)
        if (c != ' ' || (!tidy.empty() && tidy.back() != ' ')) tidy += c;
    while (!tidy.empty() && tidy.back() == ' ')
        tidy.pop_back();
    return tidy;
}

// ---------------------------------------------------------------- masking

std::string maskText(const std::string& text, const std::vector<std::string>& answers,
                     bool keepEarliest) {
    std::vector<std::string> hidden = answers;
    if (keepEarliest) {
        // Finds the answer whose first occurrence comes earliest and takes it off the list to
        // hide. With answers dog and cat, "cat and dog" keeps cat (position 0 against 8) and
        // becomes "cat and ___". On a tie the answer listed first wins.
        std::optional<size_t> best, bestAt;
        for (size_t i = 0; i < hidden.size(); ++i) {
            auto at = firstOccurrence(text, hidden[i]);
            if (at && (!bestAt || *at < *bestAt)) best = i, bestAt = at;
        }
        if (best) hidden.erase(hidden.begin() + static_cast<long>(*best));
    }
    std::string out = text;
    for (const auto& a : hidden) {
        if (a.empty()) continue;
        // One underscore per character, not per byte: a three-letter Arabic answer fills six bytes
        // but leaves three blanks. The search therefore resumes after the blanks, not after the
        // answer's old length.
        const std::string blanks(characterCount(a), '_');
        for (size_t at = out.find(a); at != std::string::npos; at = out.find(a, at + blanks.size()))
            out.replace(at, a.size(), blanks);
    }
    return out;
}

// ---------------------------------------------------------------- builders

Content general() {
    return {NotiContentType::GENERAL, pick(NotiMessageKind::GENERAL_MSG), {}, {}};
}

// The puzzle type chooses the template. Image and fill levels use it as it stands, group levels
// and sayings add clue data, and the remaining types go on past the switch to a randomly chosen
// question.
std::string nextLevelText(const json& record) {
    const json& clues = cluesOf(record);
    switch (Puzzle::typeOf(record)) {
    case Puzzle::Type::Images:
        return pick(NotiMessageKind::IMAGE_PUZZLE);
    case Puzzle::Type::Fill:
        return pick(NotiMessageKind::FILL_PUZZLE);
    case Puzzle::Type::Group: {
        std::string first = clues.empty() ? "" : textField(clues[0], "q");
        return fill(pick(NotiMessageKind::GROUP_PUZZLE), {std::to_string(clues.size()), first});
    }
    case Puzzle::Type::Complete:
    case Puzzle::Type::Proverb: {
        std::optional<std::string> title;
        if (auto t = textField(record, "title"); !t.empty()) title = t;
        std::optional<std::string> firstTitle;
        if (!clues.empty()) firstTitle = textField(clues[0], "t");
        // Answers are gathered from all the clues although only the first clue's text is shown, so
        // any of them that occurs in it is blanked.
        std::vector<std::string> answers;
        for (const auto& c : clues)
            if (auto a = textField(c, "a"); !a.empty()) answers.push_back(a);
        std::string text = clues.empty() ? "" : textField(clues[0], "q");
        return saying(NotiMessageKind::COMPLETE_PUZZLE, sayingTitle(title, firstTitle),
                      maskText(text, answers, false));
    }
    default:
        break;
    }
    std::vector<std::string> questions;
    for (const auto& c : clues)
        if (auto q = textField(c, "q"); !q.empty()) questions.push_back(q);
    if (questions.empty()) return pick(NotiMessageKind::GENERAL_MSG);
    return fill(pick(NotiMessageKind::REGULAR_PUZZLE), {anyOf(questions)});
}

std::pair<std::string, std::optional<std::string>> currentLevelText(const LivePuzzle& p) {
    // A clue counts as solved by its own flag or else by the state firstAnswers holds for its
    // answer; the first entry with that answer decides.
    auto solved = [&](const LiveClue& c) {
        if (c.solved) return true;
        if (!p.firstAnswers || !c.answer) return false;
        for (const auto& [answer, done] : *p.firstAnswers)
            if (answer == *c.answer) return done;
        return false;
    };
    // openQuestions is the part of open that has a question text. Both point into p.clues and are
    // used only during this call.
    std::vector<const LiveClue*> open, openQuestions;
    for (const auto& c : p.clues) {
        if (solved(c)) continue;
        open.push_back(&c);
        if (c.question && !c.question->empty()) openQuestions.push_back(&c);
    }
    const LiveClue* first = p.clues.empty() ? nullptr : &p.clues.front();
    // Reads the chosen field of the first clue, solved or not; with no clue or no value it gives
    // an empty string.
    auto firstText = [&](const std::optional<std::string> LiveClue::*field) {
        return first && (first->*field) ? *(first->*field) : std::string();
    };

    // How many letters of an answer the hint line shows: one by default, two for fill puzzles,
    // none for sayings, which get no hint line.
    size_t letters = 1;
    std::optional<std::string> hint;
    std::string text;
    switch (p.type) {
    case Puzzle::Type::Images:
        text = fill(pick(NotiMessageKind::CURRENT_PUZZLE_IMAGE), {p.title.value_or("")});
        break;
    case Puzzle::Type::Fill:
        text = fill(pick(NotiMessageKind::CURRENT_PUZZLE_FILL), {firstText(&LiveClue::answer)});
        letters = 2;
        break;
    case Puzzle::Type::Group:
        text = fill(pick(NotiMessageKind::CURRENT_PUZZLE_GROUP), {firstText(&LiveClue::question)});
        break;
    case Puzzle::Type::Complete:
    case Puzzle::Type::Proverb: {
        std::vector<std::string> answers;
        for (const auto& c : p.clues)
            if (c.answer && !c.answer->empty()) answers.push_back(*c.answer);
        // True about one time in four; the answer that occurs earliest in the text then stays
        // readable.
        const bool keep = uniform() > 0.75;
        std::optional<std::string> firstTitle = first ? first->title : std::nullopt;
        text = saying(NotiMessageKind::CURRENT_PUZZLE_COMPLETE, sayingTitle(p.title, firstTitle),
                      maskText(firstText(&LiveClue::question), answers, keep));
        letters = 0;
        break;
    }
    default:
        if (!openQuestions.empty()) {
            const LiveClue* c = anyOf(openQuestions);
            // Taken from the same clue as the question, so the letters shown belong to what is
            // asked.
            hint = c->answer;
            text = fill(pick(NotiMessageKind::REGULAR_PUZZLE), {*c->question});
        } else {
            text = pick(NotiMessageKind::GENERAL_MSG);
        }
        break;
    }
    if (letters > 0) {
        if (!hint) {
            std::vector<const LiveClue*> withAnswer;
            // Solved clues are not in open, so this hint points to something still to be found.
            // When no open clue has an answer, no hint line is added.
            for (const auto* c : open)
                if (c->answer && !c->answer->empty()) withAnswer.push_back(c);
            if (!withAnswer.empty()) hint = anyOf(withAnswer)->answer;
        }
        // Only the first letters go into the text, while the whole answer is returned beside it.
        if (hint) text += "\n- " + firstCharacters(*hint, letters) + "ــ " + " 🤔";
    } else {
        hint.reset();
    }
    return {text, hint};
}

std::optional<Content> question(const Context& ctx) {
    if (ctx.puzzle) {
        // The live text goes out with levelIndex and the record's text below with nextLevelIndex,
        // so the content names the level it was built from.
        auto [text, hint] = currentLevelText(*ctx.puzzle);
        return Content{NotiContentType::QUESTION, std::move(text), ctx.levelIndex, hint};
    }
    const PuzzleRecord* record =
        boardReaders().level ? boardReaders().level(ctx.nextLevelIndex) : nullptr;
    if (!record) return std::nullopt;
    return Content{NotiContentType::QUESTION, nextLevelText(*record), ctx.nextLevelIndex, {}};
}

std::optional<Content> pageProgress(const Context& ctx) {
    if (!ctx.levelIndex || *ctx.levelIndex < 1) return std::nullopt;
    // Levels count from 1, so 1 comes off before the remainder and goes back on after it: level
    // kLevelsPerPage stays at the last position instead of 0, and the level after it is at 1.
    const int position = (*ctx.levelIndex - 1) % kLevelsPerPage + 1;
    NotiMessageKind kind;
    if (position == 10)
        kind = NotiMessageKind::PAGE_PROGRESS_10;
    else if (position == 9)
        kind = NotiMessageKind::PAGE_PROGRESS_9;
    else if (position == 8)
        kind = NotiMessageKind::PAGE_PROGRESS_8;
    else
        return std::nullopt;
    return Content{NotiContentType::PAGE_PROGRESS, pick(kind), ctx.levelIndex, {}};
}

Content contentOf(NotiContentType type, const Context& ctx) {
    std::optional<Content> c;
    if (type == NotiContentType::QUESTION)
        c = question(ctx);
    else if (type == NotiContentType::PAGE_PROGRESS)
        c = pageProgress(ctx);
    // Covers the general type as well as a builder that returned nothing.
    return c ? std::move(*c) : general();
}

const std::vector<std::string>& contentMap() {
    auto& s = state();
    if (s.contentMap) return *s.contentMap;
    std::vector<std::string> m;
    // An element that is not a string becomes an empty word instead of being dropped, which keeps
    // the other positions in place; its turn gives a general message.
    if (auto v = noti_config::list(cfg::NotiContentMap))
        for (const auto& e : *v)
            m.push_back(e.is_string() ? e.get<std::string>() : std::string());
    // An absent or empty list gives way to the built-in one, so the map is never empty and
    // nextRotated can divide by its size.
    s.contentMap = m.empty() ? builtInMap() : m;
    return *s.contentMap;
}

std::pair<Content, int> nextRotated(int previousPosition, const Context& ctx) {
    const auto& map = contentMap();
    const int n = static_cast<int>(map.size());
    // Positions count from 1 and wrap: with six entries, 0 gives 1, 2 gives 3 and 6 gives 6 % 6 +
    // 1 = 1. A position left from a longer list also lands inside: 9 gives 4.
    const int position = previousPosition < 1 ? 1 : previousPosition % n + 1;
    const bool advanced = noti_config::flag(cfg::NotiAdvancedContent);
    // With the flag off the content is general whatever the map says, yet the position still moves
    // on.
    auto type = advanced ? typeFromString(map[static_cast<size_t>(position - 1)]) : std::nullopt;
    return {type ? contentOf(*type, ctx) : general(), position};
}

void resetForNewRun() {
    // Makes the next use read the texts file and the rotation list again, and ends the validity of
    // references that entriesOf and contentMap gave out from the old state.
    state() = State{};
}

} // namespace vendrix::NotiContent
