/*
 * Cuts small pictures into frames by pixel rectangles and wraps them as sprites with named
 * sequences. Each showSprite sends its getSheet layout through makeSprite, then names and places
 * the result; a missing texture gives nullptr. Sequences refer to frames by position in getSheet,
 * counting from one, so reordering a layout changes the animation.
 */
#include "ui/sprites.h"

#include "engine/display.h"
#include "engine/texture.h"

namespace vendrix {

using namespace engine;

namespace {

using Seq = SpriteSequence;

// An untrimmed frame: no offset, and a source size equal to the cut size.
SheetFrame rect(int x, int y, int w, int h) {
    return {"", x, y, w, h, 0, 0, w, h};
}

SpritePtr makeSprite(std::string_view picture, std::vector<SheetFrame> frames,
                     std::vector<SpriteSequence> sequences, Group* parent) {
    auto tex = textureForFile(picture);
    if (!tex) return nullptr;
    auto sheet = ImageSheet::fromFrames(tex, std::move(frames));
    return Sprite::create(sheet, std::move(sequences), parent);
}

// A loop count of 0 repeats without end, 1 plays once.
Seq seq(const char* name, std::vector<int> frames, double time, int loops) {
    Seq s;
    s.name = name;
    s.frames = std::move(frames);
    s.time = time;
    s.loopCount = loops;
    return s;
}

} // namespace

namespace loading {

std::vector<SheetFrame> getSheet() {
    return {rect(1, 1, 64, 64), rect(67, 1, 64, 64), rect(133, 1, 64, 64), rect(199, 1, 64, 64)};
}

SpritePtr showSprite(const DisplayObject* at, const Options& options) {
    std::vector<Seq> seqs = {seq("allWay", {1, 2, 3, 4}, 550, 0),
                             seq("custom", {1, 2, 3, 4}, options.time.value_or(550), 0)};
    // An object without a parent also sends the spinner to the top layer, still at that object's x
    // and y.
    Group* parent = at && at->parent() ? at->parent() : Display::get().top().get();
    auto s = makeSprite("loading.png", getSheet(), std::move(seqs), parent);
    if (!s) return nullptr;
    s->name = "loading";
    if (at) {
        s->x = at->x;
        s->y = at->y;
    }
    s->setSequence(options.time ? "custom" : "allWay");
    s->play();
    return s;
}

} // namespace loading

namespace hand_tap {

std::vector<SheetFrame> getSheet() {
    // These frames are trimmed, and offset and source size put them back into one 172 x 236 box so
    // the hand does not jump. The third is 229 high and starts 7 down, which reaches 236.
    return {{"", 174, 2, 172, 232, 0, 0, 172, 236},
            {"", 2, 2, 170, 235, 1, 1, 172, 236},
            {"", 348, 2, 169, 229, 1, 7, 172, 236}};
}

SpritePtr showSprite(Group* parent, double x, double y) {
    // The repeated 3 is a pause: five steps in 600 ms are 120 ms each, so the third frame stays
    // for 240 ms.
    std::vector<Seq> seqs = {seq("allWay", {1, 2, 3, 3, 2}, 600, 1), seq("down", {1, 2, 3}, 300, 1),
                             seq("up", {3, 1}, 100, 1)};
    auto s = makeSprite("res/ui2/hand_tap.png", getSheet(), std::move(seqs), parent);
    if (!s) return nullptr;
    s->name = "hand_tap";
    s->x = x;
    s->y = y;
    return s;
}

void playSeq(const SpritePtr& hand, std::string_view name) {
    if (!hand) return;
    hand->setSequence(name);
    hand->play();
}

} // namespace hand_tap

namespace glow {

std::vector<SheetFrame> getSheet() {
    std::vector<SheetFrame> frames;
    // Rows are 165 apart: 163 of picture and a gap of 2.
    for (int y : {1, 166, 331, 496, 661})
        frames.push_back(rect(1, y, 223, 163));
    return frames;
}

SpritePtr showSprite(Group* parent, double x, double y) {
    auto s = makeSprite("res/ui2/map/glow.png", getSheet(),
                        {seq("allWay", {1, 2, 3, 4, 5}, 200, 0)}, parent);
    if (!s) return nullptr;
    s->name = "glow";
    s->x = x;
    s->y = y;
    s->setSequence("allWay");
    s->play();
    return s;
}

} // namespace glow

namespace coins_flip {

// Column by column, the top frame first.
std::vector<SheetFrame> getSheet() {
    std::vector<SheetFrame> frames;
    // Two rows per column. For i = 5 the column is 2 and the row 1, giving x = 105 and y = 54.
    for (int i = 0; i < 8; ++i)
        frames.push_back(rect(1 + 52 * (i / 2), 1 + 53 * (i % 2), 50, 51));
    return frames;
}

SpritePtr showSprite(Group* parent, double x, double y) {
    Group* into = parent ? parent : &Display::get().root();
    auto s = makeSprite("res/ui2/coins_flip.png", getSheet(),
                        {seq("allWay", {1, 2, 3, 4, 5, 6, 7, 8}, 500, 0)}, into);
    if (!s) return nullptr;
    s->name = "coins_flip";
    s->x = x;
    s->y = y;
    s->setSequence("allWay");
    return s;
}

} // namespace coins_flip

} // namespace vendrix
