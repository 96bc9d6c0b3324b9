// The OpenGL ES 2.0 renderer: a window on desktop, SDL's offscreen driver (EGL on Mesa) when
// headless. Draws the stage in one pass, batching consecutive triangles that share texture, blend
// mode and clip, and reads the frame back for PNG capture.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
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

    void addTriangles(const Texture* texture, BlendMode mode, const Vertex* verts, size_t numVerts,
                      const uint16_t* indices, size_t numIndices) override;
    void pushClip(const Bounds& pixelRect) override;
    void popClip() override;
    void flush();

  private:
    Renderer() = default;
    bool init(int w, int h, bool headless, const std::string& title);
    void applyBlend(BlendMode m);
    void applyClip();

    SDL_Window* m_window = nullptr;
    void* m_gl = nullptr;
    unsigned m_generation = 0;
    int m_w = 0, m_h = 0;
    unsigned m_program = 0, m_vbo = 0, m_ibo = 0, m_white = 0;
    int m_locViewport = -1, m_locTex = -1;

    std::vector<Vertex> m_verts;
    std::vector<uint16_t> m_indices;
    const Texture* m_batchTexture = nullptr;
    BlendMode m_batchBlend = BlendMode::Normal;
    std::vector<Bounds> m_clips;
    bool m_clipDirty = true;
    FrameStats m_stats;
};

} // namespace vendrix::engine
