// A board frame: a 7 x 9 letter grid at rest at 1080x1920 (background, shadows, hexagons,
// overlays, letters with their embossed copies, decorative cells) drawn by the renderer, beside a
// raw GL draw of exactly the same triangles, uploaded each frame and drawn one call per texture
// with a minimal shader. Both run in the same process on the same context.
//
// Beside them the board itself on a synthesised 7 x 9 level (14 answers on 7 cards): the frame
// time while a finger drags back and forth over a row (the drag handler, the tiles' colour and dip
// animations, the letters typed on the card, the frame drawn), and the time to build the board
// (puzzle model, deck, grid and restore).
// Run: build/bench/bench_board
#include <filesystem>
#include <map>

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include "board/FillWord.h"
#include "board/GridInfo.h"
#include "board/board_grid.h"
#include "board/letterTile.h"
#include "core/app_settings.h"
#include "core/comm/comm_device.h"
#include "core/comm/utils.h"
#include "engine/files.h"
#include "engine/image.h"
#include "engine/render_context.h"
#include "engine/runtime.h"
#include "gl_stage.h"

using namespace vendrix;
using namespace vendrix::engine;
using vendrix::engine::bench::GlStage;

namespace {

void buildBoard(GlStage& s) {
    setCurrentDevice(s.display->device());
    comm_device::recompute();
    auto board = Group::create(s.display->scenes().get());
    auto bg = ImageRect::create("res2/bgs/nature3.png", 1080, 1920, board.get());
    if (bg) bg->x = 540, bg->y = 960;
    const GridShape* shape = GridInfo::getGridInfo("g1_7_9");
    board_grid::GridOptions o;
    o.rows = shape->rows;
    o.cols = shape->cols;
    o.gridName = shape->name;
    const char* letters[] = {"ك", "ت", "ا", "ب", "م", "د", "ر", "س", "ة", "ه", "ن", "ي", "و",
                             "ل", "ع", "ف", "ق", "ح", "ج", "ص", "ش", "ز", "خ", "ط", "غ"};
    for (int i = 1; i <= 63; ++i)
        if (i != 1 && i != 63) o.letters[i] = letters[(i * 7) % 25];
    o.width = 0.96 * 1080;
    o.bookName = "nature";
    auto g = board_grid::buildGrid(*board, o, 760, 1700);
    for (int i : {10, 11, 12, 13})
        std::dynamic_pointer_cast<letterTile>(g->getTileAtIndex(i))->solidColor(TileColors::GREEN);
    for (int i : {30, 31, 32})
        std::dynamic_pointer_cast<letterTile>(g->getTileAtIndex(i))
            ->setBgColor(TileColors::ORANGE, true, 1);
    Runtime::get().runVirtualFor(1000); // every animation has ended: the board at rest
}

struct Recorded {
    const Texture* texture;
    std::vector<Vertex> verts;
    std::vector<uint16_t> indices;
};

struct Recorder : RenderContext {
    std::vector<Recorded> draws;
    void addTriangles(const Texture* t, BlendMode, const Vertex* v, size_t nv, const uint16_t* ix,
                      size_t ni) override {
        draws.push_back({t, {v, v + nv}, {ix, ix + ni}});
    }
    void pushClip(const Bounds&) override {}
    void popClip() override {}
};

void BM_BoardFrame7x9(benchmark::State& state) {
    GlStage s;
    if (!s.ready(state)) return;
    buildBoard(s);
    s.drawFrame();
    for (auto _ : state)
        s.drawFrame();
    state.counters["drawCalls"] = s.renderer->stats().drawCalls;
    state.counters["triangles"] = s.renderer->stats().triangles;
    resetEngine();
}
BENCHMARK(BM_BoardFrame7x9)->Unit(benchmark::kMillisecond)->MinTime(2.0);

const char* kRawVs = R"(
attribute vec2 aPos;
attribute vec2 aUV;
attribute vec4 aColor;
varying vec2 vUV;
varying vec4 vColor;
void main() {
    vUV = aUV;
    vColor = vec4(aColor.rgb * aColor.a, aColor.a);
    vec2 p = aPos / vec2(1080.0, 1920.0);
    gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
)";
const char* kRawFs = R"(
precision mediump float;
uniform sampler2D uTex;
varying vec2 vUV;
varying vec4 vColor;
void main() { gl_FragColor = texture2D(uTex, vUV) * vColor; }
)";

