// Alerts drawn on the GL renderer with the shipped fonts: Arabic texts stand at the panel's right,
// Latin ones at its left, both wrap inside the panel, labels sit inside their buttons, and a
// message too long for the screen gets smaller until the panel fits. The PNGs land in
// scenario-out/alerts/ for a person to look at.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/app.h"
#include "engine/native.h"
#include "engine/text.h"
#include "support/scenario.h"

using namespace vendrix;
using namespace vendrix::engine;
using namespace vendrix::testing;
namespace fs = std::filesystem;

namespace {

// The inked area of a text in content units.
Bounds inkInContent(const Text& t) {
    Bounds local = t.inkBounds(), out;
    out.add(t.localToContent(local.xMin, local.yMin));
    out.add(t.localToContent(local.xMax, local.yMax));
    return out;
}

bool inside(const Bounds& inner, const Bounds& outer) {
    return inner.xMin >= outer.xMin && inner.xMax <= outer.xMax && inner.yMin >= outer.yMin &&
           inner.yMax <= outer.yMax;
}

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? " " : "") + s;
    return out;
}

} // namespace

TEST(AlertRender, TextsStandInsideThePanelOnTheirReadingSide) {
    auto dir = outDir("alerts");
    auto o = headlessOptions(dir, 1080, 1920); // one pixel per content unit
    o.assetDir = (fs::path(VENDRIX_BINARY_DIR) / "assets").string();
    app::App game(o);
    ASSERT_TRUE(game.init());

    const std::string question = "هل تريد حقا الخروج من اللعبة؟ ستحفظ المرحلة التي وصلت إليها.";
    struct Case {
        const char* name;
        std::string title, message;
        std::vector<std::string> buttons;
        bool rightToLeft;
        bool shrinks; // the message is too long for the screen at its own size
    } cases[] = {
        {"arabic", "تنبيه", question, {"نعم", "لا"}, true, false},
        {"latin",
         "Rate the game",
         "If you enjoy the puzzles, please take a moment to rate the game. Thank you!",
         {"Rate now", "Later", "Never"},
         false,
         false},
        {"long", "شروط الاستخدام", repeated(question, 30), {"موافق"}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto alert = native::showAlert(c.title, c.message, c.buttons);
        game.renderFrame();
        auto pixels = game.renderer()->readPixels();
        ASSERT_TRUE(game.renderer()->savePng(dir / (std::string("alert_") + c.name + ".png")));

        Bounds panel = alert->findByName("alertPanel")->contentBounds();
        auto& d = game.display();
        EXPECT_GE(panel.yMin, d.screenOriginY());
        EXPECT_LE(panel.yMax, d.screenOriginY() + d.actualContentHeight());
        Bounds textArea =
            Bounds::of(panel.xMin + 40, panel.yMin + 40, panel.xMax - 40, panel.yMax - 40);
        auto title = std::dynamic_pointer_cast<Text>(alert->findByName("alertTitle"));
        auto message = std::dynamic_pointer_cast<Text>(alert->findByName("alertMessage"));
        ASSERT_TRUE(title && message);
        Bounds titleInk = inkInContent(*title), messageInk = inkInContent(*message);
        EXPECT_TRUE(inside(titleInk, textArea));
        EXPECT_TRUE(inside(messageInk, textArea));
        EXPECT_LT(titleInk.yMax, messageInk.yMin);
        EXPECT_GT(message->numLines(), 1);
        EXPECT_EQ(message->size() < 40, c.shrinks);
        // Lines start at the panel's right for Arabic and at its left otherwise.
        for (const Bounds& ink : {titleInk, messageInk})
            if (c.rightToLeft)
                EXPECT_NEAR(ink.xMax, panel.xMax - 48, 8);
            else
                EXPECT_NEAR(ink.xMin, panel.xMin + 48, 8);

        // The closing mark of the message ends its last line on the reading side.
        auto text = utf8ToUtf32(message->text());
        auto last = text.find_last_not_of(U"\u202a\u202c");
        std::vector<ShapedGlyph> drawn;
        for (auto& g : message->layout().lines.back().glyphs)
            if (g.advance > 0) drawn.push_back(g);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ((c.rightToLeft ? drawn.front() : drawn.back()).cluster, last);

        for (size_t i = 1; i <= c.buttons.size(); ++i) {
            auto n = std::to_string(i);
            Bounds button = alert->findByName("alertButton" + n)->contentBounds();
            auto label = std::dynamic_pointer_cast<Text>(alert->findByName("alertButtonLabel" + n));
            ASSERT_TRUE(label);
            EXPECT_TRUE(inside(inkInContent(*label), button)) << n;
            EXPECT_GT(button.yMin, messageInk.yMax) << n;
        }

        // The title is drawn: dark ink on the light panel.
        int dark = 0, w = game.renderer()->width();
        for (int y = int(titleInk.yMin); y < int(titleInk.yMax); ++y)
            for (int x = int(titleInk.xMin); x < int(titleInk.xMax); ++x)
                dark += pixels[(static_cast<size_t>(y) * w + x) * 4] < 100;
        EXPECT_GT(dark, 200);
        native::cancelAlert(alert);
    }
}
