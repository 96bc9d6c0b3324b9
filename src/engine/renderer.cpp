/*
 * Turns triangles from display objects into GLES2 draw calls on an SDL window and on offscreen
 * textures. Plain triangles collect in open batches that flush uploads and draws; a change of
 * clip, target or program flushes first, so pending triangles keep the state they were added
 * under. The target stack links the rest: beginUse puts the screen at its bottom, layers,
 * snapshots and blur passes push textures on top, and an empty stack means no frame is running.
 * init must succeed before anything is drawn, and renderFrame comes before present. Captures pass
 * through renderToTexture and readTexture before the image writers get them.
 */
#include "engine/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <utility>

#include <GLES2/gl2.h>
#include <SDL.h>
#include <SDL_image.h>

#include "engine/effects.h"
#include "engine/glyph_atlas.h"
#include "engine/log.h"
#include "engine/texture.h"

namespace vendrix::engine {

namespace {

// Set as the last step of a successful init and cleared by that renderer's destructor, so a
// half-built renderer is not handed out by current().
Renderer* g_current = nullptr;
// Called by current() while no renderer exists; its return value is not used, since init registers
// the new renderer in g_current itself.
std::function<Renderer*()> g_maker;

// The GL driver loading ahead of the first window: SDL_GL_LoadLibrary holds the library for the
// window to come, which then takes its own hold; the early one is given back once it has.
struct DriverLoad {
    std::thread thread;
    bool held = false; // written by the thread, read after it is joined
    // Destroying a std::thread that is still joinable ends the program, so a load nobody waited
    // for is joined here.
    ~DriverLoad() {
        if (thread.joinable()) thread.join();
    }
    // Waits for the load; true when this load holds the library.
    bool finish() {
        if (thread.joinable()) thread.join();
        // The exchange clears the flag, so the hold is reported once: a second finish() returns
        // false and the library is not unloaded twice for one load.
        return std::exchange(held, false);
    }
};

// One shared load for prepare, cancelPrepare and init. The local static is built on first use and
// destroyed at exit, where its destructor joins a leftover thread.
DriverLoad& driverLoad() {
    static DriverLoad d;
    return d;
}

// Pixel positions map into the current target: the screen (y down, flip 1) or an offscreen
// texture stored top row first (flip -1), so every texture is sampled the same way.
const char* kVertexShader = R"(
attribute vec2 aPos;
attribute vec2 aUV;
attribute vec4 aColor;
uniform vec4 uTarget;
uniform float uFlip;
varying vec2 vUV;
varying vec4 vColor;
void main() {
    vUV = aUV;
    vColor = vec4(aColor.rgb * aColor.a, aColor.a);
    vec2 p = (aPos - uTarget.xy) / uTarget.zw;
    gl_Position = vec4(p.x * 2.0 - 1.0, uFlip * (1.0 - p.y * 2.0), 0.0, 1.0);
}
)";

// Texels and the vertex colour arrive premultiplied, so one multiplication tints and fades at
// once: a tint with alpha 0.5 halves all four channels.
const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D uTex;
varying vec2 vUV;
varying vec4 vColor;
void main() {
    gl_FragColor = texture2D(uTex, vUV) * vColor;
}
)";

// Mask and local coordinates are worked out from the pixel position, not from aUV, so they do not
// depend on which part of a texture the triangles sample. Each row is dotted with (x, y, 1), which
// is one line of an affine transform.
const char* kEffectVertexShader = R"(
attribute vec2 aPos;
attribute vec2 aUV;
attribute vec4 aColor;
uniform vec4 uTarget;
uniform float uFlip;
uniform vec3 uMaskRow0;
uniform vec3 uMaskRow1;
uniform vec3 uLocalRow0;
uniform vec3 uLocalRow1;
varying vec2 vUV;
varying vec4 vColor;
varying vec2 vMaskUV;
varying vec2 vLocal;
void main() {
    vUV = aUV;
    vColor = vec4(aColor.rgb * aColor.a, aColor.a);
    vec3 q = vec3(aPos, 1.0);
    vMaskUV = vec2(dot(uMaskRow0, q), dot(uMaskRow1, q));
    vLocal = vec2(dot(uLocalRow0, q), dot(uLocalRow1, q));
    vec2 p = (aPos - uTarget.xy) / uTarget.zw;
    gl_Position = vec4(p.x * 2.0 - 1.0, uFlip * (1.0 - p.y * 2.0), 0.0, 1.0);
}
)";

// Up to four filter stages, three vec4 each: (kind, params...), then two colours or more params.
// Kinds: 1 exposure, 2 brightness, 3 greyscale, 4 desaturate, 5 two-tone, 6 iris, 7 hue rotation
// (the angle in radians), 8 saturate.
const char* kEffectFragmentShader = R"(
precision mediump float;
uniform sampler2D uTex;
uniform sampler2D uMask;
uniform float uUseMask;
uniform float uStages;
uniform vec4 uStage[12];
varying vec2 vUV;
varying vec4 vColor;
varying vec2 vMaskUV;
varying vec2 vLocal;
const vec3 kLum = vec3(0.2126, 0.7152, 0.0722);
void main() {
    vec4 c = texture2D(uTex, vUV) * vColor;
    for (int i = 0; i < 4; ++i) {
        if (float(i) >= uStages) break;
        vec4 s0 = uStage[i * 3];
        vec4 s1 = uStage[i * 3 + 1];
        vec4 s2 = uStage[i * 3 + 2];
        float a = c.a;
        vec3 rgb = a > 0.0 ? c.rgb / a : vec3(0.0);
        float kind = s0.x;
        if (kind < 1.5) {
            rgb *= pow(2.0, s0.y);
        } else if (kind < 2.5) {
            rgb += vec3(s0.y);
        } else if (kind < 3.5) {
            rgb = vec3(dot(rgb, kLum));
        } else if (kind < 4.5) {
            rgb = mix(rgb, vec3(dot(rgb, kLum)), s0.y);
        } else if (kind < 5.5) {
            float l = dot(clamp(rgb, 0.0, 1.0), kLum);
            vec4 d = mix(s1, s2, l);
            rgb = d.rgb;
            a *= d.a;
        } else if (kind < 6.5) {
            vec2 d = vLocal - s0.yz;
            d.x *= s1.x;
            a *= smoothstep(s0.w, s0.w + max(s1.y, 0.0001), length(d));
        } else if (kind < 7.5) {
            // The luminance-keeping turn round the grey axis of the usual colour matrix.
            float co = cos(s0.y), si = sin(s0.y);
            mat3 m = mat3(0.213 + co * 0.787 - si * 0.213, 0.213 - co * 0.213 + si * 0.143,
                          0.213 - co * 0.213 - si * 0.787,
                          0.715 - co * 0.715 - si * 0.715, 0.715 + co * 0.285 + si * 0.140,
                          0.715 - co * 0.715 + si * 0.715,
                          0.072 - co * 0.072 + si * 0.928, 0.072 - co * 0.072 - si * 0.283,
                          0.072 + co * 0.928 + si * 0.072);
            rgb = m * rgb;
        } else {
            rgb = mix(vec3(dot(rgb, kLum)), rgb, s0.y);
        }
        c = vec4(clamp(rgb, 0.0, 1.0) * a, a);
    }
    if (uUseMask > 0.5) {
        vec2 m = vMaskUV;
        float inside = step(0.0, m.x) * step(m.x, 1.0) * step(0.0, m.y) * step(m.y, 1.0);
        vec4 mt = texture2D(uMask, clamp(m, 0.0, 1.0));
        c *= dot(mt.rgb, vec3(0.299, 0.587, 0.114)) * inside;
    }
    gl_FragColor = c;
}
)";

