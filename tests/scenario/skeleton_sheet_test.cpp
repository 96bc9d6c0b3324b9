// Every skeleton the game ships, drawn headless by the GL renderer: the stock buttons by colour
// and width class with Arabic labels riding on their top bone, one held down and one disabled,
// then each special button, switch and prize at rest. The PNGs land in
// build/scenario-out/skeleton_sheet/<test>/ for a person to look at; the checks read pixels back.
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>

#include "app/app.h"
#include "engine/clock.h"
#include "engine/image.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "screens/pageData.h"
#include "support/scenario.h"
#include "ui/SpineButton.h"
#include "ui/SpineToggle.h"
#include "ui/SpineUtils.h"

using namespace vendrix;
using namespace vendrix::engine;

namespace {

struct Rgb {
    int r, g, b;
};

class SkeletonSheet : public ::testing::Test {
  protected:
    void SetUp() override {
        Clock::get().reset();
        out = vendrix::testing::outDir(
            std::string("skeleton_sheet/") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        game = std::make_unique<app::App>(vendrix::testing::headlessOptions(out, 1080, 1920));
        ASSERT_TRUE(game->init());
        stage = Group::create(game->display().scenes().get());
        auto bg = Rect::create(540, 960, 1080, 1920, stage.get());
        bg->setFillColor(0.23f, 0.44f, 0.56f);
        font = fontForRole("bold").value_or("");
    }
    void TearDown() override {
        for (auto& v : views)
            v->despose();
        views.clear();
        game.reset();
    }
    void shot(const std::string& name) {
        game->renderFrame();
        pixels = game->renderer()->readPixels();
        ASSERT_TRUE(game->renderer()->savePng(out / (name + ".png")));
    }
    Rgb at(double x, double y) const {
        int w = game->renderer()->width();
        const uint8_t* p =
            pixels.data() + (static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4;
        return {p[0], p[1], p[2]};
    }
    GroupPtr label(const std::string& text, double size = 50) {
        auto g = Group::create();
        auto t = Text::create({text, 0, 0, 0, 0, font, size, TextAlign::Center}, g.get());
        t->setFillColor(1, 1, 1);
        g->y = -4;
        return g;
    }
    SpineButtonPtr stock(const std::string& colour, double width, double x, double y,
                         const std::string& text) {
        SpineButtonOptions o;
        o.color = colour;
        o.width = width;
        o.mix = 0;
        o.parent = stage.get();
        o.tag = label(text);
        o.onTap = [](Event&) { return true; };
        auto b = SpineButton::create(o);
        b->x = x, b->y = y;
        views.push_back(b);
        return b;
    }
    SkeletonViewPtr special(const std::string& file, double x, double y,
                            const std::string& atlas = "vendrix.atlas", double captionDy = 110) {
        auto v = SpineUtils::loadSkeleton(atlas, file, 0);
        EXPECT_FALSE(v->disposed()) << file;
        stage->insert(v);
        v->x = x, v->y = y;
        views.push_back(v);
        std::string name = file.substr(0, file.size() - 5);
        for (std::string prefix : {"buttonPurchaseHint", "buttonSettings", "buttonSide"})
            if (name.starts_with(prefix) && name.size() > prefix.size())
                name = name.substr(prefix.size());
        auto caption =
            Text::create({name, x, y + captionDy, 0, 0, font, 20, TextAlign::Center}, stage.get());
        caption->setFillColor(1, 1, 1, 0.85f);
        return v;
    }

    std::filesystem::path out;
    std::unique_ptr<app::App> game;
    GroupPtr stage;
    std::string font;
    std::vector<SkeletonViewPtr> views;
    std::vector<uint8_t> pixels;
};

} // namespace

TEST_F(SkeletonSheet, StockButtonsByColourAndClass) {
    const char* colours[] = {"green", "red", "blue"};
    const char* words[] = {"تم", "التالي", "إلغاء", "متابعة اللعب"};
    std::vector<SpineButtonPtr> byColour;
    for (int c = 0; c < 3; ++c) {
        double y = 120 + c * 330;
        // Classes 1 and 3 on one row, 2 and 4 on the next.
        byColour.push_back(stock(colours[c], 216, 40 + 108, y, words[0]));
        stock(colours[c], 418, 1040 - 209, y, words[2]);
        stock(colours[c], 332, 40 + 166, y + 150, words[1]);
        stock(colours[c], 576, 1040 - 288, y + 150, words[3]);
    }
    auto held = stock("green", 332, 300, 1260, "مضغوط");
    auto off = stock("red", 332, 780, 1260, "معطل");
    auto released = stock("blue", 576, 540, 1480, "الزر بعد رفع الإصبع");
    off->setEnabled(false);
    Runtime::get().stepVirtual(10);
    Runtime::get().injectTouch("began", 300, 1260);
    Runtime::get().stepVirtual(20);
    // Pressed: the face went down and the label with it, and it stays so while held.
    EXPECT_GT(held->tag->y, -4 + 6);
    EXPECT_GT(off->tag->y, -4 + 6);
    EXPECT_DOUBLE_EQ(off->tag->alpha, 0.9);
    EXPECT_DOUBLE_EQ(released->tag->y, -4);
    shot("stock_buttons");

    // The face colour at the centre of each class-1 button, above the label.
    auto green = at(148, 120 - 35), red = at(148, 450 - 35), blue = at(148, 780 - 35);
    EXPECT_GT(green.g, green.r + 40);
    EXPECT_GT(red.r, red.g + 40);
    EXPECT_GT(blue.b, blue.r + 40);
    // The label is drawn white on the face.
    int lit = 0;
    for (int x = 120; x < 180; ++x)
        for (int y = 100; y < 140; ++y)
            lit += at(x, y).r > 230 && at(x, y).g > 230 && at(x, y).b > 230;
    EXPECT_GT(lit, 20);

    Runtime::get().injectTouch("ended", 300, 1260);
    Runtime::get().stepVirtual(30);
    EXPECT_NEAR(held->tag->y, -4, 0.01);
}

TEST_F(SkeletonSheet, SpecialSkeletonsAtRest) {
    struct Item {
        const char* file;
        const char* atlas = "vendrix.atlas";
    };
    const std::vector<Item> items = {
        {"buttonVideo.json"},
        {"buttonFlashlight.json"},
        {"buttonBulb.json"},
        {"buttonPaintbrush.json"},
        {"buttonArrow.json"},
        {"buttonShareWhatsApp.json"},
        {"buttonShareFacebook.json"},
        {"buttonShareX.json", "vendrix_X_only.atlas"},
        {"buttonShareMore.json"},
        {"buttonPurchaseHintClue1.json"},
        {"buttonPurchaseHintClue2.json"},
        {"buttonPurchaseHintClue3.json"},
        {"buttonPurchaseHintLevel1.json"},
        {"buttonPurchaseHintLevel2.json"},
        {"buttonPurchaseHintLevel3.json"},
        {"buttonPurchaseHintPaint1.json"},
        {"buttonPurchaseHintPaint2.json"},
        {"buttonPurchaseHintPaint3.json"},
        {"buttonPurchaseHintBox.json"},
        {"prizeClueHint.json"},
        {"prizeLevelHint.json"},
        {"prizePaintHint.json"},
        {"prizeBox.json"},
    };
    // Rows: five round buttons, four share buttons, the packs in rows of five, the prizes.
    const int perRow[] = {5, 4, 5, 5, 4};
    const double rowY[] = {130, 400, 690, 990, 1290};
    size_t i = 0;
    for (int row = 0; row < 5; ++row)
        for (int k = 0; k < perRow[row] && i < items.size(); ++k, ++i) {
            double x = 1080.0 * (k + 0.5) / perRow[row];
            auto v = special(items[i].file, x, rowY[row], items[i].atlas);
            if (std::string(items[i].file).starts_with("buttonPurchase")) v->scale(0.75);
        }
    // The two sound switches, on and off, and the get-coins button.
    std::vector<SpineTogglePtr> toggles;
    const std::pair<const char*, bool> sw[] = {{"buttonSideSound.json", true},
                                               {"buttonSideSound.json", false},
                                               {"buttonSettingsSound.json", true},
                                               {"buttonSettingsSound.json", false}};
    const double xs[] = {90, 260, 410, 530};
    for (int k = 0; k < 4; ++k) {
        SpineToggleOptions o;
        o.jsonFile = sw[k].first;
        o.state = sw[k].second;
        o.parent = stage.get();
        auto t = SpineToggle::create(o);
        t->x = xs[k], t->y = 1560;
        toggles.push_back(t);
        views.push_back(t);
    }
    SpineButtonOptions o;
    o.jsonFile = "buttonGetCoinsBuy.json";
    o.parent = stage.get();
    o.tag = label("شراء");
    auto buy = SpineButton::create(o);
    buy->x = 830, buy->y = 1560;
    views.push_back(buy);
    auto bulb = special("buttonBulb.json", 540, 1780);
    bulb->addAnimation("idle", true);
    Runtime::get().runVirtualFor(400); // the switches' rest pose comes after 50 ms
    EXPECT_EQ(toggles[1]->skeleton->findSlot("top")->attachment->name, "round_red_face");
    EXPECT_EQ(toggles[0]->skeleton->findSlot("top")->attachment->name, "round_green_face");
    shot("special_skeletons");

    // The switch that is on is green at its top, the one that is off red.
    auto on = at(90, 1560 - 50), offc = at(260, 1560 - 50);
    EXPECT_GT(on.g, on.r + 40);
    EXPECT_GT(offc.r, offc.g + 40);
}

// The map page's book (small) with a page mid-turn, the chest closed, claiming and open, the
// completion badge, the header and weekly buttons, the side panel's buttons and the settings
// grid's smaller ones.
TEST_F(SkeletonSheet, MapShelfAndMenuSkeletons) {
    const std::string atlas = "vendrix.atlas";
    auto book = special("bookPage_Book.json", 275, 430, atlas, 360);
    book->scale(0.45);
    auto turning = special("bookPage_Book.json", 805, 430, atlas, 360);
    turning->scale(0.45);
    auto leaf = SpineUtils::loadSkeleton("vendrix.atlas", "bookPage_Page.json", 0);
    stage->insert(leaf);
    leaf->x = 805, leaf->y = 430;
    leaf->scale(0.45);
    views.push_back(leaf);
    leaf->addAnimation("nextPage");
    turning->addAnimation("nextPage");

    special("chest.json", 160, 980, atlas, 150);
    auto claiming = special("chest.json", 420, 980, atlas, 150);
    claiming->addAnimation("claim");
    auto open = special("chest.json", 680, 980, atlas, 150);
    open->addAnimation("idle", true);
    auto badge = special("bookComplete.json", 930, 980, atlas, 200);
    badge->addAnimation("idle", true);

    special("buttonFriends.json", 180, 1250);
    special("buttonWeeklyMap.json", 400, 1250);
    const char* side[] = {"Share",        "Report",       "Settings",  "Back",
                          "Leaderboards", "Achievements", "MoreGames", "Kelvaro"};
    for (int k = 0; k < 8; ++k)
        special(std::string("buttonSide") + side[k] + ".json", 1080.0 * (k + 0.5) / 8, 1480, atlas,
                90)
            ->scale(0.8);
    const char* settings[] = {"Share",        "Report",    "Leaderboards",
                              "Achievements", "MoreGames", "Kelvaro"};
    for (int k = 0; k < 6; ++k)
        special(std::string("buttonSettings") + settings[k] + ".json", 1080.0 * (k + 0.5) / 6,
                1740);
    // The leaf half-way over, the claiming chest in the middle of its jump and lid rattle.
    Runtime::get().runVirtualFor(350);
    shot("map_shelf_menu_skeletons");

    // The resting book shows its cream page at the centre, the closed chest its wood, the
    // badge its green disc.
    auto page = at(275, 430), wood = at(160 - 95, 980 + 60), disc = at(930 - 55, 980 - 30);
    EXPECT_GT(page.r, 220);
    EXPECT_GT(page.g, 200);
    EXPECT_GT(page.r, page.b + 10);
    EXPECT_GT(wood.r, wood.b + 40);
    EXPECT_GT(disc.g, disc.r + 30);
}

// The book as the map page places it on a 1080 x 1920 screen: scaled by the smaller of
// W / (0.825 book width) and 0.9 (H - 166) / book height, at 0.55 H, its origin 0.43 of its
// scaled width from the left (or W - 0.53 of it when it is 1.1 W wide or more), the page drawn
// from the skeleton's "page" bone. Every spot, head
// and name of every layout must then lie on the screen and on the page; the picture shows the
// first page's path and chest over the book, with a forward turn just begun.
TEST_F(SkeletonSheet, TheBookHoldsEveryMapPageOnTheScreen) {
    const double W = 1080, H = 1920;
    auto book = SpineUtils::loadSkeleton("vendrix.atlas", "bookPage_Book.json", 0);
    ASSERT_FALSE(book->disposed());
    const auto& data = book->skeleton->data();
    const double s = std::min(W / (0.825 * data.width), 0.9 * (H - 166) / data.height);
    const double sw = s * data.width;
    auto bookGroup = Group::create(stage.get());
    bookGroup->x = sw >= 1.1 * W ? W - 0.53 * sw : 0.43 * sw;
    bookGroup->y = 0.55 * H;
    bookGroup->xScale = bookGroup->yScale = s;
    bookGroup->insert(book);
    views.push_back(book);

    // The page's units start at the "page" bone (y up in the skeleton).
    auto* pageBone = book->skeleton->findBone("page");
    ASSERT_TRUE(pageBone);
    const double pageX = pageBone->worldX, pageY = -pageBone->worldY;
    const double paperW = 1000, paperH = 1380; // the page inside the board
    auto onScreen = [&](double x, double y) {
        double sx = bookGroup->x + s * (pageX + x), sy = bookGroup->y + s * (pageY + y);
        return sx >= 0 && sx <= W && sy >= 166 && sy <= H;
    };
    auto onPaper = [&](double x, double y) {
        return std::abs(x) <= paperW / 2 && std::abs(y) <= paperH / 2;
    };
    std::ostringstream bad;
    for (int k = 1; k <= 24; ++k) {
        const auto& t = pageData::layoutTable(k);
        for (int i = 0; i < pageData::spotsOnPage; ++i) {
            const auto& spot = t.levels[i];
            const auto& head = t.heads[i];
            double nx = head.x + t.names[i].x, ny = head.y + t.names[i].y;
            for (auto [x, y, what] :
                 {std::tuple{spot.x, spot.y, "spot"}, std::tuple{head.x, head.y, "head"},
                  std::tuple{nx, ny, "name"}})
                if (!onScreen(x, y) || !onPaper(x, y))
                    bad << "layout " << k << " " << what << " " << i + 1 << " at " << x << "," << y
                        << "\n";
        }
        for (const auto& item : t.items)
            if (!onScreen(item.x, item.y) || !onPaper(item.x, item.y))
                bad << "layout " << k << " item at " << item.x << "," << item.y << "\n";
    }
    EXPECT_EQ(bad.str(), "");

    auto layout = pageData::loadPage(1, 1);
    auto pageGroup = Group::create(bookGroup.get());
    pageGroup->x = pageX, pageGroup->y = pageY;
    auto path = Image::create("res2/map/" + layout.pathInfo.name + ".png", 0, 0, pageGroup.get());
    ASSERT_TRUE(path);
    path->xScale = layout.pathInfo.xScale, path->yScale = layout.pathInfo.yScale;
    auto chest = SpineUtils::loadSkeleton("vendrix.atlas", "chest.json", 0);
    pageGroup->insert(chest);
    chest->x = layout.itemPos[2].x, chest->y = layout.itemPos[2].y;
    views.push_back(chest);
    auto leaf = SpineUtils::loadSkeleton("vendrix.atlas", "bookPage_Page.json", 0);
    bookGroup->insert(leaf);
    leaf->x = pageX, leaf->y = pageY;
    views.push_back(leaf);
    Runtime::get().runVirtualFor(50);
    shot("book_at_rest");
    // Nothing of the resting leaf shows: the page's centre is the same with and without it.
    const double cx = bookGroup->x + s * pageX, cy = bookGroup->y + s * pageY;
    auto centre = at(cx, cy);
    leaf->isVisible = false;
    shot("book_at_rest");
    auto bare = at(cx, cy);
    EXPECT_EQ(centre.r, bare.r);
    EXPECT_EQ(centre.g, bare.g);
    EXPECT_EQ(centre.b, bare.b);
    leaf->isVisible = true;
    leaf->speedUp(1.3);
    leaf->addAnimation("nextPage");
    book->addAnimation("nextPage");
    Runtime::get().runVirtualFor(220);
    shot("book_turning");
}
