// What display objects draw into: triangles in pixel space with a texture (or none) and a blend
// mode, plus clip rectangles. The GL renderer batches consecutive triangles that share state.
// The shape helpers below tessellate outlines with a one-pixel fringe, so edges are anti-aliased.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/color.h"
#include "engine/geometry.h"

namespace vendrix::engine {

class Texture;

struct Vertex {
    float x, y;         // pixels, origin top-left
    float u, v;         // texture coordinates
    float tex;          // 1 samples the texture, 0 draws the colour alone
    uint8_t r, g, b, a; // straight alpha; the shader premultiplies
};

class RenderContext {
  public:
    virtual ~RenderContext() = default;

    virtual void addTriangles(const Texture* texture, BlendMode mode, const Vertex* verts,
                              size_t numVerts, const uint16_t* indices, size_t numIndices) = 0;
    // Clip rectangles in pixels; nested clips intersect.
    virtual void pushClip(const Bounds& pixelRect) = 0;
    virtual void popClip() = 0;

    // Current blend mode for the helpers; objects set it around their own drawing.
    BlendMode blend = BlendMode::Normal;

    // Fills a polygon given in local units (any winding, convex or not) transformed by toPixels.
    void fillPolygon(const Affine& toPixels, const std::vector<Point>& local, Color color,
                     bool antialias = true);
    // Strokes an outline centred on it; widthUnits in local units.
    void strokePolyline(const Affine& toPixels, const std::vector<Point>& local, bool closed,
                        double widthUnits, Color color);
    // A textured quad: local rect (x0,y0)-(x1,y1), texture rect (u0,v0)-(u1,v1), tint colour.
    void texturedQuad(const Affine& toPixels, const Texture* texture, Bounds localRect, float u0,
                      float v0, float u1, float v1, Color tint);
};

} // namespace vendrix::engine
