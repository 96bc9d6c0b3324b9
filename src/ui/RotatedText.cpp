/*
 * Turns words into a row of separately placed and turned text objects. create builds an object for
 * each word first, because layout needs the widths of the whole row to centre it, and then matches
 * places to texts by index.
 */
#include "ui/RotatedText.h"

#include <numeric>
#include <sstream>

#include "core/comm/utils.h"

namespace vendrix {

std::vector<std::string> RotatedText::words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // Extraction skips runs of whitespace, so no empty words come out.
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

std::vector<RotatedText::Place> RotatedText::layout(const std::vector<double>& widths, double gap,
                                                    double factor) {
    std::vector<Place> out;
    double total = std::accumulate(widths.begin(), widths.end(), 0.0);
    // Keeps the division by total below valid; words without width all get the place 0, 0 with no
    // turn.
    if (widths.empty() || total <= 0) return std::vector<Place>(widths.size(), Place{0, 0, 0});
    // The right edge of the first word. Widths 40 and 60 with gap 10 start at 55: the first word
    // is centred at 35 with a turn of 7, the second at -25 with a turn of -5 (factor 1).
    double right = total / 2 + (static_cast<double>(widths.size()) - 1) * gap / 2;
    for (double w : widths) {
        double cx = right - w / 2;
        out.push_back({cx, cx * cx / 2000 * factor, cx / total * 20 * factor});
        right -= w + gap;
    }
    return out;
}

std::shared_ptr<RotatedText> RotatedText::create(const RotatedTextOptions& o) {
    std::shared_ptr<RotatedText> g(new RotatedText());
    if (o.parent) o.parent->insert(g);
    auto list = o.texts.empty() ? words(o.text) : o.texts;
    double gap = o.delta.value_or(list.size() == 2 ? 18 : 10);
    std::vector<double> widths;
    for (const auto& w : list) {
        DTextOptions d;
        d.text = w;
        d.font = o.font;
        d.fontSize = o.fontSize;
        d.parent = g.get();
        auto t = newDText(d);
        widths.push_back(t->t1->width());
        g->texts.push_back(t);
    }
    auto places = layout(widths, gap, o.factor);
    for (size_t k = 0; k < g->texts.size(); ++k) {
        auto& t = g->texts[k];
        t->x = places[k].x;
        t->y = places[k].y;
        t->rotation = places[k].rotation;
        // The rightmost word starts after 60 ms, the next after 120 ms, and so on.
        if (o.animate)
            comm_utils::addShowupTransition(t, {.delay = 60.0 * static_cast<double>(k + 1)});
    }
    return g;
}

} // namespace vendrix
