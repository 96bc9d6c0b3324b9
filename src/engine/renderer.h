// The OpenGL ES 2.0 renderer: a window on desktop, SDL's offscreen driver (EGL on Mesa) when
// headless. Draws the stage in one pass, batching triangles that share texture, blend mode and
// clip: a draw joins an earlier batch of its kind when it overlaps nothing drawn since, so pictures
// and texts that alternate (tiles and their letters) still go in a few draws. Reads the frame back
// for PNG capture. Filtered and masked draws go through a
// second shader, one draw each; masks and snapshots render into offscreen targets (framebuffers);
// blur is two passes of a third shader.
#pragma once
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/texture.h"
#include "engine/render_context.h"

struct SDL_Window;

namespace vendrix::engine {

struct FrameStats {
    int drawCalls = 0;
    int triangles = 0;
};

class Renderer : public RenderContext {
  public:
    // headless: no visible window (the offscreen video driver is chosen when none is set).
    static std::unique_ptr<Renderer> create(int pixelW, int pixelH, bool headless,
                                            const std::string& title = "vendrix");
    // Starts the video system and begins loading the GL driver on a thread of its own, so a
    // start can do other work meanwhile; create() waits for it (and calls this itself when
    // nobody did). Until create() returns, the caller makes no other video or GL call. False
    // (with a console line) when the video system cannot start.
    static bool prepare(bool headless);
    // Waits for a prepared load that no renderer was made after, and gives the driver back.
    static void cancelPrepare();
    ~Renderer() override;

    void resize(int pixelW, int pixelH);
    // Clears to the bar colour and draws the stage.
    void renderFrame(const Display& display);
    void present();
    const FrameStats& stats() const { return m_stats; }
    // The last frame as straight-alpha RGBA rows, top row first.
    std::vector<uint8_t> readPixels() const;
    bool savePng(const std::filesystem::path& file) const;
    int width() const { return m_w; }
    int height() const { return m_h; }
    SDL_Window* window() const { return m_window; }

    // The renderer of the running game (nullptr before one exists). With none yet, asks the
    // maker installed for it (the game makes its renderer when first needed).
    static Renderer* current();
    static void setMaker(std::function<Renderer*()> maker);

    // An object rendered alone at pixelsPerUnit (0: the screen's), cropped to its content bounds.
    // The texture holds the pixels on the CPU side (premultiplied); nullptr when nothing shows.
    TexturePtr captureObject(const DisplayObject& object, double pixelsPerUnit = 0);
    // The same written as a PNG file (straight alpha).
    bool saveObjectPng(const DisplayObject& object, const std::filesystem::path& file,
                       double pixelsPerUnit = 0);
    // The same as a JPEG of quality 0..1 (SDL_image's writer takes 0..100), laid over an
    // opaque background (JPEG has no transparency). Written to a temporary file and renamed over
    // the target, so a reader never sees half a picture.
    bool saveObjectJpeg(const DisplayObject& object, const std::filesystem::path& file,
                        double quality, double pixelsPerUnit = 0, Color background = {1, 1, 1, 1});
    // Straight-alpha RGBA rows (top first) of a render target.
    std::vector<uint8_t> readTexture(const Texture& target);

    void addTriangles(const Texture* texture, BlendMode mode, const Vertex* verts, size_t numVerts,
                      const uint16_t* indices, size_t numIndices) override;
    void addEffectTriangles(const Texture* texture, BlendMode mode, const Vertex* verts,
                            size_t numVerts, const uint16_t* indices, size_t numIndices,
                            const EffectState& state) override;
    void pushClip(const Bounds& pixelRect) override;
    void popClip() override;
    std::optional<Bounds> currentClip() const override {
        if (m_clips.empty()) return std::nullopt;
        return m_clips.back();
    }
    bool beforeNextFrame(std::function<void(RenderContext&)> job) override;
    bool beginLayer(const Bounds& pixelRect) override;
    void endLayer(BlendMode mode, const EffectState& state) override;
    bool renderToTexture(Texture& target, const DisplayObject& object,
                         const Affine& objectToTargetPixels, double pixelsPerUnit) override;
    bool blurTexture(const Texture& src, Texture& dst, double hSizePx, double hSigmaPx,
                     double vSizePx, double vSigmaPx) override;
    void flush();

