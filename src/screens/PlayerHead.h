// A player's avatar tile ("head"): the picture in a masked frame, gold for the current player,
// and optionally the name beside it. This is the tile as far as the map page shows the current
// player's own marker; the badge row and the big size come with the friends' views.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/display_object.h"
#include "engine/files.h"
#include "engine/image.h"
#include "engine/text.h"
#include "social/PlayerImageHandler.h"

namespace vendrix::PlayerHead {

// What a tile needs to know of its player.
struct PlayerInfo {
    std::string id;
    std::string name; // empty: the guest name
    bool isMe = false;
};

struct Options {
    double x = 0, y = 0;
    double nameDx = 0, nameDy = 0;
    bool showName = false;
};

class Head : public engine::Group {
  public:
    std::string_view typeName() const override { return "PlayerHead"; }
    PlayerInfo player;
    std::shared_ptr<engine::Text> nameLabel;
    engine::GroupPtr imgGroup;
    std::shared_ptr<engine::Image> imgFill;
    std::shared_ptr<engine::Image> frame;
    // Set by the heads view: the home position and whether this is the current player's head.
    double orgX = 0, orgY = 0;
    bool myHead = false;

    bool isMe() const { return player.isMe; }
    // Places the first picture; a file that cannot be loaded gives the default picture.
    void showUserImage(const std::string& file);
};
using HeadPtr = std::shared_ptr<Head>;

// Normal-size tile; onReady runs once its first picture is placed, before create returns.
HeadPtr create(const PlayerInfo& player, const Options& options,
               std::function<void(const HeadPtr&)> onReady = {}, engine::Group* parent = nullptr);

// Where the name label stands for a name offset: wider than 82 units it moves out by half the
// excess, to the left of an offset below -20 and to the right of one above 20.
double nameX(double dx, double labelWidth);

// The flag picture of a country, or nothing. Only names of the country table are accepted: the
// text is taken as a table name, else as a table code; anything else (it may come from another
// player's downloaded record) gives no flag, so it never becomes a path of its own.
std::optional<std::string> flagFile(std::string_view country);

// How the level is written on its badge: the largest text size, the share of the badge's width
// the text may take, and its offset on the badge.
struct LevelFit {
    double maxSize;
    double widthShare;
    double dx, dy;
    bool operator==(const LevelFit&) const = default;
};
LevelFit levelFit(long long level);

// A picture file as the engine loads it.
struct Picture {
    std::string file;
    engine::BaseDir dir = engine::BaseDir::Resource;
};

// The picture file of an image handler's answer, when it lies in the resources or the documents
// folder; nothing for a failed answer or a file elsewhere.
std::optional<Picture> pictureOf(const PlayerImageHandler::File& file);

} // namespace vendrix::PlayerHead
