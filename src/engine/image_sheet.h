// Image sheets: many frames packed in one picture. Frames are uniform (a grid of equal cells), or
// listed with their rects and names, optionally trimmed (the packed rect is the inked part of a
// larger untrimmed frame, placed at sourceX/sourceY inside it). The asset tools write a sheet as
// <name>.png plus <name>.json: {"width", "height", "frames": [{"name", "x", "y", "width",
// "height", "sourceX", "sourceY", "sourceWidth", "sourceHeight"}, ...]}.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "engine/image.h"
#include "engine/sheet_frame.h"
#include "engine/texture.h"

namespace vendrix::engine {

struct UniformSheetOptions {
    int width = 0, height = 0; // frame size
    int numFrames = 0;         // 0: as many as fit
    int border = 0;            // margin around the grid
    int spacing = 0;           // gap between cells
};

class ImageSheet {
  public:
    // <name>.png with <name>.json (name may end in ".png"). nullptr and a console line when either
    // is missing or the description is malformed.
    static std::shared_ptr<ImageSheet> load(std::string_view name, BaseDir dir = BaseDir::Resource);
    static std::shared_ptr<ImageSheet> uniform(std::string_view file,
                                               const UniformSheetOptions& options,
                                               BaseDir dir = BaseDir::Resource);
    static std::shared_ptr<ImageSheet> uniform(TexturePtr texture,
                                               const UniformSheetOptions& options);
    // Listed frames; sheetWidth/Height are the sizes the rects refer to (0: the texture's).
    static std::shared_ptr<ImageSheet> fromFrames(TexturePtr texture,
                                                  std::vector<SheetFrame> frames,
                                                  int sheetWidth = 0, int sheetHeight = 0);
    static std::shared_ptr<ImageSheet> fromJson(TexturePtr texture, const nlohmann::json& j);

    int numFrames() const { return static_cast<int>(m_frames.size()); }
    const SheetFrame* frame(int index1) const;   // nullptr when out of range
    int frameIndex(std::string_view name) const; // 1-based; 0 when no frame has that name
    const TexturePtr& texture() const { return m_tex; }
    const std::string& file() const { return m_file; }
    Image::FrameGeometry geometry(int index1) const;

  private:
    TexturePtr m_tex;
    std::string m_file;
    std::vector<SheetFrame> m_frames;
    int m_sheetW = 1, m_sheetH = 1;
};

using ImageSheetPtr = std::shared_ptr<ImageSheet>;

} // namespace vendrix::engine