    struct Program {
        unsigned id = 0;
        int target = -1, flip = -1, tex = -1, mask = -1, useMask = -1, stages = -1, stage = -1;
        int maskRow0 = -1, maskRow1 = -1, localRow0 = -1, localRow1 = -1;
        int dir = -1, radius = -1, weights = -1;
    };

  private:
    Renderer() = default;
    bool init(int w, int h, bool headless, const std::string& title);
    void applyBlend(BlendMode m);
    void applyClip();
    void drawableSize(int& w, int& h) const;
    void beginUse(); // GL state every drawing entry point expects
    void useProgram(const Program& p);
    void drawBuffers(const Vertex* verts, size_t nv, const uint16_t* idx, size_t ni);
    // Copies into the streaming buffers, which keep their storage from frame to frame; returns
    // the byte offsets written at.
    void stream(const Vertex* verts, size_t nv, const uint16_t* idx, size_t ni, size_t& vOffset,
                size_t& iOffset);
    void setVertexLayout(size_t vOffset);

    // Where drawing goes: the screen (fbo 0) or an offscreen texture whose top-left is the pixel
    // (ox, oy) of the space the objects draw in.
    struct Target {
        unsigned fbo = 0;
        int ox = 0, oy = 0, tw = 1, th = 1;
        bool offscreen = false;
    };
    void pushTarget(const Target& t);
    void popTarget();
    void bindTarget();

    struct Layer {
        size_t pool;
        Bounds rect;
    };

    SDL_Window* m_window = nullptr;
    void* m_gl = nullptr;
    unsigned m_generation = 0;
    int m_w = 0, m_h = 0;
    unsigned m_vbo = 0, m_ibo = 0, m_white = 0;
    Program m_plain, m_effect, m_blur;
    const Program* m_current = nullptr;
    std::vector<Target> m_targets;
    std::vector<Layer> m_layers;
    struct PoolEntry {
        TexturePtr tex;
        bool inUse = false;
    };
    std::vector<PoolEntry> m_pool;
    TexturePtr m_blurTemp;
    double m_screenPpu = 1;

    struct PxRect {
        float x0, y0, x1, y1;
        // Triangles cover the pixels whose centres they hold, all inside their vertices' box. Two
        // draws meet when their boxes hold a pixel centre in common (a centre on an edge counts).
        bool meets(const PxRect& o) const {
            auto first = [](float a) { return std::ceil(a - 0.5f); };
            auto last = [](float b) { return std::floor(b - 0.5f); };
            return first(x0) <= last(o.x1) && first(o.x0) <= last(x1) && first(y0) <= last(o.y1) &&
                   first(o.y0) <= last(y1);
        }
    };
    struct Batch {
        const Texture* texture = nullptr; // nullptr: the white texel
        BlendMode blend = BlendMode::Normal;
        std::vector<Vertex> verts;
        std::vector<uint16_t> indices;
        std::vector<PxRect> rects; // the extent of each draw it holds
        PxRect extent{};
    };
    std::vector<Batch> m_batches; // storage kept; the first m_openBatches are pending
    size_t m_openBatches = 0;
    std::vector<Vertex> m_stageVerts;
    std::vector<uint16_t> m_stageIndices;
    size_t m_vboSize = 0, m_vboUsed = 0, m_iboSize = 0, m_iboUsed = 0;
    std::vector<Bounds> m_clips;
    bool m_clipDirty = true;
    FrameStats m_stats;
    std::vector<std::function<void(RenderContext&)>> m_beforeFrame;
};

} // namespace vendrix::engine
