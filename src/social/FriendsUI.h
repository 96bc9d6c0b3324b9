// The friends dialog "أصدقائـي", opened from the map page: the player and the friends ranked by
// level in a scrolling grid of three tiles a row, the first row a podium for ranks 1 to 3. A
// touch on a row puts the friends' tiles into delete mode, where each can be removed; a touch on
// the grid's free area leaves it. At its foot the invite button opens the invite dialog and
// unfolds a panel with the incoming friend requests, one tile at a time in a slider, with accept
// and reject buttons. An accepted request's tile flies into the grid where the new friend lands.
// The dialog follows the friend-request banner's "NotificationAction" events while it is open,
// and tells its opener when it closes whether the friend list changed.
//
// One request is handled at a time across the process: a handling counter counts the steps still
// outstanding (an acceptance ends when the new friend's tile has been drawn) and the buttons do
// nothing meanwhile. Replies that arrive after the dialog closed change nothing on screen, except
// that a failed removal still shows the no-connection popup.
//
// Display names: "friendsDialog", "friendsGrid", "friendsTitle", "inviteFriendButton",
// "requestArrow", "requestPanel", "requestTitle", "requestAccept", "requestReject",
// "noConnection", "requestsEmpty"; every tile "playerTile".
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/comm/PopupContainer.h"
#include "engine/liveness.h"
#include "engine/table_view.h"
#include "social/Player.h"
#include "social/PlayerView.h"
#include "ui/ItemsSlider.h"
#include "ui/SpineButton.h"

namespace vendrix::FriendsUI {

struct Options {
    // Called when the dialog starts to close: true when a friend was added or removed meanwhile.
    std::function<void(bool friendsModified)> onClosed{};
    // The player whose friends are shown; default the current user's id.
    std::optional<std::string> localPlayerId{};
};

// The sizes of the dialog on the current screen.
struct Sizes {
    double dialogHeight, dialogWidth, tileScale;
};
Sizes sizes();

// One tile's place in the grid, from the board's level table.
struct RowParam {
    std::string id;
    int rank = 0;
    long long level = 1;
    bool isNew = false;
};

class Dialog : public comm_utils::PopupContent {
  public:
    std::string_view typeName() const override { return "FriendsUI"; }

    std::string localPlayerId;
    bool friendsModified = false;
    bool inDeleteMode = false;
    long long lastModeChange = 0; // device clock, whole seconds
    std::shared_ptr<ItemsSlider> itemsSlider;
    bool fetchingInvites = false;
    std::optional<std::string> newFriendId;
    bool isClosed = false;
    bool expanded = false, inMovement = false;

    engine::TableViewPtr grid;
    engine::GroupPtr bottomGroup, stripGroup, arrowGroup, requestPanel;
    std::shared_ptr<engine::DisplayObject> panelBg, panelTitle, noConnection;
    SpineButtonPtr inviteButton, acceptButton, rejectButton;

    // The grid's rows as laid out (row k is rows[k - 1]).
    const std::vector<std::vector<RowParam>>& rows() const { return m_rows; }
    // The players of every drawn row, row by row.
    std::vector<std::vector<PlayerPtr>> drawnPlayers() const;
    // The tiles of the request slider, in its order (none in its empty or error state).
    const std::vector<PlayerView::TilePtr>& requestTiles() const { return m_requestTiles; }
    // The text the slider shows instead of tiles ("" while it has tiles or does not exist).
    std::string requestsText() const;

    // The dialog's steps, as the buttons, touches and answers run them.
    void addFriends();
    void refreshGrid();
    void enterDeleteMode();
    void exitDeleteMode(bool closing = false);
    void expandRequstArea();
    void hideRequstArea();
    void refreshInvites(bool force);
    void acceptRequest();
    void rejectRequest();

    // The request slider once it exists: at once when it does, else after the shared fetch of
    // the requests and the friend set (nullptr after a failure; the slider then shows the error).
    void getItemsSlider(std::function<void(const std::shared_ptr<ItemsSlider>&)> cb);

    // Removes every tile the dialog drew and the slider, then the dialog.
    void destroy() override;
    nlohmann::json dump() const override;

  private:
    friend std::shared_ptr<Dialog> create(Options options);
    Dialog() = default;
    void build();
    void buildBottom();
    void open();
    void closing();
    void drawRow(engine::TableRowView& row);
    void land(const PlayerView::TilePtr& tile);
    void onRowTouch();
    void removeFriend(const PlayerPtr& player);
    void showButtons(double delay = 0);
    void hideButtons();
    void buildSlider(const std::optional<std::vector<nlohmann::json>>& requests);
    void showSlider(bool firstTime);
    PlayerView::TilePtr currentRequestTile() const;
    int requestIndexOf(const std::string& id) const;
    // Makes the tile the slider's current item; false when the slider does not hold it.
    bool takeToCurrent(const PlayerView::TilePtr& tile);
    void dropRequestTile(const PlayerView::TilePtr& tile);
    void onNotificationAction(const nlohmann::json& data);
    bool alive() const { return !isClosed && !isRemoved(); }

    Options m_options;
    Sizes m_sizes{};
    engine::Liveness m_life;
    engine::ListenerId m_actionListener = 0;
    std::vector<std::vector<RowParam>> m_rows;
    std::vector<PlayerView::TilePtr> m_requestTiles;
    std::string m_requestsText;
    std::vector<std::function<void(const std::shared_ptr<ItemsSlider>&)>> m_waiting;
    std::shared_ptr<engine::DisplayObject> m_spinner;
    double m_gridHeight = 0;
};
using DialogPtr = std::shared_ptr<Dialog>;

// The dialog, already shown as a popup.
DialogPtr create(Options options = {});
// The open dialog, or nullptr.
DialogPtr current();
// Steps of the request being handled that are still outstanding (0: none).
int handlingCounter();
// Forgets the open dialog, the counter and the flying tile (a new run, tests).
void resetForNewRun();

} // namespace vendrix::FriendsUI
