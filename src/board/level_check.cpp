/*
 * Checks a list of level records and collects what breaks the rules as violations instead of
 * stopping at the first. checkLevels takes the records in order, and the helpers append through a
 * Checker to one shared list. A record first goes through checkRecord, for its form, id, grid and
 * entries; if that adds nothing it goes on to checkFairness, which relies on that form. Two maps
 * carried from record to record find repeated ids and gaps in the numbering, the gaps once all
 * records are read. The letter grid, the decoy search and the device card widths are functions of
 * their own that the fairness rules build on.
 */
#include "board/level_check.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "board/FillPuzzle.h"
#include "ui/cell.h"
#include "board/grid.h"
#include "board/level_words.h"
#include "core/comm/comm_device.h"
#include "core/stringUtils.h"
#include "engine/device_profile.h"
#include "engine/display.h"
#include "engine/numbers.h"

namespace vendrix::level_check {

namespace {

const std::string kTatweel = "\xD9\x80";
const std::string kKasratan = "\xD9\x8D";

// Binds the shared result list to the label of the record at hand, so the rule code passes just an
// entry number. Entry 0 stands for the level as a whole; clue entries count from 1.
struct Checker {
    // A reference to the caller's list, which must outlive the Checker; checkLevels also compares
    // this list's size before and after checkRecord.
    std::vector<Violation>& out;
    std::string id;
    void add(int entry, std::string rule, std::string detail) {
        out.push_back(Violation{id, entry, std::move(rule), std::move(detail)});
    }
    // Same as add but with the last field of the violation set to true, which marks it as a
    // warning.
    void warn(int entry, std::string rule, std::string detail) {
        out.push_back(Violation{id, entry, std::move(rule), std::move(detail), true});
    }
};

// The narrowest tile row of all devices, in tiles: the card is 0.75 of the content width and a
// tile 80 units wide on phones, 88 on tablets.
struct TileRoom {
    double tiles = 0;
    std::string device;
};
// Worked out on the first call and kept. A content width of 800 gives a card of 600, which is 600
// / 80 = 7.5 tiles on a phone and 600 / 88 = 6.82 on a tablet, so the tablet would win here.
const TileRoom& narrowestTileRow() {
    static const TileRoom room = [] {
        // The huge start value loses to any real device. Should there be no device at all it
        // stays, and no answer counts as too long.
        TileRoom best{1e9, ""};
        for (const auto& d : deviceCards()) {
            double tiles = d.cardWidth / (d.tablet ? 88 : 80);
            // Strictly less, so of two devices with equal room the earlier one is named in the
            // message.
            if (tiles < best.tiles) best = {tiles, d.device};
        }
        return best;
    }();
    return room;
}
constexpr double kSpaceGap = 0.66; // of a tile, at each space of an answer

std::vector<std::string> textWords(const std::string& text) {
    return level_words::clueWords(text);
}
// Two words are the same for a player with or without the article.
bool sameWord(const std::string& a, const std::string& b) {
    auto bare = [](const std::string& w) {
        // The article is two letters of two bytes each, hence substr(4). It is cut only from words
        // longer than 6 bytes, so that at least two letters remain: an 8-byte word becomes 4
        // bytes, while a 6-byte word stays whole because a single letter would match too easily.
        return w.rfind("ال", 0) == 0 && w.size() > 6 ? w.substr(4) : w;
    };
    // The article is stripped from both sides, so it may stand on either word, on both or on
    // neither.
    return a == b || bare(a) == bare(b);
}
// Whether the words of `answer` stand one after another in `words`.
bool holdsAnswer(const std::vector<std::string>& words, const std::string& answer) {
    auto parts = textWords(answer);
    // An answer without words would otherwise match at the first position of every text.
    if (parts.empty() || parts.size() > words.size()) return false;
    // The sum on the left keeps the bound free of an unsigned subtraction. With 5 words and an
    // answer of 2, i runs from 0 to 3.
    for (size_t i = 0; i + parts.size() <= words.size(); ++i) {
        size_t k = 0;
        while (k < parts.size() && sameWord(words[i + k], parts[k]))
            ++k;
        if (k == parts.size()) return true;
    }
    return false;
}

// Must come before each e[k] on a const json value: there operator[] cannot insert a missing key,
// and asking for one is undefined. It also gives false for values that are not objects.
bool hasKey(const nlohmann::json& e, const char* k) {
    return e.is_object() && e.contains(k);
}

// Answers are Arabic letters (two-byte characters) with single spaces between words.
std::string answerTextProblem(const std::string& a) {
    if (a.empty()) return "the answer is empty";
    size_t i = 0;
    // Starts as true so that a diacritic at the very start of the text is caught like one after a
    // space.
    bool afterSpace = true;
    while (i < a.size()) {
        unsigned char c = static_cast<unsigned char>(a[i]);
        if (c == ' ') {
            afterSpace = true;
            ++i;
            continue;
        }
        // A two-byte UTF-8 character has a lead byte from C2 to DF and a continuation byte whose
        // top bits are 10. The length test comes before a[i + 1] is read, so a lead byte cut off
        // at the end is refused. Because every other byte is a space or part of such a pair,
        // stepping by 2 stays aligned.
        if (c < 0xC2 || c > 0xDF || i + 1 >= a.size() ||
            (static_cast<unsigned char>(a[i + 1]) & 0xC0) != 0x80)
            return "the answer holds a character that is not an Arabic letter";
        std::string unit = a.substr(i, 2);
        if (unit == kTatweel) return "the answer holds a tatweel, which a drag can never match";
        if (stringUtils::isDiacritic(unit) && afterSpace)
            return "a diacritic stands at the start of a word with no letter to carry it";
        afterSpace = false;
        i += 2;
    }
    // front and back need a non-empty text, which the first test ensures. A text of nothing but
    // spaces passes the loop and is refused here.
    if (a.front() == ' ' || a.back() == ' ') return "the answer starts or ends with a space";
    auto units = stringUtils::strToArr(a);
    // The whole last unit is searched rather than its end, since a letter can carry more than one
    // diacritic.
    if (!units.empty() && units.back().find(kKasratan) != std::string::npos)
        return "the last letter carries kasratan, which the board refuses as a last letter";
    return {};
}

std::string pictureProblem(const nlohmann::json& v) {
    // The check for a single name, used alone or for each item of a list. A list inside a list
    // fails here, as it is not a string.
    auto one = [](const nlohmann::json& n) -> std::string {
        if (!n.is_string() || n.get<std::string>().empty()) return "a picture name is not a text";
        const std::string s = n.get<std::string>();
        // Two dots are refused anywhere in the name, not just as a folder step, so "a..b.png" is
        // turned down as well.
        if (s.front() == '/' || s.find("..") != std::string::npos ||
            s.find('\\') != std::string::npos)
            return "picture name " + s + " leaves the picture folder";
        // More than 4 characters are required, so a bare ".png" gets an empty extension and is
        // refused. The comparison is case-sensitive: "x.PNG" does not pass.
        auto ext = s.size() > 4 ? s.substr(s.size() - 4) : std::string();
        if (ext != ".png" && ext != ".jpg") return "picture name " + s + " is not a png or jpg";
        return {};
    };
    if (v.is_array()) {
        if (v.empty()) return "the picture list is empty";
        for (const auto& n : v)
            if (auto p = one(n); !p.empty()) return p;
        return {};
    }
    return one(v);
}

// The word parts of a hidden-words sentence: tokens split by blanks (not by line breaks), the
// prefix before "-" and the suffix after "^" cut off.
std::set<std::string> sentenceWords(const std::string& q) {
    std::set<std::string> words;
    std::string token;
    // Ends the current token. Runs of blanks call it with an empty token, which must not add an
    // empty word.
    auto flush = [&] {
        if (token.empty()) return;
        std::string w = token;
        // Cuts at the first "-" and then at the first "^" of what is left: "x-word^y" gives
        // "word", and "a-b-c" gives "b-c". The suffix mark is searched in the shortened text, so
        // its position fits that text.
        if (auto d = w.find('-'); d != std::string::npos) w = w.substr(d + 1);
        if (auto c = w.find('^'); c != std::string::npos) w = w.substr(0, c);
        words.insert(w);
        token.clear();
    };
    for (char ch : q) {
        // A line break belongs to its token, as the card cuts the sentence.
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f')
            flush();
        else
            token += ch;
    }
    // The last word has no blank after it and would be lost without this call.
    flush();
    return words;
}

// Applies the rules of form to one record. Most findings do not end the check, so one run reports
// as much as possible; what cannot be read further is skipped. ids and ordinals belong to the
// caller and gather over all records.
void checkRecord(const PuzzleRecord& r, Checker& ck, std::map<std::string, int>& ids,
                 std::map<int, std::set<long>>& ordinals) {
    // Identity and kind.
    Puzzle::Type type = Puzzle::Type::Regular;
    if (auto t = r.find("type"); t != r.end()) {
        auto kind = engine::jsonInteger<int>(*t);
        if (!kind || *kind < 1 || *kind > 6)
            ck.add(0, "unknown type", "type must be a whole number from 1 to 6");
        else
            type = static_cast<Puzzle::Type>(*kind);
    }
    auto idIt = r.find("id");
    if (idIt == r.end() || !idIt->is_string() || idIt->get<std::string>().empty()) {
        ck.add(0, "bad id", "the record has no id text");
    } else {
        const std::string id = idIt->get<std::string>();
        // Equality with 2 reports a repeated id at its second use, and not again at a third.
        if (++ids[id] == 2) ck.add(0, "duplicate id", "another level has the id " + id);
        if (!Puzzle::isSpecialId(id)) {
            std::string letter = Puzzle::idLetter(type);
            std::string digits = id.substr(1);
            // No leading zero and at most 6 digits: "12" passes, "012" and "1234567" do not. The
            // length limit also means that std::stol below cannot overflow.
            bool numeric = !digits.empty() && digits[0] != '0' && digits.size() <= 6 &&
                           std::all_of(digits.begin(), digits.end(),
                                       [](char c) { return c >= '0' && c <= '9'; });
            if (id.substr(0, 1) != letter || !numeric)
                ck.add(0, "bad id",
                       "the id of a level of this kind is \"" + letter +
                           "\" and its ordinal among its kind, or \"sp...\" for a special level");
            else
                ordinals[static_cast<int>(type)].insert(std::stol(digits));
        }
    }

    for (const char* key : {"bo", "thel", "listAns", "byOrder"})
        if (r.contains(key) && !r[key].is_boolean())
            ck.add(0, "bad flag", std::string(key) + " must be true or false");
    if (r.contains("title") && !r["title"].is_string())
        ck.add(0, "bad title", "title is not a text");

    // Grid.
    std::string gridError;
    auto grid = Puzzle::resolveGrid(r, &gridError);
    if (!grid) {
        ck.add(0, r.contains("gName") ? "unknown shape" : "no grid", gridError);
    } else if (grid->rows < 1 || grid->cols < 1 || grid->rows > 12 || grid->cols > 12) {
        ck.add(0, "no grid", "grid size out of range");
        // Dropping the grid skips the cell rules for the entries, while their texts, flags and
        // pictures are still checked.
        grid.reset();
    }
    std::set<int> holes;
    if (grid) holes.insert(grid->removed.begin(), grid->removed.end());

    // Entries.
    auto cl = r.find("clues");
    if (cl == r.end() || !cl->is_array() || cl->empty()) {
        ck.add(0, "no clues", "clues must be a non-empty list of entries");
        // Everything below reads entries, and entries[0] in particular, so nothing more can be
        // checked without a non-empty list.
        return;
    }
    const auto& entries = *cl;
    if (!entries[0].is_object() || (!hasKey(entries[0], "q") && !hasKey(entries[0], "img")))
        ck.add(1, "first entry without question or picture",
               "the first entry must open a card with q or img");

    // Filled over all entries, since two answers may not use the same cell; the timer rule after
    // the loop also needs it complete.
    std::map<int, std::string> cellOwner; // cell -> answer that uses it
    std::map<std::string, int> normalised;
    std::vector<std::string> firstCardAnswers, allAnswers;
    // Number of cards opened so far. Entries without q or img belong to the card opened last, so 1
    // means the first card.
    int card = 0;
    for (size_t k = 0; k < entries.size(); ++k) {
        int en = static_cast<int>(k) + 1;
        const auto& e = entries[k];
        if (!e.is_object()) {
            ck.add(en, "entry not a record", "each clue entry must be an object");
            continue;
        }
        if (hasKey(e, "q") && !e["q"].is_string()) ck.add(en, "bad question", "q is not a text");
        for (const char* key : {"comp", "thel", "ml", "plus", "conn"})
            if (hasKey(e, key) && !e[key].is_boolean())
                ck.add(en, "bad flag", std::string(key) + " must be true or false");
        if (hasKey(e, "img"))
            if (auto p = pictureProblem(e["img"]); !p.empty()) ck.add(en, "bad picture", p);
        for (const char* key : {"img2", "diff"})
            if (hasKey(e, key))
                if (auto p = pictureProblem(e[key]); !p.empty()) ck.add(en, "bad picture", p);
        // Counted before the tests that leave the loop early, so an entry with a broken answer
        // still opens its card and later answers are not taken for those of the card before.
        if (hasKey(e, "q") || hasKey(e, "img")) ++card;

        bool hasA = hasKey(e, "a"), hasP = hasKey(e, "p");
        // The first entry of a proverb level may show its card without an answer; any other entry
        // must have both a and p.
        bool proverbCard = type == Puzzle::Type::Proverb && k == 0;
        if (hasA != hasP) {
            ck.add(en, hasA ? "answer without cells" : "cells without answer",
                   "an entry has both a and p or neither");
            continue;
        }
        if (!hasA) {
            if (!proverbCard)
                ck.add(en, "entry without answer", "only the proverb card may have no answer");
            continue;
        }
        if (!e["a"].is_string()) {
            ck.add(en, "bad answer", "a is not a text");
            continue;
        }
        const std::string a = e["a"].get<std::string>();
        if (auto p = answerTextProblem(a); !p.empty()) ck.add(en, "bad answer", p);
        // Recorded even when the text was just reported as bad, so that the sentence rule below
        // can still look for it.
        allAnswers.push_back(a);
        if (card == 1) firstCardAnswers.push_back(a);
        auto norm = FillPuzzle::normalize(a);
        // Compares the normalised forms, so two answers that differ in spelling alone collide. The
        // map keeps the first holder, and a third copy is reported against that one too.
        if (auto it = normalised.find(norm); it != normalised.end())
            ck.add(en, "duplicate normalised answer",
                   a + " is the same as the answer of entry " + std::to_string(it->second) +
                       " once spaces and alef forms are set aside");
        else
            normalised[norm] = en;

        const auto& p = e["p"];
        if (!p.is_array() ||
            !std::all_of(p.begin(), p.end(), [](const auto& v) { return v.is_number_integer(); })) {
            ck.add(en, "bad cell list", "p must be a list of whole numbers");
            continue;
        }
        // One cell per letter: an answer counted as 4 letters with 5 cells in p is reported, yet
        // its cells are still examined below.
        int letters = static_cast<int>(stringUtils::strLen(a));
        if (static_cast<int>(p.size()) != letters)
            ck.add(en, "letter/cell count mismatch",
                   a + " has " + std::to_string(letters) + " letters but p lists " +
                       std::to_string(p.size()) + " cells");
        if (!grid) continue;
        int total = grid->rows * grid->cols;
        int prev = 0; // 0 = no previous cell
        for (const auto& v : p) {
            // A cell number past the range of an int lies outside every grid.
            int c = engine::jsonInteger<int>(v).value_or(0);
            if (c < 1 || c > total) {
                ck.add(en, "cell outside the grid", "cell " + v.dump() + " of " + a);
                // Forgets the previous cell, so that the cell after a bad one is not also reported
                // as a step that does not touch.
                prev = 0;
                continue;
            }
            if (holes.count(c)) ck.add(en, "hole cell", "cell " + std::to_string(c) + " of " + a);
            // emplace keeps the first owner. A path that crosses itself is caught as well: for p =
            // 5, 6, 5 the second 5 finds the cell taken by the same answer.
            auto [owner, fresh] = cellOwner.emplace(c, a);
            if (!fresh)
                ck.add(en, "shared cell",
                       "cell " + std::to_string(c) + " of " + a + " is also used by " +
                           owner->second);
            if (prev) {
                auto [r1, c1] = grid::indexToRowCol(prev, grid->cols);
                auto [r2, c2] = grid::indexToRowCol(c, grid->cols);
                if (!grid::isNeighbour(r1, c1, r2, c2))
                    ck.add(en, "non-neighbour step",
                           "cells " + std::to_string(prev) + " and " + std::to_string(c) + " of " +
                               a + " do not touch");
            }
            prev = c;
        }
    }

    // Star timers sit on answer cells and count whole seconds.
    if (auto t = r.find("timers"); t != r.end()) {
        if (!t->is_object()) {
            ck.add(0, "bad timers", "timers must map cells to seconds");
        } else {
            for (const auto& [key, v] : t->items()) {
                auto c = engine::parseInteger<int>(key);
                // Keys of a JSON object are texts, so the cell number has to be parsed first. The
                // cell must have been entered in cellOwner by the loop over the entries.
                if (!c || !cellOwner.count(*c))
                    ck.add(0, "bad timers", "timer on cell " + key + ", which no answer uses");
                auto seconds = engine::jsonInteger<int>(v);
                // Zero seconds is accepted; negative, fractional or non-numeric values are not.
                if (!seconds || *seconds < 0)
                    ck.add(0, "bad timers", "timer of cell " + key + " is not whole seconds");
            }
        }
    }

    // A card of its own marked comp hides its answers in its question.
    for (size_t k = 0; k < entries.size(); ++k) {
        const auto& e = entries[k];
        // The first entry of these two kinds is a sentence card with or without comp. It is left
        // to the block further down, or its words would be reported twice.
        bool firstOfKind =
            k == 0 && (type == Puzzle::Type::Complete || type == Puzzle::Type::Proverb);
        if (firstOfKind || !hasKey(e, "comp") || e["comp"] != true) continue;
        if (!hasKey(e, "q") || !e["q"].is_string()) {
            ck.add(static_cast<int>(k) + 1, "no sentence", "a comp card needs a question sentence");
            continue;
        }
        auto words = sentenceWords(e["q"].get<std::string>());
        for (size_t j = k; j < entries.size(); ++j) {
            const auto& x = entries[j];
            // The card's answers run from its own entry up to the next entry with q or img, which
            // opens another card.
            if (j > k && (hasKey(x, "q") || hasKey(x, "img"))) break;
            // An exact match of bytes, without the leniency that sameWord has for the article: the
            // answer must equal one word of the sentence, diacritics included.
            if (hasKey(x, "a") && x["a"].is_string() && !words.count(x["a"].get<std::string>()))
                ck.add(static_cast<int>(k) + 1, "hidden word not in the sentence",
                       x["a"].get<std::string>() + " does not stand as a word of the sentence");
        }
    }

    // Hidden-words sentences must hold the words they hide.
    if (type == Puzzle::Type::Complete || type == Puzzle::Type::Proverb) {
        const auto& first = entries[0];
        if (first.is_object() && first.contains("q") && first["q"].is_string()) {
            auto words = sentenceWords(first["q"].get<std::string>());
            // A proverb's sentence hides the answers of the whole level. For the other kind just
            // the first card's answers belong to its sentence, and later cards have questions of
            // their own.
            const auto& hidden = type == Puzzle::Type::Proverb ? allAnswers : firstCardAnswers;
            for (const auto& a : hidden)
                if (!words.count(a))
                    ck.add(1, "hidden word not in the sentence",
                           a + " does not stand as a word of the sentence");
        } else {
            ck.add(1, "no sentence", "the first card of this kind needs a question sentence");
        }
    }
}

// The rules that keep a level fair to play; run on a record that is otherwise well formed.
void checkFairness(const PuzzleRecord& r, Checker& ck) {
    const auto& entries = r["clues"];
    const auto type = Puzzle::typeOf(r);
    std::vector<std::string> answers;
    for (const auto& e : entries)
        if (hasKey(e, "a") && e["a"].is_string()) answers.push_back(e["a"].get<std::string>());

    // No decoys: at the start every lettered cell can be dragged, so an answer's letters found
    // along any other path would be refused although they spell the word.
    auto grid = letterGrid(r);
    // Without a letter grid the condition is false at once and the search is skipped.
    for (size_t k = 0; grid && k < entries.size(); ++k) {
        const auto& e = entries[k];
        if (!hasKey(e, "a") || !e["a"].is_string() || !hasKey(e, "p")) continue;
        auto a = e["a"].get<std::string>();
        // get throws on anything but a list of numbers, which is one reason this function must run
        // after checkRecord has found nothing.
        auto own = e["p"].get<std::vector<int>>();
        auto decoy = findDecoy(*grid, answerLetters(a), own);
        if (decoy.empty()) continue;
        std::string cells;
        for (int c : decoy)
            cells += (cells.empty() ? "" : ", ") + std::to_string(c);
        ck.add(static_cast<int>(k) + 1, "decoy",
               a + " can also be dragged over cells " + cells + ", which are not its own");
    }

    // Each answer fits the tile row under its card, gaps at spaces included.
    const auto& room = narrowestTileRow();
    for (size_t k = 0; k < entries.size(); ++k) {
        const auto& e = entries[k];
        if (!hasKey(e, "a") || !e["a"].is_string()) continue;
        auto a = e["a"].get<std::string>();
        // Letters take one tile each and each space adds a gap: 7 letters in two words need 7 +
        // 0.66 = 7.66 tiles, which does not fit a row of 7.5.
        double need = static_cast<double>(stringUtils::strLen(a)) +
                      kSpaceGap * static_cast<double>(std::count(a.begin(), a.end(), ' '));
        // The small tolerance keeps an answer that fits exactly from being refused through
        // rounding.
        if (need > room.tiles + 1e-9) {
            char buf[160];
            std::snprintf(buf, sizeof buf, " needs %.2f tiles but the card on %s holds %.2f", need,
                          room.device.c_str(), room.tiles);
            ck.add(static_cast<int>(k) + 1, "answer too long for its card", a + buf);
        }
    }

    // No question or title gives an answer away; sentences that hide their answers do so on
    // purpose.
    auto giveAway = [&](int entry, const nlohmann::json& holder, const char* key) {
        if (!hasKey(holder, key) || !holder[key].is_string()) return;
        auto words = textWords(holder[key].get<std::string>());
        for (const auto& a : answers)
            if (holdsAnswer(words, a))
                ck.add(entry, "answer in a clue",
                       std::string(key) + " \"" + holder[key].get<std::string>() + "\" holds " + a);
    };
    giveAway(0, r, "title");
    for (size_t k = 0; k < entries.size(); ++k) {
        const auto& e = entries[k];
        int en = static_cast<int>(k) + 1;
        bool sentence =
            (hasKey(e, "comp") && e["comp"] == true) ||
            (k == 0 && (type == Puzzle::Type::Complete || type == Puzzle::Type::Proverb));
        // An entry can have a second face under f2 with the same text keys. The null pointer
        // stands for an entry without one.
        for (const auto* face : {&e, hasKey(e, "f2") ? &e["f2"] : nullptr}) {
            if (!face || !face->is_object()) continue;
            // The exemption covers just the q of the entry itself. Its t and st, and all texts of
            // the second face, are tested even on a sentence card.
            if (!sentence || face != &e) giveAway(en, *face, "q");
            giveAway(en, *face, "t");
            giveAway(en, *face, "st");
        }
    }

    // A grid with many empty cells shows where the answers are.
    if (grid) {
        // letterGrid resolved the same record a moment ago, so the result is present here.
        auto resolved = Puzzle::resolveGrid(r);
        std::set<int> holes(resolved->removed.begin(), resolved->removed.end());
        int free = 0, empty = 0;
        for (int c = 1; c <= grid->rows * grid->cols; ++c) {
            // Holes have no letter in the letter grid either, and counting them as empty would
            // make shapes with many holes look sparse.
            if (holes.count(c)) continue;
            ++free;
            empty += grid->letters[static_cast<size_t>(c)].empty() ? 1 : 0;
        }
        // Multiplying keeps the test in whole numbers. Of 24 free cells 8 may be empty, as 24 > 24
        // is false; with 9 it is 27 > 24 and the warning is given.
        if (empty * 3 > free)
            ck.warn(0, "sparse grid",
                    std::to_string(empty) + " of " + std::to_string(free) +
                        " cells carry no letter, more than a third");
    }
}

} // namespace

// Built on the first call and then returned by reference, so callers share one list. Device ids
// without a profile are left out.
const std::vector<DeviceCard>& deviceCards() {
    static const std::vector<DeviceCard> cards = [] {
        std::vector<DeviceCard> out;
        for (const auto& id : engine::deviceProfileIds()) {
            auto d = engine::deviceProfile(id);
            if (!d) continue;
            double width = engine::computeContentArea(*d, d->pixelWidth, d->pixelHeight).width;
            out.push_back({id, 0.75 * width, comm_device::computeFacts(*d).isTablet});
        }
        return out;
    }();
    return cards;
}

// Lays the answers' letters out by cell, in the normalised form that findDecoy compares. Gives
// nothing when the record has no usable grid or clues, or when an answer and its cells do not fit
// together; entries lacking a or p are skipped.
std::optional<LetterGrid> letterGrid(const PuzzleRecord& record) {
    auto grid = Puzzle::resolveGrid(record);
    auto cl = record.find("clues");
    if (!grid || cl == record.end() || !cl->is_array()) return std::nullopt;
    // One slot more than there are cells, so that cell numbers, which start at 1, index it
    // directly. Slot 0 stays empty.
    LetterGrid out{grid->rows, grid->cols,
                   std::vector<std::string>(static_cast<size_t>(grid->rows * grid->cols + 1))};
    std::set<int> holes(grid->removed.begin(), grid->removed.end());
    for (const auto& e : *cl) {
        if (!hasKey(e, "a") || !hasKey(e, "p")) continue;
        if (!e["a"].is_string() || !e["p"].is_array()) return std::nullopt;
        auto letters = answerLetters(e["a"].get<std::string>());
        const auto& p = e["p"];
        if (p.size() != letters.size()) return std::nullopt;
        for (size_t i = 0; i < p.size(); ++i) {
            if (!p[i].is_number_integer()) return std::nullopt;
            int c = p[i].get<int>();
            if (c < 1 || c > grid->rows * grid->cols) return std::nullopt;
            // A hole keeps its empty string and so cannot match a letter in the search for decoys.
            if (!holes.count(c)) out.letters[static_cast<size_t>(c)] = letters[i];
        }
    }
    return out;
}

// Normalises unit by unit rather than the whole text, so the result keeps one item per cell and
// position i still belongs to p[i].
std::vector<std::string> answerLetters(const std::string& written) {
    std::vector<std::string> out;
    for (const auto& u : stringUtils::strToArr(written))
        out.push_back(FillPuzzle::normalize(u));
    return out;
}

// Returns the first path that spells the word over a set of cells other than its own, or an empty
// list. The letters must come from answerLetters, as the grid's do, or equal letters could fail to
// compare equal.
std::vector<int> findDecoy(const LetterGrid& grid, const std::vector<std::string>& letters,
                           const std::vector<int>& own) {
    // An empty word has no letters[0] to start from.
    if (letters.empty()) return {};
    std::vector<int> ownSorted = own;
    // Paths are compared as sets of cells. With own cells 1, 2, 3, a word that reads the same
    // backwards also runs 3, 2, 1, which is no decoy; a path 1, 2, 7 is one.
    std::sort(ownSorted.begin(), ownSorted.end());
    const int total = grid.rows * grid.cols;
    std::vector<char> onPath(static_cast<size_t>(total + 1), 0);
    std::vector<int> path;
    // Depth first along cells whose letter is the next one of the word.
    std::function<bool(int)> extend = [&](int cell) -> bool {
        path.push_back(cell);
        onPath[static_cast<size_t>(cell)] = 1;
        if (path.size() == letters.size()) {
            auto sorted = path;
            std::sort(sorted.begin(), sorted.end());
            // The word's own cells are no find, so the code falls through to the backtracking
            // below and the search goes on.
            if (sorted != ownSorted) return true;
        } else {
            // This cell is already on the path, so its size is the index of the next letter: with
            // two cells placed it is letters[2], the third.
            const auto& next = letters[path.size()];
            for (int n : grid::getNeighbors(cell, grid.rows, grid.cols))
                if (!onPath[static_cast<size_t>(n)] &&
                    grid.letters[static_cast<size_t>(n)] == next && extend(n))
                    return true;
        }
        // Undone on failure alone. On success each level returns true before this point, which
        // leaves the whole decoy in path for the caller.
        onPath[static_cast<size_t>(cell)] = 0;
        path.pop_back();
        return false;
    };
    for (int c = 1; c <= total; ++c)
        if (grid.letters[static_cast<size_t>(c)] == letters[0] && extend(c)) return path;
    return {};
}

std::vector<Violation> checkLevels(const std::vector<PuzzleRecord>& levels) {
    std::vector<Violation> out;
    std::map<std::string, int> ids;
    std::map<int, std::set<long>> ordinals;
    for (size_t i = 0; i < levels.size(); ++i) {
        const auto& r = levels[i];
        // The place in the list serves as label until an id is found, so records without an id
        // text can still be told apart in the report.
        Checker ck{out, "#" + std::to_string(i + 1)};
        if (!r.is_object()) {
            ck.add(0, "record not an object", "each level must be a JSON object");
            continue;
        }
        if (auto id = r.find("id"); id != r.end() && id->is_string() && !id->empty())
            ck.id = id->get<std::string>();
        // The list is shared by all records, so a clean record shows as an unchanged size, not as
        // an empty list.
        size_t before = out.size();
        checkRecord(r, ck, ids, ordinals);
        // The fairness rules read cells and answers that the rules above vouch for.
        if (out.size() == before) checkFairness(r, ck);
    }
    // The ordinals of each kind count 1, 2, 3 ... without a gap.
    for (const auto& [kind, nums] : ordinals) {
        long expect = 1;
        // The set is sorted and holds no duplicates, so a repeated id does not upset the count.
        // For 1, 2, 4 the loop reaches 4 while expecting 3 and reports the level numbered 4.
        for (long n : nums) {
            if (n != expect) {
                std::string letter = Puzzle::idLetter(static_cast<Puzzle::Type>(kind));
                out.push_back(
                    Violation{letter + std::to_string(n), 0, "bad id",
                              "ids of this kind skip " + letter + std::to_string(expect)});
                // One report per kind is enough: after a first gap expect no longer lines up, and
                // every later number would be reported too.
                break;
            }
            ++expect;
        }
    }
    return out;
}

// Gives one line such as "#3 entry 2: bad answer: ..." with entry 0 for the level as a whole. The
// warning mark is not part of the text.
std::string format(const Violation& v) {
    return v.levelId + " entry " + std::to_string(v.entry) + ": " + v.rule + ": " + v.detail;
}

} // namespace vendrix::level_check
