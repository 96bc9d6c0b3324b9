// The raw GL reference of the drawing benchmarks: the triangles a display tree hands the
// renderer, recorded once, then uploaded every frame and drawn with a minimal shader, one draw
// per texture (the draws of a texture in their order), on the same context. It is the least a
// renderer could do for that frame: it ignores where pictures of different textures overlap, and
// draws what goes through effects, masks or layers plain.
#pragma once
#include <cstddef>
#include <map>
#include <vector>

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include "engine/display.h"
#include "engine/render_context.h"
#include "engine/texture.h"

namespace vendrix::bench {

// The constructor does the slow work: it walks the tree with a recording context, groups the draws
// by texture, packs the groups into one vertex and one index array with a range for each, and
// builds the program and buffers. draw() then uploads both arrays and issues one call per range
// without touching the display again. Construction, draw() and destruction all make GL calls, so
// the same context must be current for each. Ranges keep GL names taken at construction, so the
// textures must outlive the last draw().
class RawGlFrame {
  public:
    // Records what the display draws now. Its textures should have been drawn once by the
    // renderer already, so they are uploaded.
    explicit RawGlFrame(const engine::Display& display) {
        Recorder rec;
        rec.pixelsPerUnit = display.area().scale;
        const engine::Group& root = *display.rootPtr();
        root.draw(rec, display.contentToPixels() * root.localTransform(), 1.0);
        std::vector<const engine::Texture*> order;
        std::map<const engine::Texture*, Geometry> byTexture;
        for (auto& d : rec.draws) {
            auto& g = byTexture[d.texture];
            // The map is sorted by pointer, which can differ from run to run, so this list keeps
            // the order in which textures first appear.
            if (g.verts.empty() && g.indices.empty()) order.push_back(d.texture);
            // A texture's draws past 16-bit indices go to a draw of their own.
            if (g.verts.size() + d.verts.size() > 65535) {
                // Indices are 16-bit and count from the start of their group. With 65000 vertices
                // held and 600 arriving, 65600 passes the limit, so the held group moves out and
                // the arriving draw starts a new one at 0.
                m_overflow.push_back(std::move(g));
                m_overflowTextures.push_back(d.texture);
                g = {};
            }
            // Read before the insert, this turns a draw's own indices into the group's: with 100
            // vertices already held, triangle 0, 1, 2 becomes 100, 101, 102.
            const auto at = static_cast<uint16_t>(g.verts.size());
            g.verts.insert(g.verts.end(), d.verts.begin(), d.verts.end());
            for (auto i : d.indices)
                g.indices.push_back(static_cast<uint16_t>(at + i));
        }
        // Used for draws without a texture: sampling white leaves the vertex colour unchanged, so
        // one shader serves both. A 1x1 image is a full mipmap chain, so the default filter
        // accepts it.
        glGenTextures(1, &m_white);
        const uint8_t px[4] = {255, 255, 255, 255};
        glBindTexture(GL_TEXTURE_2D, m_white);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        auto add = [&](const engine::Texture* t, const Geometry& g) {
            // A group can be empty, for instance when a texture's first draw alone passes the
            // limit and moves nothing out; it gets no range.
            if (g.indices.empty()) return;
            m_ranges.push_back({t ? t->glId(engine::currentGlGeneration()) : m_white,
                                m_verts.size(), m_indices.size(), g.indices.size()});
            m_verts.insert(m_verts.end(), g.verts.begin(), g.verts.end());
            m_indices.insert(m_indices.end(), g.indices.begin(), g.indices.end());
        };
        // Overflow groups hold a texture's earlier draws, so they are added before what remains in
        // byTexture to keep that texture's order.
        for (size_t i = 0; i < m_overflow.size(); ++i)
            add(m_overflowTextures[i], m_overflow[i]);
        for (auto* t : order)
            add(t, byTexture[t]);
        m_program = program();
        m_size = glGetUniformLocation(m_program, "uSize");
        glGenBuffers(1, &m_vbo);
        glGenBuffers(1, &m_ibo);
        m_width = display.pixelWidth();
        m_height = display.pixelHeight();
    }
    ~RawGlFrame() {
        glDeleteBuffers(1, &m_vbo);
        glDeleteBuffers(1, &m_ibo);
        glDeleteTextures(1, &m_white);
        glDeleteProgram(m_program);
    }
    RawGlFrame(const RawGlFrame&) = delete;
    RawGlFrame& operator=(const RawGlFrame&) = delete;

