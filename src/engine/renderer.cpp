#include "engine/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <GLES2/gl2.h>
#include <SDL.h>
#include <SDL_image.h>

#include "engine/log.h"
#include "engine/texture.h"

namespace vendrix::engine {

namespace {

const char* kVertexShader = R"(
attribute vec2 aPos;
attribute vec2 aUV;
attribute float aTex;
attribute vec4 aColor;
uniform vec2 uViewport;
varying vec2 vUV;
varying float vTex;
varying vec4 vColor;
void main() {
    vUV = aUV;
    vTex = aTex;
    vColor = vec4(aColor.rgb * aColor.a, aColor.a);
    gl_Position = vec4(aPos.x / uViewport.x * 2.0 - 1.0, 1.0 - aPos.y / uViewport.y * 2.0, 0.0, 1.0);
}
)";

const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D uTex;
varying vec2 vUV;
varying float vTex;
varying vec4 vColor;
void main() {
    vec4 t = texture2D(uTex, vUV);
    gl_FragColor = mix(vColor, t * vColor, vTex);
}
)";

unsigned compile(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[1024];
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        logLine(std::string("shader compile failed: ") + buf);
    }
    return s;
}

constexpr size_t kMaxBatchVerts = 65000;

} // namespace

std::unique_ptr<Renderer> Renderer::create(int w, int h, bool headless, const std::string& title) {
    std::unique_ptr<Renderer> r(new Renderer());
    if (!r->init(w, h, headless, title)) return nullptr;
    return r;
}

