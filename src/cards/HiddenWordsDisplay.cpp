/*
 * Splits a sentence into tokens, lays them out as centred lines of text objects with dashes in
 * place of the hidden words, and later swaps those dashes for the word. create fills hiddenWords
 * before layOut, which looks each token up there and records it in words with its text object and
 * line. expose searches words and hands each match to reveal, or parks the word in pending until
 * onVisible plays it. Places are fixed at layout: a revealed word takes the place of its dashes
 * and no line is broken anew.
 */
#include "cards/HiddenWordsDisplay.h"

#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/transition.h"
#include "core/colors.h"
#include "ui/kit_text.h"

namespace vendrix {

using namespace engine;

namespace {
// A line feed does not separate, so it becomes a token of its own only with white space (or an end
// of the sentence) on both sides; inside "a\nb" it stays part of the one token.
bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

std::vector<HiddenWordsDisplay::Token> HiddenWordsDisplay::tokenize(const std::string& s) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isSeparator(s[i]))
            ++i;
        if (i >= s.size()) break;
        size_t j = i;
        while (j < s.size() && !isSeparator(s[j]))
            ++j;
        std::string raw = s.substr(i, j - i);
        i = j;
        Token t;
        if (raw == "\n") {
            t.lineBreak = true;
            out.push_back(t);
            continue;
        }
        // A "^" that stands before the "-" ends the word there; the "-" then belongs to the
        // suffix, as it is written.
        size_t dash = raw.find('-'), caret = raw.find('^');
        std::string rest = raw;
        // "un-lock^ed" gives prefix "un", word "lock" and suffix "ed"; "a^b-c" skips this branch
        // and gives word "a" and suffix "b-c".
        if (dash != std::string::npos && (caret == std::string::npos || dash < caret)) {
            t.prefix = raw.substr(0, dash);
            rest = raw.substr(dash + 1);
            t.marked = true;
        }
        if (size_t c = rest.find('^'); c != std::string::npos) {
            t.word = rest.substr(0, c);
            t.suffix = rest.substr(c + 1);
            t.marked = true;
        } else {
            t.word = rest;
        }
        out.push_back(std::move(t));
    }
    return out;
}

std::string HiddenWordsDisplay::hiddenText(const Token& t) {
    std::string out;
    if (!t.prefix.empty()) out = t.prefix + " ";
    // Counts code points, not bytes: an Arabic letter takes two bytes in UTF-8 and would otherwise
    // get two dashes.
    for (size_t k = 0; k < utf8ToUtf32(t.word).size(); ++k)
        out += "_ ";
    return out + t.suffix;
}

std::shared_ptr<HiddenWordsDisplay> HiddenWordsDisplay::create(const Options& o) {
    std::shared_ptr<HiddenWordsDisplay> d(new HiddenWordsDisplay());
    if (o.parent) o.parent->insert(d);
    d->name = "hiddenWords";
    d->m_options = o;
    if (d->m_options.width <= 0) d->m_options.width = Display::get().contentWidth();
    d->hiddenWords.insert(o.wordsToHide.begin(), o.wordsToHide.end());
    d->layOut(d->m_options);
    return d;
}

