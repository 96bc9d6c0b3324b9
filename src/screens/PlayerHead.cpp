/*
 * Builds a player's tile as a group with an optional name label and a stack of images, and holds
 * the small rules for label position, flag lookup, badge text and picture paths. create attaches
 * the head to its parent, adds the label, and lets showUserImage build the picture before it calls
 * onReady. The other functions keep no state and touch no tile.
 */
#include "screens/PlayerHead.h"

#include <cctype>

#include "core/app_consts.h"
#include "engine/effects.h"
#include "social/CurrentUserData.h"
#include "social/UserCountry.h"
#include "ui/colors.h"
#include "ui/kit_text.h"

namespace vendrix::PlayerHead {

using namespace engine;

namespace {
constexpr double kPictureW = 101, kPictureH = 95;
constexpr double kPictureUp = 9;
constexpr double kLabelWidth = 82;

std::string defaultPicture(bool me) {
    return me ? "res2/map/avatar_me.png" : "res2/map/avatar_other.png";
}

std::string lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values other than EOF, so bytes above 127 must pass
    // through unsigned char.
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
} // namespace

double nameX(double dx, double labelWidth) {
    // A label 102 wide has an excess of 10: offset -30 becomes -40, 30 becomes 40, and 10 stays,
    // since offsets from -20 to 20 are not moved.
    double excess = labelWidth > kLabelWidth ? (labelWidth - kLabelWidth) / 2 : 0;
    if (dx < -20) return dx - excess;
    if (dx > 20) return dx + excess;
    return dx;
}

std::optional<std::string> flagFile(std::string_view country) {
    const auto want = lower(country);
    if (want.empty()) return std::nullopt;
    // The whole table is searched by name before any code is tried, so a name match wins over a
    // code match in an earlier row. Table entries are compared as they stand and must be lower
    // case to match.
    for (const auto& c : UserCountry::countries())
        if (c.name == want) return "res2/friends/flags/" + std::string(c.name) + ".png";
    for (const auto& c : UserCountry::countries())
        if (c.code == want) return "res2/friends/flags/" + std::string(c.name) + ".png";
    return std::nullopt;
}

void Head::showUserImage(const std::string& file) {
    if (isRemoved() || file.empty()) return;
    imgGroup = Group::create(this);
    auto shadow = Image::create("res2/map/playerTileShadow.png", 0, 0, imgGroup.get());
    auto bg = Image::create("res2/map/lvl_bg.png", 0, -5, imgGroup.get());
    (void)shadow;
    (void)bg;
    imgFill = Image::create(file, 0, 0, imgGroup.get());
    // If the default cannot be loaded either, the tile is still built, with its frame but no
    // picture.
    if (!imgFill) imgFill = Image::create(defaultPicture(isMe()), 0, 0, imgGroup.get());
    if (imgFill) {
        // Fixed size for pictures of any dimensions, so they all fit the same mask and frame.
        imgFill->setWidth(kPictureW);
        imgFill->setHeight(kPictureH);
        imgFill->y = -kPictureUp;
        if (auto m = Mask::load("res2/map/playerTileAvatarMask.png")) {
            m->y = 10;
            m->scaleX = 0.96;
            m->scaleY = 1.1;
            imgFill->setMask(m);
        }
    }
    frame =
        Image::create(isMe() ? "res2/map/playerTileFrameGold.png" : "res2/map/playerTileFrame.png",
                      0, 0, imgGroup.get());
}

HeadPtr create(const PlayerInfo& player, const Options& options,
               std::function<void(const HeadPtr&)> onReady, Group* parent) {
    auto head = std::shared_ptr<Head>(new Head());
    if (parent) parent->insert(head);
    head->DisplayObject::name = "playerHead";
    head->player = player;
    head->x = options.x;
    head->y = options.y;
    if (options.showName) {
        TextOptions t;
        t.text = player.name.empty() ? CurrentUserData::kGuestName : player.name;
        t.font = kit_text::fontOf(app_consts::bold);
        t.fontSize = 40;
        head->nameLabel = Text::create(t, head.get());
        head->nameLabel->setFillColor(colors::toRGB(colors::ultraDarkYellow));
        // The label must exist first, because nameX needs the width of the finished text.
        head->nameLabel->x = nameX(options.nameDx, head->nameLabel->width());
        head->nameLabel->y = options.nameDy;
    }
    head->showUserImage(defaultPicture(player.isMe));
    if (onReady) onReady(head);
    return head;
}

// Bands are below 10, 10 to 99, 100 to 1000, and above; 5 has its own offset. Level 1000 gets a
// width share of 0.65, level 1001 gets 0.71.
LevelFit levelFit(long long level) {
    if (level < 10) {
        if (level == 5) return {76, 0.67, 2.5, 1.5};
        return {76, 0.67, 0, 1};
    }
    if (level < 100) return {76, 0.55, 2, 2};
    if (level <= 1000) return {72, 0.65, 0, 1};
    return {72, 0.71, 0, 1};
}

std::optional<Picture> pictureOf(const PlayerImageHandler::File& file) {
    if (file.isError || file.filename.empty()) return std::nullopt;
    if (file.baseDirectory.empty()) return Picture{file.filename, BaseDir::Resource};
    // Compared as text only, without touching the disk. Normalising folds ".." first, so
    // base/a/../b.png counts as b.png inside the base, while base/../b.png comes out starting with
    // ".." and is refused.
    const auto full = (file.baseDirectory / file.filename).lexically_normal();
    // The first folder that contains the file wins, so a path inside both is given as a resource.
    for (auto dir : {BaseDir::Resource, BaseDir::Documents}) {
        const auto& base = baseDir(dir);
        if (base.empty()) continue;
        auto rel = full.lexically_relative(base.lexically_normal());
        if (rel.empty() || *rel.begin() == "..") continue;
        return Picture{rel.generic_string(), dir};
    }
    return std::nullopt;
}

} // namespace vendrix::PlayerHead
