// Texture atlases in the skeleton format's atlas text: pages (an image with a size, a pixel format,
// filters, wraps and a premultiplied flag) each followed by regions (where a picture sits on the
// page, whether it was turned to pack it, and how it was trimmed from its original size).
// Filters and wraps are read and kept but unused: every page draws with linear filtering.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/files.h"
#include "engine/texture.h"

namespace vendrix::engine::skeleton {

struct AtlasPage {
    std::string name; // image file, relative to the atlas file's folder
    int width = 0, height = 0;
    std::string format = "RGBA8888";
    std::string minFilter = "Nearest", magFilter = "Nearest";
    std::string repeat = "none";
    bool pma = false;
    TexturePtr texture;
};

struct AtlasRegion {
    std::string name;
    int page = 0; // index into the atlas's pages
    // Packed rectangle on the page, in page pixels from its top-left; width and height are the
    // picture's own (before it was turned to fit the page).
    int x = 0, y = 0, width = 0, height = 0;
    // Trimming: where the packed rectangle sits inside the original picture, from its bottom-left.
    int offsetX = 0, offsetY = 0, originalWidth = 0, originalHeight = 0;
    // How far the packer turned the picture counter-clockwise, in degrees ("true" is 90: its top
    // edge then runs down the left side of its page rectangle). Quarter turns only.
    int degrees = 0;
    int index = -1;

    // Page texture coordinates of a point of the original picture given in 0..1 from its top-left.
    void pageUv(double s, double t, const AtlasPage& page, float& u, float& v) const;
};

class Atlas {
  public:
    // Parses atlas text; `source` names it in errors. Pages are not loaded.
    static std::shared_ptr<Atlas> parse(std::string_view text, const std::string& source,
                                        std::string* error);
    // Reads an atlas file and loads each page image from the atlas's folder. Missing file,
    // malformed text or a page image that cannot be loaded: nullptr and *error says which.
    static std::shared_ptr<Atlas> load(std::string_view file, BaseDir dir, std::string* error);

    const std::vector<AtlasPage>& pages() const { return m_pages; }
    const std::vector<AtlasRegion>& regions() const { return m_regions; }
    const AtlasRegion* findRegion(std::string_view name) const;
    const AtlasPage& page(const AtlasRegion& r) const { return m_pages[r.page]; }
    const std::string& source() const { return m_source; }

  private:
    std::string m_source;
    std::vector<AtlasPage> m_pages;
    std::vector<AtlasRegion> m_regions;
    std::map<std::string, size_t, std::less<>> m_byName;
};

using AtlasPtr = std::shared_ptr<Atlas>;

} // namespace vendrix::engine::skeleton
