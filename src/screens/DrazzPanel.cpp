/*
 * Builds a screen's side menu and runs its opening and closing. createSlidingPanel picks the items
 * for the screen, sizes the box from their number and makes the backdrop, background, burger and
 * buttons; the result becomes the panel that the free functions act on. showSlidingPanel and
 * hideSlidingPanel then drive the box, the backdrop, the screen's own button and the back key
 * together, and the flag showing decides whether a call does anything. A button tap goes through
 * runAction, at once or after a quick hide. The shared state holds weak pointers, so the scene or
 * the caller must keep the panel alive.
 */
#include "screens/DrazzPanel.h"

#include "backend/Browser.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/comm/PopupContainer.h"
#include "core/comm/utils.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "rewards/AddCoins.h"
#include "screens/comm_follow.h"
#include "screens/settingsDialog.h"
#include "social/Player.h"
#include "social/popup_PlayerProfile.h"
#include "ui/Sounds.h"
#include "ui/SpineButton.h"
#include "ui/Toast.h"

namespace vendrix::DrazzPanel {

using namespace engine;
using nlohmann::json;

namespace {

struct State {
    std::weak_ptr<SidePanel> panel;
    // The screen's menu button and where it rests.
    std::weak_ptr<DisplayObject> settingsButton;
    // The button's position in its parent, taken when the panel is made. A show shifts the button
    // 40 to the right, and a hide needs these to bring it back.
    double orgX = 0, orgY = 0;
    std::weak_ptr<shareDialog::Dialog> activePopup;
    bool hiding = false;
    std::function<void()> boardBack;
};
State& state() {
    static State s;
    return s;
}

// Looked up by key; the order on screen comes from the remote list, not from here. The two flags
// after the icon are hidePanel and noSound.
const PanelItem kItems[] = {
    {"profile", "profile"},
    {"sound", "sound"},
    {"share", "buttonSideShare.json", true},
    {"report", "buttonSideReport.json", false, true},
    {"settings", "buttonSideSettings.json"},
    {"back", "buttonSideBack.json"},
    {"leader", "buttonSideLeaderboards.json"},
    {"aches", "buttonSideAchievements.json"},
    {"moregames", "buttonSideMoreGames.json"},
    {"kelvaro", "buttonSideKelvaro.json"},
};
// The side buttons are drawn for a wider panel; on the 200-unit column they are brought down to
// fit the 117-unit step.
constexpr double kButtonScale = 0.66;
// Counted down from the panel's top edge to the middle of the first item: 165 + 117 / 2 = 223.5.
constexpr double kFirstItemY = 165 + kItemStep / 2;

// ---- actions ----

void goBack(SidePanel& p) {
    auto& composer = Composer::get();
    const std::string here = composer.currentSceneName();
    if (here == "scene_board" || p.screenName == "board") {
        // The items fold away and the background closes, then the level is left as the back key
        // leaves it.
        hideIconsAnime();
        // With eight items the last icon has folded away at 80 + 350 + 100 = 530 ms and the
        // background has closed at 590 ms, so the panel hides after both.
        if (p.bg)
            p.bg->hideAnim([] {
                // boardBack is read only now and called through a copy, so it may clear or replace
                // the stored function while it runs.
                hideSlidingPanel(true);
                if (auto back = state().boardBack) back();
            });
        return;
    }
    if (here == "scene_main_menu") return;
    // A recorded returnTo wins. Without one a page goes back to the books and any other scene to
    // the main menu.
    std::string target =
        composer.returnTo.value_or(here == "scene_page" ? "scene_books" : "scene_main_menu");
    composer.gotoScene(target, {.effect = here == "scene_page" ? "slideUp" : "slideRight",
                                .time = 450,
                                .params = composer.returnParams});
}

// The dialog gets the panel's parent and not the panel, which is sliding away when the share item
// runs. The state only watches the dialog.
void showShare(SidePanel& p) {
    auto dialog = AddCoins::showShareDialog(
        p.parent(), false, {}, [](comm_utils::CloseArg) { state().activePopup.reset(); });
    state().activePopup = dialog;
}

void runAction(SidePanel& p, const std::string& key) {
    if (key == "share") {
        showShare(p);
    } else if (key == "settings") {
        settingsDialog::newDialog({.screenName = p.screenName});
    } else if (key == "back") {
        goBack(p);
    } else if (key == "leader") {
        settingsDialog::showGameServiceList(true);
    } else if (key == "aches") {
        settingsDialog::showGameServiceList(false);
    } else if (key == "moregames") {
        Browser::openURL(
            app_configuration::getString(app_configuration::developerPageURL).value_or(""));
    } else if (key == "kelvaro") {
        if (auto link = comm_follow::getMyNetworkLink()) Browser::openURL(*link);
    }
    // "report" has no action.
}

// The panel holds the popup so that clear can close it when the screen goes; the callback lets go
// of it when the popup ends first.
void openProfile(const std::weak_ptr<SidePanel>& weak) {
    auto p = weak.lock();
    if (!p) return;
    p->userProfilePopup = popup_PlayerProfile::show([weak] {
        if (auto panel = weak.lock()) panel->userProfilePopup.reset();
    });
}

// ---- building ----

GroupPtr buildButton(SidePanel& p, const PanelItem& item) {
    auto g = Group::create(p.column.get());
    g->name = "panelItem_" + item.key;
    // The handlers below sit on children of the panel, so a strong pointer in them would make the
    // panel keep itself alive. The panel must already be owned by a shared pointer here.
    std::weak_ptr<SidePanel> weak = std::static_pointer_cast<SidePanel>(p.shared_from_this());
    if (item.icon == "sound") {
        if (auto t = settingsDialog::newSoundSwitch(g.get(), "buttonSideSound.json")) {
            t->name = "panelSoundToggle";
            t->xScale = t->yScale = kButtonScale;
        }
        return g;
    }
    if (item.icon == "profile") {
        p.avatarGroup = g;
        g->xScale = g->yScale = 0.95;
        p.rebuildHead();
        comm_utils::addTouchEffects(g, true);
        g->addEventListener("tap", [weak](Event&) {
            openProfile(weak);
            return true;
        });
        return g;
    }
    SpineButtonOptions o;
    o.jsonFile = item.icon;
    o.parent = g.get();
    o.noSound = item.noSound;
    o.scale = kButtonScale;
    const std::string key = item.key;
    const bool hidePanel = item.hidePanel;
    // With hidePanel the fast hide starts first and the action follows 100 ms later, if the panel
    // still exists by then.
    o.onTap = [weak, key, hidePanel](Event&) {
        auto panel = weak.lock();
        if (!panel) return true;
        if (hidePanel) {
            hideSlidingPanel(true);
            performWithDelay(100, [weak, key] {
                if (auto pp = weak.lock()) runAction(*pp, key);
            });
        } else {
            runAction(*panel, key);
        }
        return true;
    };
    if (auto b = SpineButton::create(o)) b->name = "panelButton_" + item.key;
    return g;
}

// Stacks the three pieces from the top edge down. For two items the height is 200 + 234 + 15 =
// 449; with a top of 100 and a bottom of 50 the centre gets 299, and the pieces start at -224.5,
// -124.5 and 174.5, ending at 224.5.
std::shared_ptr<PanelBg> buildBg(SidePanel& p) {
    auto bg = std::make_shared<PanelBg>();
    bg->name = "panelBg";
    p.insert(bg);
    const double h = p.height();
    // The top piece is made last so that it draws over the others: the bottom piece starts behind
    // it when the background opens.
    bg->center = ImageRect::create("res2/panel/center.png", kWidth, 1, bg.get());
    bg->bottom = Image::create("res2/panel/bottom.png", 0, 0, bg.get());
    bg->top = Image::create("res2/panel/top.png", 0, 0, bg.get());
    const double topH = bg->top ? bg->top->height() : 0;
    const double bottomH = bg->bottom ? bg->bottom->height() : 0;
    if (bg->top) {
        bg->top->setAnchorY(0);
        bg->top->y = -h / 2;
    }
    bg->centerHeight = std::max(1.0, h - topH - bottomH);
    if (bg->center) {
        bg->center->setAnchorY(0);
        bg->center->y = -h / 2 + topH;
        if (bg->top) bg->center->setWidth(bg->top->width());
        bg->center->setHeight(bg->centerHeight);
    }
    if (bg->bottom) {
        bg->bottom->setAnchorY(0);
        bg->bottom->y = -h / 2 + topH + bg->centerHeight;
    }
    // It swallows whatever reaches it.
    for (const auto& piece : bg->children()) {
        piece->addEventListener("touch", [](Event&) { return true; });
        piece->addEventListener("tap", [](Event&) { return true; });
    }
    return bg;
}

// The count lasts as long as the panel and each tap also hides it, so the id first appears at the
// second closing by this button.
void onPanelBurgerTap(SidePanel& p) {
    // From the second tap on, the id of the account tied to the progress is shown.
    if (++p.burgerTaps >= 2) {
        const json a = app_settings::get(app_settings::associatedWith);
        const json* id =
            a.is_object() && a.contains("user") && a["user"].is_object() && a["user"].contains("id")
                ? &a["user"]["id"]
                : nullptr;
        if (id && !id->is_null()) {
            const std::string text = id->is_string() ? id->get<std::string>() : id->dump();
            Toast::show(text, Toast::Options{.yOffset = 100, .duration = 8000});
        }
    }
    hideSlidingPanel();
}

} // namespace

// ---- the background ----

void PanelBg::showAnim(double timeMs) {
    if (!center || !bottom || !top) return;
    const double topBottom = top->y + top->height();
    transition::cancel(center);
    transition::cancel(bottom);
    // Both tweens share time, delay and easing, so no gap opens between the pieces. With a centre
    // of 299 and a bottom of 50, halfway through the centre ends 149.5 below the top piece while
    // the bottom piece starts at 124.5 and overlaps it; at the end both meet at 299.
    center->setHeight(0);
    bottom->y = topBottom - bottom->height();
    transition::to(
        center,
        {.props = {{"height", centerHeight}}, .time = timeMs, .delay = 50, .easing = "inOutQuad"});
    transition::to(bottom, {.props = {{"y", topBottom + centerHeight}},
                            .time = timeMs,
                            .delay = 50,
                            .easing = "inOutQuad"});
}

void PanelBg::hideAnim(std::function<void()> onDone) {
    // The callback has to run even without the animation, or goBack would stop halfway and the
    // level would not be left.
    if (!center || !bottom || !top) {
        if (onDone) onDone();
        return;
    }
    const double topBottom = top->y + top->height();
    transition::to(center,
                   {.props = {{"height", 0}}, .time = 490, .delay = 100, .easing = "inOutQuad"});
    transition::to(bottom, {.props = {{"y", topBottom - bottom->height()}},
                            .time = 490,
                            .delay = 100,
                            .easing = "inOutQuad",
                            .onComplete = std::move(onDone)});
}

// ---- the panel ----

std::vector<PanelItem> itemsFor(const std::string& screenName) {
    // The result keeps the order of the remote list, and a key listed twice gives two items. An
    // entry that is not an array counts as missing and falls back to the default one; without that
    // either, the panel has no items.
    std::vector<PanelItem> out;
    auto table = app_configuration::getObject(app_configuration::panelItems);
    if (!table) return out;
    auto it = table->find(screenName);
    if (it == table->end() || !it->is_array()) it = table->find("default");
    if (it == table->end() || !it->is_array()) return out;
    for (const auto& k : *it) {
        if (!k.is_string()) continue;
        for (const auto& item : kItems)
            if (item.key == k.get<std::string>()) {
                out.push_back(item);
                break;
            }
    }
    return out;
}

void SidePanel::rebuildHead() {
    if (!avatarGroup) return;
    if (head) head->removeSelf();
    head = PlayerHead::create(players::getCurrentPlayer(), {}, {}, avatarGroup.get());
    if (head) head->name = "panelHead";
}

// May run more than once: each handle is zeroed or reset after use, so a second pass finds nothing
// to release.
void SidePanel::clear() {
    if (signListener) Runtime::get().removeEventListener("SignEvent", signListener);
    signListener = 0;
    if (userProfilePopup) {
        popup_PlayerProfile::close();
        userProfilePopup.reset();
    }
    if (backId) Composer::get().removePopupBack(backId);
    backId = 0;
}

// Call it while the menu button stands at rest, because its position is recorded here as the one
// that later hides return it to. Without a button the panel's burger gets a fixed place in the
// box.
SidePanelPtr createSlidingPanel(Group* sceneView, const DisplayObjectPtr& menuButton,
                                std::function<void()> onHide, const std::string& screenName) {
    const auto& d = Display::get();
    auto& s = state();
    s.settingsButton = menuButton;
    if (menuButton) {
        s.orgX = menuButton->x;
        s.orgY = menuButton->y;
    }
    auto data = itemsFor(screenName);
    const double h = panelHeight(data.size());

    // The backdrop first, then the box above it.
    auto dark = Rect::create(d.contentCenterX(), d.contentCenterY(), d.actualContentWidth(),
                             d.actualContentHeight(), sceneView);
    dark->name = "sidePanelBackdrop";
    dark->setFillColor(0, 0, 0, 1);
    dark->alpha = 0;
    dark->isVisible = false;

    vendrix::Panel::Options o;
    o.location = "left";
    o.width = kWidth;
    o.height = h;
    o.speed = 250;
    // The box's top edge stands 20 above the menu button's, where the button stands on the
    // screen (its group carries the safe area's offset), so the panel's own button covers it.
    o.dy = (menuButton ? menuButton->contentBounds().yMin : 0) - 20;
    auto p = vendrix::Panel::makeBox<SidePanel>(o);
    p->name = "sidePanel";
    p->screenName = screenName;
    p->data = std::move(data);
    p->sceneDark = dark;
    p->onHide = std::move(onHide);
    p->isVisible = false;
    std::weak_ptr<SidePanel> weak = p;
    // Only the start of a touch hides the panel, and only while it shows, but the other phases are
    // swallowed too, so that nothing under the backdrop reacts.
    dark->addEventListener("touch", [weak](Event& e) {
        if (e.phase == "began")
            if (auto panel = weak.lock(); panel && panel->showing) hideSlidingPanel();
        return true;
    });
    dark->addEventListener("tap", [](Event&) { return true; });

    p->bg = buildBg(*p);
    if (menuButton) {
        // The panel's own burger stands where the screen's button rests.
        const auto at = menuButton->localToContent(0, 0);
        // Turns the button's screen position into the box's own coordinates. x is taken against
        // the place the box will slide to, since it does not stand there yet; a box entering from
        // the left keeps its y.
        p->onPanelBurger =
            Image::create("res2/panel/burgerFlat.png", at.x - p->shownPos.x, at.y - p->y, p.get());
    } else {
        p->onPanelBurger =
            Image::create("res2/panel/burgerFlat.png", -kWidth / 2 + 70, -h / 2 + 60, p.get());
    }
    if (p->onPanelBurger) {
        p->onPanelBurger->name = "panelBurger";
        comm_utils::addTouchArea({.object = p->onPanelBurger,
                                  .widthMult = 1.4,
                                  .heightMult = 1.4,
                                  .easyTap = true,
                                  .onTap =
                                      [weak](const DisplayObjectPtr&) {
                                          if (auto panel = weak.lock()) onPanelBurgerTap(*panel);
                                          return true;
                                      }})
            ->name = "panelBurgerArea";
    }

    p->column = Group::create(p.get());
    p->column->name = "panelColumn";
    p->column->y = -h / 2;
    double y = kFirstItemY;
    for (size_t i = 0; i < p->data.size(); ++i) {
        auto item = buildButton(*p, p->data[i]);
        item->y = y;
        p->items.push_back(item);
        // With profile, sound and share the items stand at 223.5, 355.5 and 472.5; the extra 15
        // comes after the head only.
        y += kItemStep + (p->data[i].key == "profile" ? kHeadGap : 0);
    }

    // A new photo, name, level or country shows at once.
    p->signListener = Runtime::get().addEventListener(
        "SignEvent",
        [weak](Event&) {
            if (auto panel = weak.lock()) panel->rebuildHead();
            return false;
        },
        Owner(std::static_pointer_cast<DisplayObject>(p)));
    // Whichever way the panel's screen ends, the back key is let go.
    p->addEventListener("finalize", [weak](Event&) {
        if (auto panel = weak.lock()) panel->clear();
        return false;
    });

    if (sceneView) sceneView->insert(p);
    s.panel = p;
    return p;
}

SidePanelPtr current() {
    // A pointer held elsewhere can keep a removed panel alive, so the lock alone does not prove
    // that it is still on screen.
    auto p = state().panel.lock();
    return p && !p->isRemoved() ? p : nullptr;
}

bool isHiding() {
    return state().hiding;
}

void showSlidingPanel(std::function<void()> onShown) {
    auto p = current();
    if (!p || p->showing) return;
    auto& s = state();
    p->showing = true;
    if (p->sceneDark) {
        // The order matters: the backdrop comes over the screen's content first, then the panel
        // over the backdrop.
        p->sceneDark->toFront();
        p->sceneDark->isVisible = true;
    }
    p->toFront();
    if (auto b = s.settingsButton.lock()) {
        transition::cancel(b);
        transition::to(b, {.props = {{"x", s.orgX + 40}, {"xScale", 0.75}, {"yScale", 0.75}},
                           .time = 200,
                           .easing = "inSine"});
    }
    if (auto burger = p->onPanelBurger) {
        transition::cancel(burger);
        burger->xScale = burger->yScale = 0.1;
        burger->alpha = 0.5;
        transition::to(burger, {.props = {{"xScale", 1}, {"yScale", 1}, {"alpha", 1}},
                                .time = 200,
                                .delay = 200,
                                .easing = "outBack"});
    }
    if (p->sceneDark) {
        transition::cancel(p->sceneDark);
        transition::to(p->sceneDark, {.props = {{"alpha", 0.3}}, .time = 600, .easing = "inQuad"});
    }
    Sounds::play(Sounds::panelMove);
    std::weak_ptr<SidePanel> weak = p;
    // One handler at most: a second push would overwrite the id and leave the first handler on the
    // stack with no way to remove it.
    if (!p->backId)
        p->backId = Composer::get().pushPopupBack([weak] {
            auto panel = weak.lock();
            if (!panel || !panel->showing) return false;
            hideSlidingPanel();
            return true;
        });
    s.hiding = false;
    p->show();
    // Each item adds 120 ms: for eight the background grows for 960 ms, and the last icon starts
    // to appear at 790 ms.
    if (p->bg) p->bg->showAnim(static_cast<double>(p->items.size()) * 120);
    showIconsAnime(std::move(onShown));
}

void hideSlidingPanel(bool fast) {
    auto p = current();
    if (!p || !p->showing) return;
    auto& s = state();
    // Cleared before onHide and the tweens, so a call that comes back in from there finds nothing
    // to hide.
    p->showing = false;
    s.hiding = true;
    if (auto b = s.settingsButton.lock()) {
        transition::cancel(b);
        b->yScale = 0.01;
        transition::to(b, {.props = {{"x", s.orgX}, {"y", s.orgY}, {"xScale", 1}, {"yScale", 1}},
                           .time = 200,
                           .delay = 60,
                           .easing = "outQuad"});
    }
    if (auto burger = p->onPanelBurger) {
        transition::cancel(burger);
        transition::to(burger, {.props = {{"xScale", 0.5}, {"yScale", 0.5}, {"alpha", 0.5}},
                                .time = 150,
                                .easing = "outBack"});
    }
    if (p->backId) Composer::get().removePopupBack(p->backId);
    p->backId = 0;
    if (p->onHide) p->onHide();
    Sounds::play(Sounds::panelMove);
    if (auto dark = p->sceneDark) {
        transition::cancel(dark);
        std::weak_ptr<SidePanel> weak = p;
        transition::to(dark, {.props = {{"alpha", 0}},
                              .time = 200,
                              .delay = 100,
                              .easing = "inQuad",
                              .onComplete = [weak] {
                                  auto panel = weak.lock();
                                  // The panel may have been shown again during these 300 ms, and
                                  // its backdrop must then stay visible.
                                  if (panel && !panel->showing && panel->sceneDark)
                                      panel->sceneDark->isVisible = false;
                              }});
    }
    p->hide(fast);
}

void showIconsAnime(std::function<void()> onShown) {
    auto p = current();
    if (!p) return;
    const size_t n = p->items.size();
    // Without items no tween would start, so the callback has to run here.
    if (n == 0 && onShown) onShown();
    for (size_t i = 0; i < n; ++i) {
        auto item = p->items[i];
        transition::cancel(item);
        item->xScale = item->yScale = 0.1;
        item->alpha = 0;
        const bool last = i + 1 == n;
        std::weak_ptr<Group> weakItem = item;
        // The items start 80 ms apart, from 230 ms to 790 ms for eight of them. alpha jumps to 1
        // as each one starts, so the shrunken icons stay unseen while they wait.
        transition::to(item, {.props = {{"xScale", 1}, {"yScale", 1}},
                              .time = 300,
                              .delay = 150 + 80 * static_cast<double>(i + 1),
                              .easing = "outQuad",
                              .onStart = [weakItem, last, onShown] {
                                  if (auto it = weakItem.lock()) it->alpha = 1;
                                  if (last && onShown) onShown();
                              }});
    }
}

void hideIconsAnime() {
    auto p = current();
    if (!p) return;
    const size_t n = p->items.size();
    for (size_t i = 0; i < n; ++i) {
        // The last goes first, after 80 ms; each one above it 50 ms later.
        const double delay = 80 + 50 * static_cast<double>(n - 1 - i);
        transition::to(p->items[i], {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                                     .time = 100,
                                     .delay = delay,
                                     .easing = "inBack"});
    }
}

shareDialog::DialogPtr hasActivePopup() {
    auto d = state().activePopup.lock();
    if (!d || d->isRemoved()) return nullptr;
    auto c = d->getPopup();
    if (!c || c->closing || c->gone()) return nullptr;
    return d;
}

bool closeActivePopup() {
    // Fetched before the reset, which drops the module's own pointer. A dialog that is already
    // closing is forgotten too, but not closed a second time.
    auto d = hasActivePopup();
    state().activePopup.reset();
    if (!d) return false;
    d->close();
    return true;
}

void setBoardBack(std::function<void()> fn) {
    state().boardBack = std::move(fn);
}

void openShareDialog() {
    // Taken before the hide. Without a current panel the weak pointer is empty and no dialog
    // opens.
    auto p = current();
    hideSlidingPanel(true);
    std::weak_ptr<SidePanel> weak = p;
    performWithDelay(100, [weak] {
        if (auto panel = weak.lock(); panel && !panel->isRemoved()) showShare(*panel);
    });
}

// Forgets the objects without hiding or closing them. orgX and orgY can stay, as they are read
// only while settingsButton is alive and are written again together with it.
void resetForNewRun() {
    auto& s = state();
    s.panel.reset();
    s.settingsButton.reset();
    s.activePopup.reset();
    s.hiding = false;
    s.boardBack = nullptr;
}

} // namespace vendrix::DrazzPanel
