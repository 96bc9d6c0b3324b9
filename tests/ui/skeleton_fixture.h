// A resource folder of our own for skeleton view tests: a one-region atlas and a probe skeleton
// whose bone "body" moves on exactly known keys, so poses and timings can be checked to the frame.
#pragma once
#include <filesystem>
#include <fstream>

#include <SDL.h>
#include <SDL_image.h>

#include "../core/core_fixture.h"
#include "engine/audio.h"
#include "engine/display.h"
#include "ui/SpineUtils.h"

namespace vendrix::test {

// "win": body y 0 -> 100 over 1 s; "idle": body x 0 -> 50 -> 0 over 1 s; "turn": body y 0 -> 50
// over 0.5 s.
inline const char* kProbe = R"({"skeleton": {"spine": "4.0.64", "width": 20, "height": 20},
  "bones": [{"name": "root"}, {"name": "body", "parent": "root"}, {"name": "buttonTop", "parent": "root"}],
  "slots": [{"name": "body", "bone": "body", "attachment": "dot"},
            {"name": "top", "bone": "buttonTop", "attachment": "dot"}],
  "skins": [{"name": "default", "attachments": {"body": {"dot": {"width": 20, "height": 20}},
                                                "top": {"dot": {"width": 10, "height": 10}}}}],
  "animations": {
    "win": {"bones": {"body": {"translate": [{"x": 0, "y": 0}, {"time": 1, "x": 0, "y": 100}]}}},
    "idle": {"bones": {"body": {"translate": [{"x": 0, "y": 0}, {"time": 0.5, "x": 50, "y": 0},
                                              {"time": 1, "x": 0, "y": 0}]}}},
    "turn": {"bones": {"body": {"translate": [{"x": 0, "y": 0}, {"time": 0.5, "x": 0, "y": 50}]}}},
    "pressIn": {"bones": {"buttonTop": {"translate": [{"x": 0, "y": 0}, {"time": 0.1, "x": 0, "y": -8}]}}},
    "pressOut": {"bones": {"buttonTop": {"translate": [{"x": 0, "y": -8}, {"time": 0.1, "x": 0, "y": 0}]}}}
  }})";

class SkeletonTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        engine::audio::clearPlays();
        m_res = m_dirRes();
        std::filesystem::create_directories(m_res / "data");
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, 0xffffffff);
        IMG_SavePNG(s, (m_res / "data/probe.png").c_str());
        SDL_FreeSurface(s);
        std::ofstream(m_res / "data/probe.atlas")
            << "\nprobe.png\nsize: 8,8\nfilter: Linear,Linear\ndot\n  bounds: 0,0,8,8\n";
        std::ofstream(m_res / "data/probe.json") << kProbe;
        m_oldRes = engine::baseDir(engine::BaseDir::Resource);
        engine::setBaseDir(engine::BaseDir::Resource, m_res);
        SpineUtils::clearCache();
    }
    void TearDown() override {
        SpineUtils::clearCache();
        engine::setBaseDir(engine::BaseDir::Resource, m_oldRes);
        std::filesystem::remove_all(m_res);
        CoreTest::TearDown();
    }
    // The drawn centre of a slot's mesh, in view units.
    static engine::Point drawn(const SkeletonView& v, const char* slot = "body") {
        auto* s = v.skeleton->findSlot(slot);
        const auto& xy = s->mesh->vertices();
        double x = 0, y = 0;
        for (size_t i = 0; i + 1 < xy.size(); i += 2)
            x += xy[i], y += xy[i + 1];
        return {x / (xy.size() / 2), y / (xy.size() / 2)};
    }
    // The animation playing on track 0, or queued behind the silent entry.
    static std::string playing(const SkeletonView& v) {
        auto e = v.state ? v.state->current(0) : nullptr;
        if (e && e->isEmptyEntry()) e = e->next;
        return e && e->animation ? e->animation->name : "";
    }
    static void frames(int n = 1) { engine::Runtime::get().stepVirtual(n); }

    std::filesystem::path m_dirRes() const {
        return std::filesystem::temp_directory_path() /
               ("vendrix-skel-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    std::filesystem::path m_res, m_oldRes;
};

} // namespace vendrix::test
