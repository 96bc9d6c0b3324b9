/*
 * Cuts the digit pictures out of one packed texture and hands them out by number or by character.
 * Both newImage overloads end in the same lookup, which builds the sheet when first needed.
 */
#include "ui/numbers_sheet.h"

#include "engine/texture.h"

namespace vendrix::numbers_sheet {

const std::vector<engine::SheetFrame>& frames() {
    // The order of the rows is the lookup: newImage finds a digit by position, not by its name.
    static const std::vector<engine::SheetFrame> f = {
        {"digit_0", 30, 1, 26, 39, 1, 0, 28, 39},
        {"digit_1", 80, 83, 15, 39, 1, 0, 17, 39},
        {"digit_2", 1, 42, 25, 39},
        {"digit_3", 1, 83, 25, 39},
        {"digit_4", 1, 1, 27, 39, 1, 0, 29, 39},
        {"digit_5", 58, 1, 26, 39},
        {"digit_6", 28, 83, 24, 39, 1, 0, 26, 39},
        {"digit_7", 54, 83, 24, 39, 1, 0, 26, 39},
        {"digit_8", 55, 42, 24, 39, 1, 0, 26, 39},
        {"digit_9", 28, 42, 25, 39, 1, 0, 27, 39},
    };
    return f;
}

const engine::ImageSheetPtr& sheet() {
    // Initialised once, so a nullptr from a failed load is also kept and not tried again.
    static engine::ImageSheetPtr s =
        engine::ImageSheet::fromFrames(engine::textureForFile(kPicture), frames(), kWidth, kHeight);
    return s;
}

std::shared_ptr<engine::Image> newImage(engine::Group& parent, int digit) {
    if (digit < 0 || digit > 9 || !sheet()) return nullptr;
    return engine::Image::fromSheet(sheet(), digit + 1, &parent);
}

std::shared_ptr<engine::Image> newImage(engine::Group& parent, std::string_view digit) {
    // Exactly one character is accepted, so "07" gives nullptr, while "7" becomes 7 and takes
    // frame 8.
    if (digit.size() != 1 || digit[0] < '0' || digit[0] > '9') return nullptr;
    return newImage(parent, digit[0] - '0');
}

} // namespace vendrix::numbers_sheet
