#include "cards/qa_sheet.h"

#include <string>

#include "engine/image_sheet.h"
#include "engine/log.h"

namespace vendrix::qa_sheet {

namespace {
// Loaded once for the run; a missing sheet is reported once and every frame is then missing.
const engine::ImageSheetPtr& sheet() {
    static engine::ImageSheetPtr s = engine::ImageSheet::load(kSheet);
    return s;
}
} // namespace

std::shared_ptr<engine::Image> newImageRect(engine::Group* parent, std::string_view frame,
                                            double width, double height, bool gold) {
    std::string name(frame);
    if (gold) name += "_gold";
    const auto& s = sheet();
    int index = s ? s->frameIndex(name) : 0;
    if (index == 0) {
        engine::logLine("qa_sheet: no frame " + name);
        return nullptr;
    }
    auto img = engine::Image::fromSheet(s, index, width, height, parent);
    if (!img) return nullptr;
    img->name = name;
    // The frames are drawn stretched (a one-pixel centre across a whole bar): sampling from the
    // middle of their edge pixels keeps the sheet's transparent padding from bleeding in.
    const auto g = s->geometry(index);
    const float hu = 0.5f / s->texture()->width(), hv = 0.5f / s->texture()->height();
    img->setTextureRect(g.u0 + hu, g.v0 + hv, g.u1 - hu, g.v1 - hv);
    return img;
}

} // namespace vendrix::qa_sheet
