#include "screens/numbers_sheet.h"

namespace vendrix::numbers_sheet {

const engine::ImageSheetPtr& sheet() {
    // The frame table comes with the picture: the asset build writes both.
    static engine::ImageSheetPtr s = engine::ImageSheet::load(kSheet);
    return s;
}

std::shared_ptr<engine::Image> newImage(engine::Group& parent, std::string_view digit) {
    if (digit.size() != 1 || digit[0] < '0' || digit[0] > '9' || !sheet()) return nullptr;
    return engine::Image::fromSheet(sheet(), digit[0] - '0' + 1, &parent);
}

} // namespace vendrix::numbers_sheet
