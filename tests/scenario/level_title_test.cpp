// The level header's title read right to left from the glyphs where they are drawn: "مرحلة",
// the level number, then (on a level with a title) the dash and the title, each piece apart from
// the next by at least a space and none overlapping, the whole centred in the header. Pictures of
// the header on a plain level, a short title and a proverb level.
#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

#include "engine/text.h"
#include "screens/scene_board.h"
#include "support/level_play.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

struct Span {
    double left = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    bool empty() const { return left > right; }
};

// The drawn extent, in content units, of the glyphs of a text whose characters pass `take`.
template <class Pred> Span glyphSpan(const Text& t, Pred take) {
    Span s;
    const auto& L = t.layout();
    const auto box = t.localBounds();
    for (const auto& line : L.lines)
        for (const auto& g : line.glyphs) {
            if (g.cluster >= L.text.size() || !take(L.text[g.cluster])) continue;
            const double x0 = box.xMin + line.x + g.x;
            const Point a = t.localToContent(x0, 0), b = t.localToContent(x0 + g.advance, 0);
            s.left = std::min({s.left, a.x, b.x});
            s.right = std::max({s.right, a.x, b.x});
        }
    return s;
}

bool isDigit(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= 0x660 && c <= 0x669);
}

class LevelTitle : public vendrix::testing::LevelPlay {};

TEST_F(LevelTitle, ReadsRightToLeftWithItsSpaces) {
    LevelPlay::start("level_title");
    skipTutorials();
    app_settings::set(app_settings::maxSolvedLevelKey, 30);
    struct Case {
        int level;
        bool titled;
    };
    for (const Case c : {Case{12, false}, Case{7, true}, Case{18, true}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        auto* s = open({{"puzzleIndex", c.level}}, 2500);
        ASSERT_TRUE(s && s->levelTitle && s->levelTitleNum && s->subTitle);
        shot("header_" + std::to_string(c.level));
        const double gap = 0.15 * s->levelTitleNum->size(); // narrower than any space
        auto any = [](char32_t ch) { return ch != U' '; };
        const Span word = glyphSpan(*s->levelTitle, any);
        const Span number = glyphSpan(*s->levelTitleNum, isDigit);
        ASSERT_FALSE(word.empty() || number.empty());
        // "مرحلة" first, at the right, then the number.
        EXPECT_GT(word.left - number.right, gap) << word.left << " " << number.right;
        Span whole{number.left, word.right};
        if (c.titled) {
            const Span dash = glyphSpan(*s->levelTitleNum, [](char32_t ch) { return ch == U'-'; });
            const Span title = glyphSpan(*s->subTitle, any);
            ASSERT_FALSE(dash.empty() || title.empty());
            EXPECT_GT(number.left - dash.right, gap) << "the dash follows the number";
            EXPECT_GT(dash.left - title.right, gap) << "then the title, after a space";
            whole.left = title.left;
        } else {
            EXPECT_EQ(s->subTitle->text(), "");
        }
        const double c0 = Display::get().contentCenterX();
        EXPECT_NEAR((whole.left + whole.right) / 2, c0, 20) << "centred in the header";
        run(json::array({{{"key", "back"}}}));
        wait(1500);
    }
}

} // namespace
