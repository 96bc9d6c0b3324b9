// The friends dialog "أصدقائـي", opened from the map page. Until the ranked grid, the requests
// panel and the invite button exist it is a plain dialog: the title and the names of the
// player's friends on the friends board, closed by its close icon or the back key. It tells its
// opener when it starts to close whether the friend list changed (it never changes here).
//
// Display names: "friendsDialog", "friendsTitle", "friendsNames".
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/comm/PopupContainer.h"

namespace vendrix::FriendsUI {

struct Options {
    // Called when the dialog starts to close: true when a friend was added or removed meanwhile.
    std::function<void(bool friendsModified)> onClosed{};
    // The player whose friends are shown; default the current user's id.
    std::optional<std::string> localPlayerId{};
};

class Dialog : public comm_utils::PopupContent {
  public:
    std::string_view typeName() const override { return "FriendsUI"; }
    std::string localPlayerId;
    bool friendsModified = false;
    bool isClosed = false;

  private:
    friend std::shared_ptr<Dialog> create(Options options);
    Dialog() = default;
};
using DialogPtr = std::shared_ptr<Dialog>;

// The dialog, already shown as a popup.
DialogPtr create(Options options = {});
// The open dialog, or nullptr.
DialogPtr current();
// Forgets the open dialog (a new run, tests).
void resetForNewRun();

} // namespace vendrix::FriendsUI
