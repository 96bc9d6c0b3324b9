// The get-coins offers that take more than one step, and the cool-down clock of the wheel's
// video spin:
// - the rate prompt, with a coin gift for a first rating paid 10 s after the yes;
// - the Facebook-login bonus, paid once when the log-in brings the game's permissions;
// - the share dialog, whose prize is paid 9 s after the first share while none was counted;
// - when the last wheel video was asked for ("wheelLastVid", network local time as "%F-%T"),
//   and how long the next one still has to wait ("wheelVideoSpan" hours, 8 by default).
// Delayed payments run on timers of their own, so they are paid whatever screen is up by then.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/comm/PopupContainer.h"
#include "engine/display_object.h"
#include "rewards/shareDialog.h"

namespace vendrix::popup {
class Popup2;
}

namespace vendrix::AddCoins {

inline constexpr double kRateGiftDelayMs = 10000;
inline constexpr double kSharePrizeDelayMs = 9000;
inline constexpr const char* kSharePicture = "share_icon.jpg";
inline constexpr const char* kShippedSharePicture = "share_icon.jpg.txt";

// The rate prompt; gift is the coins offered for a first rating, or none. Answers the popup.
std::shared_ptr<popup::Popup2> showRate(std::optional<long long> gift = std::nullopt);

// The Facebook-login bonus of award coins; nothing while the Facebook layer is off.
void facebookLogin(long long award);

// Opens the share dialog and answers it; onClosed runs when it starts closing, after the count of
// share dialogs closed went up.
shareDialog::DialogPtr showShareDialog(engine::Group* parent = nullptr, bool withPrize = false,
                                       engine::DisplayObjectPtr overlay = {},
                                       std::function<void(comm_utils::CloseArg)> onClosed = {});

// Shares the game to a network as the share dialog offers them ("whatsapp", "facebook",
// "twitter", "other").
void shareGame(const std::string& network);
// The text a share to this network carries.
std::string shareGameText(const std::string& network);

// "n قطعة ذهبية" with the count's Arabic form.
std::string coinsText(long long n);

// Nothing while the network clock is not synced; 0 when a wheel video may be watched now; else a
// negative span whose size is the wait still left. A stored time in the future counts as now
// (and is stored as now, so the wait is never longer than the span); one that cannot be read
// counts as no video at all.
std::optional<std::chrono::seconds> timeToWheelVideo();
// Stores the network clock's local time in "wheelLastVid".
void recordWheelVideo();

} // namespace vendrix::AddCoins
