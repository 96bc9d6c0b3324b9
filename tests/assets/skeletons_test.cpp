// Checks every skeleton file of the built resources against the manifest's "skeletons" section:
// it reads cleanly against its atlas, carries the bones, slots and animations listed, draws at
// the listed size in its setup pose, and the button files press down and come back up.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_data.h"

using namespace vendrix::engine;
using namespace vendrix::engine::skeleton;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kAssets = fs::path(VENDRIX_BINARY_DIR) / "assets";

const json& section() {
    static const json m = [] {
        std::ifstream in(fs::path(VENDRIX_SOURCE_DIR) / "assets/manifest.json");
        return json::parse(in, nullptr, false);
    }();
    return m["skeletons"];
}

class Skeletons : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(section().is_object()) << "the manifest has no skeletons section";
        setBaseDir(BaseDir::Resource, kAssets);
    }
    AtlasPtr atlas(const std::string& name) {
        auto& a = m_atlases[name];
        if (!a) {
            std::string error;
            a = Atlas::load("data/" + name, BaseDir::Resource, &error);
            EXPECT_TRUE(a) << name << ": " << error;
        }
        return a;
    }
    SkeletonDataPtr read(const std::string& file, std::vector<std::string>* notes = nullptr) {
        auto a = atlas(section()["files"][file]["atlas"]);
        if (!a) return nullptr;
        std::vector<std::string> lines;
        auto prev = setLogSink([&](std::string_view l) { lines.emplace_back(l); });
        std::string error;
        auto data = SkeletonJson(a).readFile("data/" + file, BaseDir::Resource, &error);
        setLogSink(prev);
        EXPECT_TRUE(data) << file << ": " << error;
        if (notes) *notes = lines;
        return data;
    }
    std::map<std::string, AtlasPtr> m_atlases;
};

// Extent of the drawn vertices of the pose, in skeleton units.
struct Extent {
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    bool empty() const { return maxX < minX; }
    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }
};

// Only slots that show something count: an attachment that is there but fully transparent
// draws nothing. With a slot name, only that slot.
Extent drawnExtent(Skeleton& s, const std::string& only = "") {
    s.updateWorldTransform();
    Extent e;
    std::vector<float> v;
    for (auto& slot : s.slots()) {
        if (!slot.attachment || slot.color.a <= 0.001f) continue;
        if (!only.empty() && slot.data->name != only) continue;
        s.computeVertices(slot, *slot.attachment, v);
        for (size_t i = 0; i + 1 < v.size(); i += 2) {
            e.minX = std::min(e.minX, double(v[i])), e.maxX = std::max(e.maxX, double(v[i]));
            e.minY = std::min(e.minY, double(v[i + 1])),
            e.maxY = std::max(e.maxY, double(v[i + 1]));
        }
    }
    return e;
}

std::vector<std::string> names(const auto& list) {
    std::vector<std::string> out;
    for (const auto& x : list)
        out.push_back(x.name);
    return out;
}

} // namespace

TEST_F(Skeletons, AtlasPagesHaveTheirSize) {
    for (auto& [name, want] : section()["atlases"].items()) {
        auto a = atlas(name);
        ASSERT_TRUE(a);
        const auto& pages = want["pages"];
        ASSERT_EQ(a->pages().size(), pages.size()) << name;
        std::vector<int> regionsOnPage(pages.size(), 0);
        for (const auto& r : a->regions())
            ++regionsOnPage.at(static_cast<size_t>(r.page));
        for (size_t i = 0; i < pages.size(); ++i) {
            const auto& page = pages[i];
            EXPECT_EQ(a->pages()[i].name, page["page"]) << name;
            SDL_Surface* s = IMG_Load((kAssets / "data" / page["page"].get<std::string>()).c_str());
            ASSERT_TRUE(s) << name << " " << page["page"];
            EXPECT_EQ(s->w, page["size"][0]) << name;
            EXPECT_EQ(s->h, page["size"][1]) << name;
            SDL_FreeSurface(s);
            EXPECT_GT(regionsOnPage[i], 0) << name << " page " << i + 1 << " holds no region";
            ASSERT_TRUE(a->pages()[i].texture) << name << " page " << i + 1;
        }
    }
}

