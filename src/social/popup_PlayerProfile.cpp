/*
 * Builds the content of the profile popup and keeps it in step with the player's sign-in state.
 * Opening creates the dialog, hands it to a popup and then builds it: layout stacks head, buttons,
 * policy and version from top to bottom and reports the total height to the popup. A later
 * SignEvent runs the same layout again, so the section builders must bear repeated calls and
 * either rebuild or reuse what they made. Closing ends in afterClose, which works once per dialog,
 * syncs changes and tells listeners and the opener. The naming, version and code rules in between
 * are free functions that touch no dialog.
 */
#include "social/popup_PlayerProfile.h"

#include <regex>

#include "backend/Browser.h"
#include "backend/S3Signer.h"
#include "board/FillPuzzle.h"
#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/comm/EmailSender.h"
#include "core/comm/comm_datasaver.h"
#include "core/comm/comm_device.h"
#include "core/comm/utils.h"
#include "core/deployment.h"
#include "engine/composer.h"
#include "engine/device_profile.h"
#include "engine/display.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/text.h"
#include "engine/timer.h"
#include "screens/scene_main_menu.h"
#include "social/CurrentUserData.h"
#include "social/FriendsManager.h"
#include "social/Player.h"
#include "social/UserCountry.h"
#include "social/popup_PlayerProfile_internal.h"
#include "social/popup_select_avatar.h"
#include "ui/Bg3Parts.h"
#include "ui/Toast.h"
#include "ui/colors.h"
#include "ui/kit_text.h"