void HiddenWordsDisplay::layOut(const Options& o) {
    lineHeight = 1.5 * o.fontSize;
    const Color colour = colors::toRGB(o.color);
    const std::string dashFont = kit_text::fontOf("dashFont");
    GroupPtr line = Group::create(this);
    lines.push_back(line);
    double lineWidth = 0;
    int onLine = 0;
    // Takes off the gap that follows the last word, then shifts the group by half its width to
    // centre it. Right to left, words 100 and 60 wide stand at -50 and -144 in a line of 174; the
    // shift of 87 makes them span -87 to 87.
    auto closeLine = [&] {
        lineWidth -= kGap;
        line->x = o.rtl ? lineWidth / 2 : -lineWidth / 2;
    };
    for (const auto& t : tokenize(o.sentence)) {
        if (t.lineBreak) {
            closeLine();
            line = Group::create(this);
            lines.push_back(line);
            lineWidth = 0;
            onLine = 0;
            continue;
        }
        Word w;
        w.word = t.word;
        if (t.marked) w.full = t.prefix + t.word + t.suffix;
        // Looks up the bare word without its markers, so a marked token hides by its answer, and a
        // word that occurs twice hides in both places.
        w.isHidden = hiddenWords.count(t.word) > 0;
        TextOptions to;
        if (w.isHidden) {
            to.text = hiddenText(t);
            to.font = dashFont;
            to.fontSize = o.fontSize - 2;
        } else {
            // A visible word keeps the letters written around it.
            to.text = w.full.value_or(t.word);
            to.font = o.font;
            to.fontSize = o.fontSize;
        }
        to.align = TextAlign::Center;
        auto text = Text::create(to);
        text->setFillColor(colour);
        const double tw = text->advanceWidth();
        // A word wider than the line still starts a line of its own, never after an empty one.
        if (onLine > 0 && lineWidth + tw > o.width) {
            closeLine();
            line = Group::create(this);
            lines.push_back(line);
            lineWidth = 0;
            onLine = 0;
        }
        line->insert(text);
        text->x = o.rtl ? -lineWidth - tw / 2 : lineWidth + tw / 2;
        lineWidth += tw + kGap;
        ++onLine;
        w.displayObject = text;
        // A plain pointer, valid as long as lines holds the group.
        w.line = line.get();
        words.push_back(std::move(w));
    }
    closeLine();
    const double n = static_cast<double>(lines.size());
    // Centres the block on y 0: three lines of height 60 stand at -60, 0 and 60.
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i]->y = -(n * lineHeight) / 2 + lineHeight / 2 + static_cast<double>(i) * lineHeight;
}

void HiddenWordsDisplay::expose(const std::string& word, bool now, std::optional<double> delayMs) {
    if (!now) {
        pending.push_back(word);
        return;
    }
    for (size_t k = 0; k < words.size(); ++k) {
        Word& w = words[k];
        // A place already revealed is no longer hidden, so exposing the same word again does
        // nothing.
        if (!w.isHidden || w.word != word) continue;
        // k counts visible words too, so by default the third word of the sentence waits 800 ms.
        reveal(w, delayMs.value_or(500 + 100.0 * static_cast<double>(k + 1)));
    }
}

void HiddenWordsDisplay::onVisible() {
    // Emptied before playing, so a second call replays nothing. The held words start at 500, 600,
    // 700 ms and so on, in the order they were exposed.
    auto held = std::move(pending);
    pending.clear();
    for (size_t j = 0; j < held.size(); ++j)
        expose(held[j], true, 400 + 100.0 * static_cast<double>(j + 1));
}

void HiddenWordsDisplay::reveal(Word& w, double d) {
    // Cleared before the animation starts, so a second expose during the delay cannot reveal this
    // place twice.
    w.isHidden = false;
    auto old = w.displayObject;
    if (!old || !w.line) return;
    TextOptions to;
    to.text = old->text();
    to.font = m_options.font;
    to.fontSize = old->size() + 5;
    to.align = TextAlign::Center;
    auto fresh = Text::create(to, w.line);
    fresh->setFillColor(colors::toRGB(m_options.color));
    fresh->x = old->x;
    fresh->y = old->y;
    fresh->setText(w.full.value_or(w.word));
    // From here on the word's entry points at the new text; the dashes live on only until their
    // own transition ends and removes them.
    w.displayObject = fresh;

    TransitionParams out;
    out.props = {{"alpha", 0.0}, {"xScale", 0.1}};
    out.time = 200;
    out.delay = d;
    // Held weakly, so the callback neither keeps the text alive nor touches one that is already
    // gone.
    std::weak_ptr<Text> wo = old;
    out.onComplete = [wo] {
        if (auto t = wo.lock()) t->removeSelf();
    };
    transition::to(old, out);

    TransitionParams in;
    in.props = {{"alpha", 0.0}, {"xScale", 0.1}, {"yScale", 0.1}};
    in.time = 250;
    // Starts 80 ms after the dashes begin to shrink and so overlaps them: they end at d + 200, the
    // word at d + 330.
    in.delay = d + 80;
    std::weak_ptr<Text> wf = fresh;
    in.onComplete = [wf] {
        if (auto t = wf.lock()) comm_utils::oneBeatTransition(t, 0, 200, 1.15);
    };
    transition::from(fresh, in);
}

} // namespace vendrix