TEST_F(Skeletons, EveryFileCarriesItsBonesSlotsAndAnimations) {
    std::ostringstream bad;
    for (auto& [file, want] : section()["files"].items()) {
        std::vector<std::string> notes;
        auto data = read(file, &notes);
        if (!data) {
            bad << file << ": unreadable\n";
            continue;
        }
        for (const auto& n : notes)
            bad << file << ": " << n << "\n";
        if (names(data->bones) != want["bones"].get<std::vector<std::string>>())
            bad << file << ": bones differ\n";
        if (names(data->slots) != want["slots"].get<std::vector<std::string>>())
            bad << file << ": slots differ\n";
        std::vector<std::string> anims;
        for (const auto& a : data->animations)
            anims.push_back(a->name);
        std::sort(anims.begin(), anims.end());
        if (anims != want["animations"].get<std::vector<std::string>>())
            bad << file << ": animations differ\n";
        for (const auto& a : data->animations)
            if (a->duration <= 0) bad << file << ": " << a->name << " has no length\n";
        // Every slot with a setup attachment draws a region that exists on the page.
        auto skel = Skeleton::create(data);
        skel->setToSetupPose();
        for (auto& slot : skel->slots())
            if (!slot.data->attachment.empty() && (!slot.attachment || !slot.attachment->region))
                bad << file << ": slot " << slot.data->name << " draws nothing\n";
        auto e = drawnExtent(*skel);
        // A skeleton that shows nothing at rest (the page turn) must show something a quarter
        // of the way through each of its animations; its size is the flat leaf's.
        if (e.empty()) {
            for (const auto& a : data->animations) {
                skel->setToSetupPose();
                poseAnimation(*a, *skel, a->duration / 4);
                if (drawnExtent(*skel).empty())
                    bad << file << ": " << a->name << " shows nothing\n";
            }
            continue;
        }
        if (std::abs(e.width() - want["size"][0].get<double>()) > 1 ||
            std::abs(e.height() - want["size"][1].get<double>()) > 1)
            bad << file << ": draws " << e.width() << "x" << e.height() << ", listed "
                << want["size"] << "\n";
    }
    EXPECT_EQ(bad.str(), "");
}

TEST_F(Skeletons, StockButtonsComeInEveryColourAtTheClassWidths) {
    const double widths[] = {216, 332, 418, 576};
    for (int c = 1; c <= 4; ++c)
        for (const char* colour : {"green", "red", "blue"}) {
            std::string file = "buttonDefault" + std::to_string(c) + "_" + colour + ".json";
            ASSERT_TRUE(section()["files"].contains(file)) << file;
            auto data = read(file);
            ASSERT_TRUE(data);
            auto skel = Skeleton::create(data);
            skel->setToSetupPose();
            EXPECT_NEAR(drawnExtent(*skel).width(), widths[c - 1], 0.5) << file;
        }
}

// Labels ride on "buttonTop": the press-in pose lowers it, the press-out one brings it back.
TEST_F(Skeletons, ButtonsPressDownAndComeBackUp) {
    std::ostringstream bad;
    for (auto& [file, want] : section()["files"].items()) {
        auto anims = want["animations"];
        bool toggle = std::find(anims.begin(), anims.end(), "pressInGreen") != anims.end();
        bool button = std::find(anims.begin(), anims.end(), "pressIn") != anims.end();
        if (!toggle && !button) continue;
        auto data = read(file);
        if (!data) continue;
        auto skel = Skeleton::create(data);
        auto* top = skel->findBone("buttonTop");
        if (!top) {
            bad << file << ": no buttonTop\n";
            continue;
        }
        for (const auto& [in, out] :
             toggle
                 ? std::vector<std::pair<std::string, std::string>>{{"pressInGreen",
                                                                     "pressOutGreen"},
                                                                    {"pressInRed", "pressOutRed"},
                                                                    {"pressInRed",
                                                                     "pressOutRedToGreen"},
                                                                    {"pressInGreen",
                                                                     "pressOutGreenToRed"}}
                 : std::vector<std::pair<std::string, std::string>>{{"pressIn", "pressOut"}}) {
            skel->setToSetupPose();
            double rest = top->y;
            auto* a = data->findAnimation(in);
            poseAnimation(*a, *skel, a->duration);
            if (top->y > rest - 4) bad << file << ": " << in << " does not lower the top\n";
            auto* b = data->findAnimation(out);
            poseAnimation(*b, *skel, b->duration);
            if (std::abs(top->y - rest) > 0.01)
                bad << file << ": " << out << " does not end at rest\n";
        }
    }
    EXPECT_EQ(bad.str(), "");
}

// The sound switch shows green when on and red with the slashed speaker when off; the two
// changing press-outs end in the other state's look.
TEST_F(Skeletons, SoundSwitchesEndEachAnimationInItsStatesLook) {
    struct Case {
        const char* animation;
        bool on;
    };
    const Case cases[] = {{"pressInGreen", true},       {"pressOutGreen", true},
                          {"pressInRed", false},        {"pressOutRed", false},
                          {"pressOutRedToGreen", true}, {"pressOutGreenToRed", false}};
    for (const char* file : {"buttonSideSound.json", "buttonSettingsSound.json"}) {
        auto data = read(file);
        ASSERT_TRUE(data);
        auto skel = Skeleton::create(data);
        for (const auto& c : cases) {
            skel->setToSetupPose();
            auto* a = data->findAnimation(c.animation);
            ASSERT_TRUE(a) << file << " " << c.animation;
            poseAnimation(*a, *skel, a->duration);
            auto* face = skel->findSlot("top");
            auto* mute = skel->findSlot("mute");
            ASSERT_TRUE(face && face->attachment && mute);
            EXPECT_EQ(face->attachment->name, c.on ? "round_green_face" : "round_red_face")
                << file << " " << c.animation;
            EXPECT_EQ(mute->attachment != nullptr, !c.on) << file << " " << c.animation;
        }
    }
}