GLuint rawProgram() {
    auto sh = [](GLenum type, const char* src) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        return s;
    };
    GLuint p = glCreateProgram();
    glAttachShader(p, sh(GL_VERTEX_SHADER, kRawVs));
    glAttachShader(p, sh(GL_FRAGMENT_SHADER, kRawFs));
    glBindAttribLocation(p, 0, "aPos");
    glBindAttribLocation(p, 1, "aUV");
    glBindAttribLocation(p, 2, "aColor");
    glLinkProgram(p);
    return p;
}

// The same triangles, one draw per texture, the draws of a texture in their order: the least
// a renderer could do for this frame (it ignores where pictures of different textures overlap).
void BM_RawBatchedSameQuads(benchmark::State& state) {
    GlStage s;
    if (!s.ready(state)) return;
    buildBoard(s);
    s.drawFrame(); // uploads every texture and fills the atlas
    Recorder rec;
    rec.pixelsPerUnit = s.display->area().scale;
    const Group& root = *s.display->rootPtr();
    root.draw(rec, s.display->contentToPixels() * root.localTransform(), 1.0);
    std::vector<const Texture*> order;
    std::map<const Texture*, std::pair<std::vector<Vertex>, std::vector<uint16_t>>> byTexture;
    for (auto& d : rec.draws) {
        auto& [v, ix] = byTexture[d.texture];
        if (v.empty()) order.push_back(d.texture);
        auto base = static_cast<uint16_t>(v.size());
        v.insert(v.end(), d.verts.begin(), d.verts.end());
        for (auto i : d.indices)
            ix.push_back(static_cast<uint16_t>(base + i));
    }
    std::vector<Vertex> allV;
    std::vector<uint16_t> allI;
    struct Range {
        GLuint tex;
        size_t vFirst, iFirst, iCount;
    };
    std::vector<Range> ranges;
    GLuint white = 0;
    glGenTextures(1, &white);
    const uint8_t px[4] = {255, 255, 255, 255};
    glBindTexture(GL_TEXTURE_2D, white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    for (auto* t : order) {
        auto& [v, ix] = byTexture[t];
        ranges.push_back(
            {t ? t->glId(currentGlGeneration()) : white, allV.size(), allI.size(), ix.size()});
        allV.insert(allV.end(), v.begin(), v.end());
        allI.insert(allI.end(), ix.begin(), ix.end());
    }
    GLuint prog = rawProgram(), vbo = 0, ibo = 0;
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, 1080, 1920);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(prog);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(allV.size() * sizeof(Vertex)),
                     allV.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(allI.size() * sizeof(uint16_t)), allI.data(),
                     GL_STREAM_DRAW);
        for (auto& r : ranges) {
            glBindTexture(GL_TEXTURE_2D, r.tex);
            const auto stride = static_cast<GLsizei>(sizeof(Vertex));
            auto at = [&](size_t f) {
                return reinterpret_cast<void*>(r.vFirst * sizeof(Vertex) + f);
            };
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, x)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, u)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(Vertex, r)));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.iCount), GL_UNSIGNED_SHORT,
                           reinterpret_cast<void*>(r.iFirst * sizeof(uint16_t)));
        }
        glFinish();
    }
    state.counters["drawCalls"] = static_cast<double>(ranges.size());
    state.counters["triangles"] = static_cast<double>(allI.size() / 3);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteTextures(1, &white);
    glDeleteProgram(prog);
    resetEngine();
}
BENCHMARK(BM_RawBatchedSameQuads)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A 7 x 9 level: each row holds two answers, cells 1-4 and 5-9, both answers of one card.
PuzzleRecord synthLevel() {
    const char* letters[] = {"ك", "ت", "ا", "ب", "م", "د", "ر", "س", "ة", "ه", "ن", "ي", "و",
                             "ل", "ع", "ف", "ق", "ح", "ج", "ص", "ش", "ز", "خ", "ط", "غ"};
    nlohmann::json clues = nlohmann::json::array();
    for (int r = 1; r <= 7; ++r) {
        for (auto [from, to] : {std::pair{1, 4}, std::pair{5, 9}}) {
            std::string answer;
            nlohmann::json cells = nlohmann::json::array();
            for (int c = from; c <= to; ++c) {
                const int index = (r - 1) * 9 + c;
                answer += letters[(index * 7) % 25];
                cells.push_back(index);
            }
            nlohmann::json e = {{"a", answer}, {"p", cells}};
            if (from == 1) e["q"] = "سؤال رقم " + std::to_string(r);
            clues.push_back(e);
        }
    }
    return {{"id", "bench79"}, {"rows", 7}, {"cols", 9}, {"clues", clues}};
}

