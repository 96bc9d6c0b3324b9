// Textured triangle meshes: indexed triangles in local units with a texture coordinate and a
// colour (straight alpha) per vertex. Meant to be changed every frame without new objects:
// positions and colours are replaced in place. Drawn through the same triangle path as pictures,
// so meshes of one texture batch with each other and with pictures of that texture.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/display_object.h"
#include "engine/render_context.h"
#include "engine/texture.h"

namespace vendrix::engine {

class Mesh : public DisplayObject {
  public:
    // xy and uv hold two floats per vertex; indices name vertices three per triangle. A mesh with
    // mismatched arrays or an index past the vertices draws nothing until given consistent ones.
    static std::shared_ptr<Mesh> create(TexturePtr texture, std::vector<float> xy,
                                        std::vector<float> uv, std::vector<uint16_t> indices,
                                        Group* parent = nullptr);
    std::string_view typeName() const override { return "Mesh"; }

    size_t numVertices() const { return m_xy.size() / 2; }
    size_t numTriangles() const { return m_indices.size() / 3; }
    const std::vector<float>& vertices() const { return m_xy; }
    const std::vector<float>& uvs() const { return m_uv; }
    const std::vector<uint16_t>& indices() const { return m_indices; }
    const TexturePtr& texture() const { return m_tex; }

    // In place: the arrays keep their storage when the vertex count stays the same.
    void setVertices(const float* xy, size_t numVerts);
    void setUvs(const float* uv, size_t numVerts);
    void setIndices(const uint16_t* indices, size_t numIndices);
    void setTexture(TexturePtr texture) { m_tex = std::move(texture); }
    // One colour for every vertex, or one per vertex (a shorter list leaves the rest as they are).
    void setColor(Color c);
    void setColors(const Color* colors, size_t n);
    Color vertexColor(size_t i) const;

    Bounds localBounds() const override;
    // True on the mesh's triangles only, not on the empty parts of its box.
    bool hitTest(Point contentPoint) const override;
    void draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const override;
    nlohmann::json dump() const override;

  protected:
    Mesh() = default;
    // Vertices are placed around the local origin as given; anchors do not move them.
    Point anchorOffset() const override { return {0, 0}; }
    bool consistent() const;

    TexturePtr m_tex;
    std::vector<float> m_xy, m_uv;
    std::vector<uint16_t> m_indices;
    std::vector<uint8_t> m_rgba; // four bytes per vertex
    mutable std::vector<Vertex> m_scratch;
};

using MeshPtr = std::shared_ptr<Mesh>;

} // namespace vendrix::engine
