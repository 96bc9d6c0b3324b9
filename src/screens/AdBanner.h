// The maker's other apps: the list of them (built in, or replaced by the remote key
// "adBannerList"), their icons (a picture of the game, or one downloaded into the temporary
// folder once and kept there), their store links, and the games strip that shows three of them
// flying in under the title "العابنا" and falling away again, optionally on a white frame over a
// dark overlay. One list and one current strip for the run.
//
// A remote list is outside input: a row must be three non-empty texts (icon, name, id), other
// rows are dropped, and fewer than three good rows give the built-in list. A downloaded icon is
// named by a digest of its address, so no address or id ever becomes a path; it is written whole
// under a temporary name and renamed, and a kept file that no longer loads is fetched again.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display_object.h"
#include "engine/text.h"

namespace vendrix::AdBanner {

// One game of the list: [icon, name, id]. The icon is a picture file of the game, or the web
// address of one; the id is the store id (iOS: "id" and digits; Android: the last part of the
// package name), a whole web link, or "kelvaro" for the maker's own row.
class GameRow {
  public:
    std::string icon, name, id;
    const std::string& getName() const { return name; }
    // The icon drawn size x size in parent.
    engine::DisplayObjectPtr getIcon(engine::Group* parent, double size) const;
    // The row's link, or nothing (the maker's row without a follow link, a store not set up).
    std::optional<std::string> getLink() const;
};
using GameRowPtr = std::shared_ptr<GameRow>;

// The rows of a list value: the good rows of a list of rows, or nothing when the value is not a
// list or fewer than three rows are good.
std::optional<std::vector<GameRow>> readRows(const nlohmann::json& value);
// The six built-in rows of this platform.
std::vector<GameRow> builtInRows();

// The module's rows, in the list's order; unless skipShuffle the list is first shuffled in place,
// so the new order holds for later calls too.
std::vector<GameRowPtr> getGameList(bool skipShuffle = false);
// The display object of an icon (a group named "gameIcon" holding the picture, or for a web icon
// a plain square until the picture is there).
engine::DisplayObjectPtr getGameIcon(engine::Group* parent, const std::string& icon,
                                     const std::string& id, double size);
// The link of a row id, or nothing.
std::optional<std::string> getLink(const std::string& id);
// The temporary file that holds the picture of a web icon.
std::string iconFileName(const std::string& iconUrl);

struct ShowOptions {
    double x = 0, y = 0;
    double height = 200;               // the icon size
    double showAfter = 0;              // ms before the entry starts
    std::string from{"bottom"};        // "top": in from above and out upwards
    bool addOverlay = false;           // a white frame with a close icon over a dark overlay
    std::optional<double> hideAfter{}; // ms after which the strip leaves by itself
};

class GamesBanner : public engine::Group {
  public:
    std::string_view typeName() const override { return "GamesBanner"; }
    std::string from;
    std::vector<engine::GroupPtr> icons; // the game groups, left to right
    std::vector<std::shared_ptr<engine::Text>> names;
    std::vector<GameRowPtr> games;
    std::shared_ptr<engine::Text> dialogTitle;
    engine::DisplayObjectPtr overlay; // with the frame only
    engine::GroupPtr back;            // the white frame
    engine::DisplayObjectPtr closeIcon;
    bool closing = false;
    // Closes a framed strip as its close icon does: the overlay goes, the strip shrinks away.
    void close();
};
using GamesBannerPtr = std::shared_ptr<GamesBanner>;

inline constexpr const char* kShowTag = "AdBannerShow";
inline constexpr const char* kHideTag = "AdBannerHide";

// Shows a new strip (a strip still shown is removed first), in parent or, without one, above
// every screen.
GamesBannerPtr show(engine::Group* parent, const ShowOptions& options);
// The current strip leaves, starting delayMs from now; a later hide replaces an earlier one.
void hide(double delayMs = 0);
// Removes the current strip at once.
void remove();
GamesBannerPtr current();

// Forgets the list, the strip and the downloads in flight (a new run, tests).
void resetForNewRun();

} // namespace vendrix::AdBanner
