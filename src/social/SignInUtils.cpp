/*
 * Builds the sign-in strips, the sign-out button and the sync button as display groups and
 * connects their taps to the sign-in, sign-out and sync calls. The strips share one builder and
 * differ in pictures, label and sign-in method. Signing out is a chain in which each step starts
 * from the callback of the one before: popup, forced upload, sign-out, listener. Result messages
 * go through one shared presenter, which can replace the popup. The Apple part at the end decides
 * whether that sign-in is offered and whether a given Apple user id is still the signed-in one.
 */
#include "social/SignInUtils.h"

#include <cmath>
#include <cstdlib>

#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/comm/utils.h"
#include "engine/device_profile.h"
#include "engine/text.h"
#include "engine/timer.h"
#include "platform/auth_service.h"
#include "social/CurrentUserData.h"
#include "social/SignIn.h"
#include "social/UserDataSyncManager.h"
#include "ui/Bg3Parts.h"
#include "ui/DText.h"
#include "ui/kit_text.h"
#include "ui/popup.h"

namespace vendrix::SignInUtils {

using namespace engine;

namespace {

constexpr const char* kBase = "res2/home/";
constexpr const char* kSignInLabel = "تسجيل الدخول";
constexpr double kStripHeight = 96; // the strips' pictures

struct StripLook {
    const char *left, *center, *right, *label;
    double fontSize;
    bool labelAtMiddle; // centre of the middle part, else x 25
    // Added to the centre part's x only when labelAtMiddle is set; the fixed x of 25 ignores it.
    double dx;
    bool darkLabel; // on the light Google strip
};

std::shared_ptr<Text> label(const std::string& text, const std::string& font, double size, double x,
                            double y, Group* parent) {
    TextOptions o;
    o.text = text;
    o.font = font;
    o.fontSize = size;
    o.align = TextAlign::Center;
    o.x = x;
    o.y = y;
    auto t = Text::create(o, parent);
    if (t) t->name = "label";
    return t;
}

// Position and overall scale go on the group, the height scale on the strip inside it. When the
// strip cannot be made, the caller still gets the positioned group, but it is empty and has no tap
// handler.
GroupPtr createStrip(Group* parent, const ButtonOptions& options, const StripLook& look,
                     SignIn::Method method, const char* name) {
    auto group = Group::create(parent);
    group->name = name;
    group->x = options.x;
    group->y = options.y;
    group->xScale = group->yScale = options.scale;
    // A heightScale of zero or less counts as 1, which also keeps the division by hs below from
    // dividing by zero.
    double hs = options.heightScale > 0 ? options.heightScale : 1;
    // An explicit height multiplies the scale: a height of 48 with heightScale 1 gives 48 / 96 =
    // 0.5.
    if (options.height && *options.height > 0) hs *= *options.height / kStripHeight;
    // The width is handed over divided by the scale, so that width times scale comes back to
    // options.width: at scale 0.5 a width of 481 is passed as 962.
    auto strip = Bg3Parts::create({.parent = group.get(),
                                   .base = kBase,
                                   .left = look.left,
                                   .right = look.right,
                                   .center = look.center,
                                   .scale = hs,
                                   .width = options.width / hs,
                                   .color = std::nullopt});
    if (!strip) return group;
    strip->name = "strip";
    const double x = look.labelAtMiddle ? (strip->center ? strip->center->x : 0) + look.dx : 25;
    // The label is a child of the strip, so its x and y are in the strip's own units.
    auto text = label(look.label, kit_text::fontOf("system"), look.fontSize, x, -2, strip.get());
    if (text && look.darkLabel) text->setFillColor(Color::rgb255(0x3c, 0x40, 0x43));
    comm_utils::addTouchEffects(strip);
    // The strip keeps the tap handler, so a shared pointer to the strip inside it would be a cycle
    // and the strip would never be freed. The group is held weakly for the same reason.
    std::weak_ptr<Group> weakGroup = group;
    std::weak_ptr<Bg3Parts> weakStrip = strip;
    auto listener = options.signListener;
    strip->addEventListener("tap", [weakGroup, weakStrip, listener, method](Event&) {
        SignIn::Options o;
        o.button = weakStrip.lock();
        // Only a success is passed on. If the group has gone by the time the sign-in ends, the
        // listener is not called, unlike after a sign-out.
        o.listener = [weakGroup, listener](bool ok) {
            if (!ok || !listener) return;
            if (auto g = weakGroup.lock()) listener(g, true);
        };
        SignIn::signIn(method, std::move(o));
        return true;
    });
    return group;
}

// Created on first use, so it can be set before anything here has run. An empty presenter means
// the popup is used.
MessagePresenter& presenter() {
    static MessagePresenter p;
    return p;
}

void showModal(const std::string& title, const std::string& text) {
    if (presenter()) return presenter()(title, text);
    popup::PopupParams p;
    p.width = 600;
    p.height = 380;
    p.title = title;
    p.text = text;
    p.positiveText = "حسنـــاً";
    p.buttonWidth = 220;
    p.buttonTxtSize = 52;
    popup::show(std::move(p));
}

} // namespace

// Passing an empty function brings the popup back.
void setMessagePresenter(MessagePresenter p) {
    presenter() = std::move(p);
}

GroupPtr createFacebookButton(Group* parent, const ButtonOptions& options) {
    return createStrip(parent, options,
                       {"bttn_home_fb_signin_L.png", "bttn_home_fb_signin_Center.png",
                        "bttn_home_fb_signin_R.png", kSignInLabel, 42, false, 0, false},
                       SignIn::Method::Facebook, "facebookSignIn");
}

GroupPtr createGoogleButton(Group* parent, const ButtonOptions& options) {
    return createStrip(parent, options,
                       {"googleSignInL.png", "googleSignInM.png", "googleSignInR.png", kSignInLabel,
                        42, true, 0, true},
                       SignIn::Method::Google, "googleSignIn");
}

// The label sits 2 units left of the middle part's centre and is smaller than on the other strips,
// as its text is longer.
GroupPtr createAppleButton(Group* parent, const ButtonOptions& options) {
    return createStrip(parent, options,
                       {"bttn_home_apple_signin_L.png", "bttn_home_apple_signin_M.png",
                        "bttn_home_apple_signin_R.png", "تسجيل الدخول Apple", 34, true, -2, false},
                       SignIn::Method::Apple, "appleSignIn");
}

// The button is null until createSignoutButton has filled it in, and stays null if the button
// could not be made.
void SignoutGroup::setEnabled(bool on) {
    if (button) button->setEnabled(on);
}

// The group may be null; the listener then gets a null group. Only a weak reference travels
// through the two callbacks, so a sign-out under way does not keep a closed dialog's button alive.
void confirmSignout(const std::shared_ptr<SignoutGroup>& group,
                    std::function<void(const DisplayObjectPtr&, bool)> signListener) {
    std::weak_ptr<SignoutGroup> weak = group;
    UserDataSyncManager::forceSync([weak, signListener](const ParseReply& r) {
        if (r.isError) return showModal(kSignoutFailedTitle, kCheckConnection);
        // Reached only after the upload reported no error, so progress is on the server before the
        // account is signed out.
        SignIn::signout(
            [weak, signListener](bool ok) {
                if (!ok) return showModal(kSignoutFailedTitle, kCheckConnection);
                // The group may be gone with its dialog; the listener still hears of it.
                if (signListener) signListener(weak.lock(), true);
            },
            true);
    });
}

// Of the options only x, y and signListener are read. With a null parent the group is left
// detached and lives only as long as the caller holds the returned pointer.
std::shared_ptr<SignoutGroup> createSignoutButton(Group* parent, const ButtonOptions& options) {
    auto group = std::make_shared<SignoutGroup>();
    group->name = "signoutButton";
    if (parent) parent->insert(group);
    std::weak_ptr<SignoutGroup> weak = group;
    auto listener = options.signListener;
    auto tag = Group::create();
    DTextOptions t;
    t.text = kSignoutTitle;
    t.font = kit_text::fontOf(app_consts::bold);
    t.fontSize = 52; // the stock button has no room for 60
    t.skipT2 = true;
    t.y = -12;
    tag->insert(newDText(t));
    SpineButtonOptions o;
    // The stock red button stands in for the profile's own sign-out skeleton.
    o.color = "red";
    o.width = 418;
    o.mix = 0;
    o.parent = group.get();
    o.tag = tag;
    // The tap only opens the question; nothing is signed out until the popup's own button is
    // pressed. The group owns the button and the button this handler, hence the weak reference to
    // the group.
    o.onTap = [weak, listener](Event&) {
        popup::PopupParams p;
        p.newMethod = true;
        p.width = 700;
        p.height = 500;
        p.title = kSignoutTitle;
        p.text = std::string("هل أنت متأكد من أنك تريد تسجيل الخروج؟") + "\n\n" +
                 "سيتم حذف تقدّمك من هذا الجهاز," + "\n" +
                 "يمكنك  تسجيل الدخول مرة أخرى لاحقاً واستعادة تقدّمك.";
        // Four lines and the title within the popup's 500 units.
        p.textFontSize = 30;
        // The confirming choice is the popup's negative button, so the sign-out hangs on
        // onNegative and no positive handler is set.
        p.negativeText = kWipeButton;
        p.buttonWidth = 460;
        p.buttonTxtSize = 52;
        // The popup can outlive the button. A confirmed sign-out still runs then, just without a
        // group.
        p.onNegative = [weak, listener](const Event&) {
            if (auto g = weak.lock())
                confirmSignout(g, listener);
            else
                confirmSignout(nullptr, listener);
        };
        popup::show(std::move(p));
        return true;
    };
    group->button = SpineButton::create(std::move(o));
    group->x = options.x;
    group->y = options.y;
    return group;
}

// Of the options only x, y and heightScale are read, the last as the scale of the whole button.
// The result is null when the button could not be made.
SpineButtonPtr createSyncDataButton(Group* parent, const ButtonOptions& options) {
    auto group = Group::create(parent);
    group->name = "syncDataButton";
    group->x = options.x;
    group->y = options.y;
    auto tag = Group::create();
    DTextOptions t;
    t.text = "تزامن البيانات";
    t.font = kit_text::fontOf(app_consts::bold);
    t.fontSize = 58;
    t.skipT2 = true;
    t.y = -8;
    tag->insert(newDText(t));
    SpineButtonOptions o;
    o.jsonFile = "buttonDefault2_green.json";
    o.mix = 0;
    o.scale = options.heightScale;
    o.parent = group.get();
    o.tag = tag;
    const auto label = tag;
    o.onTap = [](Event&) {
        // The handler captures nothing, so the result can be shown even if the button has gone
        // before the reply comes.
        CurrentUserData::syncWithServer([](const ParseReply& r) {
            if (r.isError)
                showModal("تعذّر التزامن!", kCheckConnection);
            else
                showModal("تم التزامن!", "تم تزامن البيانات بنجاح.");
        });
        return true;
    };
    auto button = SpineButton::create(std::move(o));
    // The label stays on the button's face at any scale.
    if (button) {
        // The label may take 85% of the face and is only ever shrunk. With a face 400 wide there
        // is room for 340, so a label 425 wide gets 340 / 425 = 0.8 of its scale. Without a
        // "skeleton" child the whole button is measured.
        const double labelW = label->contentBounds().width();
        auto face = button->findByName("skeleton");
        const double room = 0.85 * (face ? face : button)->contentBounds().width();
        if (labelW > room) label->xScale = label->yScale = label->xScale * room / labelW;
    }
    return button;
}

} // namespace vendrix::SignInUtils

