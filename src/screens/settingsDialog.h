// The settings popup of the side panel: under the title "إعدادات" a grid of labelled icon items
// (the sound switch, achievements, leaderboards, share, the maker's store page by default), in
// rows of at most three where a shorter row sits between the columns of the row above, and the
// privacy-policy link below them. Which items show, in which order, comes per screen from the
// remote key "settingItems"; the items themselves are fixed.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/PopupContainer.h"
#include "engine/display_object.h"
#include "ui/SpineToggle.h"

namespace vendrix::settingsDialog {

struct Options {
    engine::Group* parent = nullptr; // accepted; the popup container holds the popup
    engine::DisplayObjectPtr overlay{};
    std::string screenName{};
    std::function<void(comm_utils::CloseArg)> onClosed{};
};

class Dialog : public comm_utils::PopupContent {
  public:
    std::string_view typeName() const override { return "settingsDialog"; }
    engine::DisplayObjectPtr bgOverlay;
    engine::GroupPtr content;
    std::vector<std::string> keys;         // the items shown, in list order
    std::vector<engine::GroupPtr> items;   // their groups, same order
    std::vector<std::vector<size_t>> rows; // item indexes per row
    engine::DisplayObjectPtr privacyLink;
    engine::Group* parentGroup = nullptr;
    double width = 0;

    void close();
};
using DialogPtr = std::shared_ptr<Dialog>;

// The popup, already shown.
DialogPtr newDialog(Options options);

// The item keys of a screen: its entry of "settingItems", else the entry "default", less the
// keys that have no item.
std::vector<std::string> itemKeys(const std::string& screenName);
// Rows of min(3, left) items: 5 gives 3 and 2.
std::vector<size_t> rowSizes(size_t count);
// The centres of a row's items (widest item m, popup width w), left to right; prevCount is the
// item count of the row above (0 for the first row). A row whose count differs in parity from
// the row above takes one slot more and sits between the slots.
std::vector<double> rowCentres(size_t count, size_t prevCount, double m, double w);

// The sound switch of the panel and the settings popup: on while the sound is on; a flip stores
// the new state and plays the tap.
SpineTogglePtr newSoundSwitch(engine::Group* parent, const std::string& jsonFile);

// The game services' leaderboards (or achievements): at once when the player is connected, else
// after a sign-in the player asked for, and not at all when that sign-in fails.
void showGameServiceList(bool leaderboards);

} // namespace vendrix::settingsDialog
