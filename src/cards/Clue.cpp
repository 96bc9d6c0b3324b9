/*
 * Turns JSON records into clues and groups a level's records into the cards the deck shows.
 * Parsing is tolerant: a field that is absent or of the wrong type counts as not given, so a clue
 * always comes back. Grouping then fills the answers lists with the same record objects, and a
 * card's solved state is read from those shared records. Answer lengths and space positions are
 * counted in UTF-8 code points, not bytes.
 */
#include "cards/Clue.h"

namespace vendrix {

namespace {
std::optional<std::string> text(const nlohmann::json& e, const char* key) {
    auto it = e.find(key);
    if (it == e.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}
std::optional<double> number(const nlohmann::json& e, const char* key) {
    auto it = e.find(key);
    if (it == e.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}
bool flag(const nlohmann::json& e, const char* key) {
    auto it = e.find(key);
    return it != e.end() && it->is_boolean() && it->get<bool>();
}
bool isContinuation(unsigned char c) {
    // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts each code point once,
    // by its lead byte.
    return (c & 0xC0) == 0x80;
}
bool isWhite(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

std::shared_ptr<Clue> Clue::create(const nlohmann::json& entry) {
    auto c = std::make_shared<Clue>();
    if (!entry.is_object()) return c;
    c->title = text(entry, "t");
    c->subTitle = text(entry, "st");
    c->question = text(entry, "q");
    c->answer = text(entry, "a");
    c->image2 = text(entry, "img2");
    c->diff = text(entry, "diff");
    if (auto it = entry.find("img"); it != entry.end() && (it->is_string() || it->is_array()))
        c->image = *it;
    c->imgRatioX = number(entry, "imgRatioX");
    c->imgRatioY = number(entry, "imgRatioY");
    c->price = number(entry, "c");
    c->comp = flag(entry, "comp");
    c->thel = flag(entry, "thel");
    c->magicLink = flag(entry, "ml");
    c->conn = flag(entry, "conn");
    c->plus = flag(entry, "plus");
    if (auto it = entry.find("ex"); it != entry.end() && it->is_object()) c->extra = *it;
    // The back face goes through the same parsing, default titles included, and may hold a further
    // face of its own.
    if (auto it = entry.find("f2"); it != entry.end() && it->is_object()) c->face2 = create(*it);

    // Default titles apply only when the record has none; the first matching kind wins.
    if (!c->title) {
        if (c->magicLink)
            c->title = "الرابط العجيب";
        else if (c->plus)
            c->title = "كلمة و كلمة";
        else if (c->diff)
            c->title = "جد الفرق";
        else if (flag(c->extra, "two"))
            c->title = "صورتين وكلمة";
    }
    if (!c->subTitle && c->conn) c->subTitle = "خذ أول حرف من كل صورة";
    return c;
}

int Clue::AnswerLen() const {
    if (!answer) return 0;
    int n = 0;
    for (unsigned char ch : *answer)
        if (!isContinuation(ch) && !isWhite(ch)) ++n;
    return n;
}

std::vector<int> Clue::spacePos() const {
    std::vector<int> out;
    if (!answer) return out;
    int seen = 0;
    for (unsigned char ch : *answer) {
        if (isContinuation(ch)) continue;
        // The number of letters before the space is stored: "ab cd e" gives 2 and 4, and two
        // spaces in a row give the same number twice.
        if (ch == ' ')
            out.push_back(seen);
        else
            ++seen;
    }
    return out;
}

bool Clue::isSolved() const {
    if (hasAnswersList) {
        // Reads the plain flag, not isSolved(): the list may hold this very clue, and the call
        // would then recurse without end.
        for (const auto& a : answers)
            if (!a->solved) return false;
        return true;
    }
    return solved;
}

namespace {

// A card's own entry in its answers list. It lives inside the card itself, so it must not own the
// card: an owning pointer to itself would keep every card of a level alive for ever.
std::shared_ptr<Clue> selfEntry(const std::shared_ptr<Clue>& card) {
    // The aliasing constructor with an empty owner gives a non-null pointer with use count 0,
    // valid only while the card lives.
    return std::shared_ptr<Clue>(std::shared_ptr<Clue>(), card.get());
}

} // namespace

std::vector<std::shared_ptr<Clue>> Clue::cardList(const std::vector<std::shared_ptr<Clue>>& records,
                                                  bool proverb) {
    std::vector<std::shared_ptr<Clue>> cards;
    std::vector<std::vector<std::shared_ptr<Clue>>> further;
    for (const auto& r : records) {
        // A record with neither question nor image is a further answer of the card before it.
        if (r->hasQuestionOrImage()) {
            cards.push_back(r);
            further.emplace_back();
        } else if (!cards.empty()) {
            further.back().push_back(r);
        }
    }
    for (size_t i = 0; i < cards.size(); ++i) {
        if (further[i].empty()) continue;
        cards[i]->answers = {selfEntry(cards[i])};
        cards[i]->answers.insert(cards[i]->answers.end(), further[i].begin(), further[i].end());
        cards[i]->hasAnswersList = true;
    }
    // The proverb card collects every other record, other cards included: from A, b, C, d, with A
    // and C as cards, it gets A, b, C, d, or b, C, d if A has no answer.
    if (proverb && !cards.empty()) {
        auto& first = cards.front();
        first->answers.clear();
        if (first->answer) first->answers.push_back(selfEntry(first));
        for (const auto& r : records)
            if (r != first) first->answers.push_back(r);
        first->hasAnswersList = true;
    }
    return cards;
}

} // namespace vendrix
