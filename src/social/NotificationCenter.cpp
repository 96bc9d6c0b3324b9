#include "social/NotificationCenter.h"

#include "core/app_consts.h"
#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "engine/transition.h"
#include "social/CurrentUserData.h"
#include "social/Invite.h"
#include "social/UserData.h"
#include "core/Bg9Parts.h"
#include "core/Sounds.h"
#include "ui/kit_text.h"

namespace vendrix::NotificationCenter {

using namespace engine;
using json = nlohmann::json;

namespace {

constexpr double kHeight = 410;

BannerPtr& currentRef() {
    static BannerPtr b;
    return b;
}

void announce(const std::string& action, const PlayerPtr& player) {
    Runtime::get().dispatchEvent(
        "NotificationAction",
        json{{"name", "NotificationAction"}, {"action", action}, {"player", player->getId()}});
}

// A labelled button: a rounded plate with the text on it; tap runs fn.
GroupPtr button(Group* parent, const std::string& name, const std::string& label, double x,
                double y, double width, float r, float g, float b, std::function<void()> fn) {
    auto group = Group::create(parent);
    group->name = name;
    group->x = x;
    group->y = y;
    auto plate = RoundedRect::create(0, 0, width * 0.8, 110, 40);
    plate->setFillColor(r, g, b);
    group->insert(plate);
    TextOptions t;
    t.text = label;
    t.font = kit_text::fontOf("system");
    t.fontSize = 48;
    t.align = TextAlign::Center;
    auto text = Text::create(t, group.get());
    text->setFillColor(1, 1, 1);
    group->addEventListener("tap", [fn](Event&) {
        fn();
        return true;
    });
    return group;
}

} // namespace

BannerPtr Banner::make(const Request& request) {
    auto b = BannerPtr(new Banner());
    b->name = "friendRequestBanner";
    b->player = request.player;
    b->byLink = request.byLink;
    b->delay = request.delay;
    b->signedOut = !CurrentUserData::isValid();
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
    targetY = d.safeAreaTop + kHeight / 2;
    SimpleBg9Parts::newSimplePopup(this, width, kHeight);

    TextOptions t;
    t.text = "طلب صداقة من :\n" + player->getName();
    t.font = kit_text::fontOf(app_consts::daily);
    t.fontSize = 60;
    t.align = TextAlign::Center;
    t.y = -60;
    auto label = Text::create(t, this);
    label->name = "frText";
    label->setFillColor(0.3f, 0.22f, 0.45f);

    std::weak_ptr<Banner> weak = std::static_pointer_cast<Banner>(shared_from_this());
    auto act = [weak](std::optional<std::string> action) {
        auto b = weak.lock();
        if (!b) return;
        CloseOptions o;
        o.action = std::move(action);
        b->close(std::move(o));
    };
    if (signedOut) {
        button(this, "frSignIn", "تسجيل الدخول", 0, 120, 500, 0.2f, 0.45f, 0.9f,
               [act] { act(std::nullopt); });
    } else {
        button(this, "frAccept", "إضافة", width / 4, 120, 280, 0.2f, 0.7f, 0.25f,
               [act] { act("accept"); });
        button(this, "frReject", "رفض", -width / 4, 120, 280, 0.85f, 0.2f, 0.2f,
               [act] { act("reject"); });
    }
}

void Banner::show() {
    isShown = true;
    std::weak_ptr<Banner> weak = std::static_pointer_cast<Banner>(shared_from_this());
    m_autoClose = performWithDelay(kAutoCloseMs, [weak] {
        if (auto b = weak.lock()) b->close();
    });
    TransitionParams in;
    in.props = {{"alpha", 1.0}, {"y", targetY}};
    in.time = 700;
    in.delay = delay;
    in.easing = comm_utils::inOutCubicOvershoot2;
    transition::to(shared_from_this(), std::move(in));
    Sounds::play("noti.mp3", 300);
}

void Banner::close(CloseOptions options) {
    cancel(m_autoClose);
    if (!isShown) return;
    isShown = false;
    std::string me = UserData::localUserId();
    PlayerPtr sender = player;
    if (options.action == "accept") {
        Invite::acceptFriendRequest(
            me, sender->getId(), byLink,
            [sender](const Invite::AcceptAnswer&) { announce("acceptFR", sender); });
    } else if (options.action == "reject") {
        Invite::rejectFriendRequest(
            me, sender->getId(),
            [sender](const CompositeServer::FlowResult&) { announce("rejectFR", sender); });
    } else if (byLink) {
        Invite::registerFriendRequest(me, sender->getId(),
                                      [sender] { announce("registerFR", sender); });
    }

    auto self = std::static_pointer_cast<Banner>(shared_from_this());
    transition::cancel(self);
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
    auto done = std::move(options.onComplete);
    fade.onComplete = [weak, done] {
        auto b = weak.lock();
        if (!b) return;
        if (currentRef() == b) currentRef().reset();
        b->removeSelf();
        if (done) done();
    };
    transition::to(self, std::move(fade));
}

BannerPtr create(const Request& request) {
    auto banner = Banner::make(request);
    auto& cur = currentRef();
    if (cur && cur->isShown) {
        auto old = cur;
        cur = banner;
        std::weak_ptr<Banner> weak = banner;
        CloseOptions o;
        o.onComplete = [weak] {
            if (auto b = weak.lock()) {
                Display::get().top()->insert(b);
                b->show();
            }
        };
        old->close(std::move(o));
        return banner;
    }
    // A banner already on its way out is left to finish; the new one shows at once.
    cur = banner;
    Display::get().top()->insert(banner);
    banner->show();
    return banner;
}

BannerPtr current() {
    return currentRef();
}

void resetForNewRun() {
    currentRef().reset();
}

} // namespace vendrix::NotificationCenter
