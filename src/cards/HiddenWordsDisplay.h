// A sentence whose answer words stand as rows of dashes, one dash per letter, each revealed with a
// small animation when it is found. A token may carry markers: "-" ends a prefix and "^" starts a
// suffix, so an answer can stand inside a longer written word ("ال-كتاب") while only the answer
// hides. Lines are broken to a width, laid out right to left and centred.
#pragma once
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/display_object.h"
#include "engine/text.h"

namespace vendrix {

class HiddenWordsDisplay : public engine::Group {
  public:
    static constexpr double kGap = 14;

    struct Options {
        engine::Group* parent = nullptr;
        std::string sentence;
        std::vector<std::string> wordsToHide;
        double width = 0; // 0: the content width
        double fontSize = 40;
        std::string color = "#587aa3";
        std::string font; // empty: the system font
        bool rtl = false;
    };
    static std::shared_ptr<HiddenWordsDisplay> create(const Options& options);
    std::string_view typeName() const override { return "HiddenWordsDisplay"; }

    struct Token {
        bool lineBreak = false;
        std::string prefix, word, suffix;
        bool marked = false; // had a prefix or a suffix
    };
    // Splits on white space other than line breaks; a token that is one line break breaks lines.
    static std::vector<Token> tokenize(const std::string& sentence);
    // The dashes of a hidden token: prefix and a space, "_ " per character, then the suffix.
    static std::string hiddenText(const Token& token);

    struct Word {
        std::string word;
        std::optional<std::string> full; // prefix + word + suffix, when marked
        engine::TextPtr displayObject;
        bool isHidden = false;
        engine::Group* line = nullptr;
    };

    // Without now the word waits for onVisible; with now every hidden place of it is revealed
    // after delayMs (default 500 + 100 k, k its place among the words).
    void expose(const std::string& word, bool now, std::optional<double> delayMs = std::nullopt);
    void onVisible();

    std::vector<Word> words;
    std::set<std::string> hiddenWords;
    std::vector<std::string> pending;
    std::vector<engine::GroupPtr> lines;
    double lineHeight = 60;

  private:
    HiddenWordsDisplay() = default;
    void layOut(const Options& o);
    void reveal(Word& w, double delayMs);
    Options m_options;
};

} // namespace vendrix
