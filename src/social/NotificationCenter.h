// The friend-request banner: slides down from the top over any scene to offer one incoming
// request with "إضافة" and "رفض" (or "تسجيل الدخول" for a signed-out player). Acting on it runs
// the friend-request operations and announces the outcome with the global event
// "NotificationAction" {action "acceptFR" | "rejectFR" | "registerFR", player: the sender's id}.
// At most one banner is current; a new request closes the current one without a choice and shows
// once it has gone. A banner left alone closes itself after kAutoCloseMs; one from an invite link
// that goes without a choice registers the request in the player's own inbox.
//
// Display names: "friendRequestBanner", its buttons "frAccept", "frReject", "frSignIn".
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/display_object.h"
#include "engine/timer.h"
#include "social/Player.h"

namespace vendrix::NotificationCenter {

inline constexpr int FriendRequest = 1;
inline constexpr double kAutoCloseMs = 10000;

struct Request {
    int type = FriendRequest;
    PlayerPtr player;
    bool byLink = false;
    double delay = 0; // ms before the entrance
};

struct CloseOptions {
    std::optional<std::string> action; // "accept" | "reject" | none
    bool swipe = false;
    double delay = 0;
    std::function<void()> onComplete;

    static CloseOptions withAction(std::string a) {
        CloseOptions o;
        o.action = std::move(a);
        return o;
    }
    static CloseOptions bySwipe() {
        CloseOptions o;
        o.swipe = true;
        return o;
    }
};

class Banner : public engine::Group {
  public:
    static std::shared_ptr<Banner> make(const Request& request);
    std::string_view typeName() const override { return "FriendRequestBanner"; }

    void show();
    // Acts once (the first close wins) and animates the banner out.
    void close(CloseOptions options = {});

    bool byLink = false;
    bool isShown = false;
    bool signedOut = false;
    PlayerPtr player;
    double targetY = 0;
    double delay = 0;

  private:
    Banner() = default;
    void build();
    engine::TimerHandle m_autoClose{};
};
using BannerPtr = std::shared_ptr<Banner>;

// Builds the banner and shows it (after the current one has gone, when there is one).
BannerPtr create(const Request& request);
// The banner on screen, or nullptr.
BannerPtr current();
// Forgets the current banner without acting (a new run, tests).
void resetForNewRun();

} // namespace vendrix::NotificationCenter
