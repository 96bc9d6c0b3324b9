// The share dialog that invites the player to send the game to friends: the caller's two title
// lines, the game's logo (nine dialogs in ten) or the share picture under a slowly sweeping
// glow, an optional coin prize bar, and a row of the installed share networks. A tap on a
// network hands the network to the caller, which does the sharing; the dialog only paces the
// taps (2.5 s apart) and, for a share the caller took, tells the player and unlocks the sharing
// achievement 15 s later, whether or not the dialog is still open by then.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/comm/Cooldown.h"
#include "core/comm/PopupContainer.h"
#include "core/comm/utils_screen.h"
#include "engine/display_object.h"

namespace vendrix::shareDialog {

class Dialog;

struct Options {
    engine::Group* parent = nullptr; // accepted; the popup container holds the dialog
    engine::DisplayObjectPtr overlay{};
    std::optional<std::string> title{}, title2{};
    std::optional<long long> prize{}; // coins shown as "+n" on the prize bar
    std::vector<std::string> blockedNetworks{};
    double iconDelay = 250; // the k-th network pops in iconDelay + 150 k ms after the dialog
    // The player picked a network ("whatsapp", "facebook", "twitter" or "other"); true when the
    // share was handed on (a share the caller's own guard refused answers false).
    std::function<bool(Dialog&, const std::string& network)> onComplete{};
    // As the dialog starts closing; true when the player closed it with the close icon.
    std::function<void(comm_utils::CloseArg)> onClosed{};
};

class Dialog : public comm_utils::PopupContent {
  public:
    std::string_view typeName() const override { return "shareDialog"; }
    engine::DisplayObjectPtr bgOverlay;
    engine::GroupPtr content;
    engine::GroupPtr prizeBar, bar; // with a prize only
    comm_utils::ShareIconsRowPtr iconsGroup;
    engine::GroupPtr picture;
    engine::DisplayObjectPtr glow;
    bool showsLogo = false; // the logo, else the share picture
    Cooldown shareCoolDown{2500};
    double frameHeight = 0;

    // Closes the dialog through its popup container; a second close does nothing.
    void close();
    void destroy() override;

  private:
    friend std::shared_ptr<Dialog> newDialog(Options options);
    Dialog() = default;
    void sweep(bool forward, double delayMs);
    bool onNetwork(const std::string& network);
    std::function<bool(Dialog&, const std::string&)> m_onComplete;
};
using DialogPtr = std::shared_ptr<Dialog>;

inline constexpr double kShareGameDelayMs = 15000;

// The dialog, already shown.
DialogPtr newDialog(Options options);

// The dialog's width: 0.92 of the content width on tall screens, else 0.82.
double dialogWidth();

} // namespace vendrix::shareDialog
