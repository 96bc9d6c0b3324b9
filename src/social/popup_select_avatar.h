// The avatar picker: the player chooses the picture that stands for them to friends, one of the
// built-in avatars in a male and a female tab (remote "maleAvatars" / "femaleAvatars", numbers N
// of the pictures res2/avatars/aN.png and bN.png) or the own sign-in photo, which leads both
// tabs when it is on the device. Save stores the choice on the current user (the photo as no
// avatar, the backend's delete marker), which announces "SignEvent" "imageChanged". Each tab
// keeps its own selection while the picker is open; it opens on the stored avatar.
//
// Display names: "avatarPicker", its "avatarTabs", "avatarScroll" holding "avatarGrid", tiles
// "avatarTile<i>" (1-based, in the shown tab), "avatarGlow", "avatarSave".
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/comm/PopupContainer.h"
#include "engine/image.h"
#include "engine/vscroll_view.h"
#include "ui/SpineButton.h"
#include "ui/TabsToggleSwitch.h"

namespace vendrix::popup_select_avatar {

struct Options {
    // false: no close icon and the back key does nothing; the player leaves by saving.
    bool closeable = true;
    // After a save: the tab ("male" or "female") and the 1-based place in its list.
    std::function<void(const std::string& tab, int position)> onConfirm;
    std::function<void()> onTotallyClosed;
};

// One tab's list: picture files under res2/avatars/, the own photo as an empty name.
using AvatarList = std::vector<std::string>;
// The files of a remote list of numbers with the prefix ("a" or "b"); a value that is not a list
// gives none, entries that are not whole numbers are left out.
AvatarList avatarFiles(const nlohmann::json& numbers, char prefix);

// Where the picker opens: the tab and each tab's selection (1-based).
struct Selection {
    std::string tab = "male";
    std::optional<int> male, female;
    bool operator==(const Selection&) const = default;
};
// From the stored avatar (a file name, only while signed in) and the two lists (the photo, when
// present, already leading both).
Selection initialSelection(const std::optional<std::string>& stored, bool hasPhoto,
                           const AvatarList& male, const AvatarList& female);

class Picker : public comm_utils::PopupContent {
  public:
    std::string_view typeName() const override { return "AvatarPicker"; }

    std::string shownTab = "male";
    Selection selection;
    AvatarList maleList, femaleList;
    std::optional<std::string> photoFile; // the own photo in the documents folder
    std::vector<engine::GroupPtr> tiles;  // of the shown tab
    std::shared_ptr<TabsToggleSwitch> tabs;
    std::shared_ptr<engine::VScrollView> scroll;
    engine::GroupPtr grid;
    std::shared_ptr<engine::Image> glow;
    SpineButtonPtr saveButton;
    std::shared_ptr<engine::Text> saveLabel;

    void updateAvatarGrid();
    void selectAvatar(int position);
    void setSaveEnabled(bool on);
    void save();
    // Disposes the Save button and removes the glow, then the picker.
    void destroy() override;

    const AvatarList& shownList() const { return shownTab == "male" ? maleList : femaleList; }
    std::optional<int>& shownSelection() {
        return shownTab == "male" ? selection.male : selection.female;
    }

    static std::shared_ptr<Picker> make() { return std::shared_ptr<Picker>(new Picker()); }

  private:
    Picker() = default;
    void selectTile(int position, bool animate);
    void deselectTile(int position);
    std::function<void(const std::string&, int)> m_onConfirm;
    friend std::shared_ptr<Picker> create(Options options);
};
using PickerPtr = std::shared_ptr<Picker>;

// Builds the picker and shows it in the popup container at 0.45 of the screen height.
PickerPtr create(Options options);

} // namespace vendrix::popup_select_avatar