namespace {

double poseAt(Skeleton& skel, const SkeletonDataPtr& data, const std::string& anim, double f) {
    skel.setToSetupPose();
    auto* a = data->findAnimation(anim);
    EXPECT_TRUE(a) << anim;
    if (!a) return 0;
    poseAnimation(*a, skel, a->duration * f);
    return a->duration;
}

} // namespace

// The map page draws its spots, heads, names and items over the book's page, in the page's
// own units from the "page" bone, and none of that follows the book's animations: the paper
// must hold every place the page layouts use and stay put while the book animates.
TEST_F(Skeletons, BookPageHoldsTheMapsContentAndStaysStillWhileTurning) {
    auto data = read("bookPage_Book.json");
    ASSERT_TRUE(data);
    auto skel = Skeleton::create(data);
    skel->setToSetupPose();
    skel->updateWorldTransform();
    auto* page = skel->findBone("page");
    ASSERT_TRUE(page);
    const double px = page->worldX, py = page->worldY;
    auto paper = drawnExtent(*skel, "paper");
    ASSERT_FALSE(paper.empty());
    // Bounds of heads, spots and their name labels over all layouts, around the page's centre.
    EXPECT_LT(paper.minX - px, -398 - 60);
    EXPECT_GT(paper.maxX - px, 398 + 60);
    EXPECT_LT(paper.minY - py, -572);
    EXPECT_GT(paper.maxY - py, 545);
    // The whole book is wider and taller than its page, and both are centred on the page bone;
    // the header's box is the book's.
    auto book = drawnExtent(*skel);
    EXPECT_GT(book.width(), paper.width());
    EXPECT_GT(book.height(), paper.height());
    EXPECT_NEAR(paper.minX + paper.maxX, 2 * px, 1);
    EXPECT_NEAR(paper.minY + paper.maxY, 2 * py, 1);
    EXPECT_NEAR(book.minX + book.maxX, 2 * px, 1);
    EXPECT_NEAR(book.width(), data->width, 1);
    EXPECT_NEAR(book.height(), data->height, 1);
    EXPECT_NEAR(book.minX, data->x, 1);
    for (const char* anim : {"nextPage", "previousPage"})
        for (double f : {0.2, 0.5, 0.8, 1.0}) {
            poseAt(*skel, data, anim, f);
            auto e = drawnExtent(*skel, "paper");
            EXPECT_NEAR(e.minX, paper.minX, 0.01) << anim << " " << f;
            EXPECT_NEAR(e.maxY, paper.maxY, 0.01) << anim << " " << f;
        }
}

// The turning leaf lies over the pages in the book: at rest and once a turn is over it must
// show nothing, or it would hide the page. A forward turn starts on the page (right of the
// spine) and folds over to the left of it; a backward one does the opposite.
TEST_F(Skeletons, PageTurnShowsOnlyWhileTurningAndGoesTheRightWay) {
    auto data = read("bookPage_Page.json");
    ASSERT_TRUE(data);
    auto skel = Skeleton::create(data);
    skel->setToSetupPose();
    EXPECT_TRUE(drawnExtent(*skel).empty());
    const double spine = -section()["files"]["bookPage_Page.json"]["size"][0].get<double>() / 2;
    struct Case {
        const char* anim;
        bool forward;
    };
    for (const Case& c : {Case{"nextPage", true}, Case{"previousPage", false}}) {
        poseAt(*skel, data, c.anim, 0.3);
        auto early = drawnExtent(*skel, "leaf");
        poseAt(*skel, data, c.anim, 0.7);
        auto late = drawnExtent(*skel, "leaf");
        ASSERT_FALSE(early.empty()) << c.anim;
        ASSERT_FALSE(late.empty()) << c.anim;
        auto& onPage = c.forward ? early : late;
        auto& offPage = c.forward ? late : early;
        EXPECT_GE(onPage.minX, spine - 0.5) << c.anim;
        EXPECT_LE(offPage.maxX, spine + 0.5) << c.anim;
        poseAt(*skel, data, c.anim, 1.0);
        EXPECT_TRUE(drawnExtent(*skel).empty()) << c.anim << " leaves the leaf showing";
    }
}

