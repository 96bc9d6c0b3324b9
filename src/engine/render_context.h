// What display objects draw into: triangles in pixel space with a texture (or none) and a blend
// mode, plus clip rectangles. The GL renderer batches consecutive triangles that share state.
// The shape helpers below tessellate outlines with a one-pixel fringe, so edges are anti-aliased.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/color.h"
#include "engine/geometry.h"

namespace vendrix::engine {

class Texture;
class DisplayObject;
struct FillEffect;
struct Filter;

// What a filtered or masked draw applies on top of the plain path: the colour stages of an effect
// (evaluated in the object's 0..1 box coordinates) and a mask picture (looked up from pixels).
struct EffectState {
    const FillEffect* effect = nullptr;
    Affine pixelToLocalUV;
    const Texture* mask = nullptr;
    Affine pixelToMaskUV;
};

// Triangles without a texture sample a white texel, so the colour alone shows.
struct Vertex {
    float x, y;         // pixels, origin top-left
    float u, v;         // texture coordinates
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
    // The clip rectangle in force (in pixels), none when nothing clips.
    virtual std::optional<Bounds> currentClip() const { return std::nullopt; }

    // Current blend mode for the helpers; objects set it around their own drawing.
    BlendMode blend = BlendMode::Normal;
    // Pixels per content unit of what is being drawn (text and snapshot resolution).
    double pixelsPerUnit = 1;

    // Triangles drawn through an effect and/or mask. A context without effects draws them plain.
    virtual void addEffectTriangles(const Texture* texture, BlendMode mode, const Vertex* verts,
                                    size_t numVerts, const uint16_t* indices, size_t numIndices,
                                    const EffectState&) {
        addTriangles(texture, mode, verts, numVerts, indices, numIndices);
    }
    // Offscreen layers: draws after a successful beginLayer go to a transparent layer covering the
    // pixel rect; endLayer puts it back through the effect state. False: no layer, draw directly.
    virtual bool beginLayer(const Bounds& pixelRect) {
        (void)pixelRect;
        return false;
    }
    virtual void endLayer(BlendMode mode, const EffectState& state) {
        (void)mode;
        (void)state;
    }
    // Runs offscreen work (renderToTexture) at the start of the next frame, before the screen is
    // drawn, so it does not split the frame's drawing; false when the context has no next frame.
    virtual bool beforeNextFrame(std::function<void(RenderContext&)> job) {
        (void)job;
        return false;
    }
    // Renders an object alone into a render-target texture (cleared to transparent first).
    virtual bool renderToTexture(Texture& target, const DisplayObject& object,
                                 const Affine& objectToTargetPixels, double pixelsPerUnit) {
        (void)target, (void)object, (void)objectToTargetPixels, (void)pixelsPerUnit;
        return false;
    }
    // Gaussian blur of src into dst (a render target of the same size); sizes are in pixels.
    virtual bool blurTexture(const Texture& src, Texture& dst, double hSizePx, double hSigmaPx,
                             double vSizePx, double vSigmaPx) {
        (void)src, (void)dst, (void)hSizePx, (void)hSigmaPx, (void)vSizePx, (void)vSigmaPx;
        return false;
    }

    // Fills a polygon given in local units (any winding, convex or not) transformed by toPixels.
    void fillPolygon(const Affine& toPixels, const std::vector<Point>& local, Color color,
                     bool antialias = true);
    // The same with a linear gradient in local units: from at `fromPoint`, to at `toPoint`.
    void fillPolygonGradient(const Affine& toPixels, const std::vector<Point>& local, Color from,
                             Color to, Point fromPoint, Point toPoint, float alphaScale);
    // Strokes an outline centred on it; widthUnits in local units.
    void strokePolyline(const Affine& toPixels, const std::vector<Point>& local, bool closed,
                        double widthUnits, Color color);
    // A textured quad: local rect (x0,y0)-(x1,y1), texture rect (u0,v0)-(u1,v1), tint colour.
    void texturedQuad(const Affine& toPixels, const Texture* texture, Bounds localRect, float u0,
                      float v0, float u1, float v1, Color tint);
    // The same quad drawn through an effect state (a mask looked up from pixels) in one pass.
    void texturedQuad(const Affine& toPixels, const Texture* texture, Bounds localRect, float u0,
                      float v0, float u1, float v1, Color tint, const EffectState& state);
};

} // namespace vendrix::engine
