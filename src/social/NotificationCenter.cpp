/*
 * Shows incoming friend requests one at a time, each as a banner over the scene. create() makes a
 * new banner the current one at once but puts it on screen only when its predecessor has left, so
 * a banner is in turn waiting, shown, leaving and gone. Buttons, swipe, timer and a newer request
 * all end a shown banner through close(), which sends the answer first and then starts the exit.
 * The end of the fade removes the banner, frees the current place if it still holds it, and runs
 * the callbacks that let a waiting banner in.
 */
#include "social/NotificationCenter.h"

#include "core/app_consts.h"
#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/text.h"
#include "engine/transition.h"
#include "social/CurrentUserData.h"
#include "social/Invite.h"
#include "social/PlayerView.h"
#include "social/SignIn.h"
#include "social/UserData.h"
#include "social/popup_PlayerProfile.h"
#include "ui/Bg9Parts.h"
#include "ui/DText.h"
#include "ui/SpineButton.h"
#include "ui/Sounds.h"
#include "ui/colors.h"
#include "ui/kit_text.h"

namespace vendrix::NotificationCenter {

using namespace engine;
using json = nlohmann::json;

namespace {

constexpr double kHeight = 410;
constexpr double kButtonsRoom = 150; // the strip at the bottom that holds the buttons

// Holds the newest request's banner strongly, which keeps one alive while it waits off screen. It
// stays set during the exit too, so create() can tell a leaving banner from none.
BannerPtr& currentRef() {
    static BannerPtr b;
    return b;
}

void announce(const std::string& action, const PlayerPtr& player) {
    Runtime::get().dispatchEvent(
        "NotificationAction",
        json{{"name", "NotificationAction"}, {"action", action}, {"player", player->getId()}});
}

// An animated button with its label, at (x, y) in parent.
SpineButtonPtr button(Group* parent, const std::string& name, const std::string& label,
                      const std::string& color, double width, double x, double y,
                      std::function<void()> fn) {
    auto tag = Group::create();
    DTextOptions t;
    t.text = label;
    t.font = kit_text::fontOf(app_consts::bold);
    t.fontSize = 60;
    t.skipT2 = true;
    t.y = -10;
    tag->insert(newDText(t));
    SpineButtonOptions o;
    o.color = color;
    o.width = width;
    o.scale = 0.8;
    o.mix = 0;
    o.parent = parent;
    o.tag = tag;
    o.onTap = [fn = std::move(fn)](Event&) {
        fn();
        return true;
    };
    auto b = SpineButton::create(std::move(o));
    b->name = name;
    b->x = x;
    b->y = y;
    return b;
}

} // namespace

// build() calls shared_from_this(), which needs a shared_ptr that already owns the banner, so it
// runs here and not in the constructor.
BannerPtr Banner::make(const Request& request) {
    auto b = BannerPtr(new Banner());
    b->name = "friendRequestBanner";
    b->player = request.player;
    b->byLink = request.byLink;
    b->delay = request.delay;
    b->signedOut = !SignIn::isSignedIn() || !CurrentUserData::isValid();
    // Without an account there is no inbox to register in: with byLink off, closing this banner
    // without a choice does nothing more.
    if (b->signedOut) b->byLink = false;
    b->build();
    return b;
}

void Banner::build() {
    const auto& d = Display::get();
    const double width = 0.9 * d.contentWidth();
    x = d.contentWidth() / 2;
    y = -kHeight / 3;
    alpha = 0;
    // y is the middle of the panel, so at rest its top edge meets the safe area: with safeAreaTop
    // 40 this is 40 + 205 = 245.
    targetY = d.safeAreaTop + kHeight / 2;
    SimpleBg9Parts::newSimplePopup(this, width, kHeight);

    // The sender's tile, without its name, on the right half in the upper part; the text beside
    // it on the left half.
    const double upper = kHeight - kButtonsRoom;
    if (auto tile = PlayerView::draw(player, this, {.skipName = true})) {
        tile->name = "frTile";
        auto b = tile->localBounds();
        // The upper part is 410 - 150 = 260 high and the tile may fill 220 of it: one 440 high is
        // scaled by 0.5, a smaller one is not enlarged. Empty bounds keep scale 1 and avoid a
        // division by zero.
        const double s = b.empty() ? 1 : std::min(1.0, (upper - 40) / b.height());
        tile->xScale = tile->yScale = s;
        tile->x = width / 4;
        // Taking off the scaled yMin puts the tile's top edge 20 points below the panel's,
        // wherever the tile has its origin.
        tile->y = -kHeight / 2 + 20 - b.yMin * s;
    }
    TextOptions t;
    t.text = "طلب صداقة من :\n" + player->getName();
    t.font = kit_text::fontOf(app_consts::daily);
    t.fontSize = 60;
    t.align = TextAlign::Center;
    t.x = -width / 6;
    t.y = -kHeight / 2 + upper / 2;
    auto label = Text::create(t, this);
    label->name = "frText";
    label->setFillColor(colors::toRGB(colors::textDrakBlue));
    comm_utils::fixTextSize(*label, 60, width / 2 - 40, upper - 20);

    std::weak_ptr<Banner> weak = std::static_pointer_cast<Banner>(shared_from_this());
    // The buttons belong to the banner, so their callbacks hold it weakly; a strong pointer would
    // form a cycle and keep the banner alive.
    auto act = [weak](std::optional<std::string> action) {
        auto b = weak.lock();
        if (!b) return;
        CloseOptions o;
        o.action = std::move(action);
        b->close(std::move(o));
    };
    const double buttonsY = kHeight / 2 - kButtonsRoom / 2;
    if (signedOut) {
        button(this, "frSignIn", "تسجيل الدخول", "blue", 500, 0, buttonsY, [weak] {
            if (auto b = weak.lock()) b->signIn();
        });
    } else {
        button(this, "frAccept", "إضافة", "green", 280, width / 4, buttonsY,
               [act] { act("accept"); });
        button(this, "frReject", "رفض", "red", 280, -width / 4, buttonsY, [act] { act("reject"); });
    }
}

void Banner::signIn() {
    close();
    // The sender is copied because the banner may be gone by the time the profile popup calls
    // back.
    PlayerPtr sender = player;
    popup_PlayerProfile::show([sender] {
        // The account signed in to can be the sender's own, and nobody gets a request from
        // himself.
        if (!SignIn::isSignedIn() || sender->getId() == UserData::localUserId()) return;
        NotificationCenter::create({FriendRequest, sender, false, 0});
    });
}

void Banner::show() {
    isShown = true;
    std::weak_ptr<Banner> weak = std::static_pointer_cast<Banner>(shared_from_this());
    // The ten seconds count from here and include the entrance delay: with a delay of 2000 the
    // slide starts when 8 seconds are left.
    m_autoClose = performWithDelay(kAutoCloseMs, [weak] {
        if (auto b = weak.lock()) b->close();
    });
    TransitionParams in;
    in.props = {{"alpha", 1.0}, {"y", targetY}};
    in.time = 700;
    in.delay = delay;
    in.easing = comm_utils::inOutCubicOvershoot2;
    transition::to(shared_from_this(), std::move(in));
    addEventListener("touch", [weak](Event& e) {
        auto b = weak.lock();
        return b && b->onTouch(e);
    });
    Sounds::play("noti.mp3", 300);
}

bool Banner::onTouch(Event& e) {
    if (!isShown) return true;
    if (e.phase == "began") {
        m_touchStartY = e.y;
        m_swiping = true;
        Runtime::get().setFocus(shared_from_this(), e.id);
        return true;
    }
    if (!m_swiping) return true;
    if (e.phase == "moved") {
        // It follows the finger upwards, never below its resting place.
        if (e.y < m_touchStartY) {
            // The entrance may still be running and would go on writing y against the finger.
            transition::cancel(shared_from_this());
            y = targetY - (m_touchStartY - e.y);
        }
        return true;
    }
    if (e.phase == "ended" || e.phase == "cancelled") {
        m_swiping = false;
        Runtime::get().setFocus(nullptr, e.id);
        // A cancelled touch never closes. From 300 to 260 is 40 points and closes; exactly 30 does
        // not.
        if (e.phase == "ended" && swipeCloses(m_touchStartY, e.y)) close(CloseOptions::bySwipe());
    }
    return true;
}

void Banner::close(CloseOptions options) {
    cancel(m_autoClose);
    // A banner that is waiting or already leaving stops here, and the onComplete passed in is
    // dropped. To wait for such a banner use afterGone().
    if (!isShown) return;
    isShown = false;
    std::string me = UserData::localUserId();
    PlayerPtr sender = player;
    // An empty action equals neither text, so timer, swipe and replacement all end in
    // registerIfLink(). The answer callbacks hold the sender, not the banner, which may be gone
    // before they run.
    if (options.action == "accept") {
        Invite::acceptFriendRequest(
            me, sender->getId(), byLink,
            [sender](const Invite::AcceptAnswer&) { announce("acceptFR", sender); });
    } else if (options.action == "reject") {
        Invite::rejectFriendRequest(
            me, sender->getId(),
            [sender](const CompositeServer::FlowResult&) { announce("rejectFR", sender); });
    } else {
        registerIfLink();
    }

    auto self = std::static_pointer_cast<Banner>(shared_from_this());
    transition::cancel(self);
    // The fade waits as long as it lasts, so that it ends together with the move: 300 + 300 = 600,
    // or 200 + 200 = 400 after a swipe.
    const double moveMs = options.swipe ? 400 : 600, fadeMs = options.swipe ? 200 : 300;
    TransitionParams out;
    out.props = {{"y", -kHeight / 2}};
    out.time = moveMs;
    out.delay = options.delay;
    out.easing = options.swipe ? EasingRef("outSine") : EasingRef(comm_utils::inOutCubicOvershoot2);
    transition::to(self, std::move(out));
    TransitionParams fade;
    fade.props = {{"alpha", 0.0}};
    fade.time = fadeMs;
    fade.delay = options.delay + fadeMs;
    std::weak_ptr<Banner> weak = self;
    if (options.onComplete) m_afterGone.push_back(std::move(options.onComplete));
    fade.onComplete = [weak] {
        auto b = weak.lock();
        if (!b) return;
        // When a newer request has taken the place, the reference already points to that banner
        // and must stay.
        if (currentRef() == b) currentRef().reset();
        b->m_gone = true;
        b->removeSelf();
        // The list is moved out first, so a callback that shows another banner or adds to this
        // one's list does not disturb the loop.
        auto waiting = std::move(b->m_afterGone);
        b->m_afterGone.clear();
        for (auto& fn : waiting)
            if (fn) fn();
    };
    transition::to(self, std::move(fade));
}

void Banner::registerIfLink() {
    if (!byLink) return;
    PlayerPtr sender = player;
    Invite::registerFriendRequest(UserData::localUserId(), sender->getId(),
                                  [sender] { announce("registerFR", sender); });
}

void Banner::afterGone(std::function<void()> fn) {
    if (m_gone || !parent()) {
        if (fn) fn();
        return;
    }
    m_afterGone.push_back(std::move(fn));
}

BannerPtr create(const Request& request) {
    auto banner = Banner::make(request);
    auto& cur = currentRef();
    std::weak_ptr<Banner> weak = banner;
    // The callback holds the new banner weakly and checks m_dropped when it runs, so one that was
    // replaced or released while waiting does not appear.
    auto showNew = [weak] {
        if (auto b = weak.lock(); b && !b->m_dropped) {
            Display::get().top()->insert(b);
            b->show();
        }
    };
    if (!cur) {
        cur = banner;
        showNew();
        return banner;
    }
    auto old = cur;
    cur = banner;
    if (old->isShown) {
        // The shown banner goes without a choice (a link banner registers its request).
        banner->m_waitingFor = old;
        CloseOptions o;
        o.onComplete = showNew;
        old->close(std::move(o));
    } else if (old->parent()) {
        // It is already on its way out: the new one shows once it has gone.
        banner->m_waitingFor = old;
        old->afterGone(showNew);
    } else {
        // It was still waiting for its own predecessor: it never shows, and the new one waits
        // in its place.
        old->m_dropped = true;
        // A dropped banner never reaches close(), so its link request is registered here.
        old->registerIfLink();
        // With A leaving and B waiting, a new C drops B and queues behind A. When A has gone, B's
        // callback finds m_dropped set and C's shows C. If A no longer exists, C shows at once.
        auto before = old->m_waitingFor.lock();
        banner->m_waitingFor = before;
        if (before)
            before->afterGone(showNew);
        else
            showNew();
    }
    return banner;
}

// This is the newest banner even while it waits or fades out, so check isShown before treating it
// as visible.
BannerPtr current() {
    return currentRef();
}

// Only the reference is let go: a banner already in the display tree is not removed from it.
void resetForNewRun() {
    currentRef().reset();
}

} // namespace vendrix::NotificationCenter
