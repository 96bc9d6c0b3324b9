/*
 * Keeps the level list in one static state that the first list() call fills; count and get go
 * through list, so they can trigger the load too. load takes the records from an injected list or
 * else from the file, then lets onPuzzleLoad work on them in place. The test functions replace the
 * whole state, so references and pointers handed out earlier must not be used afterwards.
 */
#include "board/puzzles.h"

#include <optional>

#include "board/puzzles_config.h"
#include "engine/files.h"
#include "engine/json_text.h"
#include "engine/log.h"

namespace vendrix::puzzles {

namespace {
struct State {
    bool loaded = false;
    std::optional<std::vector<PuzzleRecord>> injected;
    std::vector<PuzzleRecord> records;
};
State& state() {
    static State s;
    return s;
}

void load() {
    auto& s = state();
    // Set before the work, so a missing or broken file is not read again on every call.
    s.loaded = true;
    if (s.injected) {
        s.records = std::move(*s.injected);
        s.injected.reset();
    } else {
        auto text = engine::readFile(engine::pathForFile(kLevelsFile));
        std::string error;
        if (!text)
            engine::logLine(std::string("level list missing: ") + kLevelsFile);
        else if (!parseList(*text, s.records, error))
            engine::logLine("level list unreadable: " + error);
    }
    puzzles_config::onPuzzleLoad(s.records);
}
} // namespace

bool parseList(const std::string& text, std::vector<PuzzleRecord>& out, std::string& error) {
    auto parsed = engine::parseJson(text);
    if (parsed.is_discarded()) {
        error = "not JSON";
        return false;
    }
    if (!parsed.is_array()) {
        error = "not a list of level records";
        return false;
    }
    // Up to here a failure leaves `out` untouched; from here on it ends up with either all the
    // records or none.
    out.clear();
    for (auto& r : parsed) {
        if (!r.is_object()) {
            error = "an element of the list is not a record";
            out.clear();
            return false;
        }
        out.push_back(std::move(r));
    }
    return true;
}

const std::vector<PuzzleRecord>& list() {
    if (!state().loaded) load();
    return state().records;
}

int count() {
    return static_cast<int>(list().size());
}

const PuzzleRecord* get(int n) {
    const auto& l = list();
    if (n < 1 || n > static_cast<int>(l.size())) return nullptr;
    return &l[static_cast<size_t>(n - 1)];
}

void resetForTests() {
    state() = State{};
}

void setListForTests(std::vector<PuzzleRecord> records) {
    state() = State{};
    state().injected = std::move(records);
}

} // namespace vendrix::puzzles
