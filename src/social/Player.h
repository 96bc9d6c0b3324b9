// A player as the friend features show it: name, country, level and picture. One Player per user
// id lives for the whole process in a registry, so that a record arriving later updates every
// place that shows that player (through the listeners a view registers).
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/ParseResponseHandler.h"

namespace vendrix {

namespace engine {
class DisplayObject;
}
namespace PlayerView {
class Tile;
}

class Player {
  public:
    inline static const std::string kGuestName = "ضيف";

    // From a record {name, id or else userId, country, level, img}; not registered.
    explicit Player(const nlohmann::json& record);

    // Takes every field of data (name, country, level, img) that is present and differs; the
    // listeners hear of it when anything changed.
    void update(const nlohmann::json& data);

    std::string getName() const; // the guest name when absent or "local"
    const std::string& getId() const { return id; }
    bool isReady() const;
    bool isMe() const;
    bool hasImageName() const { return img && img->is_string(); }
    // The built-in picture shown while nothing better is known.
    std::string getDefaultAvatar(bool isBig) const;

    // Called with the changed fields after every update that changed something; views drop
    // their listener when they go (the returned id).
    using Listener = std::function<void(const Player&, const nlohmann::json& changed)>;
    int addListener(Listener fn);
    void removeListener(int id);

    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> country;
    std::optional<long long> level;
    // A built-in avatar's file name (text), the backend's delete marker, or absent.
    std::optional<nlohmann::json> img;
    int rank = 0;

    // The tile drawn for the player most recently (gone once that tile is removed), and its
    // delete mode: the remove icon while in it, and whether a removal the player confirmed is
    // under way.
    std::weak_ptr<PlayerView::Tile> group;
    bool inDeleteMode = false;
    std::weak_ptr<engine::DisplayObject> removeIcon;
    bool deleting = false;

  private:
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextListener = 1;
};

using PlayerPtr = std::shared_ptr<Player>;

// The process-wide registry of players by user id; entries are never removed while the run lasts.
namespace players {

// The registered player updated with data, or a new one made from data and registered.
PlayerPtr updateData(const std::string& id, nlohmann::json data);
// Always a player: the registered one (updated with defaults when given), the one the device
// knows a record of, or a placeholder from defaults while the record is fetched.
PlayerPtr getPlayer(const std::string& id, bool ignoreExpiry = false,
                    const std::optional<nlohmann::json>& defaults = std::nullopt);
// cb(player, status) once the player has data: at once for a ready one, else after the fetch.
// A reply without data calls nothing.
void getPlayerWithData(const std::string& id, bool ignoreExpiry,
                       std::function<void(const PlayerPtr&, const std::string& status)> cb);
// The own player, with the own record's picture.
PlayerPtr getCurrentPlayer();

// Forgets every player (a new run, tests).
void resetForNewRun();

} // namespace players

std::string getDefaultImagePath(bool isMe, bool isBig);

} // namespace vendrix