// One direction of a separable Gaussian: weights[0] is the centre tap.
const char* kBlurFragmentShader = R"(
precision mediump float;
uniform sampler2D uTex;
uniform vec2 uDir;
uniform float uRadius;
uniform float uWeights[32];
varying vec2 vUV;
void main() {
    vec4 sum = texture2D(uTex, vUV) * uWeights[0];
    for (int i = 1; i < 32; ++i) {
        if (float(i) > uRadius) break;
        vec2 o = uDir * float(i);
        sum += (texture2D(uTex, vUV + o) + texture2D(uTex, vUV - o)) * uWeights[i];
    }
    gl_FragColor = sum;
}
)";

// Returns the shader name even when compiling failed; the error is logged here, and the link step
// that follows then fails and tells the caller.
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

// Builds a program and looks up its uniforms. One Program struct serves all three shader pairs: a
// uniform a shader lacks gets location -1, which GL ignores when it is set.
bool link(Renderer::Program& p, const char* vsSrc, const char* fsSrc) {
    GLuint vs = compile(GL_VERTEX_SHADER, vsSrc);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fsSrc);
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    // Attribute slots take effect at link time, so they are bound before glLinkProgram. All
    // programs share slots 0, 1 and 2, which setVertexLayout relies on.
    glBindAttribLocation(p.id, 0, "aPos");
    glBindAttribLocation(p.id, 1, "aUV");
    glBindAttribLocation(p.id, 2, "aColor");
    glLinkProgram(p.id);
    // The linked program keeps what it needs; an attached shader is only marked for deletion and
    // goes away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[1024];
        glGetProgramInfoLog(p.id, sizeof buf, nullptr, buf);
        logLine(std::string("GL program link failed: ") + buf);
        return false;
    }
    auto loc = [&](const char* n) { return glGetUniformLocation(p.id, n); };
    p.target = loc("uTarget");
    p.flip = loc("uFlip");
    p.tex = loc("uTex");
    p.mask = loc("uMask");
    p.useMask = loc("uUseMask");
    p.stages = loc("uStages");
    p.stage = loc("uStage");
    p.maskRow0 = loc("uMaskRow0");
    p.maskRow1 = loc("uMaskRow1");
    p.localRow0 = loc("uLocalRow0");
    p.localRow1 = loc("uLocalRow1");
    p.dir = loc("uDir");
    p.radius = loc("uRadius");
    p.weights = loc("uWeights");
    // glUniform1i writes to the program in use, so it is made current first. Sampler units never
    // change afterwards: the picture is on unit 0, the mask on unit 1.
    glUseProgram(p.id);
    glUniform1i(p.tex, 0);
    if (p.mask >= 0) glUniform1i(p.mask, 1);
    return true;
}

// Splits the transform into the two rows the effect vertex shader dots with (x, y, 1): x' = a*x +
// c*y + tx and y' = b*x + d*y + ty.
void setRows(int row0, int row1, const Affine& m) {
    glUniform3f(row0, static_cast<float>(m.a), static_cast<float>(m.c), static_cast<float>(m.tx));
    glUniform3f(row1, static_cast<float>(m.b), static_cast<float>(m.d), static_cast<float>(m.ty));
}

constexpr size_t kMaxBatchVerts = 65535; // 16-bit indices
// A grid of tiles of many layers and pictures (the friends dialog) keeps a few dozen batches open;
// a draw looks far enough back to join its layer's batch past the other tiles.
constexpr size_t kMaxOpenBatches = 128;
constexpr size_t kLookBackBatches = 64;
// A batch with more draws than this is taken as touched once its extent meets the new draw, which
// bounds the cost of the overlap test; the price is at most an extra batch.
constexpr size_t kMaxRectsChecked = 512;
// Upper limit for each side of layer and capture textures, in pixels.
constexpr int kMaxTargetPx = 4096;

// For positive values: roundUp(130, 64) is 193 / 64 * 64 = 192. Layer textures get such stepped
// sizes, so layers of slightly different size can share one.
int roundUp(int v, int step) {
    return (v + step - 1) / step * step;
}

} // namespace

// May run the maker to create a renderer on demand; still returns null when there is no maker or
// it did not produce one.
Renderer* Renderer::current() {
    if (!g_current && g_maker) g_maker();
    return g_current;
}

void Renderer::setMaker(std::function<Renderer*()> maker) {
    g_maker = std::move(maker);
}

// Returns null when init fails; the unique_ptr then runs the destructor, which releases the window
// and context as far as they were made.
std::unique_ptr<Renderer> Renderer::create(int w, int h, bool headless, const std::string& title) {
    std::unique_ptr<Renderer> r(new Renderer());
    if (!r->init(w, h, headless, title)) return nullptr;
    return r;
}

// Starts loading the GL driver on a thread, so the caller can go on with other work until init
// needs it. Calling it again while that thread has not been joined does nothing; init calls it
// too, so calling it beforehand is optional.
bool Renderer::prepare(bool headless) {
    auto& load = driverLoad();
    if (load.thread.joinable()) return true;
    // A video driver chosen through the environment takes precedence over the offscreen one.
    if (headless && !std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // Video is started on the calling thread, before the loader thread exists; a failure here
    // means no thread is started.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        logLine(std::string("video init failed: ") + SDL_GetError());
        return false;
    }
    // The driver picks its configuration from these as it loads.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A failed load is left to the window's own, which reports it.
    load.thread = std::thread([&load] { load.held = SDL_GL_LoadLibrary(nullptr) == 0; });
    return true;
}