namespace vendrix::popup_PlayerProfile {

using namespace engine;
using json = nlohmann::json;
namespace cfg = app_configuration;

namespace {

constexpr const char* kMenu = "scene_main_menu";
constexpr const char* kReference = "scene_reference";
constexpr double kTitleRoom = 120; // from the popup's top to the first section
constexpr double kGap = 24;        // between the buttons of the buttons section

// The dialog is held weakly, so this record never keeps it alive, and an expired pointer simply
// reads as no dialog.
struct State {
    std::weak_ptr<Dialog> open;
    // Counted in showAvatarSelector alone; a direct call of show with openAvatarSelector does not
    // raise it.
    int avatarRequests = 0;
};

State& state() {
    static State s;
    return s;
}

// A dialog counts as open only while its popup says so. One whose popup has stopped being open is
// treated as absent even if the object still lives, so show can build a new one next to it.
std::shared_ptr<Dialog> openDialog() {
    auto d = state().open.lock();
    auto p = d ? d->popup.lock() : nullptr;
    return d && p && p->isOpen() ? d : nullptr;
}

std::shared_ptr<Text> label(const std::string& text, double size, std::string_view font,
                            Group* parent) {
    TextOptions t;
    t.text = text;
    t.font = kit_text::fontOf(font);
    t.fontSize = size;
    t.align = TextAlign::Center;
    auto l = Text::create(t, parent);
    l->setFillColor(colors::toRGB(colors::textDrakBlue));
    return l;
}

// Places a group's content so that its top stands at `top`; answers its height.
double stackAt(const DisplayObjectPtr& o, double top) {
    // A missing object or one with empty bounds is not moved and takes no height; a gap that the
    // caller adds itself still applies.
    if (!o) return 0;
    auto b = o->localBounds();
    if (b.empty()) return 0;
    // Content may reach above its group's origin, so the group is shifted by that scaled part.
    // With bounds from -40 to 60, scale 0.5 and top 100, y becomes 120, the content starts at 120
    // - 20 = 100, and the answer is 50.
    o->y = top - b.yMin * o->yScale;
    return b.height() * o->yScale;
}

// Empties the caller's member at once while the transition goes on with the object itself, so a
// layout that runs in the meantime finds no button and can create a new one.
void dismissAndRemove(GroupPtr& g) {
    if (!g) return;
    comm_utils::addDismissTransition(g, {.remove = true});
    g.reset();
}

std::string deploymentText(const char* key) {
    return deployment::getString(key).value_or("");
}

void sendDeletionRequest() {
    const std::string to = deploymentText("dataDeletionEmail");
    const std::string constant = deploymentText("dataDeletionConstant");
    // The constant must be exactly 16 bytes long; any other length, like a missing address, ends
    // the request with a log line only and no message to the player.
    if (to.empty() || constant.size() != 16) {
        // Without its address or its verification constant the request cannot be made.
        logLine("profile: the data-deletion request is not set up in this deployment");
        return;
    }
    // Read when the player confirms, not when the question was opened. The same id goes into the
    // mail and into the code, so a recipient who has the constant can compute the code again and
    // compare.
    const std::string id = CurrentUserData::getId();
    EmailSender::Message m;
    m.to = to;
    m.subject = "Data Deletion Request - " + std::string(app_consts::appName);
    m.body =
        "I would like to delete my personal data associated with the game.\nMy user ID is: " + id +
        "\nVer-code: " + verificationCode(id, constant) + ".\n\nThanks,\n" + currentName();
    EmailSender::send(m);
}

void askDeletion() {
    if (!CurrentUserData::isValid()) {
        Toast::show("لست مسجلاً، يرجى تسجيل الدخول أولاً");
        return;
    }
    popup::PopupParams p;
    p.newMethod = true;
    p.width = 700;
    p.title = "تأكيد الحذف";
    p.text = std::string("\nهل تريد حذف بياناتك الشخصية كلياً ؟\n\n إنتبة لن يكون بإمكانك "
                         "استعادتها !") +
             "\n" + "سيتم حذف بياناتك من السيرفر خلال ٧ أيام عمل.";
    p.textFontSize = 36;
    p.positiveText = "لا";
    // Deleting sits on the negative button, while the positive one says "no" and gets no handler.
    // Labels and handler belong together: exchanging only the labels would turn the player's
    // answer around.
    p.negativeText = "حذف";
    p.onNegative = [](const Event&) { sendDeletionRequest(); };
    popup::show(std::move(p));
}

// A flat white button of two lines, 210 wide.
GroupPtr flatButton(Group* parent, const std::string& name, const std::string& line1,
                    const std::string& line2, double x, std::function<void()> onTap) {
    auto strip = Bg3Parts::create({.parent = parent,
                                   .x = x,
                                   .base = "res2/popup/profile/",
                                   .left = "bttn_white_L.png",
                                   .right = "bttn_white_R.png",
                                   .center = "bttn_white_M.png",
                                   .width = 210,
                                   .color = std::nullopt});
    if (!strip) return nullptr;
    strip->name = name;
    auto text = label(line1 + "\n" + line2, 34, app_consts::bold, strip.get());
    comm_utils::fixTextSize(*text, 34, 186, 100);
    text->y = -2;
    comm_utils::addTouchEffects(strip);
    strip->addEventListener("tap", [onTap = std::move(onTap)](Event&) {
        onTap();
        return true;
    });
    return strip;
}

} // namespace

// ---- the rules ----

std::string filterTyped(const std::string& text) {
    // The rules count code points, not bytes: Arabic letters take two bytes each in UTF-8, so
    // limiting the raw string would halve the room and could cut a letter in two.
    auto chars = utf8ToUtf32(text);
    if (chars == U" ") return "";
    // "a b c d " holds four spaces and ends with one, so it becomes "a b c d". Only one space goes
    // per call, and a fourth space inside the text stays.
    if (std::count(chars.begin(), chars.end(), U' ') > 3 && !chars.empty() && chars.back() == U' ')
        chars.pop_back();
    // The cut comes last, so a longer text whose 20th character is a space still ends with that
    // space; getUserName trims it on submit.
    if (chars.size() > kMaxNameChars) chars.resize(kMaxNameChars);
    return utf32ToUtf8(chars);
}

std::string getUserName(const std::string& text) {
    auto isSpace = [](char32_t c) {
        return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' ||
               c == 0xA0;
    };
    std::u32string out;
    bool pendingSpace = false;
    for (char32_t c : utf8ToUtf32(text)) {
        if (isSpace(c)) {
            // A space is only remembered here and written when a visible character follows, which
            // drops trailing ones; with nothing written yet it is not even remembered, which drops
            // leading ones. "  Ali \t Omar " becomes "Ali Omar".
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out.push_back(U' ');
        pendingSpace = false;
        out.push_back(c);
    }
    return utf32ToUtf8(out);
}

Submit submitCase(const std::string& typed, const std::string& current) {
    const std::string name = getUserName(typed);
    // Compared after cleaning, so "Ali " against the current "Ali" counts as unchanged. This test
    // comes before the length test, so a current name of two characters submitted as it is gets
    // dropped without a complaint.
    if (name.empty() || name == current) return Submit::Drop;
    if (utf8ToUtf32(name).size() < 3) return Submit::TooShort;
    // Tested after the length, so a guest too needs at least three characters; only the question
    // is spared.
    if (current == kGuest) return Submit::ApplyNow;
    return Submit::Ask;
}

bool nameEditAllowed(const std::string& mode, const std::string& name, bool wasGuest) {
    return mode == "always" || (mode == "wasguest" && wasGuest) ||
           (mode == "guest" && name == kGuest);
}

std::string versionText(bool iOS, const std::optional<std::string>& reported) {
    std::string v = "1.0";
    if (iOS) {
        // The system's text is taken whole here, without the pattern used below.
        if (reported) v = *reported;
    } else if (reported) {
        // Compiled once and kept for later calls. "v2.14.3" gives "2.14", and "build 7, 3.2" gives
        // "3.2", because the 7 has no point and digits after it.
        static const std::regex run("[0-9]+\\.[0-9]+");
        std::smatch m;
        if (std::regex_search(*reported, m, run)) v = m.str();
    }
    return "الإصدار : " + v;
}

std::string verificationCode(const std::string& userId, const std::string& constant) {
    // The id comes first and nothing separates it from the constant; another order or a separator
    // would give different codes for the same player.
    const std::string hex = S3Signer::sha256Hex(userId + constant);
    // Of 64 digits these are the ones at index 48 to 63. A digest text shorter than 16 characters
    // would make the subtraction wrap round and substr throw.
    return hex.substr(hex.size() - 16);
}

long long renameWindowSeconds() {
    // Without a configured value the window is 86400 seconds, one day; together with the default
    // count of three below, that is three renames a day.
    return cfg::getInt(cfg::renameLimitTime).value_or(86400);
}

int renameLimitCount() {
    return static_cast<int>(cfg::getInt(cfg::renameLimitCount).value_or(3));
}

std::string renameWaitNote(long long windowSeconds, bool closing) {
    // Both wordings name the same duration: the closing one says "for" that long, the other "only
    // after" it.
    const std::string wait = arabicDuration(windowSeconds);
    return closing ? "( لا يمكنك تغيير الاسم مرة أخرى لمدة " + wait + " )"
                   : "(لا يمكنك تغيير الاسم مرة أخرى إلا بعد " + wait + ")";
}

// ---- building ----

void Dialog::build() {
    name = "profileDialog";
    // Window and count are read once per dialog, so a configuration that changes while the dialog
    // is open takes effect at the next opening.
    renameLimiter =
        std::make_unique<EventLimiter>("rename", renameWindowSeconds(), renameLimitCount());
    // Needs a dialog already owned by a shared_ptr, so build cannot be called from the
    // constructor. The listener gets a weak pointer, since a strong one stored in the runtime
    // would keep the dialog alive.
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    signListener = Runtime::get().addEventListener(
        "SignEvent",
        [weak](Event& e) {
            if (auto d = weak.lock()) d->onSignEvent(e.data);
            return false;
        },
        Owner(shared_from_this()));
    // Whatever removes the dialog (also its screen going), what follows a close still happens.
    addEventListener("finalize", [this](Event& e) {
        // A finalize aimed at another object is ignored; otherwise the removal of a child, such as
        // the old head during a rebuild, could count as the end of the dialog.
        if (e.target == this) afterClose();
        return false;
    });
    layout(false);
}

double Dialog::showHead() {
    // The head is thrown away and made anew on each call, so name, picture, level and sign-in
    // state are read fresh. The height is not answered here: callers measure headSection with
    // stackAt.
    if (headSection) headSection->removeSelf();
    headSection = Group::create(this);
    headSection->name = "profileHeadSection";
    waitToastShown = false;
    // Let go before the new head is created, because a failed creation returns early and would
    // otherwise leave pointers to icons of the removed head.
    editNameIcon.reset();
    editAvatarIcon.reset();
    idText.reset();
    player = players::getCurrentPlayer();
    playerHead = PlayerHead::create(player, {.big = true}, {}, headSection.get());
    if (!playerHead) return 0;
    playerHead->name = "profileHead";
    // Shows the level to play next: 41 solved levels give 42, and a setting that is missing or not
    // a whole number gives 1.
    const double level =
        DataSaver::wholeNumber(app_settings::get(app_settings::maxSolvedLevelKey)).value_or(0) + 1;
    playerHead->showCircles(static_cast<long long>(level),
                            UserCountry::getCountryName(UserCountry::getCountrySavedCode()));
    auto nameLabel = playerHead->showName();
    if (nameLabel && nameLabel->text().empty()) playerHead->setName(kGuest);
    // Read again after setName, so that the icon and the touch area are tied to the label the head
    // holds now.
    nameLabel = playerHead->nameLabel;
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    if (nameLabel) {
        editNameIcon = ImageRect::create("res2/avatars/edit_name.png", 40, 40, playerHead.get());
        if (editNameIcon) editNameIcon->name = "editNameIcon";
        placeEditIcon();
        // The icon is hidden, not left out, when renaming is not allowed. The touch area below is
        // made in both cases, so onNameTap is also called for these players.
        if (editNameIcon && !isEditNameEnabled()) editNameIcon->alpha = 0;
        editArea = comm_utils::addTouchArea({.object = nameLabel,
                                             .widthMult = 2.5,
                                             .heightMult = 1,
                                             .touchEffect = true,
                                             .onTap = [weak](const DisplayObjectPtr&) {
                                                 if (auto d = weak.lock()) d->onNameTap();
                                                 return true;
                                             }});
        if (editArea) editArea->name = "editNameArea";
    }
    const bool signedIn = CurrentUserData::isValid();
    if (signedIn && cfg::getBool(cfg::enableAvatarEdit).value_or(true)) {
        editAvatarIcon = Image::create("res2/avatars/edit_avatar.png", 0, 0, playerHead.get());
        if (editAvatarIcon) {
            editAvatarIcon->name = "editAvatarIcon";
            // Puts the icon's centre near the tile's upper right corner, 12 inward on both axes: a
            // tile of 200 by 200 gives x 88 and y -88.
            editAvatarIcon->x = playerHead->tileWidth() / 2 - 12;
            editAvatarIcon->y = -playerHead->tileHeight() / 2 + 12;
        }
        if (playerHead->tile)
            comm_utils::addTouchArea({.object = playerHead->tile,
                                      .touchEffect = true,
                                      .onTap = [weak](const DisplayObjectPtr&) {
                                          if (auto d = weak.lock()) d->openAvatarPicker(false);
                                          return true;
                                      }});
    }
    if (signedIn) {
        idText = label("ID: " + CurrentUserData::getId(), 30, app_consts::font, headSection.get());
        idText->name = "idText";
        idText->setFillColor(colors::toRGB(colors::grayColor));
        auto b = playerHead->localBounds();
        // Measured after name and icons are in place, so the line clears them all. The position is
        // that of the text's centre: bounds ending at 150 and a text 36 high give 180, with its
        // upper edge at 162.
        idText->y = b.yMax + 12 + idText->height() / 2;
        comm_utils::addShowupTransition(idText, {.delay = 100});
        if (nameLabel) comm_utils::addShowupTransition(nameLabel);
    }
    return 0;
}

// Chooses the buttons that fit the sign-in state, lets the others go and stacks the chosen ones.
// Buttons that still fit are reused, except the Facebook connection, which is made anew each time.
// The answer is the height of the stack, which layout needs to place what follows.
double Dialog::refreshButtons() {
    if (!buttonsSection) {
        buttonsSection = Group::create(this);
        buttonsSection->name = "profileButtons";
    }
    Group* g = buttonsSection.get();
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    if (fbConnect) {
        fbConnect->despose(true);
        fbConnect.reset();
    }
    if (fbConnectText) {
        comm_utils::addDismissTransition(fbConnectText, {.remove = true});
        fbConnectText.reset();
    }
    // "always" offers Facebook in both states; "connect" offers it only to a signed-in player, as
    // a link to friends; other values, and a missing one, offer it to nobody.
    const std::string fbRule = cfg::getString(cfg::fbSignin).value_or("never");
    std::vector<DisplayObjectPtr> order;
    if (CurrentUserData::isValid()) {
        dismissAndRemove(googleButton);
        dismissAndRemove(appleButton);
        dismissAndRemove(fbSignInButton);
        if (fbRule == "always" || fbRule == "connect") {
            FacebookButton::Options o;
            o.parent = g;
            o.width = kButtonsWidth;
            o.onStatusChanged = [weak](std::optional<FacebookButton::Status>,
                                       FacebookButton::Status now) {
                auto d = weak.lock();
                // The status may arrive after the dialog has gone or after a later layout has
                // dropped the text, so both are tested on each call.
                if (!d || !d->fbConnectText) return;
                if (now == FacebookButton::Status::Connected) {
                    comm_utils::addDismissTransition(d->fbConnectText);
                } else {
                    d->fbConnectText->setText("إنضم والعب مع أصدقائك");
                    comm_utils::addShowupTransition(d->fbConnectText);
                }
            };
            // Made before the button, so that a status reported while the button is being created
            // already finds its text. It starts empty and gets its words when the status is
            // something other than connected.
            fbConnectText = label("", 36, app_consts::bold, g);
            fbConnectText->name = "fbConnectText";
            fbConnect = FacebookButton::create(std::move(o));
            if (fbConnect) {
                fbConnect->name = "fbConnectButton";
                order.push_back(fbConnect);
                order.push_back(fbConnectText);
            }
        }
        if (!signoutButton) {
            SignInUtils::ButtonOptions o;
            o.signListener = [weak](const DisplayObjectPtr&, bool ok) {
                if (auto d = weak.lock(); d && ok) d->signedOut();
            };
            signoutButton = SignInUtils::createSignoutButton(g, o);
        }
        order.push_back(signoutButton);
        if (CurrentUserData::canSyncWithServer()) {
            if (!syncButton) {
                SignInUtils::ButtonOptions o;
                o.heightScale = 0.77;
                syncButton = SignInUtils::createSyncDataButton(g, o);
            }
            // The holder goes into the stack, not the button, because the button stands inside it
            // and moving the button alone would shift it within its holder.
            if (auto holder = syncHolder()) order.push_back(holder);
        } else {
            dropSyncButton();
        }
    } else {
        if (signoutButton) {
            comm_utils::addDismissTransition(signoutButton, {.remove = true});
            if (signoutButton->button) signoutButton->button->despose();
            signoutButton.reset();
        }
        dropSyncButton();
        SignInUtils::ButtonOptions o;
        o.width = kButtonsWidth;
        if (fbRule == "always") {
            if (!fbSignInButton) fbSignInButton = SignInUtils::createFacebookButton(g, o);
            order.push_back(fbSignInButton);
        }
        if (!googleButton) googleButton = SignInUtils::createGoogleButton(g, o);
        order.push_back(googleButton);
        if (AppleSignin::isEnabled()) {
            if (!appleButton) appleButton = SignInUtils::createAppleButton(g, o);
            order.push_back(appleButton);
        } else {
            dismissAndRemove(appleButton);
        }
    }
    double y = 0;
    for (const auto& b : order) {
        // A button that could not be created takes neither height nor gap.
        if (!b) continue;
        // Heights of 100 and 80 bring y to 124 and then 228; taking off the last gap at the end
        // leaves 204.
        y += stackAt(b, y) + kGap;
    }
    return order.empty() ? 0 : y - kGap;
}

DisplayObjectPtr Dialog::syncHolder() const {
    auto* holder = syncButton ? syncButton->parent() : nullptr;
    return holder ? holder->shared_from_this() : nullptr;
}

void Dialog::dropSyncButton() {
    if (!syncButton) return;
    // The holder is found through the button, so it has to be fetched before the button is reset.
    // It leaves with a transition, while the button itself is shut down at once.
    if (auto holder = syncHolder()) comm_utils::addDismissTransition(holder, {.remove = true});
    syncButton->despose();
    syncButton.reset();
}

double Dialog::buildPolicy() {
    // The section does not depend on the sign-in state: it is built once, and later layouts only
    // move it.
    if (policySection) return 0;
    policySection = Group::create(this);
    policySection->name = "profilePolicy";
    // The two buttons are 250 apart and 210 wide, which leaves 40 between them. The address is
    // looked up at the tap, so a configuration that arrives later is used.
    flatButton(policySection.get(), "privacyButton", "سياسة", "الخصوصية", 125,
               [] { Browser::openURL(cfg::getString(cfg::privacyUrl).value_or("")); });
    flatButton(policySection.get(), "deleteDataButton", "حذف البيانات", "الشخصية", -125,
               [] { askDeletion(); });
    return 0;
}

double Dialog::buildVersion() {
    if (versionLine) return 0;
    const auto& dev = currentDevice();
    std::optional<std::string> reported;
    // An empty version counts as not reported, so versionText falls back to "1.0" instead of
    // showing a label without a number.
    if (!dev.appVersion.empty()) reported = dev.appVersion;
    versionLine = label(versionText(comm_device::isiOS(), reported), 30, app_consts::font, this);
    versionLine->name = "versionText";
    versionLine->setFillColor(colors::toRGB(colors::grayColor));
    return 0;
}

// Runs at opening and after sign events. Each section is placed at the running y, which then grows
// by its height and a margin, so the order of the calls is the order on the screen. With animate
// the dialog and its popup glide to the new size, otherwise they jump.
void Dialog::layout(bool animate) {
    showHead();
    double y = stackAt(headSection, 0) + 30;
    const double buttonsH = refreshButtons();
    // The buttons' stack is laid out from its own top: the section sits at y.
    if (buttonsSection) buttonsSection->y = y;
    y += buttonsH + (buttonsH > 0 ? 40 : 0);
    buildPolicy();
    y += stackAt(policySection, y) + 24;
    buildVersion();
    y += stackAt(versionLine, y);
    if (inputTextField) {
        // The field stands over the name, which the head's rebuild may have moved.
        if (playerHead && playerHead->nameLabel) {
            // The label sits in nested groups, so its origin goes through screen coordinates into
            // the dialog's own. These stay right when the dialog itself moves below, and field and
            // box share them.
            auto p = playerHead->nameLabel->localToContent(0, 0);
            auto local = contentToLocal(p.x, p.y);
            inputTextField->x = fieldBox->x = local.x;
            inputTextField->y = fieldBox->y = local.y;
        }
    }
    const double total = y + kExtraHeight;
    auto p = popup.lock();
    // The popup's middle is the origin, so its upper edge lies at half the height above it: a
    // total of 900 puts the content at -450 + 120 = -330.
    const double top = -total / 2 + kTitleRoom;
    // With an unchanged height neither the dialog nor the popup is touched, so a sign event that
    // alters only texts causes no movement.
    if (total != totalHeight) {
        totalHeight = total;
        if (animate) {
            transition::to(shared_from_this(),
                           {.props = {{"y", top}}, .time = 250, .easing = "inOutQuad"});
            if (p) p->updateHeight(total, {.anim = true});
        } else {
            // The local y of this method hides the dialog's own position, hence the explicit this.
            this->y = top;
            if (p) p->updateHeight(total, {});
        }
    }
    // Outside the height test, because the sign-in state can change the title while the height
    // stays the same.
    if (p) p->updateTitle(CurrentUserData::isValid() ? "الملف الشخصي" : "قم بتسجيل الدخول");
}

void Dialog::onSignEvent(const json& data) {
    if (closedDone) return;
    const auto phase = CurrentUserData::signPhaseOf(data);
    // A new picture changes only the head, so the buttons are left alone and the popup keeps its
    // size.
    if (phase == CurrentUserData::SignPhase::ImageChanged) {
        showHead();
        stackAt(headSection, 0);
        return;
    }
    layout(true);
}

void Dialog::openAvatarPicker(bool fromOutside) {
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    popup_select_avatar::Options o;
    // Called from outside, the picker cannot be closed by the player and leads on to the name;
    // opened from the head's picture it can be closed and simply returns to the dialog.
    o.closeable = !fromOutside;
    o.onConfirm = [weak](const std::string&, int) {
        if (auto d = weak.lock()) d->photoChanged = true;
    };
    if (fromOutside)
        o.onTotallyClosed = [weak] {
            auto d = weak.lock();
            // Goes on to the name only if a picture was confirmed in this dialog and the dialog is
            // still open.
            if (!d || d->closedDone || !d->photoChanged) return;
            // From the chosen avatar straight on to the name.
            d->onNameTap();
            // Focus is requested a moment after onNameTap, and everything is tested again by then,
            // since the dialog may have closed or no field may have been shown.
            performWithDelay(
                2,
                [weak] {
                    auto dd = weak.lock();
                    if (dd && dd->inputTextField && dd->inputTextField->isVisible)
                        setKeyboardFocus(dd->inputTextField);
                },
                1, Owner(d));
        };
    popup_select_avatar::create(std::move(o));
}

// ---- closing ----

void Dialog::afterClose() {
    // Reached both from the popup's onClosed and from the dialog's finalize, in either order. The
    // flag is set before the clean-up, so a call that the clean-up itself sets off returns here.
    if (closedDone) return;
    closedDone = true;
    if (nameChanged || photoChanged) {
        CurrentUserData::sync();
        app_settings::set(app_settings::DlgUserPath, nullptr);
    }
    if (headSection) headSection->removeSelf();
    playerHead.reset();
    if (fbConnect) fbConnect->despose(false);
    fbConnect.reset();
    if (signoutButton && signoutButton->button) signoutButton->button->despose();
    if (fbSignInButton) fbSignInButton->removeSelf();
    if (syncButton) syncButton->despose();
    // Taken off before the PopupClosed event is sent below, so the closing dialog does not hear
    // its own message.
    if (signListener) Runtime::get().removeEventListener("SignEvent", signListener);
    signListener = 0;
    if (inputTextField && inputTextField->hasFocus()) dropKeyboardFocus();
    CurrentUserData::dispatchSignEvent(
        CurrentUserData::SignPhase::PopupClosed,
        {{"data", {{"nameChanged", nameChanged}, {"photoChanged", photoChanged}}}});
    // Runs after the event, so listeners have been told before the opener goes on.
    if (auto fn = std::move(onClosed)) fn();
    // The opener's callback may already have opened another dialog; only an entry that still
    // points to this one is cleared.
    if (state().open.lock().get() == this) state().open.reset();
}

void Dialog::signedOut() {
    resetAfterSignOut();
}

// ---- the module ----

std::shared_ptr<popup::Popup2> show(std::function<void()> onClosed, bool openAvatarSelector) {
    if (auto d = openDialog()) {
        if (openAvatarSelector) d->openAvatarPicker(true);
        return d->popup.lock();
    }
    auto d = Dialog::make();
    d->onClosed = std::move(onClosed);
    std::weak_ptr<Dialog> weak = d;
    popup::PopupParams p;
    p.newMethod = true;
    p.width = kWidth;
    // Only a starting height; the layout run by build works out the real one and passes it to the
    // popup.
    p.height = 600;
    p.title = CurrentUserData::isValid() ? "الملف الشخصي" : "قم بتسجيل الدخول";
    p.contentGroup = d;
    p.closeable = true;
    p.beforeClose = [weak] {
        auto dd = weak.lock();
        // The dialog can refuse to be closed here; once it is gone, nothing holds the popup back.
        return !dd || dd->beforeClose();
    };
    p.onClosed = [weak] {
        if (auto dd = weak.lock()) dd->afterClose();
    };
    auto popup = popup::show(std::move(p));
    if (!popup) return nullptr;
    // The popup has to be known before build, because the first layout sets its height and title
    // through this pointer.
    d->popup = popup;
    state().open = d;
    d->build();
    if (openAvatarSelector) d->openAvatarPicker(true);
    return popup;
}

bool close() {
    auto d = openDialog();
    if (!d) return false;
    d->dropField();
    // Set before the popup is told to close, since closing asks the dialog's beforeClose for
    // leave.
    d->alowClose = true;
    if (auto p = d->popup.lock()) p->close();
    return true;
}

void showAvatarSelector() {
    ++state().avatarRequests;
    if (auto d = openDialog()) {
        d->openAvatarPicker(true);
        return;
    }
    show({}, true);
}

void resetAfterSignOut() {
    app_settings::resetToDefaults();
    FillPuzzle::saver().clear();
    FriendsManager::clear();
    coinsManager::clear();
    auto open = state().open.lock();
    // The dialog stops listening before the screens change, so a sign event during the change does
    // not lay it out again. The zero tells afterClose that there is nothing left to remove.
    if (open && open->signListener) {
        Runtime::get().removeEventListener("SignEvent", open->signListener);
        open->signListener = 0;
    }
    auto& composer = Composer::get();
    composer.returnTo.reset();
    // Copied into the callbacks below, because they run after this function has returned.
    const json params = {{"showProfilePopup", true}};
    // The cast gives null when another screen is showing, or none, and the path at the end is
    // taken.
    if (auto* menu = dynamic_cast<scene_main_menu::Menu*>(composer.currentScene().get())) {
        // The menu's leaving closes the dialog; the menu is built anew through the empty scene.
        menu->hideAnimation([params] {
            Composer::get().gotoScene(kReference, {.effect = "", .time = 0});
            performWithDelay(10, [params] {
                Composer::get().gotoScene(kMenu,
                                          {.effect = "crossFade", .time = 800, .params = params});
            });
        });
        return;
    }
    // A dialog opened over another screen (by a friend request's banner) closes before the menu
    // opens a fresh one.
    close();
    composer.gotoScene(kMenu, {.effect = "crossFade", .time = 800, .params = params});
}

int avatarSelectorRequests() {
    return state().avatarRequests;
}

std::shared_ptr<Dialog> current() {
    return openDialog();
}

void resetForNewRun() {
    // Forgets the dialog and the count but closes nothing: a dialog still on the screen stays
    // there, and current no longer finds it.
    state() = State{};
}

} // namespace vendrix::popup_PlayerProfile
