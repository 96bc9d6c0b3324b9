/*
 * Cuts one packed picture into eight marks and hands them out as still images or as a looping
 * sprite. The tables frames() and walking() feed sheet(), which joins them with the texture once;
 * newFill() and showFillAnime() both draw from that shared sheet and give nullptr when there is
 * none.
 */
#include "screens/pathFill.h"

#include "engine/texture.h"

namespace vendrix::pathFill {

const std::vector<engine::SheetFrame>& frames() {
    static const std::vector<engine::SheetFrame> f = {
        {"fill_1", 275, 135, 132, 127},
        {"fill_2", 275, 264, 132, 127},
        {"fill_3", 1, 135, 135, 131},
        {"fill_4", 138, 135, 135, 131},
        {"fill_5", 1, 268, 132, 119, 0, 0, 160, 119},
        {"fill_6", 135, 268, 132, 119, 28, 0, 160, 119},
        {"fill_7", 1, 1, 144, 132},
        {"fill_8", 147, 1, 144, 132},
    };
    return f;
}

const engine::SpriteSequence& walking() {
    static const engine::SpriteSequence s{"walking",
                                          {1, 3, 5, 7, 2, 4, 6, 8},
                                          1,
                                          0,
                                          1000,
                                          0,
                                          engine::SpriteSequence::Direction::Bounce};
    return s;
}

const engine::ImageSheetPtr& sheet() {
    // The initialiser runs on the first call alone, so whatever that call gets, a null sheet
    // included, is what later calls return.
    static engine::ImageSheetPtr s =
        engine::ImageSheet::fromFrames(engine::textureForFile(kPicture), frames(), kWidth, kHeight);
    return s;
}

std::shared_ptr<engine::Image> newFill(engine::Group& parent, int frame) {
    // Frames count from 1, so 0 and 9 are both refused.
    if (frame < 1 || frame > kFrames || !sheet()) return nullptr;
    return engine::Image::fromSheet(sheet(), frame, &parent);
}

std::shared_ptr<engine::Sprite> showFillAnime(engine::Group& parent) {
    if (!sheet()) return nullptr;
    auto sprite = engine::Sprite::create(sheet(), {walking()}, &parent);
    if (!sprite) return nullptr;
    sprite->xScale = sprite->yScale = 1.12;
    sprite->alpha = 0.9;
    sprite->play();
    return sprite;
}

} // namespace vendrix::pathFill
