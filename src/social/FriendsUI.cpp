/*
 * Builds and runs the friends dialog: a grid of friends ranked by level, with a panel of friend
 * requests that unfolds at the bottom. create() builds the parts, then open() fetches the
 * leaderboard and shows the popup; addFriends() turns the board into m_rows, which drawRow() reads
 * when a row is drawn. Unfolding the panel fetches the requests into a slider, whose current tile
 * is the one answered. An accepted tile flies from the slider to its place in the grid, while a
 * counter in the module state blocks further answers. Callbacks that need the dialog hold it
 * weakly, and closing() reports whether the friends changed.
 */
#include "social/FriendsUI.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <set>

#include "core/app_consts.h"
#include "core/comm/comm_device.h"
#include "core/comm/utils.h"
#include "core/comm/utils_screen.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/image.h"
#include "engine/runtime.h"
#include "engine/text.h"
#include "engine/timer.h"
#include "social/CurrentUserData.h"
#include "social/FriendsManager.h"
#include "social/Invite.h"
#include "social/InviteDialog.h"
#include "ui/Bg3Parts.h"
#include "ui/Bg9Parts.h"
#include "ui/DText.h"
#include "ui/Toast.h"
#include "ui/colors.h"
#include "ui/kit_text.h"
#include "ui/sprites.h"

