// The friend-request banner: slides down from the top over any scene to offer one incoming
// request: the sender's tile (without its name) and the name with "إضافة" and "رفض", or "تسجيل
// الدخول" for a signed-out player, whose sign-in from here brings the banner back. Acting on it
// runs the friend-request operations and announces the outcome with the global event
// "NotificationAction" {action "acceptFR" | "rejectFR" | "registerFR", player: the sender's id}.
// At most one banner is current; a new request closes the current one without a choice and shows
// once it has gone, also when the current one was already leaving. A banner left alone closes
// itself after kAutoCloseMs, and a swipe upwards of more than kSwipeClose points closes it; one
// from an invite link that goes without a choice registers the request in the player's own inbox.
//
// Display names: "friendRequestBanner", its "frTile", "frText" and buttons "frAccept",
// "frReject", "frSignIn".
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display_object.h"
#include "engine/timer.h"
#include "social/Player.h"

namespace vendrix::NotificationCenter {

inline constexpr int FriendRequest = 1;
inline constexpr double kAutoCloseMs = 10000;
inline constexpr double kSwipeClose = 30; // points upwards a swipe must pass to close

// Whether a swipe from startY that ended at endY closes the banner.
inline bool swipeCloses(double startY, double endY) {
    return startY - endY > kSwipeClose;
}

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

class Banner;
using BannerPtr = std::shared_ptr<Banner>;
BannerPtr create(const Request& request);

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

    // Runs fn once this banner has gone (at once when it is not on screen).
    void afterGone(std::function<void()> fn);

  private:
    Banner() = default;
    void build();
    void signIn();
    bool onTouch(engine::Event& e);
    // What going without a choice does: a link banner registers its request.
    void registerIfLink();
    friend BannerPtr create(const Request& request);
    engine::TimerHandle m_autoClose{};
    double m_touchStartY = 0;
    bool m_swiping = false, m_gone = false;
    bool m_dropped = false; // replaced while it waited: it never shows
    std::weak_ptr<Banner> m_waitingFor;
    std::vector<std::function<void()>> m_afterGone;
};

// Builds the banner and shows it (after the current one has gone, when there is one).
BannerPtr create(const Request& request);
// The banner on screen, or nullptr.
BannerPtr current();
// Forgets the current banner without acting (a new run, tests).
void resetForNewRun();

} // namespace vendrix::NotificationCenter
