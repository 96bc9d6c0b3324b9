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
    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }
};

Extent drawnExtent(Skeleton& s) {
    s.updateWorldTransform();
    Extent e;
    std::vector<float> v;
    for (auto& slot : s.slots()) {
        if (!slot.attachment) continue;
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
        ASSERT_EQ(a->pages().size(), 1u) << name;
        EXPECT_EQ(a->pages()[0].name, want["page"]) << name;
        SDL_Surface* s = IMG_Load((kAssets / "data" / want["page"].get<std::string>()).c_str());
        ASSERT_TRUE(s) << name;
        EXPECT_EQ(s->w, want["size"][0]) << name;
        EXPECT_EQ(s->h, want["size"][1]) << name;
        SDL_FreeSurface(s);
        EXPECT_GT(a->regions().size(), 0u) << name;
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