// For a prepared load that no window will follow: waits for the thread, then gives the library
// back if the load succeeded.
void Renderer::cancelPrepare() {
    if (driverLoad().finish()) SDL_GL_UnloadLibrary();
}

// Creates window, context, programs, buffers and the white texel, in that order because each needs
// the one before. Any failure returns false and leaves what was made to the destructor.
bool Renderer::init(int w, int h, bool headless, const std::string& title) {
    if (!prepare(headless)) return false;
    // The thread must have finished before the window is created, because both use SDL's GL
    // library state.
    const bool held = driverLoad().finish();
    Uint32 flags = SDL_WINDOW_OPENGL | (headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE);
    int winW = w, winH = h;
    if (!headless) {
        // Fit a phone-sized screen on a desktop monitor, keeping its aspect.
        SDL_DisplayMode dm;
        if (SDL_GetDesktopDisplayMode(0, &dm) == 0 && dm.h > 0) {
            // The factor never enlarges. With h = 2400 on a monitor 1080 high it is 0.9 * 1080 /
            // 2400 = 0.405, so a width of 1080 becomes 437.
            double k = std::min(1.0, 0.9 * dm.h / h);
            winW = static_cast<int>(w * k);
            winH = static_cast<int>(h * k);
        }
    }
    m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW,
                                winH, flags);
    // Done before the window is checked, so the early hold is given back on the failure path as
    // well.
    if (held) SDL_GL_UnloadLibrary();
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
    // Headless runs do not wait for a display refresh; a visible window is paced by vsync.
    SDL_GL_SetSwapInterval(headless ? 0 : 1);
    // A new context starts a new generation. Textures are asked for their GL names with this
    // number, so names made in an earlier context can be told from current ones.
    bumpGlGeneration();
    m_generation = currentGlGeneration();

    // The chain stops at the first program that fails; link has already logged the reason.
    if (!link(m_plain, kVertexShader, kFragmentShader) ||
        !link(m_effect, kEffectVertexShader, kEffectFragmentShader) ||
        !link(m_blur, kVertexShader, kBlurFragmentShader))
        return false;
    glGenBuffers(1, &m_vbo);
    glGenBuffers(1, &m_ibo);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &m_white);
    glBindTexture(GL_TEXTURE_2D, m_white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minification filter expects mipmaps, and a texture without them would sample as
    // black, so a plain filter has to be set even for one texel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The logical size stays the device's; a window keeps the size it was fitted to above, and
    // the frame is scaled into it.
    m_w = w;
    m_h = h;
    g_current = this;
    return true;
}

Renderer::~Renderer() {
    // GL objects can be deleted only while their context lives, so the buffers, pooled layers,
    // blur texture and programs go first, then the context, then the window.
    if (m_gl) {
        glDeleteBuffers(1, &m_vbo);
        glDeleteBuffers(1, &m_ibo);
        glDeleteTextures(1, &m_white);
        m_pool.clear();
        m_blurTemp.reset();
        glDeleteProgram(m_plain.id);
        glDeleteProgram(m_effect.id);
        glDeleteProgram(m_blur.id);
        SDL_GL_DeleteContext(m_gl);
        // Texture names of this context are gone with it.
        bumpGlGeneration();
    }
    if (m_window) SDL_DestroyWindow(m_window);
    if (g_current == this) g_current = nullptr;
}

// Changes the logical size that content is laid out in. The real pixel size is asked for
// separately through drawableSize, since the window system may settle on another.
void Renderer::resize(int w, int h) {
    m_w = w;
    m_h = h;
    // The drawable is the window in a window run; headless the offscreen surface is resized too.
    if (m_window) SDL_SetWindowSize(m_window, w, h);
}

// The size in real pixels: the window's drawable when there is a window, otherwise the logical
// size. Viewports and screen read-backs use this one.
void Renderer::drawableSize(int& dw, int& dh) const {
    dw = m_w;
    dh = m_h;
    if (m_window) SDL_GL_GetDrawableSize(m_window, &dw, &dh);
}

// Brings GL and the bookkeeping to a known start: no clips or layers, no pending batches, the
// screen as the only target. Batches still open are dropped, not drawn, so it must not be called
// in the middle of a frame.
void Renderer::beginUse() {
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    // Forgetting the program makes the useProgram call below bind it for real, whatever program GL
    // was left with.
    m_current = nullptr;
    m_clips.clear();
    m_clipDirty = true;
    m_openBatches = 0;
    blend = BlendMode::Normal;
    int dw, dh;
    drawableSize(dw, dh);
    m_targets.clear();
    m_layers.clear();
    // The bottom entry: framebuffer 0, origin (0, 0), the drawable's size, not offscreen.
    // popTarget never removes it.
    m_targets.push_back({0, 0, 0, dw, dh, false});
    bindTarget();
    useProgram(m_plain);
}

// Accepts the request even for an empty job, which is simply not queued.
bool Renderer::beforeNextFrame(std::function<void(RenderContext&)> job) {
    if (job) m_beforeFrame.push_back(std::move(job));
    return true;
}

// Draws one whole frame: queued offscreen jobs, clear, the display tree, then the last flush. It
// does not show the result; present does.
void Renderer::renderFrame(const Display& display) {
    // Offscreen work asked for during the last frame, before the screen's drawing begins.
    auto jobs = std::move(m_beforeFrame);
    // The queue is emptied before the jobs run, so a job that asks for more work queues it for the
    // following frame instead of lengthening this loop.
    m_beforeFrame.clear();
    // The target stack is empty at this point, so jobs that render or blur set up and tear down
    // their own state through beginUse.
    for (auto& job : jobs)
        job(*this);
    int dw, dh;
    drawableSize(dw, dh);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, dw, dh);
    glClearColor(0, 0, 0, 1);
    // A scissor left on from earlier work would limit the clear to its rectangle.
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    beginUse();
    GlyphAtlas::get().beginFrame();
    // Reset after the jobs ran, so the counts cover the drawing of the screen and not the queued
    // offscreen work.
    m_stats = {};
    // The drawable can be smaller than the logical size (desktop window fitted on the monitor).
    Affine toPixels = Affine::scale(static_cast<double>(dw) / m_w, static_cast<double>(dh) / m_h) *
                      display.contentToPixels();
    // Follows the same shrink as the transform: with a logical width of 1080 and a drawable of
    // 540, text and snapshots are made at half the resolution.
    m_screenPpu = display.area().scale * dw / m_w;
    pixelsPerUnit = m_screenPpu;
    const Group& root = *display.rootPtr();
    if (root.isVisible) root.draw(*this, toPixels * root.localTransform(), 1.0);
    // Triangles from the end of the tree are still waiting in open batches; they must be drawn
    // before the glyph atlas ends its frame.
    flush();
    GlyphAtlas::get().endFrame();
    // The empty stack is what tells renderToTexture, blurTexture and captureObject that they are
    // called between frames.
    m_targets.clear();
    m_current = nullptr;
    // Keep a few layer textures for the next frame; drop the rest.
    while (m_pool.size() > 6)
        m_pool.pop_back();
}

