// Posing and drawing skeletons: 40 skeletons of 20 bones (a region per bone, one weighted mesh),
// each playing a looping animation that turns every bone along bezier curves, all from one atlas
// page. Reports the time to pose them (state update, apply, world transform, mesh update) and to
// pose and draw a 1080x1920 frame, with the frame's draw calls, beside a raw GL draw of one
// frame's triangles (raw_gl.h). Prints the ratios: the frame to the raw draw, and the posing to
// the frame. Run: build/bench/bench_skeleton
#include <filesystem>
#include <fstream>
#include <string>

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include "engine/files.h"
#include "engine/skeleton/animation_state.h"
#include "gl_stage.h"
#include "ratios.h"
#include "raw_gl.h"

using namespace vendrix::engine;
using namespace vendrix::engine::skeleton;
using vendrix::engine::bench::GlStage;

namespace {

constexpr int kSkeletons = 40;
constexpr int kBones = 20;

std::string skeletonText() {
    std::string bones = R"([{"name": "b0"})", slots = "[", skin = "{", anim = "{";
    for (int i = 1; i < kBones; ++i)
        bones += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "b)" +
                 std::to_string(i / 2) + R"(", "x": 18, "length": 18, "rotation": )" +
                 std::to_string(i % 2 ? 25 : -25) + "}";
    bones += "]";
    for (int i = 0; i < kBones; ++i) {
        std::string n = std::to_string(i);
        slots += std::string(i ? ", " : "") + R"({"name": "s)" + n + R"(", "bone": "b)" + n +
                 R"(", "attachment": "r"})";
        skin += std::string(i ? ", " : "") + R"("s)" + n +
                R"(": {"r": {"path": "part", "x": 9, "width": 20, "height": 10}})";
        anim +=
            std::string(i ? ", " : "") + R"("b)" + n +
            R"(": {"rotate": [{"value": -15, "curve": [0.3, -15, 0.6, 20]}, {"time": 0.9, "value": 20, "curve": [1.2, 20, 1.5, -15]}, {"time": 1.8, "value": -15}]})";
    }
    slots += R"(, {"name": "band", "bone": "b0", "attachment": "m"}])";
    skin += R"(, "band": {"m": {"type": "mesh", "path": "part", "uvs": [0, 0, 1, 0, 1, 1, 0, 1],
        "triangles": [0, 1, 2, 2, 3, 0], "vertices": [1, 0, 0, 5, 1, 2, 1, 0, 5, 0.5, 2, 0, 5, 0.5,
        2, 1, 0, -5, 0.5, 2, 0, -5, 0.5, 1, 0, 0, -5, 1]}}})";
    return R"({"skeleton": {"spine": "4.0.64"}, "bones": )" + bones + R"(, "slots": )" + slots +
           R"(, "skins": [{"name": "default", "attachments": )" + skin +
           R"(}], "animations": {"sway": {"bones": )" + anim + "}}}}";
}

struct Crowd {
    std::vector<SkeletonPtr> skeletons;
    std::vector<AnimationStatePtr> states;

    explicit Crowd(Group* parent) {
        auto dir = std::filesystem::temp_directory_path() / "vendrix_bench_skeleton";
        std::filesystem::create_directories(dir);
        setBaseDir(BaseDir::Temporary, dir);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, 0xff3080f0);
        IMG_SavePNG(s, (dir / "crowd.png").c_str());
        SDL_FreeSurface(s);
        std::ofstream(dir / "crowd.atlas")
            << "crowd.png\nsize: 64, 64\npart\n  bounds: 0, 0, 40, 20\n";
        std::string e;
        auto atlas = Atlas::load("crowd.atlas", BaseDir::Temporary, &e);
        auto data = atlas ? SkeletonJson(atlas).read(skeletonText(), "crowd.json", &e) : nullptr;
        if (!data) {
            fprintf(stderr, "%s\n", e.c_str());
            return;
        }
        auto stateData = std::make_shared<AnimationStateData>(data);
        for (int i = 0; i < kSkeletons; ++i) {
            auto sk = Skeleton::create(data);
            sk->scaleX = 2;
            sk->scaleY = -2;
            sk->group()->x = 120 + (i % 5) * 200;
            sk->group()->y = 200 + (i / 5) * 220;
            if (parent) parent->insert(sk->group());
            auto st = std::make_shared<AnimationState>(stateData);
            st->addAnimation(0, "sway", true, 0);
            st->update(i * 0.05); // out of step with each other
            skeletons.push_back(sk);
            states.push_back(st);
        }
    }
    // False (and the benchmark marked failed) when the skeleton did not load.
    bool loaded(benchmark::State& state) const {
        if (skeletons.empty()) state.SkipWithError("skeleton did not load");
        return !skeletons.empty();
    }
    void pose(double dt) {
        for (size_t i = 0; i < skeletons.size(); ++i) {
            states[i]->update(dt);
            states[i]->apply(*skeletons[i]);
            skeletons[i]->updateWorldTransform();
        }
    }
};

void BM_Pose40Skeletons(benchmark::State& state) {
    Crowd crowd(nullptr);
    if (!crowd.loaded(state)) return;
    for (auto _ : state)
        crowd.pose(1.0 / 60);
    state.counters["bones"] = kSkeletons * kBones;
}
BENCHMARK(BM_Pose40Skeletons)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_PoseAndDraw40Skeletons(benchmark::State& state) {
    GlStage s;
    if (!s.ready(state)) return;
    Crowd crowd(s.display->scenes().get());
    if (!crowd.loaded(state)) return;
    for (auto _ : state) {
        crowd.pose(1.0 / 60);
        s.drawFrame();
    }
    state.counters["drawCalls"] = s.renderer->stats().drawCalls;
    state.counters["triangles"] = s.renderer->stats().triangles;
}
BENCHMARK(BM_PoseAndDraw40Skeletons)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

// One posed frame of the crowd, recorded and drawn raw (raw_gl.h): the reference of the frame.
void BM_Draw40SkeletonsRawGl(benchmark::State& state) {
    GlStage s;
    if (!s.ready(state)) return;
    Crowd crowd(s.display->scenes().get());
    if (!crowd.loaded(state)) return;
    crowd.pose(1.0 / 60);
    s.drawFrame();
    vendrix::bench::timeRawFrames(state, *s.display);
}
BENCHMARK(BM_Draw40SkeletonsRawGl)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return vendrix::bench::runWithRatios(argc, argv,
                                         {{"BM_PoseAndDraw40Skeletons",
                                           "BM_Draw40SkeletonsRawGl",
                                           "a raw GL draw of one frame's triangles",
                                           0,
                                           false,
                                           "",
                                           {"drawCalls"}},
                                          {"BM_Pose40Skeletons", "BM_PoseAndDraw40Skeletons",
                                           "posing and drawing: the posing's share"}});
}
