// The map page on the screen of every device profile, for all 24 path layouts: every spot, head,
// name label, item and the chest lies inside the safe area, below the header and its buttons and
// clear of the two page arrows, and (but on layouts 1 and 7, whose heads are given) no head hides
// its spot's number. Measured on the bounds the dump gives, with the page as the player sees it:
// its last level current, the player's head on it, and a head with its name on every other spot
// (as friends stand there) and the page's two items at their places.
#include <sstream>

#include <gtest/gtest.h>

#include "engine/device_profile.h"
#include "engine/image.h"
#include "screens/HeadsView.h"
#include "social/PlayerHead.h"
#include "screens/pageData.h"
#include "screens/scene_page.h"
#include "social/Player.h"
#include "support/level_play.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

struct Box {
    double x0, y0, x1, y1;
    bool empty() const { return x0 > x1 || y0 > y1; }
    static Box of(const json& b) { return {b[0], b[1], b[2], b[3]}; }
    Box join(const Box& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
constexpr Box kNone{1, 1, 0, 0};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "[" << b.x0 << ", " << b.y0 << ", " << b.x1 << ", " << b.y1 << "]";
}

void collect(const json& n, const std::string& name, std::vector<const json*>& out) {
    if (n.value("name", "") == name) out.push_back(&n);
    if (n.contains("children"))
        for (auto& c : n["children"])
            collect(c, name, out);
}

const json* childOfType(const json& n, const std::string& type) {
    if (n.contains("children"))
        for (auto& c : n["children"])
            if (c.value("type", "") == type) return &c;
    return nullptr;
}

// The first text under a node, depth first.
const json* textIn(const json& n) {
    if (n.value("type", "") == "Text") return &n;
    if (n.contains("children"))
        for (auto& c : n["children"])
            if (auto t = textIn(c)) return t;
    return nullptr;
}

class MapFit : public vendrix::testing::LevelPlay,
               public ::testing::WithParamInterface<std::string> {
  protected:
    void SetUp() override {
        const auto p = deviceProfile(GetParam());
        ASSERT_TRUE(p);
        start("map_fit/" + testName(), GetParam().c_str(), p->pixelWidth, p->pixelHeight);
    }

    // Opens the first page that uses the layout with its last level current, the way the map
    // shows it after the previous level was won.
    std::shared_ptr<scene_page::ScenePage> openLayout(int layout) {
        const int book = (layout - 1) / 10 + 1, page = (layout - 1) % 10 + 1;
        const long long last = (book - 1) * 100 + page * 10;
        app_settings::set(app_settings::maxSolvedLevelKey, last - 1);
        app_settings::set(app_settings::mapShowProg, last);
        if (Composer::get().currentSceneName() == "scene_page") {
            EXPECT_TRUE(Composer::get().gotoScene("scene_reference", {.time = 0}));
            wait(20);
        }
        EXPECT_TRUE(Composer::get().gotoScene("scene_page"));
        wait(50);
        auto scene = scene_page::current();
        if (!scene || !scene->pageGroup) return scene;
        auto& g = *scene->pageGroup;
        const auto& L = g.layout;
        EXPECT_EQ(L.layout, layout);
        // Friends stand on the other spots; the page's two items at their places.
        for (int i = 0; i + 1 < pageData::spotsOnPage; ++i) {
            auto h = PlayerHead::create(
                players::getPlayer("friend" + std::to_string(i), true, {{"name", "لاعب"}}),
                {.pos = {L.headsPos[i].x, L.headsPos[i].y},
                 .namePos = {L.namesPos[i].x, L.namesPos[i].y},
                 .showName = true},
                {}, &g);
            h->DisplayObject::name = "friendHead";
        }
        for (int n = 1; n <= 2; ++n) {
            auto img = Image::create("res2/map/items/" + L.items[n - 1] + ".png", 0, 0, &g);
            EXPECT_TRUE(img) << L.items[n - 1];
            if (!img) continue;
            auto at = pageData::itemPlacement(L, n, img->height());
            img->x = at.x, img->y = at.y;
            img->xScale = img->yScale = at.scale;
            img->name = "mapItem";
        }
        // The spots have popped in and the player's head has arrived.
        wait(3000);
        return scene;
    }
};

TEST_P(MapFit, EveryLayoutFitsTheScreenClearOfArrowsAndHeader) {
    std::ostringstream bad;
    for (int layout = 1; layout <= pageData::layoutsCount; ++layout) {
        auto scene = openLayout(layout);
        ASSERT_TRUE(scene && scene->pageGroup) << "layout " << layout;
        auto d = dump("layout_" + std::to_string(layout));
        if (layout <= 2) shot("layout_" + std::to_string(layout));
        const json& tree = d["tree"];
        const double W = d["display"]["contentWidth"], H = d["display"]["contentHeight"];
        const double top = d["display"]["safeAreaTop"];
        const double bottom = H - d["display"]["safeAreaBottom"].get<double>();
        std::vector<Box> arrows;
        double header = top;
        for (const char* name : {"arrowPrev", "arrowNext"}) {
            auto a = vendrix::testing::findNamed(tree, name);
            ASSERT_TRUE(a) << name;
            arrows.push_back(Box::of((*a)["bounds"]));
        }
        for (const char* name : {"burgerButton", "friendsButton"}) {
            auto h = vendrix::testing::findNamed(tree, name);
            ASSERT_TRUE(h) << name;
            header = std::max(header, Box::of((*h)["bounds"]).y1);
        }
        auto check = [&](const std::string& what, const Box& b) {
            const char* why = nullptr;
            if (b.empty())
                why = "not drawn";
            else if (b.x0 < 0 || b.x1 > W)
                why = "off the side of the screen";
            else if (b.y1 > bottom)
                why = "below the safe area";
            else if (b.y0 < header)
                why = "under the header";
            else if (b.overlaps(arrows[0]) || b.overlaps(arrows[1]))
                why = "under an arrow";
            if (why) bad << "layout " << layout << " " << what << " " << why << ": " << b << "\n";
        };
        // Spots: the fill mark and the number's ink.
        std::vector<Box> numbers(pageData::spotsOnPage + 1, kNone);
        for (int i = 1; i <= pageData::spotsOnPage; ++i) {
            const long long level = scene->pageGroup->layout.startLevel + i - 1;
            auto spot = vendrix::testing::findNamed(tree, "level_" + std::to_string(level));
            ASSERT_TRUE(spot) << level;
            Box b = kNone;
            for (const char* fill : {"stillFill", "walkingFill"})
                if (auto f = vendrix::testing::findNamed(*spot, fill)) b = Box::of((*f)["bounds"]);
            auto number = vendrix::testing::findNamed(*spot, "number");
            ASSERT_TRUE(number && number->contains("ink")) << level;
            numbers[i] = Box::of((*number)["ink"]);
            check("spot " + std::to_string(i), b.join(numbers[i]));
        }
        // Heads and their names: the player's own on the current (last) spot, friends on the
        // others, in spot order.
        std::vector<const json*> heads;
        collect(tree, "friendHead", heads);
        auto me = vendrix::testing::findNamed(tree, "myHead");
        ASSERT_TRUE(me) << "layout " << layout;
        heads.push_back(me);
        ASSERT_EQ(heads.size(), size_t(pageData::spotsOnPage));
        for (int i = 1; i <= pageData::spotsOnPage; ++i) {
            const json& h = *heads[static_cast<size_t>(i - 1)];
            // The tile: its picture, frame and shadow drawn once into a snapshot.
            auto tile = childOfType(h, "Snapshot");
            auto name = textIn(h);
            ASSERT_TRUE(tile && name) << "layout " << layout << " head " << i;
            const Box t = Box::of((*tile)["bounds"]);
            check("head " + std::to_string(i), t);
            check("name " + std::to_string(i), Box::of((*name)["bounds"]));
            if (layout != 1 && layout != 7 && t.overlaps(numbers[i]))
                bad << "layout " << layout << " head " << i << " " << t << " over its number "
                    << numbers[i] << "\n";
        }
        std::vector<const json*> items;
        collect(tree, "mapItem", items);
        ASSERT_EQ(items.size(), 2u);
        for (size_t n = 0; n < items.size(); ++n)
            check("item " + std::to_string(n + 1), Box::of((*items[n])["bounds"]));
        auto chest = vendrix::testing::findNamed(tree, "chest");
        ASSERT_TRUE(chest);
        check("chest", Box::of((*chest)["bounds"]));
    }
    EXPECT_EQ(bad.str(), "") << GetParam();
}

// The page stands in the middle of the screen; on tablets at the size it always had.
TEST_P(MapFit, ThePageIsCentredAndTabletsKeepTheirScale) {
    auto scene = openLayout(1);
    ASSERT_TRUE(scene);
    auto d = dump("page");
    const double W = d["display"]["contentWidth"];
    auto path = vendrix::testing::findNamed(d["tree"], "path");
    ASSERT_TRUE(path);
    const Box b = Box::of((*path)["bounds"]);
    EXPECT_NEAR((b.x0 + b.x1) / 2, W / 2, 0.03 * W);
    const auto p = deviceProfile(GetParam());
    if (GetParam() == "ipad" || GetParam() == "android-tablet") {
        EXPECT_GE(scene->bookScale, 1.0);
    } else {
        // Phones: the spots are still large enough to tap.
        EXPECT_GE(scene->bookScale * 135, 80) << p->id;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, MapFit, ::testing::ValuesIn(deviceProfileIds()),
                         [](const auto& info) {
                             std::string n = info.param;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

} // namespace