// Switches program only when needed but writes the target uniforms each time: they belong to the
// program, and the target may have changed since it was last used.
void Renderer::useProgram(const Program& p) {
    if (m_current != &p) {
        glUseProgram(p.id);
        m_current = &p;
    }
    const Target& t = m_targets.back();
    // Maps the target's pixel rectangle to clip space. For a layer at x = 100 and 200 wide, pixel
    // 150 gives (150 - 100) / 200 = 0.25, which is -0.5 in clip space.
    glUniform4f(p.target, static_cast<float>(t.ox), static_cast<float>(t.oy),
                static_cast<float>(t.tw), static_cast<float>(t.th));
    glUniform1f(p.flip, t.offscreen ? -1.f : 1.f);
}

// Makes the top of the stack the place GL draws to. The scissor depends on the target's origin,
// height and row order, so it is marked for recomputing.
void Renderer::bindTarget() {
    const Target& t = m_targets.back();
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glViewport(0, 0, t.tw, t.th);
    m_clipDirty = true;
    if (m_current) useProgram(*m_current);
}

// Pending triangles belong to the old target, so they are flushed before the new one is bound.
void Renderer::pushTarget(const Target& t) {
    flush();
    m_targets.push_back(t);
    bindTarget();
}

// Draws what was added for the top target into it, then returns to the one below. The bottom
// target stays even if pops outnumber pushes.
void Renderer::popTarget() {
    flush();
    if (m_targets.size() > 1) m_targets.pop_back();
    bindTarget();
}

void Renderer::present() {
    if (m_window) SDL_GL_SwapWindow(m_window);
}