struct BoardStage {
    std::filesystem::path docs;
    std::unique_ptr<FillPuzzle> puzzle;
    std::shared_ptr<FillWord> board;

    explicit BoardStage(GlStage& s) {
        setCurrentDevice(s.display->device());
        comm_device::recompute();
        comm_utils::init();
        // The level's save goes to a folder of its own, never the player's.
        docs = std::filesystem::temp_directory_path() / "vendrix-bench-board";
        std::filesystem::create_directories(docs);
        setBaseDir(BaseDir::Documents, docs);
        app_settings::reload();
        FillPuzzle::reloadSaver();
        // The same background as the grid-only frame, so the two figures compare.
        auto bg = ImageRect::create("res2/bgs/nature3.png", 1080, 1920, s.display->scenes().get());
        if (bg) bg->x = 540, bg->y = 960;
    }
    void build(GlStage& s) {
        if (board) {
            board->clearPuzzle();
            board->removeSelf();
        }
        puzzle = Puzzle::create(synthLevel()).puzzle;
        FillWord::BoardOptions o;
        o.parent = s.display->scenes().get();
        o.puzzle = puzzle.get();
        o.puzzleIndex = 40;
        o.top = 170;
        o.bottom = 1690;
        o.width = 0.96 * 1080;
        o.bookName = "nature";
        board = FillWord::create(o);
    }
    ~BoardStage() {
        if (board) board->clearPuzzle();
        board.reset();
        resetEngine();
        std::error_code ec;
        std::filesystem::remove_all(docs, ec);
    }
};

void BM_FillWordDragFrame7x9(benchmark::State& state) {
    GlStage s;
    if (!s.ready(state)) return;
    BoardStage b(s);
    b.build(s);
    Runtime::get().runVirtualFor(3000); // the grid and the cards have come in
    // The finger goes 1 -> 4 along row 1 and back, one cell a frame.
    const int cols[] = {2, 3, 4, 3, 2, 1};
    b.board->handler.onTouch("began", 1, 1);
    size_t i = 0;
    for (auto _ : state) {
        b.board->handler.onTouch("moved", 1, cols[i++ % 6]);
        Runtime::get().stepVirtual();
        s.drawFrame();
    }
    b.board->handler.onTouch("cancelled", -1, -1);
    state.counters["drawCalls"] = s.renderer->stats().drawCalls;
    state.counters["triangles"] = s.renderer->stats().triangles;
}
BENCHMARK(BM_FillWordDragFrame7x9)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FillWordBuild7x9(benchmark::State& state) {
    GlStage s;
    if (!s.ready(state)) return;
    BoardStage b(s);
    for (auto _ : state) {
        b.build(s);
        benchmark::DoNotOptimize(b.board.get());
    }
}
BENCHMARK(BM_FillWordBuild7x9)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
