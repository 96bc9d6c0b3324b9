// The content rules of a book: words that stay fresh across levels, clues that give no root away,
// pictures named and spent sparingly, questions that fit their cards, difficulty that does not
// fall.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "board/level_check.h"
#include "board/level_words.h"
#include "cards/ClueCard.h"
#include "core/stringUtils.h"
#include "engine/text.h"

namespace vendrix::level_check {

namespace {

using nlohmann::json;
namespace words = level_words;

// Books are cut by position in the whole list, not by id: positions 0-99 are the first book and
// position 100 opens the second. Records the checks skip still take up their position.
constexpr int kLevelsPerBook = 100;
constexpr int kBand = 10;
constexpr int kStemUses = 2;      // an answer's stem, in the whole list
// The distance is exclusive: with ten levels between them, two uses lie 11 positions apart. A word
// at level 5 may come back at level 16, but not at level 15.
constexpr int kStemDistance = 10; // levels between two uses of a stem, at the least
constexpr int kPictureUses = 3;
constexpr int kQuestionLines = 2;

// Callers index with e[k] after this holds, because operator[] on a const json with a missing key
// is undefined behaviour rather than an empty value.
bool has(const json& e, const char* k) {
    return e.is_object() && e.contains(k);
}
bool isText(const json& e, const char* k) {
    return has(e, k) && e[k].is_string();
}
// A missing field, a field of another type and an empty text all come back empty; where the
// difference matters, callers ask isText first.
std::string text(const json& e, const char* k) {
    return isText(e, k) ? e[k].get<std::string>() : std::string();
}
// Only a JSON true counts. A number 1 or the text "true" reads as not set.
bool flag(const json& e, const char* k) {
    return has(e, k) && e[k] == true;
}

// One well-formed record, prepared once by checkContent and read by all the rules. `position`
// counts the records that were skipped too, so it can be larger than the level's index in the
// vector of levels; distances, books and bands must use `position`.
struct Level {
    size_t position = 0; // 0-based in the list
    std::string id;
    // Borrowed from the list handed to checkContent, which has to outlive the Level.
    const PuzzleRecord* record = nullptr;
    Puzzle::Type type = Puzzle::Type::Regular;
    std::vector<std::pair<int, std::string>> answers; // entry (1-based), written answer
};

std::string levelName(const Level& l) {
    return l.id + " (level " + std::to_string(l.position + 1) + ")";
}

// An entry whose question is a sentence that hides the answers on purpose.
bool isSentence(const Level& l, size_t k, const json& e) {
    // The `comp` flag marks any entry, while a Complete or Proverb level has its sentence in the
    // first entry alone. Callers use this to skip the front question; the back face and the other
    // texts of the entry are still checked.
    return flag(e, "comp") ||
           (k == 0 && (l.type == Puzzle::Type::Complete || l.type == Puzzle::Type::Proverb));
}

// Each face of an entry with its texts: the entry, then its back face.
std::vector<const json*> faces(const json& e) {
    // The first pointer is the entry itself, so callers tell front from back by comparing a face
    // with &e. The pointers reach into the record and are not copies.
    std::vector<const json*> out{&e};
    if (has(e, "f2") && e["f2"].is_object()) out.push_back(&e["f2"]);
    return out;
}

void add(std::vector<Violation>& out, const Level& l, int entry, std::string rule,
         std::string detail, bool warning = false) {
    out.push_back(Violation{l.id, entry, std::move(rule), std::move(detail), warning});
}

// Answers: stems repeated over the list, levels that share answers.
void checkStems(const std::vector<Level>& levels, std::vector<Violation>& out) {
    // The number is an index into `levels`, not a list position. Levels are walked in list order,
    // so the back of each list is the nearest earlier use of that stem.
    std::map<std::string, std::vector<std::pair<size_t, std::string>>>
        uses; // stem -> (level, answer)
    // Sets, so a stem counts once a level however often it occurs there, and sorted, as
    // set_intersection below requires.
    std::vector<std::set<std::string>> stems(levels.size());
    for (size_t i = 0; i < levels.size(); ++i) {
        for (const auto& [entry, a] : levels[i].answers) {
            auto s = words::stem(a);
            // Answers without a stem would otherwise all count as uses of one and the same word.
            if (s.empty()) continue;
            auto& list = uses[s];
            // Looking at the last use is enough, since earlier ones lie further away. Positions 4
            // and 14 differ by 10 and are reported, 4 and 15 are not; two answers of one level
            // with the same stem differ by 0 and are reported as well.
            if (!list.empty() && levels[i].position - levels[list.back().first].position <=
                                     static_cast<size_t>(kStemDistance))
                add(out, levels[i], entry, "stem too close",
                    a + " comes back " +
                        std::to_string(levels[i].position - levels[list.back().first].position) +
                        " levels after " + list.back().second + " of " +
                        levelName(levels[list.back().first]) + "; keep " +
                        std::to_string(kStemDistance) + " levels between them at the least");
            // Added after the distance check, so that an answer is not compared with itself, and
            // before the count below, which has to include it.
            list.push_back({i, a});
            // Reported at the third use and at each later one. The loop stops one short of the end
            // to leave the current use out of the levels it names.
            if (static_cast<int>(list.size()) > kStemUses) {
                std::string before;
                for (size_t k = 0; k + 1 < list.size(); ++k)
                    before += (before.empty() ? "" : ", ") + levels[list[k].first].id;
                add(out, levels[i], entry, "repeated stem",
                    a + " has the stem of answers of " + before + "; a stem stands at most " +
                        std::to_string(kStemUses) + " times in the list");
            }
            stems[i].insert(s);
        }
    }
    // Each pair of levels is compared once and the finding goes to the later level, the one that
    // repeats the words.
    for (size_t i = 0; i < levels.size(); ++i)
        for (size_t j = i + 1; j < levels.size(); ++j) {
            std::vector<std::string> common;
            std::set_intersection(stems[i].begin(), stems[i].end(), stems[j].begin(),
                                  stems[j].end(), std::back_inserter(common));
            // A single common stem is left to the two stem rules above. Two make a warning; three
            // or more make a violation that fails.
            if (common.size() < 2) continue;
            std::string list;
            for (const auto& c : common)
                list += (list.empty() ? "" : ", ") + c;
            add(out, levels[j], 0, "shared answers",
                "shares " + std::to_string(common.size()) + " answers with " +
                    levelName(levels[i]) + ": " + list,
                common.size() < 3);
        }
}

// Questions are compared as their clue words joined by single spaces, not as raw text, and front
// and back faces share one table for the whole list.
void checkQuestions(const std::vector<Level>& levels, std::vector<Violation>& out) {
    std::map<std::string, std::string> seen; // plain question -> where
    for (const auto& l : levels) {
        const auto& entries = (*l.record)["clues"];
        int opposites = 0;
        for (size_t k = 0; k < entries.size(); ++k) {
            int en = static_cast<int>(k) + 1;
            for (const auto* face : faces(entries[k])) {
                if (!isText(*face, "q")) continue;
                auto ws = words::clueWords(text(*face, "q"));
                std::string key;
                for (const auto& w : ws)
                    key += (key.empty() ? "" : " ") + w;
                // emplace leaves an existing entry alone, so each later repeat points to the first
                // place the question stood.
                auto [it, fresh] = seen.emplace(key, l.id + " entry " + std::to_string(en));
                if (!fresh)
                    add(out, l, en, "identical question",
                        "\"" + text(*face, "q") + "\" is also the question of " + it->second);
                // The increment stands last in the condition so that it runs for front questions
                // opening with this word and no others. Testing for exactly 2 gives one report a
                // level, even when three questions ask for an opposite.
                if (face == &entries[k] && !ws.empty() && ws[0] == words::plain("عكس") &&
                    ++opposites == 2)
                    add(out, l, en, "opposite asked twice",
                        "a second question of this level asks for an opposite (\"عكس ...\")");
            }
        }
    }
}

// A category names a level's theme: the question of a group's card, or the level's title.
void checkCategories(const std::vector<Level>& levels, std::vector<Violation>& out) {
    // The book is part of the key, so a title may return in another book: levels 100 and 101
    // (positions 99 and 100) can share one, levels 1 and 100 cannot.
    std::map<std::pair<size_t, std::string>, std::string> seen; // (book, title) -> level
    for (const auto& l : levels) {
        std::vector<std::string> titles;
        // A proverb level's title is left out of the comparison. A group level can bring two
        // titles, its own and the question of its first entry.
        if (l.type != Puzzle::Type::Proverb && isText(*l.record, "title"))
            titles.push_back(text(*l.record, "title"));
        const auto& entries = (*l.record)["clues"];
        if (l.type == Puzzle::Type::Group && !entries.empty() && isText(entries[0], "q"))
            titles.push_back(text(entries[0], "q"));
        for (const auto& t : titles) {
            std::string key;
            for (const auto& w : words::clueWords(t))
                key += (key.empty() ? "" : " ") + w;
            auto [it, fresh] = seen.emplace(std::make_pair(l.position / kLevelsPerBook, key), l.id);
            // A group level whose title and question are the same text meets its own id here,
            // which is no repetition.
            if (!fresh && it->second != l.id)
                add(out, l, 0, "category title repeated",
                    "\"" + t + "\" already names " + it->second + " in this book");
        }
    }
}

// Root giveaways: a clue word that shares the root of its own answer or of another answer of the
// level. Words that are an answer outright are the "answer in a clue" rule's.
void checkRoots(const std::vector<Level>& levels, const ContentTables& tables,
                std::vector<Violation>& out) {
    // One mark for each accepted giveaway, set when it silences a finding; those left at 0 are
    // reported as stale at the end.
    std::vector<char> used(tables.accepted.size(), 0);
    // The answer is normalised on both sides, while `word` comes straight from clueWords and is
    // compared as it is. The search stops at the first match, so a second copy of the same
    // exception stays unused and is reported as stale.
    auto accepted = [&](const Level& l, const std::string& answer, const std::string& word) {
        for (size_t k = 0; k < tables.accepted.size(); ++k) {
            const auto& a = tables.accepted[k];
            if (a.levelId == l.id && words::plain(a.answer) == words::plain(answer) &&
                words::plain(a.word) == word) {
                used[k] = 1;
                return true;
            }
        }
        return false;
    };
    // Sizes are in UTF-8 bytes, two for an Arabic letter, so the article takes 4. It is cut only
    // when at least two letters remain: "البيت" (10 bytes) becomes "بيت", while "الم" (6 bytes)
    // stays whole.
    auto bare = [](const std::string& w) {
        return w.rfind("ال", 0) == 0 && w.size() > 6 ? w.substr(4) : w;
    };
    // Each word's candidate roots, worked out once.
    std::map<std::string, bool> shared; // "word|answer part" -> whether they share a root
    // The false put in by emplace is a placeholder, replaced at once when the pair is new. Pairs
    // that return in other entries or levels are answered from the map.
    auto shareRoot = [&](const std::string& w, const std::string& part) {
        auto [it, fresh] = shared.emplace(w + "|" + part, false);
        if (fresh) it->second = words::shareRoot(w, part);
        return it->second;
    };
    for (const auto& l : levels) {
        const auto& entries = (*l.record)["clues"];
        // Texts: (entry, own answer or empty, text).
        std::vector<std::tuple<int, std::string, std::string>> texts;
        // The title belongs to no entry, so it goes in as entry 0 with an empty own answer, and
        // its findings speak of "the answer" rather than "its own answer".
        if (isText(*l.record, "title")) texts.emplace_back(0, "", text(*l.record, "title"));
        for (size_t k = 0; k < entries.size(); ++k) {
            const auto& e = entries[k];
            std::string own = text(e, "a");
            for (const auto* face : faces(e)) {
                for (const char* key : {"q", "t", "st"}) {
                    // Only the front question of a sentence entry is passed over; its "t" and "st"
                    // texts and its back face are still read. The std::string makes this a
                    // comparison of text and not of pointers.
                    if (key == std::string("q") && face == &e && isSentence(l, k, e)) continue;
                    if (isText(*face, key)) texts.emplace_back(k + 1, own, text(*face, key));
                }
            }
        }
        // A word can meet the same answer several times in one entry, through its question and
        // another text or through several parts of the answer; this keeps it to one report.
        std::set<std::tuple<int, std::string, std::string>> reported;
        for (const auto& [entry, own, t] : texts) {
            for (const auto& w : words::clueWords(t)) {
                if (w.size() <= 4 || words::isFunctionWord(w)) continue; // two letters or fewer
                // A clue is held against all the answers of its level, not just its own, and an
                // answer of several words is compared part by part.
                for (const auto& [_, a] : l.answers) {
                    for (const auto& part : words::clueWords(a)) {
                        if (bare(part) == bare(w)) continue; // the answer itself: another rule
                        if (!shareRoot(w, part)) continue;
                        if (!reported.insert({entry, a, w}).second) continue;
                        // Asked last, once the shared root is certain, so an exception counts as
                        // used only when it really silences something. Moving this up would keep
                        // outdated exceptions from showing as stale.
                        if (accepted(l, a, w)) continue;
                        bool isOwn = a == own;
                        add(out, l, entry, "root giveaway",
                            "\"" + w + "\" in \"" + t + "\" shares the root of " +
                                (isOwn ? "its own answer " : "the answer ") + a,
                            true);
                    }
                }
            }
        }
    }
    // This has to wait until all levels are read, since an exception may belong to the last one.
    // The id comes from the exception itself and need not exist in the list.
    for (size_t k = 0; k < tables.accepted.size(); ++k)
        if (!used[k])
            out.push_back(Violation{tables.accepted[k].levelId, 0, "stale exception",
                                    "the accepted giveaway " + tables.accepted[k].word + " / " +
                                        tables.accepted[k].answer + " matches no clue any more",
                                    true});
}

// Pictures: named in the picture list, used at most three times, and matching their answers where
// a card's answer is what its pictures show.
void checkPictures(const std::vector<Level>& levels, const ContentTables& tables,
                   std::vector<Violation>& out) {
    if (tables.pictures.empty()) return;
    std::map<std::string, std::vector<std::string>> usedBy; // picture -> level ids
    // Null means the file is not in the picture list, which callers must handle; otherwise the
    // pointer reaches into `tables` and is not a copy.
    auto names = [&](const std::string& file) -> const std::vector<std::string>* {
        auto it = tables.pictures.find(file);
        return it == tables.pictures.end() ? nullptr : &it->second;
    };
    // Words are joined without spaces, so a name written as two words equals an answer written as
    // one.
    auto plainJoined = [](const std::string& s) {
        std::string out;
        for (const auto& w : words::clueWords(s))
            out += w;
        return out;
    };
    auto bare = [](const std::string& w) {
        return w.rfind("ال", 0) == 0 && w.size() > 6 ? w.substr(4) : w;
    };
    // One matching name is enough, and the article is dropped from both sides. An unknown file
    // passes here because `use` has already reported it; failing it again would give two reports
    // for one cause.
    auto named = [&](const std::string& file, const std::string& answer) {
        const auto* n = names(file);
        if (!n) return true; // reported as unknown
        auto a = bare(plainJoined(answer));
        return std::any_of(n->begin(), n->end(),
                           [&](const std::string& x) { return bare(plainJoined(x)) == a; });
    };
    for (const auto& l : levels) {
        const auto& entries = (*l.record)["clues"];
        for (size_t k = 0; k < entries.size(); ++k) {
            const auto& e = entries[k];
            const int en = static_cast<int>(k) + 1;
            const std::string answer = text(e, "a");
            // Counts the pictures of one field, given as a text or as a list of texts, and hands
            // back their files. Unknown files are reported but stay in the result, so that the
            // first-letters rule can still match picture i to letter i.
            auto use = [&](const json& v) {
                std::vector<std::string> files;
                if (v.is_string()) files.push_back(v.get<std::string>());
                if (v.is_array())
                    for (const auto& x : v)
                        if (x.is_string()) files.push_back(x.get<std::string>());
                for (const auto& f : files) {
                    if (!names(f)) {
                        add(out, l, en, "unknown picture", f + " is not in the picture list");
                        continue;
                    }
                    auto& list = usedBy[f];
                    list.push_back(l.id);
                    // Equality, not "greater than": the fourth use is reported and later ones are
                    // silent, so a picture gives one report for the whole list. Two uses within
                    // one level count as two.
                    if (static_cast<int>(list.size()) == kPictureUses + 1)
                        add(out, l, en, "picture overused",
                            f + " is used a " + std::to_string(list.size()) +
                                "th time; a picture serves at most " +
                                std::to_string(kPictureUses) + " clues");
                }
                return files;
            };
            for (const auto* face : faces(e)) {
                auto imgs = has(*face, "img") ? use((*face)["img"]) : std::vector<std::string>();
                auto img2 = has(*face, "img2") ? use((*face)["img2"]) : std::vector<std::string>();
                auto diff = has(*face, "diff") ? use((*face)["diff"]) : std::vector<std::string>();
                // The example belongs to the entry and not to a face, so it is counted on the
                // front pass alone; otherwise an entry with a back face would count it twice.
                if (face == &e && has(e, "ex") && e["ex"].is_object() && e["ex"].contains("img"))
                    use(e["ex"]["img"]);
                // Stands after the calls to `use`, so pictures of an entry without an answer still
                // count towards the limit.
                if (answer.empty()) continue;
                const bool isBack = face != &e;
                // A back face needs the flag on itself; the flag of the front does not carry over
                // to it.
                if (flag(*face, "conn") || (!isBack && flag(e, "conn"))) {
                    // The answer's letters are the first letters of the pictures' names.
                    auto letters = words::plainLetters(plainJoined(answer));
                    // One picture for each letter: a three-letter answer with two pictures fails
                    // here, before any name is looked at.
                    bool ok = letters.size() == imgs.size() && !imgs.empty();
                    for (size_t i = 0; ok && i < imgs.size(); ++i) {
                        const auto* n = names(imgs[i]);
                        // Any of a picture's names may supply the letter, and the article is not
                        // dropped from a name here. A picture missing from the list fails the card
                        // as well, on top of its own report.
                        ok = n && std::any_of(n->begin(), n->end(), [&](const std::string& x) {
                                 auto p = words::plainLetters(x);
                                 return !p.empty() && p[0] == letters[i];
                             });
                    }
                    if (!ok)
                        add(out, l, en, "first letters",
                            answer + " is not spelled by the first letters of its pictures' names");
                    // The pictures of such a card stand for letters, so the comparison with the
                    // whole answer further down must not run on them.
                    continue;
                }
                if (flag(*face, "plus") || (!isBack && flag(e, "plus"))) {
                    // The answer joins the names of its pictures, in order.
                    std::function<bool(size_t, const std::string&)> joins =
                        [&](size_t i, const std::string& rest) {
                            // Success needs both ends to meet: all pictures used and no letters
                            // left over. All names of a picture are tried because the first that
                            // fits can lead nowhere. With names {a, ab} and {c}, the answer "abc"
                            // first takes "a" and sticks at "bc", then takes "ab", leaving "c" for
                            // the second picture.
                            if (i == imgs.size()) return rest.empty();
                            const auto* n = names(imgs[i]);
                            if (!n) return false;
                            for (const auto& x : *n) {
                                auto p = plainJoined(x);
                                // An empty name would match at the start of anything and use up no
                                // letters, so it is not accepted as a part.
                                if (!p.empty() && rest.rfind(p, 0) == 0 &&
                                    joins(i + 1, rest.substr(p.size())))
                                    return true;
                            }
                            return false;
                        };
                    if (imgs.empty() || !joins(0, plainJoined(answer)))
                        add(out, l, en, "word plus word",
                            answer + " does not join the names of its pictures");
                    continue;
                }
                // From here on cards drop out of the name comparison only; their pictures were
                // already counted by `use`. A Fill level drops out for its front faces, while its
                // back faces go on.
                if (flag(*face, "ml") || (!isBack && flag(e, "ml"))) continue;
                if (l.type == Puzzle::Type::Fill && !isBack) continue;
                // Cards that show what their answer names.
                std::vector<std::string> shown;
                // A difference takes precedence over the other pictures. Without one, all of `img`
                // is compared when the example is marked `two`, or when there is a single picture;
                // several pictures without that mark are not compared.
                if (!diff.empty())
                    shown = diff;
                else if (has(e, "ex") && flag(e["ex"], "two") && !isBack)
                    shown = imgs;
                else if (imgs.size() == 1)
                    shown = imgs;
                // The second picture field is compared whichever case was chosen above.
                shown.insert(shown.end(), img2.begin(), img2.end());
                for (const auto& f : shown)
                    if (!named(f, answer))
                        add(out, l, en, "picture name",
                            f + " does not show " + answer + " by the picture list's names");
            }
        }
    }
}

void checkQuestionLines(const std::vector<Level>& levels, const ContentTables& tables,
                        std::vector<Violation>& out) {
    if (tables.questionFont.empty()) return;
    for (const auto& l : levels) {
        const auto& entries = (*l.record)["clues"];
        for (size_t k = 0; k < entries.size(); ++k) {
            const auto& e = entries[k];
            for (const auto* face : faces(e)) {
                // A sentence is exempt from the two-line limit on the front only; a question on
                // its back face is still measured.
                if (!isText(*face, "q") || (face == &e && isSentence(l, k, e))) continue;
                const auto q = text(*face, "q");
                for (const auto& d : deviceCards()) {
                    // Font size and wrap width come from ClueCard for this card width and device
                    // class, so the measurement follows any change made there.
                    auto look = ClueCard::questionLook(d.cardWidth, d.tablet);
                    engine::TextStyle style;
                    style.font = tables.questionFont;
                    style.size = look.fontSize;
                    style.boxWidth = look.wrapWidth;
                    style.align = engine::TextAlign::Center;
                    auto lines = engine::layoutText(q, style).lines.size();
                    if (lines > static_cast<size_t>(kQuestionLines)) {
                        add(out, l, static_cast<int>(k) + 1, "question too long",
                            "\"" + q + "\" takes " + std::to_string(lines) +
                                " lines of the card on " + d.device + ", more than " +
                                std::to_string(kQuestionLines));
                        // The first device that overflows is enough: one report a face, naming
                        // that device, instead of one for each device.
                        break;
                    }
                }
            }
        }
    }
}

// Difficulty by bands of ten levels within a book: mean playable cells, answers a level and
// letters an answer; none may fall from one band to the next by more than a player can see (half a
// cell, a twentieth of an answer or of a letter).
void checkDifficulty(const std::vector<Level>& levels, std::vector<Violation>& out) {
    // Holds sums, not means; they are divided when two bands are compared. `count` is the number
    // of levels that went into them.
    struct Band {
        size_t first = 0;
        int count = 0;
        double cells = 0, answers = 0, letters = 0, answerCount = 0;
    };
    // The map's order puts the bands in list order, which the comparison below relies on. Position
    // 237 falls in book 2, band 3.
    std::map<std::pair<size_t, size_t>, Band> bands; // (book, band)
    for (const auto& l : levels) {
        auto grid = Puzzle::resolveGrid(*l.record);
        // A level whose grid does not resolve leaves its band one short of ten, which takes the
        // whole band out of the comparison.
        if (!grid) continue;
        auto& b = bands[{l.position / kLevelsPerBook, (l.position % kLevelsPerBook) / kBand}];
        // For a full band this is the position where the band begins, so `range` names the right
        // levels: a first position of 10 gives "levels 11-20".
        if (b.count == 0) b.first = l.position;
        ++b.count;
        // Holes are not playable: a grid of 5 by 6 with 4 removed cells adds 26.
        b.cells += grid->rows * grid->cols - static_cast<int>(grid->removed.size());
        b.answers += static_cast<double>(l.answers.size());
        for (const auto& [_, a] : l.answers) {
            // Letters are averaged over the answers of the band and not over its levels, so a
            // level with many answers weighs more.
            b.letters += static_cast<double>(stringUtils::strLen(a));
            b.answerCount += 1;
        }
    }
    const Band* prev = nullptr;
    size_t prevBook = 0;
    // A band remembers a list position, which cannot serve as an index into `levels` when records
    // were skipped. The lookup further down cannot fail, because the position was taken from one
    // of these levels.
    const std::map<size_t, const Level*> byPosition = [&] {
        std::map<size_t, const Level*> m;
        for (const auto& l : levels)
            m[l.position] = &l;
        return m;
    }();
    auto range = [](const Band& b) {
        return "levels " + std::to_string(b.first + 1) + "-" + std::to_string(b.first + kBand);
    };
    for (const auto& [key, b] : bands) {
        // `prev` is left as it was, so the next full band is compared with the last full one
        // before the gap.
        if (b.count < kBand) continue; // a band still being written
        // A new book may start easier than the last one ended: its first full band has nothing to
        // be compared with.
        if (prev && prevBook == key.first) {
            struct Measure {
                const char* name;
                double now, before, slack;
            };
            // The last number of each row is the fall that is tolerated. Letters are divided by at
            // least 1, so a band without answers gives 0 instead of a division by zero.
            const Measure measures[] = {
                {"cells a level", b.cells / b.count, prev->cells / prev->count, 0.5},
                {"answers a level", b.answers / b.count, prev->answers / prev->count, 0.05},
                {"letters an answer", b.letters / std::max(1.0, b.answerCount),
                 prev->letters / std::max(1.0, prev->answerCount), 0.05}};
            // With 26.0 cells before, 25.5 still passes and 25.4 fails. The tiny extra term keeps
            // a fall of exactly the slack from failing through floating-point rounding.
            for (const auto& m : measures)
                if (m.now + m.slack + 1e-9 < m.before) {
                    char buf[200];
                    std::snprintf(buf, sizeof buf, "%s: %.2f %s, below the %.2f of %s",
                                  range(b).c_str(), m.now, m.name, m.before, range(*prev).c_str());
                    add(out, *byPosition.at(b.first), 0, "difficulty falls", buf);
                }
        }
        // Set even when the band fell, so each band is measured against the one before it and not
        // against the highest of the book.
        prev = &b;
        prevBook = key.first;
    }
}

} // namespace

// A bad line is reported and skipped, and reading goes on, so the caller gets all the errors at
// once together with the pictures that could be read. Errors are appended to what the vector
// already holds.
std::map<std::string, std::vector<std::string>> parsePictureList(std::string_view text,
                                                                 std::vector<std::string>& errors) {
    std::map<std::string, std::vector<std::string>> out;
    size_t lineNo = 0;
    // Allowing `at` to equal the size costs one empty line at most, which is skipped. A last line
    // without a line break is still read, and `at` then moves past the size and ends the loop.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(at, end - at));
        at = end + 1;
        ++lineNo;
        // Without this, a file with Windows line ends would leave a carriage return on the last
        // name of each line. It also turns "apple X = " into "apple X =", which fails the form
        // check below.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto where = "line " + std::to_string(lineNo) + ": ";
        auto space = line.find(' ');
        auto eq = line.find(" = ");
        // The first space ends the file stem and must come before the " = ". In "apple = name"
        // both are found at index 5, so the line is refused for lack of a drawing.
        if (space == std::string::npos || space == 0 || eq == std::string::npos || eq <= space) {
            errors.push_back(where + "a picture line is \"<name> <emoji or art:drawing> = "
                                     "<Arabic name>\"");
            continue;
        }
        // The list gives bare stems, while clues name whole files; the ending makes the keys
        // match.
        std::string file = line.substr(0, space) + ".png";
        std::vector<std::string> names;
        std::string rest = line.substr(eq + 3);
        // Cuts the names at each slash and trims them. Empty pieces are dropped, so "a//b" gives
        // two names and a lone "/" gives none.
        for (size_t b = 0; b <= rest.size();) {
            size_t e = rest.find('/', b);
            if (e == std::string::npos) e = rest.size();
            std::string n = rest.substr(b, e - b);
            while (!n.empty() && n.front() == ' ')
                n.erase(n.begin());
            while (!n.empty() && n.back() == ' ')
                n.pop_back();
            if (!n.empty()) names.push_back(n);
            b = e + 1;
        }
        if (names.empty()) {
            errors.push_back(where + file + " has no Arabic name");
            continue;
        }
        // The first listing of a file stays in force; the names of the second are reported and
        // dropped.
        if (!out.emplace(file, names).second) errors.push_back(where + file + " is listed twice");
    }
    return out;
}