namespace vendrix::AppleSignin {

bool isEnabled() {
    const auto& d = engine::currentDevice();
    if (d.platform != engine::Platform::iOS) return false;
    // A missing remote switch counts as on; only an explicit false hides the button.
    if (!app_configuration::getBool(app_configuration::appleSignin).value_or(true)) return false;
    if (d.isSimulator) return true;
    // The first four characters of the version as a number; no version reads as 0, text that
    // is no number counts as below 13.
    std::string head = d.platformVersion.substr(0, 4);
    // "13.4.1" is cut to "13.4" and passes; "9.3.5" is cut to "9.3.", reads as 9.3 and fails.
    double v = 0;
    if (!head.empty()) {
        char* end = nullptr;
        v = std::strtod(head.c_str(), &end);
        // strtod also accepts words such as "inf", which would pass the comparison below, so
        // anything not finite becomes 0.
        if (end == head.c_str() || !std::isfinite(v)) v = 0;
    }
    return v >= 13;
}

// The answer is worked out now and delivered later by the timer, so a sign-out during the wait
// does not change it.
void isSignedIn(const std::string& appleUserId, std::function<void(bool)> cb) {
    auto stored = app_settings::get(app_settings::appleSignUserId);
    // An empty id is refused first, so it cannot match an empty stored setting.
    bool ok = !appleUserId.empty() && stored.is_string() && stored == appleUserId &&
              platform::auth::isSignedIn();
    engine::performWithDelay(1, [cb, ok] {
        if (cb) cb(ok);
    });
}

} // namespace vendrix::AppleSignin