void Renderer::applyBlend(BlendMode m) {
    // Colours are premultiplied. Alpha always composes "over", so a layer or snapshot drawn with
    // add, multiply or screen keeps its coverage.
    switch (m) {
    case BlendMode::Normal:
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    // Adds the source in full: 0.3 over 0.5 gives 0.8, and sums above 1 are cut off by the
    // framebuffer.
    case BlendMode::Add:
        glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BlendMode::Multiply:
        // src*dst + dst*(1-srcA): white leaves the picture below as it is.
        glBlendFuncSeparate(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    // src + dst * (1 - src): 0.5 over 0.5 gives 0.75, so the result never gets darker than what
    // was below.
    case BlendMode::Screen:
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
}

// Sets the scissor lazily, just before a draw, so clips pushed and popped with nothing drawn
// between them cost no GL calls here.
void Renderer::applyClip() {
    if (!m_clipDirty) return;
    m_clipDirty = false;
    if (m_clips.empty()) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const Bounds& b = m_clips.back();
    glEnable(GL_SCISSOR_TEST);
    // An empty clip must hide everything; turning the scissor off would show everything instead.
    if (b.empty()) {
        glScissor(0, 0, 0, 0);
        return;
    }
    const Target& t = m_targets.back();
    // Rounds outwards so partly covered pixels are kept: 10.2 to 20.7 becomes 10 to 21.
    // Subtracting the target's origin turns frame pixels into pixels of the layer.
    int x0 = static_cast<int>(std::floor(b.xMin)) - t.ox,
        x1 = static_cast<int>(std::ceil(b.xMax)) - t.ox;
    int y0 = static_cast<int>(std::floor(b.yMin)) - t.oy,
        y1 = static_cast<int>(std::ceil(b.yMax)) - t.oy;
    // Offscreen targets store the top row first; the screen's rows run bottom-up.
    int sy = t.offscreen ? y0 : t.th - y1;
    // On a screen 1000 high, a clip from y 100 to 300 starts at 1000 - 300 = 700 from the bottom
    // and is 200 high. The max keeps a crossed rectangle from giving GL a negative size.
    glScissor(x0, sy, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

// Stores the rectangle already intersected with the one in force, so the top entry alone describes
// the clip and popping restores the outer one. One scissor serves a whole flush, so pending draws
// go out first.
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

// Flushes while the inner clip is still on the stack, so the triangles added under it are drawn
// with it.
void Renderer::popClip() {
    flush();
    if (!m_clips.empty()) m_clips.pop_back();
    m_clipDirty = true;
}

// Adds triangles to a batch, nothing is drawn yet. The data is copied, so the caller's arrays may
// go away, but the texture is kept as a pointer and must live until the next flush. Empty draws,
// and draws with more vertices than 16-bit indices can address, are ignored.
void Renderer::addTriangles(const Texture* texture, BlendMode mode, const Vertex* verts, size_t nv,
                            const uint16_t* idx, size_t ni) {
    if (nv == 0 || ni == 0 || nv > kMaxBatchVerts) return;
    // The pixel rectangle round all the vertices stands for the draw in the overlap tests. It may
    // be larger than the triangles, which can refuse a move but never allows a wrong one.
    PxRect r{verts[0].x, verts[0].y, verts[0].x, verts[0].y};
    for (size_t i = 1; i < nv; ++i) {
        r.x0 = std::min(r.x0, verts[i].x), r.x1 = std::max(r.x1, verts[i].x);
        r.y0 = std::min(r.y0, verts[i].y), r.y1 = std::max(r.y1, verts[i].y);
    }
    // Walk back to the latest batch of the same kind; the draw may move before the batches it
    // passes only when it touches none of their draws, so what shows stays the same.
    Batch* join = nullptr;
    size_t looked = 0;
    // Example: text, then a picture, then text again with the same atlas. The second text joins
    // the first batch if its rectangle misses the picture; if they overlap, it gets a new batch
    // after the picture so it stays on top.
    for (size_t b = m_openBatches; b-- > 0 && looked < kLookBackBatches; ++looked) {
        Batch& B = m_batches[b];
        // Joining a batch of the same kind needs no overlap test against it, since the new
        // triangles are appended after those it holds.
        if (B.texture == texture && B.blend == mode && B.verts.size() + nv <= kMaxBatchVerts) {
            join = &B;
            break;
        }
        // The extent covers all of the batch's draws, so missing it means missing each of them and
        // spares the loop below.
        if (!B.extent.meets(r)) continue;
        bool hit = B.rects.size() > kMaxRectsChecked;
        for (size_t i = 0; !hit && i < B.rects.size(); ++i)
            hit = B.rects[i].meets(r);
        if (hit) break;
    }
    // Nothing to join: a new batch at the end keeps the order of drawing. When all slots are open,
    // the flush draws them and numbering restarts at slot 0.
    if (!join) {
        if (m_openBatches == kMaxOpenBatches) flush();
        // Slots outlive a flush and are reused with their vectors' capacity. The pointer is taken
        // after emplace_back, because growing the vector can move the batches.
        if (m_batches.size() == m_openBatches) m_batches.emplace_back();
        join = &m_batches[m_openBatches++];
        join->texture = texture;
        join->blend = mode;
        join->verts.clear();
        join->indices.clear();
        join->rects.clear();
        join->extent = r;
    }
    // The draw's indices count from its own first vertex, so they are shifted: in a batch that
    // holds 8 vertices, index 2 becomes 10. The size check made before joining keeps the sum
    // within 16 bits.
    auto base = static_cast<uint16_t>(join->verts.size());
    join->verts.insert(join->verts.end(), verts, verts + nv);
    for (size_t i = 0; i < ni; ++i)
        join->indices.push_back(static_cast<uint16_t>(base + idx[i]));
    join->rects.push_back(r);
    join->extent = {std::min(join->extent.x0, r.x0), std::min(join->extent.y0, r.y0),
                    std::max(join->extent.x1, r.x1), std::max(join->extent.y1, r.y1)};
}

// Appends the data to the two streaming buffers and returns the byte offsets it landed at. Writing
// behind earlier data avoids waiting for draws that still read it. Both buffers stay bound, as
// setVertexLayout and glDrawElements need.
void Renderer::stream(const Vertex* verts, size_t nv, const uint16_t* idx, size_t ni,
                      size_t& vOffset, size_t& iOffset) {
    auto put = [](GLenum target, unsigned buffer, size_t& size, size_t& used, const void* data,
                  size_t bytes, size_t& offset) {
        glBindBuffer(target, buffer);
        if (used + bytes > size) {
            // Full: fresh storage of the same (or a larger) size; the old one is the driver's to
            // recycle once the draws that read it are done.
            size = std::max({size, bytes, size_t{256} << 10});
            while (size < bytes)
                size *= 2;
            glBufferData(target, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_DRAW);
            used = 0;
        }
        glBufferSubData(target, static_cast<GLintptr>(used), static_cast<GLsizeiptr>(bytes), data);
        offset = used;
        // Rounded up to a multiple of 4 so the next upload starts aligned: 9 indices take 18 bytes
        // and advance the offset by 20.
        used += (bytes + 3) & ~size_t{3};
    };
    put(GL_ARRAY_BUFFER, m_vbo, m_vboSize, m_vboUsed, verts, nv * sizeof(Vertex), vOffset);
    put(GL_ELEMENT_ARRAY_BUFFER, m_ibo, m_iboSize, m_iboUsed, idx, ni * sizeof(uint16_t), iOffset);
}

// Points the three attributes at a vertex run that starts at this byte offset of the bound array
// buffer. The indices then count from that run's start, so each batch can number its vertices from
// 0.
void Renderer::setVertexLayout(size_t vOffset) {
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    auto at = [vOffset](size_t field) { return reinterpret_cast<void*>(vOffset + field); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    // Normalised, so a byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(Vertex, r)));
}

// Uploads and draws at once with whatever program, blend, texture and scissor are set. It passes
// by the batches, so callers flush first to keep the order.
void Renderer::drawBuffers(const Vertex* verts, size_t nv, const uint16_t* idx, size_t ni) {
    size_t vOff = 0, iOff = 0;
    stream(verts, nv, idx, ni, vOff, iOff);
    setVertexLayout(vOff);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(ni), GL_UNSIGNED_SHORT,
                   reinterpret_cast<void*>(iOff));
    m_stats.drawCalls++;
    m_stats.triangles += static_cast<int>(ni / 3);
}

// Draws the open batches in order and closes them. One target and one clip hold for all of them,
// because changing either calls this first.
void Renderer::flush() {
    if (m_openBatches == 0) return;
    // Batches are meant for the plain program; another may still be current from a blur or effect
    // draw.
    if (m_current != &m_plain) useProgram(m_plain);
    applyClip();
    // One upload for every pending batch, then one draw each.
    m_stageVerts.clear();
    m_stageIndices.clear();
    for (size_t b = 0; b < m_openBatches; ++b) {
        m_stageVerts.insert(m_stageVerts.end(), m_batches[b].verts.begin(),
                            m_batches[b].verts.end());
        m_stageIndices.insert(m_stageIndices.end(), m_batches[b].indices.begin(),
                              m_batches[b].indices.end());
    }
    size_t vOff = 0, iOff = 0;
    stream(m_stageVerts.data(), m_stageVerts.size(), m_stageIndices.data(), m_stageIndices.size(),
           vOff, iOff);
    size_t v = 0, i = 0;
    for (size_t b = 0; b < m_openBatches; ++b) {
        const Batch& B = m_batches[b];
        applyBlend(B.blend);
        // No texture means the white texel, so the vertex colour comes through unchanged.
        glBindTexture(GL_TEXTURE_2D, B.texture ? B.texture->glId(m_generation) : m_white);
        // The running counts find each batch in the shared upload. If the first batch has 4
        // vertices and 6 indices, the second starts 4 vertices and 12 index bytes further on.
        setVertexLayout(vOff + v * sizeof(Vertex));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(B.indices.size()), GL_UNSIGNED_SHORT,
                       reinterpret_cast<void*>(iOff + i * sizeof(uint16_t)));
        m_stats.drawCalls++;
        m_stats.triangles += static_cast<int>(B.indices.size() / 3);
        v += B.verts.size();
        i += B.indices.size();
    }
    m_openBatches = 0;
}

// Draws at once instead of batching, because the stages and mask are uniforms that belong to this
// one draw. Earlier triangles are flushed first so they stay underneath.
void Renderer::addEffectTriangles(const Texture* texture, BlendMode mode, const Vertex* verts,
                                  size_t nv, const uint16_t* idx, size_t ni,
                                  const EffectState& st) {
    if (nv == 0 || ni == 0) return;
    flush();
    useProgram(m_effect);
    // Room for 4 stages of 12 floats (three vec4), the size of uStage in the shader. Zero-filled,
    // so parameters a stage does not set read as 0.
    float stages[48] = {};
    int count = 0;
    if (st.effect)
        for (const Filter& f : st.effect->stages) {
            // Blur is not a colour stage and is skipped before the limit is tested, so it uses up
            // none of the four places.
            if (f.kind == FilterKind::BlurGaussian) continue;
            if (count == 4) break;
            // Stage 1, for example, starts at float 12, which the shader reads as uStage[3].
            float* s0 = stages + count * 12;
            float *s1 = s0 + 4, *s2 = s0 + 8;
            switch (f.kind) {
            case FilterKind::Exposure:
                s0[0] = 1, s0[1] = static_cast<float>(f.exposure);
                break;
            case FilterKind::Brightness:
                s0[0] = 2, s0[1] = static_cast<float>(f.intensity);
                break;
            case FilterKind::Greyscale:
                s0[0] = 3;
                break;
            case FilterKind::Desaturate:
                s0[0] = 4, s0[1] = static_cast<float>(f.intensity);
                break;
            case FilterKind::Duotone:
                s0[0] = 5;
                s1[0] = f.darkColor.r, s1[1] = f.darkColor.g, s1[2] = f.darkColor.b,
                s1[3] = f.darkColor.a;
                s2[0] = f.lightColor.r, s2[1] = f.lightColor.g, s2[2] = f.lightColor.b,
                s2[3] = f.lightColor.a;
                break;
            case FilterKind::HueRotate:
                // A positive angle turns the colours backwards round the wheel: cyan to yellow
                // at 127 degrees, to blue at 340.
                s0[0] = 7, s0[1] = static_cast<float>(-f.angle * 3.14159265358979 / 180.0);
                break;
            case FilterKind::Saturate:
                s0[0] = 8, s0[1] = static_cast<float>(f.intensity);
                break;
            // Alpha is 0 within the aperture and rises to full over the smoothness. With aperture
            // 0.3 and smoothness 0.1, a point at distance 0.2 is gone, one at 0.35 is half there
            // and one at 0.5 is untouched. The aspect ratio scales the x distance.
            case FilterKind::Iris:
                s0[0] = 6, s0[1] = static_cast<float>(f.centerX),
                s0[2] = static_cast<float>(f.centerY), s0[3] = static_cast<float>(f.aperture);
                s1[0] = static_cast<float>(f.aspectRatio), s1[1] = static_cast<float>(f.smoothness);
                break;
            // The kind stays 0, which the shader treats as an exposure of 0: the colour is
            // multiplied by 2^0 = 1.
            default:
                break;
            }
            ++count;
        }
    glUniform1f(m_effect.stages, static_cast<float>(count));
    glUniform4fv(m_effect.stage, 12, stages);
    setRows(m_effect.localRow0, m_effect.localRow1, st.pixelToLocalUV);
    setRows(m_effect.maskRow0, m_effect.maskRow1, st.pixelToMaskUV);
    glUniform1f(m_effect.useMask, st.mask ? 1.f : 0.f);
    if (st.mask) {
        // Unit 0 is made active again straight after, because the other texture binds here do not
        // choose a unit.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, st.mask->glId(m_generation));
        glActiveTexture(GL_TEXTURE0);
    }
    applyClip();
    applyBlend(mode);
    glBindTexture(GL_TEXTURE_2D, texture ? texture->glId(m_generation) : m_white);
    drawBuffers(verts, nv, idx, ni);
    useProgram(m_plain);
}

// Redirects drawing into a cleared pool texture. The target carries the layer's origin, so callers
// go on using the same pixel coordinates, and the clips in force still apply. Each successful call
// needs its endLayer.
bool Renderer::beginLayer(const Bounds& r) {
    flush();
    const Target& cur = m_targets.back();
    // Only the part inside the current target can show, so the layer is cut to it and large
    // objects need no oversized texture.
    double x0 = std::max<double>(r.xMin, cur.ox), y0 = std::max<double>(r.yMin, cur.oy);
    double x1 = std::min<double>(r.xMax, cur.ox + cur.tw),
           y1 = std::min<double>(r.yMax, cur.oy + cur.th);
    // A rect wholly outside the target still takes a (scrap) layer, which is put back nowhere.
    const bool outside = x1 <= x0 || y1 <= y0;
    int ix0 = static_cast<int>(std::floor(x0)), iy0 = static_cast<int>(std::floor(y0));
    // From x 10.5 to 139.2 the layer starts at 10 and is 140 - 10 = 130 wide. The lower limit of 1
    // gives a valid texture even when the rectangle lies outside.
    int w = std::clamp(static_cast<int>(std::ceil(x1)) - ix0, 1, kMaxTargetPx);
    int h = std::clamp(static_cast<int>(std::ceil(y1)) - iy0, 1, kMaxTargetPx);
    size_t pick = m_pool.size();
    // Takes the first free texture that is large enough. It may be larger than asked, so endLayer
    // must scale its texture coordinates by the real size.
    for (size_t i = 0; i < m_pool.size(); ++i)
        if (!m_pool[i].inUse && m_pool[i].tex->width() >= w && m_pool[i].tex->height() >= h) {
            pick = i;
            break;
        }
    if (pick == m_pool.size())
        m_pool.push_back({Texture::makeRenderTarget(roundUp(w, 64), roundUp(h, 64)), false});
    PoolEntry& e = m_pool[pick];
    e.inUse = true;
    unsigned fbo = e.tex->glFramebuffer(m_generation);
    pushTarget({fbo, ix0, iy0, e.tex->width(), e.tex->height(), true});
    // The clear has to reach the whole texture, since a reused one still holds an earlier layer;
    // the flag below makes the next draw set the clip again.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    m_clipDirty = true;
    // Remembers the pool index and not a pointer, because layers begun inside this one can grow
    // the pool and move its entries.
    m_layers.push_back({pick, outside ? Bounds{} : Bounds::of(ix0, iy0, ix0 + w, iy0 + h)});
    return true;
}

// Finishes the innermost layer and draws it as a quad onto the target below. Without an open layer
// it does nothing.
void Renderer::endLayer(BlendMode mode, const EffectState& st) {
    if (m_layers.empty()) return;
    Layer layer = m_layers.back();
    m_layers.pop_back();
    // Copied before popTarget removes it: origin and size are needed for the texture coordinates.
    const Target t = m_targets.back();
    popTarget();
    const Texture* tex = m_pool[layer.pool].tex.get();
    tex->markRendered();
    const Bounds& b = layer.rect;
    if (b.empty()) {
        m_pool[layer.pool].inUse = false;
        return;
    }
    // Measured against the texture, not the layer: the right edge of a layer 130 wide in a texture
    // 192 wide gets u = 130 / 192, about 0.68.
    auto u = [&](double px) { return static_cast<float>((px - t.ox) / t.tw); };
    auto v = [&](double py) { return static_cast<float>((py - t.oy) / t.th); };
    Vertex q[4] = {
        {float(b.xMin), float(b.yMin), u(b.xMin), v(b.yMin), 255, 255, 255, 255},
        {float(b.xMax), float(b.yMin), u(b.xMax), v(b.yMin), 255, 255, 255, 255},
        {float(b.xMax), float(b.yMax), u(b.xMax), v(b.yMax), 255, 255, 255, 255},
        {float(b.xMin), float(b.yMax), u(b.xMin), v(b.yMax), 255, 255, 255, 255},
    };
    static const uint16_t ix[6] = {0, 1, 2, 0, 2, 3};
    // The vertices are opaque white, so both branches keep the layer's own colours; the effect
    // program is used only when there is a mask or a colour stage to apply.
    if (st.mask || (st.effect && st.effect->hasColorStages())) {
        addEffectTriangles(tex, mode, q, 4, ix, 6, st);
    } else {
        addTriangles(tex, mode, q, 4, ix, 6);
        // Drawn now and not left in a batch, because the texture goes back to the pool below and
        // the next layer may clear it.
        flush();
    }
    m_pool[layer.pool].inUse = false;
}

// Draws the object into the target texture and puts clips, blend mode and resolution back as they
// were, so it can be called while a frame is being drawn.
bool Renderer::renderToTexture(Texture& target, const DisplayObject& object,
                               const Affine& objectToTarget, double ppu) {
    // Between frames a temporary frame is set up and the function calls itself once; the stack is
    // then no longer empty, so it goes on past this test.
    if (m_targets.empty()) { // called between frames
        beginUse();
        bool ok = renderToTexture(target, object, objectToTarget, ppu);
        m_targets.clear();
        return ok;
    }
    // Pending triangles are drawn while their own clips are still in place, before those are set
    // aside below.
    flush();
    unsigned fbo = target.glFramebuffer(m_generation);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        logLine("offscreen target could not be made");
        // Restores the drawing target, so the frame can continue after a failure.
        bindTarget();
        return false;
    }
    // Outer clips and layers do not apply inside the texture.
    auto savedClips = std::move(m_clips);
    m_clips.clear();
    BlendMode savedBlend = blend;
    double savedPpu = pixelsPerUnit;
    blend = BlendMode::Normal;
    pixelsPerUnit = ppu;
    pushTarget({fbo, 0, 0, target.width(), target.height(), true});
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    m_clipDirty = true;
    drawDisplayObject(*this, object, objectToTarget, 1.0);
    // Flushes the object's last triangles into the texture, so it must come before the outer clips
    // return.
    popTarget();
    m_clips = std::move(savedClips);
    m_clipDirty = true;
    blend = savedBlend;
    pixelsPerUnit = savedPpu;
    target.markRendered();
    return true;
}

// Blurs horizontally into a temporary texture, then vertically into dst. Two passes with radius r
// read 2 * (2r + 1) texels per pixel instead of (2r + 1) squared. Both targets are resized to the
// source first.
bool Renderer::blurTexture(const Texture& src, Texture& dst, double hSize, double hSigma,
                           double vSize, double vSigma) {
    if (m_targets.empty()) { // called between frames
        beginUse();
        bool ok = blurTexture(src, dst, hSize, hSigma, vSize, vSigma);
        m_targets.clear();
        return ok;
    }
    flush();
    int w = src.width(), h = src.height();
    dst.resizeTarget(w, h);
    if (!m_blurTemp) m_blurTemp = Texture::makeRenderTarget(w, h);
    m_blurTemp->resizeTarget(w, h);
    // Each pass must replace the target's old content, not mix with it.
    glDisable(GL_BLEND);
    auto pass = [&](const Texture& from, Texture& to, double size, double sigma, float dx,
                    float dy) {
        // Taps reach size/2 each side; sigma shapes them (a large sigma makes a box blur).
        int radius = std::clamp(static_cast<int>(std::floor(size / 2)), 0, 31);
        float weights[32] = {};
        double s = std::max(sigma, 1e-3), total = 0;
        for (int i = 0; i <= radius; ++i) {
            weights[i] = static_cast<float>(std::exp(-(i * i) / (2 * s * s)));
            // Taps beside the centre are read on both sides and count twice. Dividing by this
            // total makes the weights add up to 1, so brightness is kept; with radius 4 and a very
            // large sigma each tap gets about 1/9.
            total += (i == 0 ? 1 : 2) * weights[i];
        }
        for (int i = 0; i <= radius; ++i)
            weights[i] = static_cast<float>(weights[i] / total);
        unsigned fbo = to.glFramebuffer(m_generation);
        pushTarget({fbo, 0, 0, w, h, true});
        useProgram(m_blur);
        glUniform2f(m_blur.dir, dx, dy);
        glUniform1f(m_blur.radius, static_cast<float>(radius));
        glUniform1fv(m_blur.weights, 32, weights);
        // drawBuffers does not apply the clip, so the scissor stays off and the quad fills the
        // whole texture.
        glDisable(GL_SCISSOR_TEST);
        glBindTexture(GL_TEXTURE_2D, from.glId(m_generation));
        Vertex q[4] = {{0, 0, 0, 0, 255, 255, 255, 255},
                       {float(w), 0, 1, 0, 255, 255, 255, 255},
                       {float(w), float(h), 1, 1, 255, 255, 255, 255},
                       {0, float(h), 0, 1, 255, 255, 255, 255}};
        static const uint16_t ix[6] = {0, 1, 2, 0, 2, 3};
        drawBuffers(q, 4, ix, 6);
        useProgram(m_plain);
        popTarget();
        to.markRendered();
    };
    // The direction is one texel: 1 / w across, then 1 / h down. The first pass must finish first,
    // as the second reads its result.
    pass(src, *m_blurTemp, hSize, hSigma, 1.f / w, 0);
    pass(*m_blurTemp, dst, vSize, vSigma, 0, 1.f / h);
    glEnable(GL_BLEND);
    m_clipDirty = true;
    return true;
}

// Returns RGBA with straight alpha, top row first.
std::vector<uint8_t> Renderer::readTexture(const Texture& target) {
    flush();
    int w = target.width(), h = target.height();
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, target.glFramebuffer(m_generation));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // Reading bound another framebuffer; during a frame the drawing target is bound again.
    if (!m_targets.empty()) bindTarget();
    // Offscreen rows are stored top first already; undo the premultiplication.
    for (size_t i = 0; i < px.size(); i += 4) {
        unsigned a = px[i + 3];
        // Rounds to nearest: 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128. Fully transparent
        // pixels become black, which avoids dividing by 0, and the min keeps a colour above its
        // alpha within a byte.
        for (int k = 0; k < 3; ++k)
            px[i + k] =
                a ? static_cast<uint8_t>(std::min(255u, (px[i + k] * 255u + a / 2) / a)) : 0;
    }
    return px;
}

// Draws an object into a texture cut to its content bounds and brings the pixels back to the CPU.
// Returns null when the bounds are empty or rendering fails. A ppu of 0 or less stands for the
// screen's resolution.
TexturePtr Renderer::captureObject(const DisplayObject& object, double ppu) {
    if (ppu <= 0) {
        int dw, dh;
        drawableSize(dw, dh);
        ppu = Display::get().area().scale * dw / m_w;
    }
    Bounds b = object.contentBounds();
    if (b.empty() || b.width() <= 0 || b.height() <= 0) return nullptr;
    // Rounded up so a partly covered edge is kept: 50.2 units at 2 pixels per unit need 101
    // pixels.
    int w = std::clamp(static_cast<int>(std::ceil(b.width() * ppu)), 1, kMaxTargetPx);
    int h = std::clamp(static_cast<int>(std::ceil(b.height() * ppu)), 1, kMaxTargetPx);
    // During a frame the running state is used; between frames it is set up here and cleared at
    // the end, so readTexture also runs inside it.
    bool inFrame = !m_targets.empty();
    if (!inFrame) beginUse();
    GlyphAtlas::get().beginFrame();
    auto target = Texture::makeRenderTarget(w, h);
    // Read from the right: the object's content transform, then the bounds' top left corner moved
    // to the origin, then units scaled to pixels.
    Affine toTarget =
        Affine::scale(ppu, ppu) * Affine::translate(-b.xMin, -b.yMin) * object.contentTransform();
    bool ok = renderToTexture(*target, object, toTarget, ppu);
    std::vector<uint8_t> px;
    if (ok) px = readTexture(*target);
    GlyphAtlas::get().endFrame();
    if (!inFrame) m_targets.clear();
    if (!ok) return nullptr;
    // Back to premultiplied, as every CPU texture holds its pixels.
    for (size_t i = 0; i < px.size(); i += 4)
        for (int k = 0; k < 3; ++k)
            px[i + k] = static_cast<uint8_t>(px[i + k] * px[i + 3] / 255);
    return std::make_shared<Texture>(w, h, std::move(px));
}

// Writes the object with its transparency. Returns false when there is nothing to draw or the file
// cannot be written.
bool Renderer::saveObjectPng(const DisplayObject& object, const std::filesystem::path& file,
                             double ppu) {
    auto tex = captureObject(object, ppu);
    if (!tex) {
        logLine("nothing to save for " + file.string());
        return false;
    }
    // A copy, because PNG wants straight alpha and the texture's own pixels are premultiplied. SDL
    // only borrows the buffer, so it must outlive the surface.
    std::vector<uint8_t> px = tex->pixels();
    for (size_t i = 0; i < px.size(); i += 4) {
        unsigned a = px[i + 3];
        for (int k = 0; k < 3; ++k)
            px[i + k] =
                a ? static_cast<uint8_t>(std::min(255u, (px[i + k] * 255u + a / 2) / a)) : 0;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), tex->width(), tex->height(), 32,
                                                        tex->width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    std::error_code ec;
    // An error in making the folders is not reported on its own; the save that follows fails and
    // is logged.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    bool ok = IMG_SavePNG(s, file.c_str()) == 0;
    SDL_FreeSurface(s);
    if (!ok) logLine("could not save " + file.string());
    return ok;
}

// JPEG has no alpha, so the object is laid over the background colour. The file is written under a
// temporary name and renamed when complete, so a failed write does not touch an existing picture.
bool Renderer::saveObjectJpeg(const DisplayObject& object, const std::filesystem::path& file,
                              double quality, double ppu, Color bg) {
    auto tex = captureObject(object, ppu);
    if (!tex) {
        logLine("nothing to save for " + file.string());
        return false;
    }
    // Premultiplied pixels over the background: c + bg * (1 - a).
    const std::vector<uint8_t>& src = tex->pixels();
    std::vector<uint8_t> px(static_cast<size_t>(tex->width()) * tex->height() * 3);
    const float back[3] = {bg.r * 255.f, bg.g * 255.f, bg.b * 255.f};
    for (size_t i = 0, o = 0; i < src.size(); i += 4, o += 3) {
        // Example: a channel of 64 at alpha 128 over white keeps about 0.498 of the background, so
        // 64 + 127 = 191.
        const float keep = 1.f - src[i + 3] / 255.f;
        for (int k = 0; k < 3; ++k)
            px[o + k] = static_cast<uint8_t>(
                std::clamp(std::lround(src[i + k] + back[k] * keep), 0l, 255l));
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), tex->width(), tex->height(), 24,
                                                        tex->width() * 3, SDL_PIXELFORMAT_RGB24);
    if (!s) return false;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::path temp = file;
    temp += ".tmp";
    // Maps quality 0..1 to the 0..100 the encoder takes, so 0.85 becomes 85; values outside the
    // range are clamped.
    const int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    bool ok = IMG_SaveJPG(s, temp.c_str(), q) == 0;
    SDL_FreeSurface(s);
    if (ok) {
        std::filesystem::rename(temp, file, ec);
        ok = !ec;
    }
    // Covers a failed write as well as a failed rename, so no temporary file is left behind in
    // either case.
    if (!ok) {
        std::filesystem::remove(temp, ec);
        logLine("could not save " + file.string());
    }
    return ok;
}

// Reads the screen as RGBA, top row first. This is the back buffer of a double-buffered window,
// whose content is not guaranteed after a swap, so it is to be read between renderFrame and
// present.
std::vector<uint8_t> Renderer::readPixels() const {
    int dw = m_w, dh = m_h;
    if (m_window) SDL_GL_GetDrawableSize(m_window, &dw, &dh);
    std::vector<uint8_t> px(static_cast<size_t>(dw) * dh * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, dw, dh, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL rows run bottom-up; the screen is opaque, so premultiplied equals straight here.
    std::vector<uint8_t> out(px.size());
    size_t row = static_cast<size_t>(dw) * 4;
    // Row 0 of the result comes from the last row GL returned.
    for (int y = 0; y < dh; ++y)
        std::copy_n(px.data() + (dh - 1 - y) * row, row, out.data() + y * row);
    for (size_t i = 3; i < out.size(); i += 4)
        out[i] = 255;
    return out;
}

// The size is worked out the same way as in readPixels; it must match, because SDL is given the
// buffer with these dimensions.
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
