/*
 * Shows a bought prize and carries out its delivery. create() reserves the price, builds the view
 * and staggers its entrance; a tap on the button runs grant(), which moves the prize out to the
 * screen behind the popup and starts its flight. From there timers take over: the popup closes at
 * 800 ms and deliver() runs at 1300 ms, where the prize is granted and the callback told.
 * release() undoes what create() reserved and is reached from both the finalize event and
 * destroy(), so flags keep each step from running twice.
 */
#include "cards/popup_buyHintsConfirm.h"

#include "core/Hint.h"
#include "cards/PendingSpend.h"
#include "core/comm/utils.h"
#include "engine/image.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "ui/DText.h"
#include "ui/SpineUtils.h"
#include "core/colors.h"
#include "core/Sounds.h"
#include "ui/kit_text.h"

namespace vendrix {

using namespace engine;

namespace {
// Raised once in create() and lowered once in release(), so any new way of ending a confirmation
// must pass through release() or the count stays up.
int& opened() {
    static int n = 0;
    return n;
}

// From alpha 0 and the given scale to the present values, after delay, in 500 ms.
void popIn(const DisplayObjectPtr& o, double delay, double fromScale,
           std::function<void()> done = {}) {
    // The present scale is taken as the end value, so position and scale must be set before this
    // call. An object at xScale 0.8 with fromScale 0.5 starts at 0.4; a mirrored one at -0.8
    // starts at -0.4 and stays mirrored.
    TransitionParams p;
    p.props = {{"alpha", 0}, {"xScale", o->xScale * fromScale}, {"yScale", o->yScale * fromScale}};
    p.time = 500;
    p.delay = delay;
    p.easing = comm_utils::inOutCubicOvershoot2;
    p.onComplete = std::move(done);
    transition::from(o, std::move(p));
}
} // namespace

int popup_buyHintsConfirm::openCount() {
    return opened();
}

std::shared_ptr<popup_buyHintsConfirm> popup_buyHintsConfirm::create(const Options& o) {
    std::shared_ptr<popup_buyHintsConfirm> c(new popup_buyHintsConfirm());
    ++opened();
    c->name = "popup_buyHintsConfirm";
    // A missing prize becomes a default one, so the code below and deliver() can use it without a
    // null check.
    c->prize = o.prize ? o.prize : std::make_shared<Prize>(Prize::Options{});
    c->prizeTarget = o.prizeTarget;
    c->price = o.price;
    c->hintType = o.hintType;
    c->onGranted = o.onGranted;
    c->isBox = c->prize->type == Prize::Box;
    c->isFlash = c->prize->type == Prize::Flash;
    c->isBulb = c->prize->type == Prize::Bulb;
    c->ignoreBack = true;
    // Taken away with its screen, it still lets go of the held coins.
    c->addEventListener("finalize", [raw = c.get()](Event& e) {
        // The listener lives on this object, so it holds a raw pointer; a shared one would keep
        // the object alive through itself. The target check ignores finalize events that concern
        // another object.
        if (e.target == raw) raw->release();
        return false;
    });
    // The price is the shop's from the tap on: it is not there for any other check.
    c->m_holdId = PendingSpend::hold(o.price);
    const double H = o.height;

    // 1. The paper with its header.
    auto header = Group::create();
    header->name = "confirmHeader";
    Image::create("res2/popup/popupRibbon_gold.png", 0, 0, header.get());
    if (auto title = Image::create("res2/popup/popupText_congrats.png", 0, 0, header.get()))
        title->y = -28;
    comm_utils::PaperBgOptions bo;
    bo.header = header;
    auto bg = comm_utils::createPopupPaperBg(c.get(), H - header->height(), bo);
    // Read after the paper is built with this header. With H = 700 the text below stands 140 under
    // it.
    const double headerY = header->y;

    // 2. "حصلت على" under the header.
    DTextOptions t;
    t.text = "حصلت على";
    t.font = kit_text::fontOf("oldFont");
    t.fontSize = 65;
    t.skipT2 = true;
    t.t1Color = std::string(colors::textBlue);
    t.parent = c.get();
    t.y = headerY + H / 5;
    auto got = newDText(t);
    got->name = "confirmText";
    popIn(got, 300, 0.5);

    // 3. The prize, with its count at its left.
    if (auto file = c->prize->getResources())
        c->prizeObj = SpineUtils::loadSkeleton(SpineUtils::kMainAtlas, *file, 0.1);
    // Without a picture the confirmation still works: the button is made and grant() delivers,
    // just with no flight.
    if (c->prizeObj) {
        c->insert(c->prizeObj);
        c->prizeObj->name = "hintPrize";
        c->prizeObj->y = c->isBox ? 85 : 100;
        if (c->isFlash) c->prizeObj->xScale = -c->prizeObj->xScale;
        const Bounds pb = c->prizeObj->localBounds();
        const double pw = pb.empty() ? 256 : pb.width(), ph = pb.empty() ? 256 : pb.height();
        if (!c->isBox && c->prize->count > 1) {
            DTextOptions n;
            // Embedded left to right, so it reads "6 x" in the right-to-left line.
            n.text = "\u202A" + std::to_string(c->prize->count) + " x\u202C";
            n.t1Color = std::string(colors::textBlue);
            n.font = kit_text::fontOf("numFont");
            n.fontSize = 120;
            n.skipT2 = true;
            n.parent = c.get();
            auto count = newDText(n);
            count->name = "confirmCount";
            const Bounds cb = count->localBounds();
            const double cw = cb.empty() ? 0 : cb.width();
            // The prize and its count are centred as a pair. With pw 256 and cw 100 the prize
            // moves to x 50 and the count to x -128, so together they reach from -178 to 178.
            c->prizeObj->x += cw / 2;
            count->x = -pw / 2;
            count->y = 0.35 * ph;
            popIn(count, 500, 0.5);
        }
        // 4. Its animations.
        auto view = c->prizeObj;
        if (!view->disposed()) {
            view->clearAnimations();
            if (!c->isBox) view->addAnimation(c->isBulb ? "win" : "win_on_popup", false, 0.5);
        }
        const bool box = c->isBox;
        // The entrance may finish after the view is gone, so the callback holds it weakly and also
        // checks that it was not disposed of.
        std::weak_ptr<SkeletonView> weakView = view;
        popIn(view, 700, 0.1, [weakView, box] {
            if (auto v = weakView.lock(); v && !v->disposed())
                v->addAnimation("idle", true, box ? 0 : 1.5);
        });
    }

    // 5. The only way out: "إستلم".
    auto label = Group::create();
    TextOptions lt;
    lt.text = "إستلم";
    lt.font = kit_text::fontOf("uiFont");
    lt.fontSize = 70;
    Text::create(lt, label.get())->y = -6;
    SpineButtonOptions so;
    so.jsonFile = "buttonDefault3_green.json";
    so.mix = 0;
    so.scale = 0.86;
    so.parent = c.get();
    so.tag = label;
    // The content owns the button and the button owns this callback; a strong pointer here would
    // make a cycle.
    std::weak_ptr<popup_buyHintsConfirm> weak = c;
    so.onTap = [weak](Event&) {
        if (auto self = weak.lock()) self->grant();
        return true;
    };
    c->button = SpineButton::create(std::move(so));
    c->button->name = "confirmGrant";
    c->button->y = H / 2 - 80;
    popIn(c->button, 1000, 0.5);
    (void)bg;
    return c;
}

void popup_buyHintsConfirm::grant() {
    if (granted || m_destroyed) return;
    // Set before anything else, so a second tap during the 1300 ms cannot start another flight or
    // delivery.
    granted = true;
    auto self = std::static_pointer_cast<popup_buyHintsConfirm>(shared_from_this());
    auto container = getPopup();
    // The group that holds the whole popup is preferred, because the prize must stay visible after
    // the popup closes. It may be null, and then there is no flight.
    Group* holder = container && container->parent() ? container->parent() : parent();
    auto view = prizeObj;
    auto target = prizeTarget.lock();
    if (view && holder) {
        comm_utils::changeObjGroup(view, *holder);
        if (target) {
            view->toFront();
            // Converted after the prize has changed groups, since the tween sets x and y in the
            // holder's coordinates.
            const Point at = holder->contentToLocal(target->localToContent(0, 0));
            TransitionParams fly;
            // The negative xScale keeps the flash mirrored as create() left it; a positive one
            // would turn it over in flight.
            fly.props = {
                {"x", at.x}, {"y", at.y}, {"xScale", isFlash ? -0.8 : 0.8}, {"yScale", 0.8}};
            fly.delay = 200;
            fly.time = 650;
            fly.easing = "inOutSine";
            transition::to(view, std::move(fly));
        }
        // The flight lasts from 200 to 850 ms and this fade from 800 to 1300 ms, so they overlap
        // by 50 ms and the delivery falls on the end of the fade. Change these times together.
        // With no target the prize fades where it stands.
        TransitionParams fade;
        fade.props = {{"alpha", 0}, {"xScale", isFlash ? -0.1 : 0.1}, {"yScale", 0.1}};
        fade.delay = 800;
        fade.time = 500;
        fade.easing = "inBack";
        transition::to(view, std::move(fade));
    }
    // The confirmation closes as the prize fades; the delivery does not hang on the prize's
    // view, only on the screen that shows it still being there.
    std::weak_ptr<popup_buyHintsConfirm> weak = self;
    performWithDelay(800, [weak] {
        if (auto c = weak.lock())
            if (auto box = c->getPopup()) box->close();
    });
    // The timer belongs to the holder because this content is closed 500 ms earlier. The callback
    // holds self strongly, so the prize and price still exist when it runs.
    Owner owner =
        holder ? Owner(std::static_pointer_cast<Group>(holder->shared_from_this())) : Owner(self);
    performWithDelay(
        1300, [self] { self->deliver(); }, 1, owner);
}

void popup_buyHintsConfirm::deliver() {
    if (delivered) return;
    delivered = true;
    Sounds::play(Sounds::CollectHint);
    auto target = prizeTarget.lock();
    if (target && !isBox) comm_utils::beatTransition2(target, 400, 50, 1, 0, 1.06, true);
    // The hold is let go before grant(price), so the charge does not meet its own reservation.
    PendingSpend::release(m_holdId);
    m_holdId = 0;
    const auto change = prize->grant(price);
    if (onGranted) onGranted(change);
}

// The flag makes the count drop once however many paths lead here, and it also stops a later
// grant(). After deliver() the hold id is already 0, so the hold is not released again.
void popup_buyHintsConfirm::release() {
    if (m_destroyed) return;
    m_destroyed = true;
    --opened();
    if (m_holdId) PendingSpend::release(m_holdId);
    m_holdId = 0;
}

void popup_buyHintsConfirm::destroy() {
    if (m_destroyed) return;
    // Comes before removeSelf(), so a finalize event raised by the removal finds the work done.
    release();
    if (prizeObj) prizeObj->despose();
    if (button) button->despose();
    removeSelf();
}

} // namespace vendrix