// Stops at the first bad entry. `out` is appended to, and entries read before the failure stay in
// it, so the caller has to look at the result before using the list.
bool parseAccepted(std::string_view text, std::vector<ContentTables::Accepted>& out,
                   std::string& error) {
    // With exceptions turned off, unreadable JSON comes back as a discarded value, which is not an
    // array and so ends in the same error as a document of another kind.
    auto doc = json::parse(text, nullptr, false);
    if (!doc.is_array()) {
        error = "the accepted giveaways are not a JSON list";
        return false;
    }
    for (size_t k = 0; k < doc.size(); ++k) {
        const auto& e = doc[k];
        ContentTables::Accepted a;
        // Each key is paired with the member it fills. The order decides which field an error
        // names when several are missing.
        for (auto [key, field] : {std::pair{"level", &a.levelId},
                                  {"answer", &a.answer},
                                  {"word", &a.word},
                                  {"reason", &a.reason}}) {
            if (!isText(e, key) || e[key].get<std::string>().empty()) {
                error = "accepted giveaway " + std::to_string(k + 1) + " has no " + key;
                return false;
            }
            *field = e[key].get<std::string>();
        }
        out.push_back(std::move(a));
    }
    return true;
}

// Prepares the levels once, then runs the rules one after another. They only append to the result
// and do not read it, so their order decides nothing but the order of the report.
std::vector<Violation> checkContent(const std::vector<PuzzleRecord>& records,
                                    const ContentTables& tables) {
    std::vector<Level> levels;
    for (size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        // A record without a list of clues is left out silently, yet `i` moves on, so the books,
        // bands and distances of the levels after it do not shift.
        if (!r.is_object() || !has(r, "clues") || !r["clues"].is_array()) continue;
        Level l;
        l.position = i;
        l.record = &r;
        // Violations carry this id, so a third record without one appears as "#3".
        l.id = isText(r, "id") ? text(r, "id") : "#" + std::to_string(i + 1);
        l.type = Puzzle::typeOf(r);
        const auto& entries = r["clues"];
        for (size_t k = 0; k < entries.size(); ++k)
            if (isText(entries[k], "a"))
                l.answers.push_back({static_cast<int>(k) + 1, text(entries[k], "a")});
        // Moving the Level is harmless to its record pointer, which leads into the caller's list
        // and not into this vector.
        levels.push_back(std::move(l));
    }
    std::vector<Violation> out;
    checkStems(levels, out);
    checkQuestions(levels, out);
    checkCategories(levels, out);
    checkRoots(levels, tables, out);
    checkPictures(levels, tables, out);
    checkQuestionLines(levels, tables, out);
    checkDifficulty(levels, out);
    return out;
}

} // namespace vendrix::level_check
