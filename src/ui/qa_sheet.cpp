#include "ui/qa_sheet.h"

#include <string>

#include "engine/log.h"

namespace vendrix::qa_sheet {

namespace {
std::string frameName(std::string_view frame, bool gold) {
    std::string name(frame);
    if (gold) name += "_gold";
    return name;
}

// 0 with a console line when the sheet lacks the frame (a golden twin of a name without one).
int lookUp(const std::string& name) {
    const auto& s = sheet();
    int index = s ? s->frameIndex(name) : 0;
    if (index == 0) engine::logLine("qa_sheet: no frame " + name);
    return index;
}

std::shared_ptr<engine::Image> make(engine::Group* parent, const std::string& name,
                                    std::optional<std::pair<double, double>> size) {
    int index = lookUp(name);
    if (index == 0) return nullptr;
    const auto& s = sheet();
    auto img = size ? engine::Image::fromSheet(s, index, size->first, size->second, parent)
                    : engine::Image::fromSheet(s, index, parent);
    if (!img) return nullptr;
    img->name = name;
    // The frames are drawn stretched (a one-pixel centre across a whole bar): sampling from the
    // middle of their edge pixels keeps the sheet's transparent padding from bleeding in.
    const auto g = s->geometry(index);
    const float hu = 0.5f / s->texture()->width(), hv = 0.5f / s->texture()->height();
    img->setTextureRect(g.u0 + hu, g.v0 + hv, g.u1 - hu, g.v1 - hv);
    return img;
}
} // namespace

const engine::ImageSheetPtr& sheet() {
    static engine::ImageSheetPtr s = engine::ImageSheet::load(kSheet);
    return s;
}

std::shared_ptr<engine::Image> newImage(engine::Group* parent, std::string_view frame, bool gold) {
    return make(parent, frameName(frame, gold), std::nullopt);
}

std::shared_ptr<engine::Image> newImageRect(engine::Group* parent, std::string_view frame,
                                            double width, double height, bool gold) {
    return make(parent, frameName(frame, gold), std::make_pair(width, height));
}

std::optional<FrameSize> frameSize(std::string_view frame, bool gold) {
    std::string name = frameName(frame, gold);
    int index = lookUp(name);
    if (index == 0) return std::nullopt;
    const auto* f = sheet()->frame(index);
    return FrameSize{static_cast<double>(f->sourceWidth), static_cast<double>(f->sourceHeight)};
}

} // namespace vendrix::qa_sheet