// A chest not yet earned or already collected shows its rest pose: closed, no glow. "claim"
// opens it with the glow showing, and "idle", which follows, keeps it open.
TEST_F(Skeletons, ChestRestsClosedAndClaimOpensIt) {
    auto data = read("chest.json");
    ASSERT_TRUE(data);
    auto skel = Skeleton::create(data);
    skel->setToSetupPose();
    skel->updateWorldTransform();
    auto* lid = skel->findBone("lid");
    auto* glow = skel->findSlot("glow");
    ASSERT_TRUE(lid && glow);
    const double closed = lid->worldRotationX();
    EXPECT_EQ(glow->attachment, nullptr);
    auto rest = drawnExtent(*skel);
    struct Case {
        const char* anim;
        double f;
    };
    for (const Case& c : {Case{"claim", 1.0}, Case{"idle", 0.0}, Case{"idle", 0.5}}) {
        poseAt(*skel, data, c.anim, c.f);
        skel->updateWorldTransform();
        EXPECT_GT(lid->worldRotationX() - closed, 15) << c.anim << " " << c.f;
        EXPECT_TRUE(glow->attachment && glow->color.a > 0.5) << c.anim << " " << c.f;
    }
    // It stays on the ground while it opens: the bottom does not move at the end of "claim".
    poseAt(*skel, data, "claim", 1.0);
    EXPECT_NEAR(drawnExtent(*skel, "body").minY, rest.minY, 0.5);
}

// The completion badge pops in from small to its rest size; looping "idle" keeps it close to it.
TEST_F(Skeletons, BookBadgeAppearsFromSmallAndIdlesAtItsSize) {
    auto data = read("bookComplete.json");
    ASSERT_TRUE(data);
    auto skel = Skeleton::create(data);
    skel->setToSetupPose();
    skel->updateWorldTransform();
    auto* badge = skel->findBone("badge");
    ASSERT_TRUE(badge);
    const double rest = badge->worldScaleX();
    auto scaleAt = [&](const char* anim, double f) {
        poseAt(*skel, data, anim, f);
        skel->updateWorldTransform();
        return badge->worldScaleX() / rest;
    };
    EXPECT_LT(scaleAt("appear", 0), 0.3);
    EXPECT_NEAR(scaleAt("appear", 1), 1, 0.001);
    for (double f : {0.0, 0.25, 0.5, 0.75})
        EXPECT_NEAR(scaleAt("idle", f), 1, 0.06) << f;
}

// The side panel lists its buttons one under the other and the settings grid shows them side by
// side: every button must be told apart by its icon, and a settings button shows the same icon
// as the panel's button of the same name, smaller.
TEST_F(Skeletons, PanelAndSettingsButtonsShowTheirOwnIcons) {
    auto iconOf = [&](const std::string& file, double* width) -> std::string {
        auto data = read(file);
        if (!data) return "";
        auto skel = Skeleton::create(data);
        skel->setToSetupPose();
        *width = drawnExtent(*skel).width();
        auto* slot = skel->findSlot("icon");
        return slot && slot->attachment ? slot->attachment->name : "";
    };
    std::map<std::string, std::string> seen; // icon -> file
    std::ostringstream bad;
    for (auto& [file, want] : section()["files"].items()) {
        bool side = file.starts_with("buttonSide"), settings = file.starts_with("buttonSettings");
        if ((!side && !settings) || file.ends_with("Sound.json")) continue;
        double w = 0;
        std::string icon = iconOf(file, &w);
        if (icon.empty()) {
            bad << file << ": no icon\n";
            continue;
        }
        if (side) {
            if (seen.count(icon)) bad << file << " and " << seen[icon] << " share " << icon << "\n";
            seen[icon] = file;
            continue;
        }
        std::string twin = "buttonSide" + file.substr(std::string("buttonSettings").size());
        double tw = 0;
        if (!section()["files"].contains(twin)) {
            bad << file << ": no " << twin << "\n";
            continue;
        }
        if (iconOf(twin, &tw) != icon) bad << file << ": another icon than " << twin << "\n";
        if (!(w < tw)) bad << file << ": not smaller than " << twin << "\n";
    }
    // The files the panel's and the settings popup's item tables name.
    for (const char* name : {"Share", "Report", "Settings", "Back", "Leaderboards", "Achievements",
                             "MoreGames", "Kelvaro"}) {
        std::string n = name;
        if (!section()["files"].contains("buttonSide" + n + ".json"))
            bad << "no buttonSide" << n << ".json\n";
        if (n != "Settings" && n != "Back" &&
            !section()["files"].contains("buttonSettings" + n + ".json"))
            bad << "no buttonSettings" << n << ".json\n";
    }
    EXPECT_EQ(bad.str(), "");
}