bool Renderer::init(int w, int h, bool headless, const std::string& title) {
    if (headless && !std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        logLine(std::string("video init failed: ") + SDL_GetError());
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | (headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE);
    int winW = w, winH = h;
    if (!headless) {
        // Fit a phone-sized screen on a desktop monitor, keeping its aspect.
        SDL_DisplayMode dm;
        if (SDL_GetDesktopDisplayMode(0, &dm) == 0 && dm.h > 0) {
            double k = std::min(1.0, 0.9 * dm.h / h);
            winW = static_cast<int>(w * k);
            winH = static_cast<int>(h * k);
        }
    }
    m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW,
                                winH, flags);
    if (!m_window) {
        logLine(std::string("window creation failed: ") + SDL_GetError());
        return false;
    }
    m_gl = SDL_GL_CreateContext(m_window);
    if (!m_gl) {
        logLine(std::string("GL context creation failed: ") + SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(m_window, m_gl);
    SDL_GL_SetSwapInterval(headless ? 0 : 1);
    bumpGlGeneration();
    m_generation = currentGlGeneration();

    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    m_program = glCreateProgram();
    glAttachShader(m_program, vs);
    glAttachShader(m_program, fs);
    glBindAttribLocation(m_program, 0, "aPos");
    glBindAttribLocation(m_program, 1, "aUV");
    glBindAttribLocation(m_program, 2, "aTex");
    glBindAttribLocation(m_program, 3, "aColor");
    glLinkProgram(m_program);
    GLint ok = 0;
    glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
    if (!ok) {
        logLine("GL program link failed");
        return false;
    }
    glDeleteShader(vs);
    glDeleteShader(fs);
    m_locViewport = glGetUniformLocation(m_program, "uViewport");
    m_locTex = glGetUniformLocation(m_program, "uTex");
    glGenBuffers(1, &m_vbo);
    glGenBuffers(1, &m_ibo);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &m_white);
    glBindTexture(GL_TEXTURE_2D, m_white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    resize(w, h);
    return true;
}

Renderer::~Renderer() {
    if (m_gl) {
        glDeleteBuffers(1, &m_vbo);
        glDeleteBuffers(1, &m_ibo);
        glDeleteTextures(1, &m_white);
        glDeleteProgram(m_program);
        SDL_GL_DeleteContext(m_gl);
        // Texture names of this context are gone with it.
        bumpGlGeneration();
    }
    if (m_window) SDL_DestroyWindow(m_window);
}

void Renderer::resize(int w, int h) {
    m_w = w;
    m_h = h;
    // The drawable is the window in a window run; headless the offscreen surface is resized too.
    if (m_window) SDL_SetWindowSize(m_window, w, h);
}

void Renderer::renderFrame(const Display& display) {
    int dw = m_w, dh = m_h;
    if (m_window) SDL_GL_GetDrawableSize(m_window, &dw, &dh);
    glViewport(0, 0, dw, dh);
    glClearColor(0, 0, 0, 1);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glUseProgram(m_program);
    glUniform2f(m_locViewport, static_cast<float>(m_w), static_cast<float>(m_h));
    glUniform1i(m_locTex, 0);
    glActiveTexture(GL_TEXTURE0);
    m_stats = {};
    m_clips.clear();
    m_clipDirty = true;
    m_batchTexture = nullptr;
    m_batchBlend = BlendMode::Normal;
    blend = BlendMode::Normal;
    // The drawable can be smaller than the logical size (desktop window fitted on the monitor).
    Affine toPixels = Affine::scale(static_cast<double>(dw) / m_w, static_cast<double>(dh) / m_h) *
                      display.contentToPixels();
    glUniform2f(m_locViewport, static_cast<float>(dw), static_cast<float>(dh));
    const Group& root = *display.rootPtr();
    if (root.isVisible) root.draw(*this, toPixels * root.localTransform(), 1.0);
    flush();
}

void Renderer::present() {
    if (m_window) SDL_GL_SwapWindow(m_window);
}

void Renderer::applyBlend(BlendMode m) {
    switch (m) {
    case BlendMode::Normal:
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BlendMode::Add:
        glBlendFunc(GL_ONE, GL_ONE);
        break;
    case BlendMode::Multiply:
        glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BlendMode::Screen:
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
        break;
    }
}

void Renderer::applyClip() {
    if (!m_clipDirty) return;
    m_clipDirty = false;
    if (m_clips.empty()) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const Bounds& b = m_clips.back();
    glEnable(GL_SCISSOR_TEST);
    int dw = m_w, dh = m_h;
    if (m_window) SDL_GL_GetDrawableSize(m_window, &dw, &dh);
    if (b.empty()) {
        glScissor(0, 0, 0, 0);
        return;
    }
    int x0 = static_cast<int>(std::floor(b.xMin)), x1 = static_cast<int>(std::ceil(b.xMax));
    int y0 = static_cast<int>(std::floor(b.yMin)), y1 = static_cast<int>(std::ceil(b.yMax));
    glScissor(x0, dh - y1, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

void Renderer::pushClip(const Bounds& r) {
    flush();
    Bounds b = r;
    if (!m_clips.empty()) {
        const Bounds& c = m_clips.back();
        b.xMin = std::max(b.xMin, c.xMin);
        b.yMin = std::max(b.yMin, c.yMin);
        b.xMax = std::min(b.xMax, c.xMax);
        b.yMax = std::min(b.yMax, c.yMax);
    }
    m_clips.push_back(b);
    m_clipDirty = true;
}

void Renderer::popClip() {
    flush();
    if (!m_clips.empty()) m_clips.pop_back();
    m_clipDirty = true;
}

void Renderer::addTriangles(const Texture* texture, BlendMode mode, const Vertex* verts, size_t nv,
                            const uint16_t* idx, size_t ni) {
    if (nv == 0 || ni == 0) return;
    bool textureClash = texture && m_batchTexture && texture != m_batchTexture;
    if (textureClash || mode != m_batchBlend || m_verts.size() + nv > kMaxBatchVerts) flush();
    if (texture) m_batchTexture = texture;
    m_batchBlend = mode;
    uint16_t base = static_cast<uint16_t>(m_verts.size());
    m_verts.insert(m_verts.end(), verts, verts + nv);
    for (size_t i = 0; i < ni; ++i)
        m_indices.push_back(static_cast<uint16_t>(base + idx[i]));
}

void Renderer::flush() {
    if (m_indices.empty()) {
        m_verts.clear();
        m_batchTexture = nullptr;
        return;
    }
    applyClip();
    applyBlend(m_batchBlend);
    GLuint tex = m_batchTexture ? m_batchTexture->glId(m_generation) : m_white;
    glBindTexture(GL_TEXTURE_2D, tex);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_verts.size() * sizeof(Vertex)),
                 m_verts.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(m_indices.size() * sizeof(uint16_t)), m_indices.data(),
                 GL_STREAM_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, tex)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, r)));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_indices.size()), GL_UNSIGNED_SHORT,
                   nullptr);
    m_stats.drawCalls++;
    m_stats.triangles += static_cast<int>(m_indices.size() / 3);
    m_verts.clear();
    m_indices.clear();
    m_batchTexture = nullptr;
}

std::vector<uint8_t> Renderer::readPixels() const {
    int dw = m_w, dh = m_h;
    if (m_window) SDL_GL_GetDrawableSize(m_window, &dw, &dh);
    std::vector<uint8_t> px(static_cast<size_t>(dw) * dh * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, dw, dh, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL rows run bottom-up; the screen is opaque, so premultiplied equals straight here.
    std::vector<uint8_t> out(px.size());
    size_t row = static_cast<size_t>(dw) * 4;
    for (int y = 0; y < dh; ++y)
        std::copy_n(px.data() + (dh - 1 - y) * row, row, out.data() + y * row);
    for (size_t i = 3; i < out.size(); i += 4)
        out[i] = 255;
    return out;
}

bool Renderer::savePng(const std::filesystem::path& file) const {
    int dw = m_w, dh = m_h;
    if (m_window) SDL_GL_GetDrawableSize(m_window, &dw, &dh);
    auto px = readPixels();
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(px.data(), dw, dh, 32, dw * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    bool ok = IMG_SavePNG(s, file.c_str()) == 0;
    SDL_FreeSurface(s);
    if (!ok) logLine("could not save " + file.string());
    return ok;
}

} // namespace vendrix::engine
