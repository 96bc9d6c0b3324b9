// The profile dialog's content group, shared by its two source files: popup_PlayerProfile.cpp
// (building, the sections, refreshing on "SignEvent", closing, the sign-out sequence, the
// deletion mail) and popup_PlayerProfile_name.cpp (the name field, renaming, the save question).
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "core/comm/EventLimiter.h"
#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/shapes.h"
#include "engine/text_field.h"
#include "screens/PlayerHead.h"
#include "social/FacebookButton.h"
#include "social/SignInUtils.h"
#include "social/popup_PlayerProfile.h"
#include "ui/popup.h"

namespace vendrix::popup_PlayerProfile {

inline constexpr const char* kGuest = "ضيف";
inline constexpr double kWidth = 800;
inline constexpr double kButtonsWidth = 481;
inline constexpr double kExtraHeight = 160; // the popup's frame and title around the sections

class Dialog : public engine::Group {
  public:
    std::string_view typeName() const override { return "ProfileDialog"; }

    std::weak_ptr<popup::Popup2> popup;
    bool alowClose = false; // the next close passes without the save question
    std::unique_ptr<EventLimiter> renameLimiter;
    PlayerPtr player;
    PlayerHead::HeadPtr playerHead;
    std::shared_ptr<engine::Image> editNameIcon, editAvatarIcon;
    std::shared_ptr<engine::Rect> editArea;
    std::shared_ptr<engine::Text> idText;
    std::shared_ptr<engine::TextField> inputTextField;
    std::shared_ptr<engine::Rect> fieldBox, tapCatcher;
    std::shared_ptr<engine::DisplayObject> spinner;
    bool changingName = false, nameChanged = false, photoChanged = false;
    bool closedDone = false;     // the after-close steps have run
    bool waitToastShown = false; // the wait text of this head build
    bool savedOnClose = false;   // the save question's "حفظ" closes when the rename ends

    engine::GroupPtr headSection, buttonsSection, policySection;
    std::shared_ptr<engine::Text> versionLine;
    engine::GroupPtr googleButton, appleButton, fbSignInButton;
    std::shared_ptr<FacebookButton> fbConnect;
    std::shared_ptr<engine::Text> fbConnectText;
    std::shared_ptr<SignInUtils::SignoutGroup> signoutButton;
    SpineButtonPtr syncButton;
    double totalHeight = 0; // the sections' height + kExtraHeight, as last laid out
    engine::ListenerId signListener = 0;
    std::function<void()> onClosed;

    // ---- building and refreshing (popup_PlayerProfile.cpp) ----
    void build();
    double showHead();                           // the head section; the height it takes
    double refreshButtons();                     // the buttons by the sign-in state
    engine::DisplayObjectPtr syncHolder() const; // the group the sync button stands in
    void dropSyncButton();
    double buildPolicy();
    double buildVersion();
    void layout(bool animate);
    void onSignEvent(const nlohmann::json& data);
    void afterClose();
    void signedOut();
    void openAvatarPicker(bool fromOutside);

    // ---- the name (popup_PlayerProfile_name.cpp) ----
    bool isEditNameEnabled();
    void placeEditIcon();
    void onNameTap();
    void openField();
    void showField();
    void hideField();
    void dropField();
    void onFieldInput(engine::Event& e);
    void submitName();
    void askRename(const std::string& name);
    void applyNewName(const std::string& name, std::function<void(bool ok)> onDone);
    // Whether a close may go on now; false when the save question was asked instead.
    bool beforeClose();

    static std::shared_ptr<Dialog> make() { return std::shared_ptr<Dialog>(new Dialog()); }

  private:
    Dialog() = default;
};
using DialogPtr = std::shared_ptr<Dialog>;

// The player's name as the dialog shows it: the guest name when there is none.
std::string currentName();

// The remote limits of renaming: seconds of the window and renames in it.
long long renameWindowSeconds();
int renameLimitCount();
// The question's note on waiting after a rename, from the limiter's window.
std::string renameWaitNote(long long windowSeconds, bool closing);

} // namespace vendrix::popup_PlayerProfile
