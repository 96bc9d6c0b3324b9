// A player's avatar tile ("head"): the player's picture in a masked frame, gold for the current
// player, optionally the name beside it, and on request a row of three badges under it (level,
// country flag, book) with a larger name below. Two sizes: the normal tile of the map's heads
// and the big one of the player views. The picture comes from the player image handler, which
// answers at once and may answer again later with a newer picture; a tile that has been removed
// ignores a late answer.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/display_object.h"
#include "engine/files.h"
#include "engine/geometry.h"
#include "engine/image.h"
#include "engine/shapes.h"
#include "engine/snapshot.h"
#include "engine/text.h"
#include "engine/transition.h"
#include "social/Player.h"
#include "social/PlayerImageHandler.h"

namespace vendrix::PlayerHead {

struct Options {
    engine::Point pos{};
    engine::Point namePos{}; // the name label's offset from the tile
    bool big = false;
    bool showName = false;
};

// A picture file as the engine loads it.
struct Picture {
    std::string file;
    engine::BaseDir dir = engine::BaseDir::Resource;
};

class Head : public engine::Group {
  public:
    std::string_view typeName() const override { return "PlayerHead"; }

    PlayerPtr player;
    bool big = false;
    // The name as shown: the label beside the tile, or the big name under the badge row.
    std::shared_ptr<engine::Text> nameLabel;
    // The tile is drawn once into a snapshot and then costs one quad a frame, however many heads
    // a page shows; imgGroup, its content, holds the shadow and background (normal size), the
    // picture and the frame.
    engine::SnapshotPtr tile;
    engine::GroupPtr imgGroup;
    std::shared_ptr<engine::Image> imgFill;
    std::shared_ptr<engine::Image> frame;
    engine::GroupPtr circlesGroup;

    // Set by the heads view: the home position, whether this is the current player's head, and on
    // a draggable head its hit area. The map page may set onMove: asked while the head is dragged,
    // true sends it home.
    double orgX = 0, orgY = 0;
    bool myHead = false;
    std::shared_ptr<engine::Circle> hitArea;
    std::function<bool(Head&)> onMove;

    bool isMe() const { return player && player->isMe(); }
    // The tile's size (its frame's, else the picture's).
    double tileWidth() const;
    double tileHeight() const;

    // After delay ms the tile goes to opacity 0.8 and its name to 0.4 over 250 ms.
    void unfocus(double delay = 0);
    // After delay ms both go back to full opacity over 80 ms.
    void focus(double delay = 0);
    // The first picture, or (replace) a newer one that fades over the old. A first picture that
    // cannot be loaded gives the default picture; a newer one that cannot be loaded is ignored.
    void showUserImage(const Picture& image, bool replace);
    // The badge row of level, flag (when a country is given) and book, under the picture.
    engine::GroupPtr showCircles(long long level, const std::optional<std::string>& country = {});
    // The player's name under the badge row, in place of the label; needs the badge row.
    std::shared_ptr<engine::Text> showName();
    // Walks in from another place: the move with a hop, the name label following. onDone runs
    // when the hop ends.
    void transitionFrom(engine::Point fromPos, engine::Point fromNamePos, double delay = 400,
                        double time = 700, std::function<void()> onDone = {});
    // When a name is shown and differs, shows this one instead (under the badges once they are
    // there).
    void setName(const std::string& name);

  private:
    friend std::shared_ptr<Head> create(const PlayerPtr&, const Options&,
                                        std::function<void(const std::shared_ptr<Head>&)>,
                                        engine::Group*);
    Head() = default;
    std::string shownName() const;
    void redrawTile(double forMs = 0);
    void placeLabel(engine::Point namePos);
    engine::Point m_namePos{};
    std::optional<std::string> m_name; // a name given by setName
    bool m_bigName = false;
    std::function<void(const std::shared_ptr<Head>&)> m_onReady;
    engine::TransitionHandle m_focusTile, m_focusName;
};
using HeadPtr = std::shared_ptr<Head>;

// A new tile in parent; onReady runs once its first picture is placed, before create returns.
HeadPtr create(const PlayerPtr& player, const Options& options,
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

// The picture file of an image handler's answer, when it lies in the resources or the documents
// folder; nothing for a failed answer or a file elsewhere.
std::optional<Picture> pictureOf(const PlayerImageHandler::File& file);

} // namespace vendrix::PlayerHead