    // One frame on the screen, uploaded, drawn and finished.
    void draw() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, m_width, m_height);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(m_program);
        glUniform2f(m_size, static_cast<float>(m_width), static_cast<float>(m_height));
        glEnable(GL_BLEND);
        // The source factor is GL_ONE because the vertex shader has already multiplied the colour
        // by its alpha.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glActiveTexture(GL_TEXTURE0);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(m_verts.size() * sizeof(engine::Vertex)),
                     m_verts.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(m_indices.size() * sizeof(uint16_t)), m_indices.data(),
                     GL_STREAM_DRAW);
        const auto stride = static_cast<GLsizei>(sizeof(engine::Vertex));
        for (auto& r : m_ranges) {
            glBindTexture(GL_TEXTURE_2D, r.tex);
            // GLES2 indexed draws take no base vertex, so the attribute pointers move to the
            // range's first vertex and are set again for each range. With a buffer bound, the
            // pointer argument is a byte offset.
            auto at = [&](size_t f) {
                return reinterpret_cast<void*>(r.vFirst * sizeof(engine::Vertex) + f);
            };
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                                  at(offsetof(engine::Vertex, x)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                                  at(offsetof(engine::Vertex, u)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  at(offsetof(engine::Vertex, r)));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.iCount), GL_UNSIGNED_SHORT,
                           reinterpret_cast<void*>(r.iFirst * sizeof(uint16_t)));
        }
        // Waits for the GPU, so an iteration's time covers the drawing itself and not just the
        // queuing of commands.
        glFinish();
    }
    int drawCalls() const { return static_cast<int>(m_ranges.size()); }
    int triangles() const { return static_cast<int>(m_indices.size() / 3); }

  private:
    struct Recorded {
        const engine::Texture* texture;
        std::vector<engine::Vertex> verts;
        std::vector<uint16_t> indices;
    };
    struct Recorder : engine::RenderContext {
        std::vector<Recorded> draws;
        // Copies both arrays, so the recording needs nothing from the caller afterwards. The blend
        // mode is dropped, and draw() blends every range the same way.
        void addTriangles(const engine::Texture* t, engine::BlendMode, const engine::Vertex* v,
                          size_t nv, const uint16_t* ix, size_t ni) override {
            draws.push_back({t, {v, v + nv}, {ix, ix + ni}});
        }
        void pushClip(const engine::Bounds&) override {}
        void popClip() override {}
    };
    struct Geometry {
        std::vector<engine::Vertex> verts;
        std::vector<uint16_t> indices;
    };
    struct Range {
        GLuint tex;
        size_t vFirst, iFirst, iCount;
    };

    static GLuint program() {
        // Maps pixels counted from the top left to clip space, where y points up: at 800x600,
        // (400, 150) gives p = (0.5, 0.25) and lands at (0, 0.5).
        static const char* vs = R"(
attribute vec2 aPos;
attribute vec2 aUV;
attribute vec4 aColor;
uniform vec2 uSize;
varying vec2 vUV;
varying vec4 vColor;
void main() {
    vUV = aUV;
    vColor = vec4(aColor.rgb * aColor.a, aColor.a);
    vec2 p = aPos / uSize;
    gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
)";
        static const char* fs = R"(
precision mediump float;
uniform sampler2D uTex;
varying vec2 vUV;
varying vec4 vColor;
void main() { gl_FragColor = texture2D(uTex, vUV) * vColor; }
)";
        auto shader = [](GLenum type, const char* src) {
            GLuint s = glCreateShader(type);
            glShaderSource(s, 1, &src, nullptr);
            glCompileShader(s);
            return s;
        };
        GLuint p = glCreateProgram();
        GLuint v = shader(GL_VERTEX_SHADER, vs), f = shader(GL_FRAGMENT_SHADER, fs);
        glAttachShader(p, v);
        glAttachShader(p, f);
        // Locations take effect at link time, so they are bound before glLinkProgram; draw()
        // relies on 0, 1 and 2.
        glBindAttribLocation(p, 0, "aPos");
        glBindAttribLocation(p, 1, "aUV");
        glBindAttribLocation(p, 2, "aColor");
        glLinkProgram(p);
        glDeleteShader(v);
        glDeleteShader(f);
        return p;
    }

    std::vector<Geometry> m_overflow;
    std::vector<const engine::Texture*> m_overflowTextures;
    std::vector<engine::Vertex> m_verts;
    std::vector<uint16_t> m_indices;
    std::vector<Range> m_ranges;
    GLuint m_white = 0, m_program = 0, m_vbo = 0, m_ibo = 0;
    GLint m_size = -1;
    int m_width = 0, m_height = 0;
};

// The loop of a raw reference: the display's frame as it stands, drawn raw each iteration, with
// its draw calls and triangles as counters.
inline void timeRawFrames(benchmark::State& state, const engine::Display& display) {
    // Built before the loop, so recording, packing and shader compilation stay out of the timing.
    RawGlFrame raw(display);
    for (auto _ : state)
        raw.draw();
    state.counters["drawCalls"] = raw.drawCalls();
    state.counters["triangles"] = raw.triangles();
}

} // namespace vendrix::bench
