// The square friend tile of the friends dialog's grid and request slider: the player's picture in
// a masked frame chosen by rank, the badge row under it (level, country flag, the level's book
// cover) and the name below. A tile follows its player: it listens to the player's changes and
// redraws what changed, and it stops listening once it is removed, so a record or picture that
// arrives later never reaches a removed tile. The tile of the own player beats without end.
//
// Delete mode shows a remove icon on a friend's tile and makes the tile jiggle; a tap on the icon
// asks "حذف صديق" and, on yes, hands the player to the owner's removal.
//
// Display names: "playerTile", inside it "playerPicture", "tileFrame", "circlesGroup",
// "levelBadge", "levelText", "flagBadge", "flag", "bookBadge", "bookCover", "playerName",
// "removeIcon".
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/masked_image.h"
#include "engine/text.h"
#include "social/Player.h"
#include "social/PlayerImageHandler.h"

namespace vendrix::PlayerView {

struct Options {
    double scaleRatio = 1;
    std::optional<int> rank{};        // default the player's rank, else 4
    std::optional<long long> level{}; // default the player's level, else 1
    bool skipName = false;
};

// What a rank changes on a tile: ranks 1 to 3 stand on the podium.
struct RankLook {
    std::string frame, mask;
    std::string_view font; // the name's text role
    double k;              // how far the side badges stand out, as a share of 0.34 W
};
RankLook rankLook(int rank);
// The picture shown with no frame file (and the size assumed for a missing frame).
inline constexpr double kPictureSize = 210;
inline constexpr double kPictureY = -6;

class Tile : public engine::Group {
  public:
    std::string_view typeName() const override { return "PlayerTile"; }

    PlayerPtr player;
    int rank = 4;
    long long shownLevel = 1;
    bool byLink = false; // a request tile: the request came through an invite link

    std::shared_ptr<engine::MaskedImage> imgFill;
    std::shared_ptr<engine::Image> frame;
    engine::GroupPtr circlesGroup;
    std::shared_ptr<engine::Text> level;
    engine::GroupPtr levelC;
    engine::GroupPtr flagC;
    std::shared_ptr<engine::Image> flag;
    engine::GroupPtr book;
    std::shared_ptr<engine::Image> bookCover;
    int bookIndex = 0;
    std::shared_ptr<engine::Text> nameText; // the player's name under the badge row
    double orgY = 0;

    // The frame's size (kPictureSize when its file is missing).
    double frameWidth() const { return m_frameW; }
    double frameHeight() const { return m_frameH; }

    // A picture from the player image handler: the first one, or a later one that fades in over
    // the old. An answer with an error or one that cannot be loaded changes nothing.
    void showImage(const PlayerImageHandler::File& file);
    void hideName();
    void showName();
    // Redraws what data changes: name, picture, level (text and book cover), country (flag).
    void update(const nlohmann::json& data);

  private:
    friend std::shared_ptr<Tile> draw(const PlayerPtr&, engine::Group*, const Options&);
    Tile() = default;
    void build(const Options& options);
    void buildBadges();
    void setLevelText(long long lvl);
    void setCover(long long lvl);
    void setFlag();
    void askPicture();
    double m_frameW = kPictureSize, m_frameH = kPictureSize;
    std::string m_mask;
    int m_listener = 0;
};
using TilePtr = std::shared_ptr<Tile>;

// A new tile of the player in parent (when given); the player's group and rank become this tile's.
TilePtr draw(const PlayerPtr& player, engine::Group* parent, const Options& options = {});

// Only for a player whose tile is shown and not yet in delete mode.
void accessDeleteMode(const PlayerPtr& player, std::function<void(const PlayerPtr&)> onDelete);
// The removal question; yes marks the player as deleting and calls onDelete.
void showRemovePopup(const PlayerPtr& player, std::function<void(const PlayerPtr&)> onDelete);
// Only for a player whose tile is shown and in delete mode.
void exitDeleteMode(const PlayerPtr& player);

} // namespace vendrix::PlayerView
