// The level header's title read right to left from the glyphs where they are drawn: "مرحلة",
// the level number, then (on a level with a title) the dash and the title, each piece apart from
// the next by at least a space and none overlapping, the whole centred in the header. Pictures of
// the header on a plain level, a short title and a proverb level.
#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

#include "engine/device_profile.h"
#include "engine/display.h"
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

// The header's words give way to the coin counter by the rule, on each phone: without a title
// "مرحلة " right of the centre and the number left of it; with one, the title to their left
// and all three moved right by half its width, then "مرحلة " emptied only when its right end
// would pass the coin text's left end (its position less half its width), and the number only
// when it would pass it still.
class HeaderOnEveryPhone : public vendrix::testing::LevelPlay,
                           public ::testing::WithParamInterface<std::string> {};

TEST_P(HeaderOnEveryPhone, TheWordsGiveWayToTheCoinsByTheRule) {
    const auto profile = deviceProfile(GetParam());
    ASSERT_TRUE(profile);
    LevelPlay::start("level_header/" + GetParam(), GetParam().c_str(), profile->pixelWidth,
                     profile->pixelHeight);
    skipTutorials();
    app_settings::set(app_settings::maxSolvedLevelKey, 100);
    // Titles short and long, and a level without one.
    for (int level : {18, 35, 96, 100, 12}) {
        SCOPED_TRACE("level " + std::to_string(level));
        auto* s = open({{"puzzleIndex", level}}, 2500);
        ASSERT_TRUE(s && s->puzzle && s->coinText && s->burger);
        if (level == 18 || level == 12) shot("header_" + std::to_string(level));
        // The widths the rule starts from: the three texts as first written.
        auto widthOf = [&](const Text& like, const std::string& text) {
            auto t = like.outlineCopy(0, {}, nullptr);
            t->setText(text);
            return t->width();
        };
        const bool titled = s->puzzle->title && !s->puzzle->title->empty();
        EXPECT_EQ(titled, level != 12);
        const std::string number = (titled ? " - " : "") + std::to_string(level);
        const double c = Display::get().contentCenterX();
        const double wT = widthOf(*s->levelTitle, "مرحلة ");
        const double wN = widthOf(*s->levelTitleNum, number);
        const double wS = titled ? widthOf(*s->subTitle, *s->puzzle->title) : 0;
        std::string wantT = "مرحلة ", wantN = number;
        double xT = c + wN / 2 + 5, xN = c - wT / 2 - 5, xS = 0;
        if (titled) {
            xS = c - (wT + wN) / 2;
            xT += wS / 2 + 8;
            xN += wS / 2 + 8;
            const double limit = s->coinGroup->x + s->coinText->x - s->coinText->width() / 2;
            if (xT + wT / 2 > limit) {
                wantT = "";
                xT += wT / 2, xN += wT / 2, xS += wT / 2;
                if (xN + wN / 2 > limit) {
                    wantN = "";
                    const double left = s->burger->x + s->burger->contentWidth();
                    xS = (limit + left) / 2;
                    if (xS + wS / 2 > limit) xS = limit - wS / 2;
                }
            }
            // What shows stays left of the coins.
            for (const Text* t : {s->levelTitle.get(), s->levelTitleNum.get(), s->subTitle.get()})
                if (!t->text().empty()) {
                    EXPECT_LE(t->contentBounds().xMax, s->coinText->contentBounds().xMin + 0.5)
                        << t->text();
                    EXPECT_GE(t->contentBounds().xMin, Display::get().screenOriginX());
                }
        }
        EXPECT_EQ(s->levelTitle->text(), wantT);
        EXPECT_EQ(s->levelTitleNum->text(), wantN);
        EXPECT_NEAR(s->levelTitle->x, xT, 0.5);
        EXPECT_NEAR(s->levelTitleNum->x, xN, 0.5);
        if (titled) {
            EXPECT_NEAR(s->subTitle->x, xS, 0.5);
        }
        run(json::array({{{"key", "back"}}}));
        wait(1500);
    }
}

INSTANTIATE_TEST_SUITE_P(Phones, HeaderOnEveryPhone,
                         ::testing::Values("android-phone", "ios-phone", "simulator"),
                         vendrix::testing::deviceSuffix);

} // namespace