namespace vendrix::FriendsUI {

using namespace engine;
using json = nlohmann::json;
using PlayerView::TilePtr;

namespace {

// Heights of the bottom strip's parts and the distances of the layout.
constexpr double kGridTopCut = 84, kBottomCut = 240;
// The first row gets 40 more than the others because its tiles stand kPodiumStep above or below
// the usual line.
constexpr double kFirstRowHeight = 370, kRowHeight = 330;
constexpr double kPodiumStep = 30;
// One distance for three things: the height the grid gives up, the way the strip travels upwards,
// and the place of the panel's title. They must stay equal, or the strip parts from the grid's
// lower edge.
constexpr double kUnfold = 450;
constexpr double kPanelHeight = 400;
// The grid's padding above and below its rows. It grows when the panel unfolds and shrinks again
// afterwards, which is why hideRequstArea() has to bring the scroll position back inside the
// limits.
constexpr double kFoldedPadding = 50, kUnfoldedPadding = 300;
constexpr double kButtonScale = 0.86;
constexpr double kTileSpacing = 250;
// A request tile is drawn smaller than the grid's, a little below the panel's middle, so that it
// stands clear of the panel's title above and of the buttons on the panel's lower edge.
constexpr double kRequestTileScale = 0.72, kSliderDrop = -10;

// Lives outside the dialog because answers from the server can arrive after the dialog that asked
// is gone. One instance serves the whole process, so create() has to bring it back to a known
// state.
struct ModuleState {
    int counter = 0;                        // outstanding steps of the request being handled
    std::weak_ptr<PlayerView::Tile> flying; // the accepted request's tile on its way to the grid
    // Weak, so that this record doesn't keep a dismissed dialog in memory.
    std::weak_ptr<Dialog> current;
};
ModuleState& state() {
    static ModuleState s;
    return s;
}

// Rounded down to whole seconds, since delete mode compares two changes by the second they fall
// in: 10.2 and 10.9 count as the same moment, 10.9 and 11.0 do not.
long long wholeSeconds() {
    return static_cast<long long>(std::floor(Clock::get().deviceUnixSeconds()));
}

std::shared_ptr<Text> label(Group* parent, const std::string& text, std::string_view font,
                            double size, double y = 0) {
    TextOptions t;
    t.text = text;
    t.font = kit_text::fontOf(font);
    t.fontSize = size;
    t.align = TextAlign::Center;
    t.y = y;
    auto l = Text::create(t, parent);
    l->setFillColor(colors::toRGB(colors::textDrakBlue));
    return l;
}

// The label is created without a parent and handed over as the button's tag; labelX and labelY
// shift it on the button's face. The tap handler returns true also when onTap is empty, so the tap
// counts as handled either way.
SpineButtonPtr button(Group* parent, const std::string& file, const std::string& text,
                      std::string_view font, double size, double labelX, double labelY,
                      std::function<void()> onTap) {
    TextOptions t;
    t.text = text;
    t.font = kit_text::fontOf(font);
    t.fontSize = size;
    t.align = TextAlign::Center;
    auto tag = Text::create(t);
    tag->x = labelX;
    tag->y = labelY;
    SpineButtonOptions o;
    o.atlasFile = "vendrix.atlas";
    o.jsonFile = file;
    o.parent = parent;
    o.tag = tag;
    o.onTap = [onTap](Event&) {
        if (onTap) onTap();
        return true;
    };
    return SpineButton::create(o);
}

// Takes the unscaled bounds times the size of yScale; the absolute value keeps the height positive
// for an object flipped by a negative scale. A missing or empty object yields the fallback, so the
// layout still gets a usable number.
double heightOf(const DisplayObjectPtr& o, double fallback) {
    if (!o) return fallback;
    const Bounds b = o->localBounds();
    return b.empty() ? fallback : b.height() * std::abs(o->yScale);
}

// The way a removed request tile leaves: shrinking and fading, then gone. It is taken out of the
// slider first, so a slider rebuilt meanwhile does not cut it short.
std::function<void(const DisplayObjectPtr&)> shrinkAway(Group* keep) {
    // The group is captured as a plain pointer, so it has to outlive the animation's start; the
    // callers pass the dialog's own requestPanel.
    return [keep](const DisplayObjectPtr& item) {
        if (keep) comm_utils::changeObjGroup(item, *keep);
        // Ends what the slider or an earlier effect was still animating, which would otherwise
        // work against the same scale and alpha.
        transition::cancel(item);
        std::weak_ptr<DisplayObject> w = item;
        transition::to(item, {.props = {{"xScale", 0.2}, {"yScale", 0.2}, {"alpha", 0}},
                              .time = 350,
                              .easing = "inBack",
                              .onComplete = [w] {
                                  if (auto i = w.lock()) i->removeSelf();
                              }});
    };
}

Toast::Options toastFor(double ms) {
    Toast::Options o;
    o.duration = ms;
    return o;
}

} // namespace

Sizes sizes() {
    const auto& d = Display::get();
    const double cw = d.contentWidth(), ch = d.contentHeight(), rw = Display::refWidth;
    Sizes s;
    s.dialogHeight = 0.83 * ch;
    s.dialogWidth = (comm_device::isTall() ? 0.97 : 0.95) * cw;
    // Narrow screens get smaller tiles: at 0.8 of the reference width the scale is 0.4 + 0.6 * 0.8
    // = 0.88. From 0.9 of the reference width upwards it is 1.
    s.tileScale = cw / rw < 0.9 ? 0.4 + 0.6 * cw / rw : 1;
    return s;
}

int handlingCounter() {
    return state().counter;
}

// Gives null for a dialog that is already closed but still held by someone, so a caller gets one
// that is really open or nothing.
DialogPtr current() {
    auto d = state().current.lock();
    return d && !d->isClosed ? d : nullptr;
}

void resetForNewRun() {
    state() = ModuleState{};
}

// ---- opening ----

DialogPtr create(Options options) {
    // The dialog must be owned by a DialogPtr before build() and open() run, because both call
    // shared_from_this().
    auto d = DialogPtr(new Dialog());
    d->name = "friendsDialog";
    d->m_options = std::move(options);
    // The id given in the options wins over the signed-in user's. It is fixed here, before open(),
    // since the fetches and answers of this dialog all use it.
    d->localPlayerId = d->m_options.localPlayerId.value_or(CurrentUserData::getId());
    // A dialog that went away in the middle of an acceptance leaves the counter above 0. Without
    // this line the new dialog's accept and reject buttons would do nothing.
    state().counter = 0;
    state().current = d;
    d->build();
    d->open();
    return d;
}

// Lays the parts out around the dialog's centre, with y growing downwards. The sizes are taken
// first, because buildBottom(), drawRow() and buildSlider() read them from m_sizes later.
void Dialog::build() {
    m_sizes = sizes();
    const double D = m_sizes.dialogHeight, E = m_sizes.dialogWidth;
    closeable = true;

    auto bg = comm_utils::buildDialogBg(this, E, D, false, {}, "common", "blue");
    // The title and the close icon are placed by the real frame where there is one; otherwise the
    // requested dialog size stands in for it.
    const double frameW = bg->frame ? bg->frame->width() : E;
    const double frameH = bg->frame ? bg->frame->height() : D;
    if (auto icon = Image::create("res2/popup/bttnClose.png", 0, 0, this)) {
        icon->x = 0.95 * frameW / 2;
        icon->y = -frameH / 2 - 0.1 * icon->height();
        closeIcon = icon;
    }
    DTextOptions t;
    t.text = "أصدقائـي";
    t.font = kit_text::fontOf(app_consts::numFont);
    t.fontSize = 80;
    t.skipT2 = true;
    t.parent = this;
    auto title = newDText(t);
    title->name = "friendsTitle";
    title->y = -frameH / 2 - 0.25 * title->height();

    // The grid: its top edge stays where it is; unfolding the request panel takes its bottom.
    m_gridHeight = D - kGridTopCut - kBottomCut;
    // The callbacks kept by the grid capture this weak pointer. A strong one would let the grid,
    // which the dialog owns, keep the dialog alive in a circle.
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    TableViewOptions g;
    g.left = -E / 2;
    // Puts the grid's middle at -121. With a dialog height of 1600 the grid is 1600 - 84 - 240 =
    // 1276 high, so it runs from -759 to 517, and bottomGroup at 518 begins just under its lower
    // edge.
    g.top = -1 - 120 - m_gridHeight / 2;
    g.width = E;
    g.height = m_gridHeight;
    g.hideBackground = true;
    g.noLines = true;
    g.isBounceEnabled = true;
    g.topPadding = g.bottomPadding = kFoldedPadding;
    g.rowTouchDelay = 500;
    g.onRowRender = [weak](TableRowView& row) {
        if (auto self = weak.lock()) self->drawRow(row);
    };
    g.onRowTouch = [weak](const TableRowTouchEvent&) {
        if (auto self = weak.lock(); self && self->alive()) self->onRowTouch();
    };
    // Watches the start of a touch and returns false in each case, so that scrolling and row
    // touches still reach the grid. A new touch is what ends delete mode.
    g.listener = [weak](Event& e) {
        if (e.phase != "began") return false;
        if (auto self = weak.lock(); self && self->alive()) self->exitDeleteMode();
        return false;
    };
    grid = TableView::create(g, this);
    grid->name = "friendsGrid";

    buildBottom();
}

// Creates the invite button, the strip with its arrow and the request panel in their folded state.
// The start values of the panel and its title match those hideRequstArea() animates back to, so
// the first unfolding looks like later ones.
void Dialog::buildBottom() {
    const double D = m_sizes.dialogHeight, E = m_sizes.dialogWidth;
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    bottomGroup = Group::create(this);
    bottomGroup->name = "bottomGroup";
    // One unit below the folded grid's bottom edge at any dialog height. The strip's parts are
    // placed from this origin, and moving stripGroup by -kUnfold keeps it on the edge of the
    // shortened grid.
    bottomGroup->y = D / 2 - 42 - kBottomCut;

    inviteButton = button(this, "buttonInviteFriend.json", "إضافة أصدقاء", app_consts::numFont, 72,
                          5, -2, [weak] {
                              auto self = weak.lock();
                              if (!self || !self->alive()) return;
                              // The request panel unfolds behind the invite dialog. The call has
                              // no effect when the panel is already unfolded or moving.
                              InviteDialog::newDialog({.parent = self.get()});
                              self->expandRequstArea();
                          });
    if (inviteButton) {
        inviteButton->name = "inviteFriendButton";
        inviteButton->y = D / 2 - 50 - heightOf(inviteButton, 120) / 2;
    }

    // The shadow strip and the arrow move together.
    stripGroup = Group::create(bottomGroup.get());
    stripGroup->name = "stripGroup";
    Bg3Parts::Options so;
    so.parent = stripGroup.get();
    so.base = "res2/friends/";
    so.left = so.right = "shadowEdge_side.png";
    so.center = "shadowEdge_center.png";
    so.mirrorRight = true;
    so.width = E - 120;
    auto strip = Bg3Parts::create(so);
    const double stripH = heightOf(strip, 36);
    strip->y = -stripH / 2;

    arrowGroup = Group::create(stripGroup.get());
    arrowGroup->name = "requestArrow";
    // The press effect works on an inner group, so it never undoes the arrow's flip.
    auto press = Group::create(arrowGroup.get());
    auto arrow = Image::create("res2/friends/arrow_hide.png", 0, 0, press.get());
    const double arrowH = arrow ? arrow->height() : 56;
    // Folded, the arrow points up: it unfolds the panel.
    arrowGroup->yScale = -1;
    // With the fallback sizes of 36 for the strip and 56 for the arrow this gives -18 + 36 + 56 =
    // 74, below the strip and relative to stripGroup.
    arrowGroup->y = strip->y + stripH + arrowH;
    if (arrow) {
        // The touch area is three times the arrow's width and height, since the picture alone is a
        // small target. A tap during a running fold is taken but changes nothing.
        auto area = comm_utils::addTouchArea({.object = arrow,
                                              .parent = press.get(),
                                              .widthMult = 3,
                                              .heightMult = 3,
                                              .onTap = [weak](const DisplayObjectPtr&) {
                                                  auto self = weak.lock();
                                                  if (!self || !self->alive() || self->inMovement)
                                                      return true;
                                                  if (self->expanded)
                                                      self->hideRequstArea();
                                                  else
                                                      self->expandRequstArea();
                                                  return true;
                                              }});
        area->name = "requestArrowArea";
        comm_utils::addTouchEffects(press, false, {.noSound = true});
    }

    requestPanel = Group::create(bottomGroup.get());
    requestPanel->name = "requestPanel";
    // The panel's centre in bottomGroup. At a height of 400 it reaches from -360 to 40, inside the
    // space the grid frees.
    requestPanel->y = -160;
    const double panelW = E - 168;
    auto panel = Bg9Parts::create({.parent = requestPanel.get(),
                                   .base = "res2/friends/panelOnWhite_",
                                   .tl = "corner_top",
                                   .tr = "corner_top",
                                   .bl = "corner_bottom",
                                   .br = "corner_bottom",
                                   .t = "top",
                                   .b = "bottom",
                                   .ls = "center_side",
                                   .rs = "center_side",
                                   .c = "center",
                                   .mirror_tr = true,
                                   .mirror_br = true,
                                   .mirror_rs = true,
                                   .width = panelW,
                                   .height = kPanelHeight});
    panel->name = "requestPanelBg";
    panel->alpha = 0;
    panel->xScale = 0.6;
    panel->yScale = 0.3;
    panelBg = panel;

    auto title = label(bottomGroup.get(), "طلبات صداقة جديدة", app_consts::bold, 50);
    title->name = "requestTitle";
    // Counts from where the arrow stands after unfolding, not from where it is now. With the arrow
    // at 74 and 56 high that is 74 + 56 - 450 = -320, plus a share of the title's own height.
    title->y = arrowGroup->y + arrowH - kUnfold + 0.21 * title->height();
    title->alpha = 0;
    panelTitle = title;

    acceptButton = button(requestPanel.get(), "buttonDefault2_green.json", "إضافة",
                          app_consts::bold, 70, 0, -10, [weak] {
                              if (auto self = weak.lock(); self && self->alive())
                                  self->acceptRequest();
                          });
    rejectButton = button(requestPanel.get(), "buttonDefault2_red.json", "رفض", app_consts::bold,
                          70, 0, -12, [weak] {
                              if (auto self = weak.lock(); self && self->alive())
                                  self->rejectRequest();
                          });
    // Both buttons start tiny and transparent. showButtons() brings them out when a request stands
    // still in the slider, and hideButtons() takes them back once it moves.
    for (auto& [b, n] :
         {std::pair{acceptButton, "requestAccept"}, std::pair{rejectButton, "requestReject"}}) {
        if (!b) continue;
        b->name = n;
        b->xScale = b->yScale = 0.1;
        b->alpha = 0;
    }
}

// Starts the leaderboard fetch before the popup is shown, so the rows may arrive during or after
// the opening animation.
void Dialog::open() {
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    FriendsManager::getInstance(localPlayerId)
        .getLeaderboard({}, [weak](const FriendsManager::BoardResult& r) {
            auto self = weak.lock();
            if (!self || !self->alive()) return;
            // Runs after an error too, so the grid shows whatever the leaderboard holds at that
            // moment. The connection line is added on top, and just once per dialog.
            self->addFriends();
            if (r.error && !self->noConnection) {
                auto line = label(self.get(), "تأكد من إتصالك بالنت", app_consts::bold, 60);
                line->name = "noConnection";
                self->noConnection = line;
            }
        });
    // Bound to m_life, so destroy() ends the subscription even when closing() has not removed it
    // by its handle.
    m_actionListener = Runtime::get().addEventListener(
        "NotificationAction",
        [weak](Event& e) {
            if (auto self = weak.lock(); self && self->alive()) self->onNotificationAction(e.data);
            return false;
        },
        Owner(m_life));
    comm_utils::ShowPopupOptions o;
    o.onClosed = [weak](comm_utils::CloseArg) {
        if (auto self = weak.lock()) self->closing();
    };
    comm_utils::showPopup(std::static_pointer_cast<Dialog>(shared_from_this()), o);
}

// ---- the grid ----

void Dialog::addFriends() {
    if (!grid) return;
    grid->deleteAllRows();
    m_rows.clear();
    const auto table = FriendsManager::getInstance(localPlayerId).leaderboard().getLevelTable();
    int rank = 0;
    for (const auto& entry : table) {
        // Fills rows of three in rank order. Seven friends give rows of 3, 3 and 1, and rank 4
        // opens the second row.
        if (m_rows.empty() || m_rows.back().size() == 3) m_rows.emplace_back();
        ++rank;
        // The mark for a new friend is stored with the entry, because land() clears newFriendId
        // while the rows below are still being inserted.
        m_rows.back().push_back(
            {entry.userId, rank, entry.level, newFriendId && entry.userId == *newFriendId});
    }
    // Rows are drawn as they are inserted when they lie in view.
    for (size_t k = 0; k < m_rows.size(); ++k) {
        TableRowOptions r;
        r.rowHeight = k == 0 ? kFirstRowHeight : kRowHeight;
        r.defaultColor = r.overColor = Color{0, 0, 0, 0};
        r.params = static_cast<int>(k + 1);
        grid->insertRow(r);
    }
}

// Until the answer arrives the old rows stay on screen. The answer's error is not looked at: the
// grid is laid out again from what the leaderboard holds.
void Dialog::refreshGrid() {
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    FriendsManager::getInstance(localPlayerId)
        .getLeaderboard({}, [weak](const FriendsManager::BoardResult&) {
            if (auto self = weak.lock(); self && self->alive()) self->addFriends();
        });
}

// Called by the grid for a row that needs its picture, possibly more than once for the same row.
// It reads m_rows through the 1-based row index and leaves the drawn players in row.data, where
// delete mode and removal find them.
void Dialog::drawRow(TableRowView& row) {
    // Protects the lookup below against an index that m_rows doesn't cover.
    if (row.index < 1 || row.index > static_cast<int>(m_rows.size())) return;
    auto& params = m_rows[row.index - 1];
    const double E = m_sizes.dialogWidth, s = m_sizes.tileScale;
    auto inner = Group::create(&row);
    inner->name = "rowTiles";
    // Tile positions count from the row's middle, so x = 0 is the centre column and 0.3 * E either
    // way gives the side columns.
    inner->x = row.width / 2;
    std::vector<PlayerPtr> players;
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    const bool podium = row.index == 1;
    std::vector<TilePtr> tiles;
    TilePtr landing;
    for (size_t k = 0; k < params.size(); ++k) {
        auto& p = params[k];
        auto player = players::getPlayer(p.id, true, json{{"level", p.level}});
        auto tile = PlayerView::draw(player, inner.get(),
                                     {.scaleRatio = s, .rank = p.rank, .level = p.level});
        players.push_back(player);
        tiles.push_back(tile);
        // The podium: rank 1 raised in the centre, 2 to the right and 3 to the left lowered;
        // other rows read right to left.
        const int pos = static_cast<int>(k) + 1;
        if (podium) {
            tile->x = pos == 1 ? 0 : pos == 2 ? 0.3 * E : -0.3 * E;
            tile->y += pos == 1 ? -kPodiumStep : kPodiumStep;
        } else {
            tile->x = pos == 1 ? 0.3 * E : pos == 2 ? 0 : -0.3 * E;
        }
        if (p.isNew) {
            // Once only: a later redraw of the row shows the friend like any other.
            p.isNew = false;
            landing = tile;
        }
        // A row drawn while the grid is in delete mode joins it.
        if (inDeleteMode) {
            if (player->isMe())
                tile->alpha = 0.85;
            else
                PlayerView::accessDeleteMode(player, [weak](const PlayerPtr& pl) {
                    if (auto self = weak.lock()) self->removeFriend(pl);
                });
        }
    }
    // Each tile stands half its height down the row; names of different heights must not
    // stagger the row, so the tallest tile sets it for all.
    double tallest = 0;
    for (const auto& t : tiles)
        tallest = std::max(tallest, heightOf(t, 0));
    for (const auto& t : tiles)
        t->y += tallest / 2;
    row.data = players;
    // Comes last because the flight aims at the tile's x and y, which are final only after the
    // shift above.
    if (landing) land(landing);
}

// Second half of an acceptance: the tile from the request slider flies to this spot while the real
// tile waits unseen, and then the two are swapped. It also settles the landing's share of the
// counter, on both ways through.
void Dialog::land(const TilePtr& tile) {
    // The new friend has landed: its later layouts are plain.
    newFriendId.reset();
    // Hidden for 450 ms, exactly the length of the flight. It then appears within 10 ms while the
    // flying copy is dismissed just as fast, so the two look like one tile.
    tile->alpha = 0;
    transition::to(tile,
                   {.props = {{"alpha", 1}}, .time = 10, .delay = 450, .easing = "inOutSine"});
    comm_utils::oneBeatTransition(tile, 450, 300, 1.05 * tile->xScale);
    auto flying = state().flying.lock();
    // Taken out of the module state at once, so that a later landing can't pick up the same tile
    // again.
    state().flying.reset();
    // Nothing can fly when the accepted tile is gone or this row has no place for it. The
    // acceptance then ends at once, or the counter would block later answers.
    if (!flying || flying->isRemoved() || !tile->parent()) {
        --state().counter;
        refreshInvites(false);
        return;
    }
    // Both tiles must share a parent before the flight, because the target x, y and scales are
    // those of the new tile within its own group.
    comm_utils::changeObjGroup(flying, *tile->parent());
    // Fetches the requests anew if the accepted one was the last. The flying tile has already left
    // the slider, so replacing the slider doesn't remove it.
    refreshInvites(false);
    transition::cancel(flying);
    std::weak_ptr<DisplayObject> wf = flying;
    transition::to(flying, {.props = {{"x", tile->x},
                                      {"y", tile->y},
                                      {"xScale", tile->xScale},
                                      {"yScale", tile->yScale}},
                            .time = 450,
                            .easing = "inOutSine",
                            .onComplete = [wf] {
                                auto f = wf.lock();
                                if (!f) return;
                                comm_utils::addDismissTransition(f, {.time = 10, .remove = true});
                                --state().counter;
                            }});
}

// Collects the players of the rows that have a view at the moment. The lists are copies, so
// changing one here does not change a row; removeFriend() edits row.data itself for that reason.
std::vector<std::vector<PlayerPtr>> Dialog::drawnPlayers() const {
    std::vector<std::vector<PlayerPtr>> out;
    if (!grid) return out;
    for (const auto& r : grid->rows())
        if (r.view)
            if (auto* list = std::any_cast<std::vector<PlayerPtr>>(&r.view->data))
                out.push_back(*list);
    return out;
}

// ---- delete mode ----

void Dialog::onRowTouch() {
    enterDeleteMode();
}

void Dialog::enterDeleteMode() {
    if (inDeleteMode) return;
    const long long now = wholeSeconds();
    // Ignores a touch in the same second as the last change, so the touch that just ended delete
    // mode doesn't start it again.
    if (now - lastModeChange < 1) return;
    lastModeChange = now;
    inDeleteMode = true;
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    // Rows outside the view are not in this list. They join when drawRow() draws them, which
    // checks inDeleteMode.
    for (const auto& row : drawnPlayers())
        for (const auto& p : row) {
            if (p->isMe()) {
                if (auto t = p->group.lock()) t->alpha = 0.85;
                continue;
            }
            PlayerView::accessDeleteMode(p, [weak](const PlayerPtr& pl) {
                if (auto self = weak.lock()) self->removeFriend(pl);
            });
        }
}

// Called with true from closing(), which skips the time check and the refresh, since a grid about
// to disappear needs no new layout.
void Dialog::exitDeleteMode(bool closingNow) {
    if (!inDeleteMode) return;
    const long long now = wholeSeconds();
    // A touch in the same second as the change into delete mode keeps it; closing always leaves.
    const bool leave = closingNow || now != lastModeChange;
    if (leave) {
        lastModeChange = now;
        for (const auto& row : drawnPlayers())
            for (const auto& p : row) {
                if (p->isMe()) {
                    if (auto t = p->group.lock()) t->alpha = 1;
                    continue;
                }
                PlayerView::exitDeleteMode(p);
            }
        inDeleteMode = false;
    }
    // Loads the board again after a touch, which also closes the gaps left by removed friends. It
    // runs even if the mode was kept; the redrawn rows then join it through drawRow().
    if (!closingNow) refreshGrid();
}

// Asks the server first and changes the grid when it agrees, so a failure leaves the friend in
// place. The callback holds the player strongly, because it must clear the deleting flag on either
// outcome, even with the dialog gone.
void Dialog::removeFriend(const PlayerPtr& player) {
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    const std::string id = player->getId();
    Invite::removeFriend(localPlayerId, id,
                         [weak, player, id](const CompositeServer::FlowResult& r) {
                             player->deleting = false;
                             if (r.isError()) {
                                 comm_utils::showNoInternet();
                                 return;
                             }
                             auto self = weak.lock();
                             if (!self || !self->alive()) return;
                             // Read by closing(), which passes it to the owner of the dialog.
                             self->friendsModified = true;
                             // The grid keeps its gap until the next layout, also when the row is
                             // drawn again.
                             for (auto& row : self->m_rows)
                                 std::erase_if(row, [&](const RowParam& p) { return p.id == id; });
                             if (!self->grid) return;
                             for (const auto& r : self->grid->rows()) {
                                 if (!r.view) continue;
                                 // A pointer into the row's own data, so the erase below takes
                                 // effect there. It is null when the row holds something else, and
                                 // such a row is skipped.
                                 auto* list = std::any_cast<std::vector<PlayerPtr>>(&r.view->data);
                                 if (!list) continue;
                                 auto it = std::find(list->begin(), list->end(), player);
                                 if (it == list->end()) continue;
                                 list->erase(it);
                                 if (auto tile = player->group.lock()) {
                                     transition::cancel(tile);
                                     comm_utils::addDismissTransition(tile, {.remove = true});
                                 }
                             }
                         });
}

// ---- the request panel ----

void Dialog::showButtons(double delay) {
    // Gives 194, which is 6 above the panel's lower edge at 200.
    const double y = kPanelHeight / 2 - 6;
    for (const auto& [b, sign] : {std::pair{acceptButton, 1.0}, std::pair{rejectButton, -1.0}}) {
        if (!b) continue;
        transition::cancel(b);
        const double w = b->width() > 0 ? b->width() : 332;
        // A width of 332 puts the centres at 158 and -158. The fallback covers a button that
        // reports no width.
        const double x = sign * (w / 2 - 8);
        transition::to(
            b, {.props = {{"alpha", 1}}, .time = 400, .delay = delay, .easing = "inOutSine"});
        transition::to(b, {.props = {{"xScale", kButtonScale}, {"yScale", kButtonScale}, {"x", x}},
                           .time = 300,
                           .delay = delay,
                           .easing = "inOutSine"});
        transition::to(b,
                       {.props = {{"y", y}}, .time = 200, .delay = delay, .easing = "inOutSine"});
    }
}

void Dialog::hideButtons() {
    // A quarter of the shown height, 48.5: the buttons shrink back towards the panel's middle
    // instead of vanishing where they stand.
    const double y = (kPanelHeight / 2 - 6) / 4;
    for (const auto& b : {acceptButton, rejectButton}) {
        if (!b) continue;
        transition::cancel(b);
        transition::to(
            b, {.props = {{"alpha", 0}, {"xScale", 0.3}, {"yScale", 0.3}, {"x", 0}, {"y", y}},
                .time = 200});
    }
}

// Starts the animations and the request fetch together. expanded turns true when the grid has
// finished shrinking after 200 ms; until then inMovement keeps a second fold or unfold out.
void Dialog::expandRequstArea() {
    if (expanded || inMovement) return;
    inMovement = true;
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    // The grid gives up its bottom; its top edge and the rows stay where they are.
    transition::to(
        grid, {.props = {{"height", m_gridHeight - kUnfold}}, .time = 200, .onComplete = [weak] {
                   auto self = weak.lock();
                   if (!self) return;
                   self->grid->setTopPadding(kUnfoldedPadding);
                   self->grid->setBottomPadding(kUnfoldedPadding);
                   self->expanded = true;
                   self->inMovement = false;
               }});
    transition::to(stripGroup, {.props = {{"y", -kUnfold}}, .time = 200});
    transition::to(arrowGroup,
                   {.props = {{"yScale", 1}}, .time = 250, .delay = 250, .easing = "inOutSine"});
    transition::cancel(panelBg);
    transition::to(
        panelBg,
        {.props = {{"xScale", 1}, {"yScale", 1}, {"alpha", 1}}, .time = 300, .delay = 100});
    transition::cancel(panelTitle);
    transition::to(panelTitle, {.props = {{"alpha", 1}}, .time = 200, .delay = 200});

    if (!itemsSlider && !m_spinner) {
        // Waiting for the requests: a spinner in the middle of the panel.
        if (auto spinner = loading::showSprite(nullptr)) {
            bottomGroup->insert(spinner);
            spinner->x = 0;
            spinner->y = requestPanel->y;
            spinner->xScale = spinner->yScale = 1.3;
            spinner->alpha = 0.7;
            transition::from(spinner, {.props = {{"alpha", 0}}, .time = 200, .delay = 500});
            m_spinner = spinner;
        }
    }
    // Answers at once when a slider exists, and otherwise after the fetch. The spinner is taken
    // away before the slider is shown, also when the fetch failed and there is no slider to show.
    getItemsSlider([weak](const std::shared_ptr<ItemsSlider>& slider) {
        auto self = weak.lock();
        if (!self || !self->alive()) return;
        if (self->m_spinner) self->m_spinner->removeSelf();
        self->m_spinner = nullptr;
        if (slider) self->showSlider(true);
    });
}

// Brings a freshly built or hidden slider into view. firstTime stands for an unfolding and gives
// the longer entrance; false is used after a rebuild while the dialog is running.
void Dialog::showSlider(bool firstTime) {
    if (!itemsSlider) return;
    auto slider = itemsSlider;
    const double half = Display::get().contentWidth() / 2;
    transition::cancel(slider);
    // A slider rebuilt while the panel is folded keeps its alpha of 0, or it would show over the
    // grid's bottom. The next unfolding makes it visible.
    if (firstTime || expanded || inMovement)
        transition::to(slider, {.props = {{"alpha", 1}},
                                .time = firstTime ? 300.0 : 100.0,
                                .delay = firstTime ? 100.0 : 0.0});
    if (slider->itemsCount == 0) return;
    // Sets the first item off by half the screen width, which gives the scroll below a way to
    // travel.
    slider->moveToItemIndex(1, half);
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    ItemsSlider::ScrollOptions o;
    if (firstTime) {
        o.delay = 300;
        o.time = 600;
        o.transition = "inOutSine";
        // With the change callback skipped, onComplete has to bring out the buttons and the name
        // itself.
        o.skipCallback = true;
        o.onComplete = [weak] {
            auto self = weak.lock();
            if (!self || !self->alive() || !self->expanded || self->m_requestTiles.empty()) return;
            self->showButtons(100);
            // A single request never had its name hidden by buildSlider(), so there is nothing to
            // reveal.
            if (self->m_requestTiles.size() > 1)
                if (auto t = self->currentRequestTile()) t->showName();
        };
        // With three requests the entrance ends on the second, which leaves a neighbour on each
        // side. A single item is scrolled to itself.
        slider->scrollToItemIndexOptions(slider->itemsCount >= 2 ? 2 : 1, std::move(o));
    } else {
        o.delay = 100;
        o.time = 700;
        o.transition = "outBack";
        slider->scrollToItemIndexOptions(1, std::move(o));
    }
}

// The reverse of expandRequstArea(), guarded the same way. The slider is made transparent but
// kept, so the next unfolding needs no new fetch.
void Dialog::hideRequstArea() {
    if (!expanded || inMovement) return;
    inMovement = true;
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    transition::to(grid, {.props = {{"height", m_gridHeight}}, .time = 200, .onComplete = [weak] {
                              auto self = weak.lock();
                              if (!self) return;
                              self->grid->setTopPadding(kFoldedPadding);
                              self->grid->setBottomPadding(kFoldedPadding);
                              self->expanded = false;
                              self->inMovement = false;
                              // Back inside the narrower limits.
                              const double y = self->grid->contentY();
                              const double to = std::clamp(y, self->grid->minContentY(),
                                                           self->grid->maxContentY());
                              if (to != y) self->grid->scrollToY({.y = to, .time = 250});
                          }});
    transition::to(stripGroup, {.props = {{"y", 0}}, .time = 200});
    transition::cancel(panelBg);
    transition::to(panelBg, {.props = {{"alpha", 0}}, .time = 200});
    transition::to(panelBg, {.props = {{"xScale", 0.6}, {"yScale", 0.3}},
                             .time = 300,
                             .easing = comm_utils::inOutCubicOvershoot});
    transition::cancel(panelTitle);
    transition::to(panelTitle, {.props = {{"alpha", 0}}, .time = 100, .easing = "outSine"});
    transition::to(arrowGroup,
                   {.props = {{"yScale", -1}}, .time = 250, .delay = 250, .easing = "inOutSine"});
    hideButtons();
    if (itemsSlider) {
        transition::cancel(itemsSlider);
        transition::to(itemsSlider, {.props = {{"alpha", 0}}, .time = 250, .easing = "outBack"});
    }
}

// Hands out the slider, fetching the requests when there is none. Calls made during a fetch queue
// up in m_waiting and share its result, so one fetch runs at a time. An empty cb is accepted and
// just starts the fetch.
void Dialog::getItemsSlider(std::function<void(const std::shared_ptr<ItemsSlider>&)> cb) {
    if (itemsSlider) {
        if (cb) cb(itemsSlider);
        return;
    }
    if (cb) m_waiting.push_back(std::move(cb));
    if (fetchingInvites) return;
    fetchingInvites = true;
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    // Takes nullopt for a failed fetch and an empty list for no requests; buildSlider() shows
    // different lines for the two, and the waiting callers get null in the first case.
    auto finish = [weak](const std::optional<std::vector<json>>& requests) {
        auto self = weak.lock();
        if (!self || !self->alive()) return;
        self->fetchingInvites = false;
        self->buildSlider(requests);
        // Moved out before the loop, because a callback may call getItemsSlider() again and the
        // list must not change while it is being walked.
        auto waiting = std::move(self->m_waiting);
        self->m_waiting.clear();
        for (auto& w : waiting)
            w(requests ? self->itemsSlider : nullptr);
    };
    const std::string me = localPlayerId;
    Promise::all({Invite::getAllFriendRequests(me, {.limit = true}),
                  FriendsManager::getInstance(me).getFriends()})
        .onComplete(
            [finish, me](const json& both) {
                // Used to leave out requests from people who are friends already. With friend "b"
                // and requests from "b" and "c", just "c" is kept.
                std::set<std::string> friends;
                if (both.is_array() && both.size() == 2 && both[1].is_array())
                    for (const auto& f : both[1])
                        if (f.is_string()) friends.insert(f.get<std::string>());
                std::vector<json> kept;
                // The conditional produces a temporary copy, and binding it to a const reference
                // keeps it alive to the end of the function. An answer of another shape becomes a
                // null value and counts as no requests.
                const json& list = both.is_array() && !both.empty() ? both[0] : json();
                if (list.is_object() && list.contains("result") && list["result"].is_array())
                    for (const auto& e : list["result"]) {
                        auto entry = FriendRequestEntry::fromJson(e);
                        if (entry.id.empty() || entry.id == me || friends.contains(entry.id))
                            continue;
                        kept.push_back(entry.toJson());
                    }
                finish(kept);
            },
            [finish](const json&) { finish(std::nullopt); });
}

// Replaces the slider and its tiles with a new one, either one tile per request or a single item
// of text. The result is transparent; showSlider() is what makes it appear.
void Dialog::buildSlider(const std::optional<std::vector<json>>& requests) {
    if (itemsSlider) {
        itemsSlider->destroy();
        itemsSlider->removeSelf();
    }
    itemsSlider = nullptr;
    // Removes the tiles still listed as requests. A tile that is flying or shrinking away must
    // have been dropped from this list earlier, or it would vanish in mid-animation.
    for (const auto& t : m_requestTiles)
        if (t) t->removeSelf();
    m_requestTiles.clear();
    m_requestsText.clear();

    const double panelW = m_sizes.dialogWidth - 168;
    std::vector<DisplayObjectPtr> items;
    if (!requests || requests->empty()) {
        auto item = Group::create();
        item->name = "requestsEmpty";
        const std::vector<std::string> lines =
            requests ? std::vector<std::string>{"لا يوجد طلبات!"}
                     : std::vector<std::string>{"حدث خطأ في جلب الطلبات!", " حاول لاحقاً"};
        double y = 0;
        for (const auto& line : lines) {
            auto t = label(item.get(), line, app_consts::bold, 62);
            t->y = y - 20 + t->height() / 2;
            y += t->height();
            m_requestsText += (m_requestsText.empty() ? "" : "\n") + line;
        }
        // Two lines stand around the middle.
        if (lines.size() > 1)
            for (const auto& c : item->children())
                c->y -= y / 2 - item->children().front()->height() / 2;
        items.push_back(item);
        // With no request in the slider there is nothing for the buttons to act on.
        for (const auto& b : {acceptButton, rejectButton})
            if (b) b->isVisible = false;
    } else {
        std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
        for (const auto& r : *requests) {
            auto player = players::getPlayer(r.value("id", ""), true, json::object());
            auto tile = PlayerView::draw(player, nullptr, {});
            tile->byLink = r.value("byLink", false);
            // Weak, because the listener belongs to the tile; a strong pointer would make the tile
            // hold itself.
            std::weak_ptr<PlayerView::Tile> wt = tile;
            tile->addEventListener("tap", [weak, wt](Event&) {
                auto self = weak.lock();
                auto t = wt.lock();
                if (!self || !t || !self->itemsSlider) return true;
                const int cur = self->itemsSlider->getCurrentItemIndex();
                const int at = self->requestIndexOf(t->player->getId());
                if (at > 0 && at != cur)
                    self->itemsSlider->scrollToItemIndex(at > cur ? cur + 1 : cur - 1);
                return true;
            });
            m_requestTiles.push_back(tile);
            items.push_back(tile);
        }
        // Among several requests the name belongs to the current one, so they all start hidden and
        // raised by 100 from their usual place. A lone tile keeps its name as drawn.
        if (m_requestTiles.size() >= 2)
            for (const auto& t : m_requestTiles)
                if (t->nameText) {
                    t->nameText->alpha = 0;
                    t->nameText->xScale = t->nameText->yScale = 0.1;
                    t->nameText->y = t->orgY - 100;
                }
        for (const auto& b : {acceptButton, rejectButton})
            if (b) b->isVisible = true;
    }

    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    ItemsSlider::Options o;
    o.parent = requestPanel.get();
    o.items = std::move(items);
    o.itemPad = kTileSpacing;
    o.height = kPanelHeight;
    o.top = 0;
    o.minScale = 0.4;
    o.baseScale = kRequestTileScale;
    // Half the screen width is the distance the slider is given for scaling its items between
    // baseScale and minScale.
    o.distStartScale = Display::get().contentWidth() / 2;
    o.width = panelW - 2;
    o.reportAllChanges = true;
    // The tiles take their own taps; no strips at the slider's edges.
    o.nextTapWidth = o.prevTapWidth = 0;
    o.onStartMove = [weak] {
        if (auto self = weak.lock(); self && self->alive()) self->hideButtons();
    };
    // The counterpart of onStartMove: the buttons hidden at the start of a move return here, and
    // the name passes from the old tile to the new. While the panel is folded nothing is brought
    // out.
    o.onItemChanged = [weak](int from, int to) {
        auto self = weak.lock();
        if (!self || !self->alive() || !self->expanded || self->m_requestTiles.empty()) return;
        self->showButtons(200);
        // Gives null for an index outside 1 to itemsCount and for an item that is no tile, so both
        // calls below can test the result.
        auto tileAt = [&](int i) {
            return i >= 1 && i <= self->itemsSlider->itemsCount
                       ? std::dynamic_pointer_cast<PlayerView::Tile>(
                             self->itemsSlider->getItemAtIndex(i))
                       : nullptr;
        };
        // When the slider settles on the same item again, hiding would undo the showName() of the
        // next line.
        if (auto t = tileAt(from); t && from != to) t->hideName();
        if (auto t = tileAt(to)) t->showName();
    };
    itemsSlider = ItemsSlider::create(std::move(o));
    itemsSlider->name = "requestSlider";
    itemsSlider->x = -panelW / 2;
    itemsSlider->y = -kPanelHeight / 2 + kSliderDrop;
    itemsSlider->alpha = 0;
    // The buttons stay in front of the slider.
    if (acceptButton) acceptButton->toFront();
    if (rejectButton) rejectButton->toFront();
}

// The request that accept and reject act on. It is null without a slider, without requests, or
// when the current item is the text shown in their place.
TilePtr Dialog::currentRequestTile() const {
    if (!itemsSlider || m_requestTiles.empty()) return nullptr;
    return std::dynamic_pointer_cast<PlayerView::Tile>(itemsSlider->getCurrentItem());
}

// The index is 1-based as in the slider, which leaves 0 free to mean that no request from this
// player is there.
int Dialog::requestIndexOf(const std::string& id) const {
    if (!itemsSlider) return 0;
    for (int i = 1; i <= itemsSlider->itemsCount; ++i)
        if (auto t = std::dynamic_pointer_cast<PlayerView::Tile>(itemsSlider->getItemAtIndex(i)))
            if (t->player && t->player->getId() == id) return i;
    return 0;
}

// removeCurrent() works on the current item, so a tile must be made current before it can be taken
// out. False means the slider no longer has a request from that player, and the caller must then
// not remove anything.
bool Dialog::takeToCurrent(const TilePtr& tile) {
    if (!itemsSlider || !tile || !tile->player) return false;
    const int at = requestIndexOf(tile->player->getId());
    if (!at) return false;
    // The player may have moved the slider while the answer was on its way.
    if (at != itemsSlider->getCurrentItemIndex()) itemsSlider->moveToItemIndex(at);
    return true;
}

// Takes the tile off the list but leaves it on screen. From then on buildSlider() and destroy()
// don't remove it, and its own animation has to finish it.
void Dialog::dropRequestTile(const TilePtr& tile) {
    std::erase(m_requestTiles, tile);
}

std::string Dialog::requestsText() const {
    return itemsSlider && m_requestTiles.empty() ? m_requestsText : std::string();
}

// Fetches the requests again. Without force it does so when none are left, so requests still
// waiting keep their place in the slider. With no slider yet it does nothing, as the first
// unfolding fetches them.
void Dialog::refreshInvites(bool force) {
    if (!itemsSlider) return;
    if (!force && !m_requestTiles.empty()) return;
    itemsSlider->destroy();
    itemsSlider->removeSelf();
    // Must come before getItemsSlider(), which would otherwise hand back the old slider instead of
    // fetching.
    itemsSlider = nullptr;
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    getItemsSlider([weak](const std::shared_ptr<ItemsSlider>& slider) {
        auto self = weak.lock();
        if (self && self->alive() && slider) self->showSlider(false);
    });
}

// Sends the acceptance for the current request and leaves the tile in place until the answer
// arrives. On success the tile leaves the slider, the leaderboard is fetched and land() finishes
// the move.
void Dialog::acceptRequest() {
    if (state().counter > 0) return;
    auto tile = currentRequestTile();
    if (!tile) return;
    // One step for the leaderboard's answer and one for the landing. Normally the answer brings it
    // from 2 to 1 and the end of the flight to 0, when the next request can be answered.
    state().counter = 2;
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    const std::string sender = tile->player->getId();
    Invite::acceptFriendRequest(
        localPlayerId, sender, tile->byLink, [weak, tile, sender](const Invite::AcceptAnswer& a) {
            auto self = weak.lock();
            if (!self || !self->alive()) return;
            // The friendship is stored, also when the sender's record could not be read.
            if (Invite::isAccepted(a)) {
                self->friendsModified = true;
                if (self->takeToCurrent(tile)) {
                    Group* keep = self->bottomGroup.get();
                    self->itemsSlider->removeCurrent(
                        {.itemsMoveDelay = 200, .removeAnim = [keep](const DisplayObjectPtr& item) {
                             comm_utils::changeObjGroup(item, *keep);
                         }});
                }
                self->dropRequestTile(tile);
                state().flying = tile;
                // Has to be set before addFriends() runs, which compares each board entry with it
                // to mark the tile that lands.
                self->newFriendId = sender;
                FriendsManager::getInstance(self->localPlayerId)
                    .getLeaderboard({}, [weak, sender](const FriendsManager::BoardResult&) {
                        auto d = weak.lock();
                        if (!d || !d->alive()) return;
                        // Can draw the new friend's row and so call land() within this call,
                        // before the counter goes down on the next line.
                        d->addFriends();
                        --state().counter;
                        // Not on the board (its record could not be read): nothing will land, so
                        // the acceptance ends here; the friend shows after the next fetch.
                        bool listed = false;
                        for (const auto& row : d->m_rows)
                            for (const auto& p : row)
                                listed = listed || p.id == sender;
                        if (!listed && d->newFriendId == sender) {
                            d->newFriendId.reset();
                            if (auto f = state().flying.lock())
                                comm_utils::addDismissTransition(f, {.remove = true});
                            state().flying.reset();
                            --state().counter;
                            d->refreshInvites(false);
                        }
                    });
                return;
            }
            // std::get throws for any other alternative, so isAccepted() must have been true for
            // everything that isn't a ParseReply.
            const auto& reply = std::get<ParseReply>(a);
            // A failed acceptance has no landing to wait for, so both steps are given up at once.
            state().counter = 0;
            if (reply.status == Status::NOT_FOUND) {
                Toast::show("مستخدم لم يعد موجود", toastFor(2000));
                if (self->takeToCurrent(tile)) self->itemsSlider->removeCurrent();
                self->dropRequestTile(tile);
                self->refreshInvites(false);
                // The sender no longer exists, so the request is also rejected on the server; its
                // result is not needed here.
                Invite::rejectFriendRequest(self->localPlayerId, sender,
                                            [](const CompositeServer::FlowResult&) {});
                return;
            }
            // For the remaining failures the tile stays in the slider, and the player can try
            // again.
            Toast::show("تأكد من إتصالك بالنت, وحاول لاحقاً", toastFor(2000));
        });
}

// Unlike acceptance, this takes the tile away before the server has answered, and a failure
// doesn't bring it back. The counter still blocks a second answer until the reply arrives.
void Dialog::rejectRequest() {
    if (state().counter > 0) return;
    auto tile = currentRequestTile();
    if (!tile) return;
    state().counter = 1;
    const std::string sender = tile->player->getId();
    itemsSlider->removeCurrent(
        {.itemsMoveDelay = 200, .removeAnim = shrinkAway(requestPanel.get())});
    // Comes before buildSlider(), which removes the tiles still on the list and would cut the
    // shrinking short.
    dropRequestTile(tile);
    if (itemsSlider->itemsCount == 0) {
        // After the last request the text for an empty list is built directly, without a fetch.
        buildSlider(std::vector<json>{});
        showSlider(false);
    }
    Invite::rejectFriendRequest(localPlayerId, sender,
                                [](const CompositeServer::FlowResult&) { state().counter = 0; });
}

// Keeps an open dialog in step with a request answered from a notification. An acceptance reloads
// the grid; both actions then take the request's tile out of the slider if it is there.
void Dialog::onNotificationAction(const json& data) {
    if (!data.is_object()) return;
    const std::string action = data.value("action", "");
    const std::string who = data.value("player", "");
    if (action == "acceptFR") {
        refreshGrid();
        friendsModified = true;
    }
    if (action != "acceptFR" && action != "rejectFR") return;
    const int at = requestIndexOf(who);
    if (!at || !itemsSlider) return;
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    ItemsSlider::ScrollOptions o;
    o.onComplete = [weak, who] {
        auto self = weak.lock();
        if (!self || !self->alive() || !self->itemsSlider) return;
        auto t = self->currentRequestTile();
        // The scroll takes time, in which the player may have moved the slider or the tile may
        // have gone. Without this check another person's request could be removed.
        if (!t || t->player->getId() != who) return;
        self->itemsSlider->removeCurrent(
            {.itemsMoveDelay = 250, .removeAnim = shrinkAway(self->requestPanel.get())});
        self->dropRequestTile(t);
        self->refreshInvites(false);
    };
    itemsSlider->scrollToItemIndexOptions(at, std::move(o));
}

// ---- closing ----

void Dialog::closing() {
    if (isClosed) return;
    // Done with closingNow set, so it starts no refresh for a grid that is going away.
    exitDeleteMode(true);
    isClosed = true;
    if (m_actionListener)
        Runtime::get().removeEventListener("NotificationAction", m_actionListener);
    m_actionListener = 0;
    if (m_options.onClosed) m_options.onClosed(friendsModified);
}

// Takes everything down without telling the owner. The players can outlive the dialog, so their
// links to its tiles are cleared along with the tiles.
void Dialog::destroy() {
    isClosed = true;
    m_life.end();
    for (const auto& row : drawnPlayers())
        for (const auto& p : row) {
            if (auto t = p->group.lock()) t->removeSelf();
            p->group.reset();
        }
    for (const auto& t : m_requestTiles) {
        // The player may have been drawn again elsewhere, for example in the grid, and then its
        // group points to that newer tile. It is cleared only while it still refers to this one.
        if (t->player && t->player->group.lock() == t) t->player->group.reset();
        t->removeSelf();
    }
    m_requestTiles.clear();
    if (itemsSlider) itemsSlider->destroy();
    itemsSlider = nullptr;
    for (const auto& b : {inviteButton, acceptButton, rejectButton})
        if (b) b->despose();
    // A newer dialog may have registered itself by now, so the entry is cleared only if it is this
    // one.
    if (state().current.lock().get() == this) state().current.reset();
    removeSelf();
}

// A snapshot of the dialog's state as JSON. "rows" lists the friend ids by row as planned,
// "drawnRows" the numbers of rows that have a view now, and "currentRequest" is 0 without a
// slider.
json Dialog::dump() const {
    json rowsJson = json::array();
    for (const auto& row : m_rows) {
        json r = json::array();
        for (const auto& p : row)
            r.push_back(p.id);
        rowsJson.push_back(r);
    }
    json drawn = json::array();
    if (grid)
        for (const auto& r : grid->rows())
            if (r.view) drawn.push_back(r.index);
    json requests = json::array();
    for (const auto& t : m_requestTiles)
        requests.push_back(t->player ? t->player->getId() : "");
    return {{"open", !isClosed},
            {"inDeleteMode", inDeleteMode},
            {"expanded", expanded},
            {"inMovement", inMovement},
            {"friendsModified", friendsModified},
            {"handlingCounter", state().counter},
            {"newFriendId", newFriendId ? json(*newFriendId) : json()},
            {"rows", rowsJson},
            {"drawnRows", drawn},
            {"requests", requests},
            {"requestsText", requestsText()},
            {"currentRequest", itemsSlider ? itemsSlider->getCurrentItemIndex() : 0}};
}

} // namespace vendrix::FriendsUI
