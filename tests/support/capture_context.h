// A render context that keeps what objects draw instead of drawing it: one batch per call, with
// its texture, blend mode, vertices (in pixels) and indices.
#pragma once
#include <vector>

#include "engine/render_context.h"

namespace test_support {

struct CaptureContext : vendrix::engine::RenderContext {
    struct Batch {
        const vendrix::engine::Texture* texture;
        vendrix::engine::BlendMode mode;
        std::vector<vendrix::engine::Vertex> verts;
        std::vector<uint16_t> indices;
    };
    std::vector<Batch> batches;
    void addTriangles(const vendrix::engine::Texture* t, vendrix::engine::BlendMode m,
                      const vendrix::engine::Vertex* v, size_t nv, const uint16_t* i,
                      size_t ni) override {
        batches.push_back({t, m, {v, v + nv}, {i, i + ni}});
    }
    void pushClip(const vendrix::engine::Bounds&) override {}
    void popClip() override {}
    size_t quads() const {
        size_t n = 0;
        for (auto& b : batches)
            n += b.verts.size() / 4;
        return n;
    }
};

} // namespace test_support
