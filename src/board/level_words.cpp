#include "board/level_words.h"

#include <algorithm>
#include <map>

#include "engine/text.h"

namespace vendrix::level_words {

namespace {

constexpr char32_t kAlef = U'\u0627', kWaw = U'\u0648', kYaa = U'\u064A', kHaa = U'\u0647';
constexpr char32_t kTaaMarbuta = U'\u0629', kAlefMaqsura = U'\u0649', kTaa = U'\u062A';
constexpr char32_t kTah = U'\u0637';
constexpr size_t kLongestWord = 14;

bool isDiacriticOrTatweel(char32_t c) {
    return (c >= U'\u064B' && c <= U'\u0652') || c == U'\u0670' || c == U'\u0640';
}
char32_t bareAlef(char32_t c) {
    return c == U'\u0623' || c == U'\u0625' || c == U'\u0622' || c == U'\u0671' ? kAlef : c;
}

// Letters as roots are looked for: every hamza seat, alef maqsura and taa marbuta folded into the
// letter it stands for.
std::u32string rootLetters(std::string_view word) {
    std::u32string out;
    for (char32_t c : plainLetters(word)) {
        if (c == kAlefMaqsura || c == U'\u0626') c = kYaa;
        if (c == U'\u0624') c = kWaw;
        if (c == U'\u0621') c = kAlef;
        if (c == kTaaMarbuta) c = kHaa;
        out += c;
    }
    return out;
}

bool isWeak(char32_t c) {
    return c == kAlef || c == kWaw || c == kYaa;
}
bool startsWith(const std::u32string& s, std::u32string_view p) {
    return s.size() >= p.size() && std::u32string_view(s).substr(0, p.size()) == p;
}
bool endsWith(const std::u32string& s, std::u32string_view p) {
    return s.size() >= p.size() && std::u32string_view(s).substr(s.size() - p.size()) == p;
}

// A form of the word with what was taken off: a prefix of derivation or conjugation, an ending.
struct Form {
    std::u32string letters;
    bool prefixOff = false, suffixOff = false;
    bool operator<(const Form& o) const {
        return std::tie(letters, prefixOff, suffixOff) <
               std::tie(o.letters, o.prefixOff, o.suffixOff);
    }
};

const std::u32string_view kArticles[] = {U"\u0648\u0627\u0644", U"\u0641\u0627\u0644",
                                         U"\u0628\u0627\u0644", U"\u0643\u0627\u0644",
                                         U"\u0644\u0644",       U"\u0627\u0644"};
// و ف ب ك ل س: particles written onto the word.
const std::u32string_view kParticles = U"\u0648\u0641\u0628\u0643\u0644\u0633";
// ا م ت ي ن: the prefixes of verbs, nouns of place and tool, and verbal nouns.
const std::u32string_view kPrefixes = U"\u0627\u0645\u062A\u064A\u0646";
const std::u32string_view kTenthForm[] = {U"\u0627\u0633\u062A", U"\u0645\u0633\u062A",
                                          U"\u0633\u062A"};
// Endings: tanween alef, taa marbuta, plurals and duals, attached pronouns, nisba yaa.
const std::u32string_view kEndings[] = {
    U"\u0627",       U"\u0647",       U"\u0627\u062A", U"\u0627\u0646",
    U"\u0648\u0646", U"\u064A\u0646", U"\u0647\u0627", U"\u0647\u0645",
    U"\u0643\u0645", U"\u0646\u0627", U"\u0648\u0627", U"\u064A",
    U"\u0643",       U"\u064A\u0647", U"\u0647\u0646", U"\u062A\u0645"};

std::set<Form> formsOf(const std::u32string& word) {
    std::set<Form> all{{word}};
    std::set<Form> frontier = all;
    for (int round = 0; round < 3 && !frontier.empty(); ++round) {
        std::set<Form> next;
        for (const auto& f : frontier) {
            const auto& s = f.letters;
            for (auto a : kArticles)
                if (startsWith(s, a) && s.size() >= a.size() + 2)
                    next.insert({s.substr(a.size()), f.prefixOff, f.suffixOff});
            if (s.size() >= 5 && kParticles.find(s[0]) != std::u32string_view::npos)
                next.insert({s.substr(1), f.prefixOff, f.suffixOff});
            if (s.size() >= 3 && kPrefixes.find(s[0]) != std::u32string_view::npos)
                next.insert({s.substr(1), true, f.suffixOff});
            for (auto p : kTenthForm)
                if (startsWith(s, p) && s.size() >= p.size() + 3)
                    next.insert({s.substr(p.size()), true, f.suffixOff});
            for (auto e : kEndings)
                if (endsWith(s, e) && s.size() >= e.size() + 2)
                    next.insert({s.substr(0, s.size() - e.size()), f.prefixOff, true});
        }
        frontier.clear();
        for (const auto& f : next)
            if (all.insert(f).second) frontier.insert(f);
    }
    return all;
}

std::u32string pattern(const std::u32string& three) {
    std::u32string p = three;
    for (auto& c : p)
        if (isWeak(c)) c = U'*';
    return p;
}
int strongLetters(const std::u32string& p) {
    return static_cast<int>(
        std::count_if(p.begin(), p.end(), [](char32_t c) { return c != U'*'; }));
}

// The three letters a form can come from: the form itself, or with the long vowel of a pattern
// (فاعل، فعال، فعيل، فعول), the prefix of a place or a verb form, the taa of form VIII taken out; a
// two-letter form after a prefix is a doubled root (قصّ from مقص and نقص).
std::vector<std::u32string> threeLetterCandidates(const Form& f) {
    const auto& s = f.letters;
    std::vector<std::u32string> out;
    auto without = [&](std::initializer_list<size_t> drop) {
        std::u32string r;
        for (size_t i = 0; i < s.size(); ++i)
            if (std::find(drop.begin(), drop.end(), i) == drop.end()) r += s[i];
        return r;
    };
    auto isPrefix = [](char32_t c) { return kPrefixes.find(c) != std::u32string_view::npos; };
    switch (s.size()) {
    case 2:
        if (f.prefixOff && !f.suffixOff) out.push_back(s + s[1]);
        break;
    case 3:
        out.push_back(s);
        break;
    case 4:
        for (size_t i : {1u, 2u})
            if (isWeak(s[i])) out.push_back(without({i}));
        if (s[1] == kTaa || s[1] == kTah) out.push_back(without({1}));
        break;
    case 5:
        for (size_t j : {2u, 3u})
            if (isPrefix(s[0]) && isWeak(s[j])) out.push_back(without({0, j}));
        if (isWeak(s[1]) && isWeak(s[2])) out.push_back(without({1, 2}));
        if (isWeak(s[1]) && isWeak(s[3])) out.push_back(without({1, 3}));
        if (isWeak(s[2]) && isWeak(s[3])) out.push_back(without({2, 3}));
        if (s[0] == kAlef && (s[2] == kTaa || s[2] == kTah)) out.push_back(without({0, 2}));
        break;
    default:
        break;
    }
    return out;
}

} // namespace

std::u32string plainLetters(std::string_view text) {
    std::u32string out;
    for (char32_t c : engine::utf8ToUtf32(text))
        if (!isDiacriticOrTatweel(c)) out += bareAlef(c);
    return out;
}

std::string plain(std::string_view text) {
    return engine::utf32ToUtf8(plainLetters(text));
}

std::string stem(std::string_view answer) {
    std::u32string joined;
    for (const auto& w : clueWords(answer)) {
        auto letters = plainLetters(w);
        if (startsWith(letters, U"\u0627\u0644") && letters.size() >= 4)
            letters = letters.substr(2);
        joined += letters;
    }
    for (auto& c : joined) {
        if (c == kAlefMaqsura) c = kYaa;
        if (c == kTaaMarbuta) c = kHaa;
    }
    if (endsWith(joined, U"\u0647") && joined.size() >= 4)
        joined.pop_back();
    else if (endsWith(joined, U"\u0627\u062A") && joined.size() >= 5)
        joined.resize(joined.size() - 2);
    return engine::utf32ToUtf8(joined);
}

std::vector<std::string> clueWords(std::string_view text) {
    static const std::string_view breaks[] = {"،", "؛", "؟", "«", "»", "\xE2\x80\xA6"};
    std::string t;
    t.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t skip = 0;
        for (auto b : breaks)
            if (text.substr(i, b.size()) == b) skip = b.size();
        if (skip) {
            t += ' ';
            i += skip;
            continue;
        }
        char c = text[i++];
        t += std::string_view(".,;:!?\"'()[]-^/\n\t\r").find(c) != std::string_view::npos ? ' ' : c;
    }
    std::vector<std::string> words;
    std::string cur;
    for (char c : t + " ") {
        if (c == ' ') {
            if (!cur.empty()) words.push_back(plain(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    return words;
}

bool isFunctionWord(std::string_view plainWord) {
    static const std::set<std::string, std::less<>> words = [] {
        std::set<std::string, std::less<>> s;
        for (const char* w :
             {"من",  "مع",  "في",   "فيه",   "فيها",  "منه",  "منها",  "بها",  "به",   "له",
              "لها", "كله", "كلها", "على",   "عن",    "الى",  "هو",    "هي",   "ما",   "لا",
              "لم",  "لن",  "قد",   "او",    "ثم",    "كل",   "بين",   "عند",  "مثل",  "ذلك",
              "هذا", "هذه", "التي", "الذي",  "الذين", "عليه", "عليها", "اذا",  "حين",  "حتى",
              "لنا", "لكن", "بعد",  "قبل",   "عندما", "ليس",  "كان",   "كانت", "يكون", "تكون",
              "اي",  "اين", "كيف",  "متى",   "هل",    "نحن",  "انت",   "انا",  "ولا",  "فلا",
              "وهو", "وهي", "منا",  "فيهما", "لهما",  "بعض",  "غير",   "دون",  "حول"})
            s.insert(plain(w));
        return s;
    }();
    return words.count(plainWord) > 0;
}

std::set<std::u32string> rootPatterns(std::string_view word) {
    std::set<std::u32string> out;
    const auto letters = rootLetters(word);
    // No word of three root letters runs longer, clitics and endings included.
    if (letters.size() > kLongestWord) return out;
    for (const auto& f : formsOf(letters)) {
        const bool stripped = f.prefixOff || f.suffixOff;
        for (const auto& three : threeLetterCandidates(f)) {
            auto p = pattern(three);
            // A pattern of one strong letter only stands for the word as written, and only when
            // that letter closes it (يوم، أيام): one opening letter matches too many words.
            if (strongLetters(p) >= 2 || (strongLetters(p) == 1 && !stripped && p[0] == U'*'))
                out.insert(p);
        }
    }
    return out;
}

bool shareRoot(std::string_view a, std::string_view b) {
    auto ra = rootPatterns(a), rb = rootPatterns(b);
    return std::any_of(ra.begin(), ra.end(), [&](const auto& p) { return rb.count(p) > 0; });
}

} // namespace vendrix::level_words
