/*
 * Builds the avatar dialog from two remote number lists and keeps its tiles in step with the
 * player's taps. create() fills the lists, works out the opening tab and selections, lays out the
 * dialog and calls updateAvatarGrid(), which runs again at a tab switch and rebuilds the tiles
 * from nothing. Positions are 1-based and index both the shown list and tiles, so the two must
 * keep the same order. A tap goes through selectAvatar(), which changes the look of the old and
 * new tile and records the position; nothing is stored until save().
 */
#include "social/popup_select_avatar.h"

#include <algorithm>
#include <cmath>

#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/effects.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "engine/vscroll_view.h"
#include "social/CurrentUserData.h"
#include "ui/Bg3Parts.h"
#include "ui/Sounds.h"
#include "ui/Toast.h"
#include "ui/colors.h"
#include "ui/kit_text.h"

namespace vendrix::popup_select_avatar {

using namespace engine;
using json = nlohmann::json;
namespace cfg = app_configuration;

namespace {

// The layout counts a tile as 160 square and sets centres 190 apart, which leaves 30 between
// neighbours for the growth of a selected tile.
constexpr double kTile = 160, kStep = 190;
constexpr int kColumns = 4;
constexpr const char* kGlowFile = "res/ui2/popup/level_completed/levelcomplete_glow.png";

// A full turn every 11 s, for as long as the glow lives.
void spin(const std::shared_ptr<Image>& glow) {
    // Held weakly, because a strong pointer inside the glow's own transition could keep a removed
    // glow alive and turning.
    std::weak_ptr<Image> weak = glow;
    // With delta the 360 is added to the present rotation, so each turn goes on from where the
    // last one ended.
    transition::to(
        glow, {.props = {{"rotation", 360}}, .time = 11000, .delta = true, .onComplete = [weak] {
                   if (auto g = weak.lock()) spin(g);
               }});
}

std::string pictureOf(const std::string& file) {
    return "res2/avatars/" + file;
}

} // namespace

// Keeps the order of the remote list, since a picture's place in it becomes its position. With
// 'a', the list [3, "x", 2.5, 12] gives a3.png and a12.png.
AvatarList avatarFiles(const json& numbers, char prefix) {
    AvatarList out;
    if (!numbers.is_array()) return out;
    for (const auto& n : numbers) {
        if (!n.is_number()) continue;
        const double v = n.get<double>();
        // The range is tested before the cast, so the cast to int cannot overflow. A number
        // written as 3.0 passes and becomes 3.
        if (v >= 1 && v <= 9999 && v == std::floor(v))
            out.push_back(std::string(1, prefix) + std::to_string(static_cast<int>(v)) + ".png");
    }
    return out;
}

// A stored avatar decides the tab and selects in that tab alone: "b7.png" with the female list
// {"", "b3.png", "b7.png"} opens the female tab at position 3 and leaves the male one empty.
Selection initialSelection(const std::optional<std::string>& stored, bool hasPhoto,
                           const AvatarList& male, const AvatarList& female) {
    Selection s;
    if (stored && !stored->empty()) {
        const bool isMale = (*stored)[0] == 'a';
        s.tab = isMale ? "male" : "female";
        const AvatarList& list = isMale ? male : female;
        auto it = std::find(list.begin(), list.end(), *stored);
        // A stored file that is no longer in its list still picks the tab but selects nothing, not
        // even the photo, so Save starts disabled.
        if (it != list.end()) {
            const int pos = static_cast<int>(it - list.begin()) + 1;
            (isMale ? s.male : s.female) = pos;
        }
        return s;
    }
    // With nothing stored the photo counts as the current choice; it leads both lists, hence
    // position 1 in both tabs.
    if (hasPhoto) s.male = s.female = 1;
    return s;
}

// ---- the grid ----

void Picker::updateAvatarGrid() {
    // The glow is a child of the old grid. Clearing the pointer makes selectTile() create a new
    // one in the new grid instead of reusing a removed image.
    if (glow) glow->removeSelf();
    glow.reset();
    if (grid) grid->removeSelf();
    tiles.clear();
    grid = Group::create();
    grid->name = "avatarGrid";
    if (scroll) {
        scroll->insertContent(grid);
        // Back to the top, as the other tab's list may be shorter than the distance scrolled so
        // far.
        scroll->setContentY(0);
        grid->x = scroll->width() / 2;
        grid->y = 12; // room for a selected tile's growth
    } else {
        insert(grid);
    }
    const auto& list = shownList();
    auto self = std::static_pointer_cast<Picker>(shared_from_this());
    std::weak_ptr<Picker> weak = self;
    for (size_t i = 0; i < list.size(); ++i) {
        const int pos = static_cast<int>(i) + 1;
        auto tile = Group::create(grid.get());
        tile->name = "avatarTile" + std::to_string(pos);
        // Right to left: the first column stands at the right.
        tile->x = (1.5 - static_cast<double>(i % kColumns)) * kStep;
        // Integer division gives the row. The sixth entry (i = 5) stands in column 1 of row 1: x =
        // 0.5 * 190 = 95 and y = 80 + 190 = 270.
        tile->y = kTile / 2 + static_cast<double>(i / kColumns) * kStep;
        std::shared_ptr<Image> pic;
        if (list[i].empty() && photoFile)
            pic = ImageRect::create(*photoFile, BaseDir::Documents, 0.85 * kTile, 0.85 * kTile,
                                    tile.get());
        else
            pic = ImageRect::create(pictureOf(list[i]), 0.85 * kTile, 0.85 * kTile, tile.get());
        // The picture may be missing; the tile is built all the same, so that it keeps its place
        // and can be tapped.
        if (pic) {
            pic->name = "avatarPicture";
            pic->y = -9;
            if (auto mask = Mask::load("res2/friends/friend_avatar_mask.png")) {
                mask->scaleX = 0.68;
                mask->scaleY = 0.7;
                pic->setMask(mask);
            }
        }
        auto white = Image::create("res2/avatars/frame_white_choose_avatar.png", 0, 0, tile.get());
        if (white) white->name = "frameWhite";
        auto gold = Image::create("res2/avatars/frame_gold_choose_avatar.png", 0, 0, tile.get());
        if (gold) {
            gold->name = "frameGold";
            gold->isVisible = false;
        }
        // The position is only meaningful for the tab shown now, which holds because a tab switch
        // replaces the tiles together with their listeners.
        tile->addEventListener("tap", [weak, pos](Event&) {
            if (auto p = weak.lock()) p->selectAvatar(pos);
            return true;
        });
        // One tile for each list entry, so tiles[pos - 1] always belongs to list[pos - 1].
        tiles.push_back(tile);
    }
    // Shows the selection this tab already had. selectAvatar() would return at once here, because
    // the position is the recorded one.
    if (auto sel = shownSelection()) selectTile(*sel, false);
    // After a tab switch this brings the Save button in line with the new tab. The selection is
    // read when the timer fires, so a tap made in the meantime counts.
    performWithDelay(
        10,
        [weak] {
            if (auto p = weak.lock()) p->setSaveEnabled(p->shownSelection().has_value());
        },
        1, Owner(self));
}

// Changes only the look; the caller records the position. The gold frame's visibility serves as
// the tile's selected flag.
void Picker::selectTile(int position, bool animate) {
    if (position < 1 || position > static_cast<int>(tiles.size())) return;
    auto tile = tiles[position - 1];
    auto gold = tile->findByName("frameGold");
    if (gold && gold->isVisible) return; // already selected
    if (gold) gold->isVisible = true;
    if (auto white = tile->findByName("frameWhite")) white->isVisible = false;
    const double t = animate ? 200 : 0;
    if (auto pic = tile->findByName("avatarPicture"))
        transition::to(pic, {.props = {{"xScale", 1.1}, {"yScale", 1.1}}, .time = t});
    // The picture sits inside the tile, so the two scales multiply: it ends at 1.08 * 1.1, about
    // 1.19 times its size.
    transition::to(tile, {.props = {{"xScale", 1.08}, {"yScale", 1.08}}, .time = t});
    // Created at the first selection in a grid, then moved from tile to tile.
    if (!glow) {
        glow = ImageRect::create(kGlowFile, 2 * kTile, 2 * kTile, grid.get());
        if (glow) {
            glow->name = "avatarGlow";
            glow->setFillColor(1, 0.9f, 0.2f);
            glow->alpha = 0.6;
            spin(glow);
        }
    }
    if (!glow) return;
    glow->isVisible = true;
    glow->x = tile->x;
    glow->y = tile->y;
    // Behind the tile, in front of the tiles before it.
    grid->insert(glow);
    // The glow was first moved to the end, so it no longer counts in the tile's index. From glow,
    // A, B, C, choosing B gives A, B, C, glow and then A, glow, B, C.
    grid->insert(grid->indexOf(tile.get()), glow);
    glow->xScale = glow->yScale = 0.5;
    transition::to(glow, {.props = {{"xScale", 1.0}, {"yScale", 1.0}},
                          .time = 300,
                          .easing = comm_utils::inOutCubicOvershoot2});
}

// Undoes what selectTile() did to the tile. The glow only shrinks and stays in the grid for the
// next selection.
void Picker::deselectTile(int position) {
    if (position < 1 || position > static_cast<int>(tiles.size())) return;
    auto tile = tiles[position - 1];
    auto gold = tile->findByName("frameGold");
    if (!gold || !gold->isVisible) return;
    gold->isVisible = false;
    if (auto white = tile->findByName("frameWhite")) white->isVisible = true;
    if (glow) transition::to(glow, {.props = {{"xScale", 0.2}, {"yScale", 0.2}}, .time = 200});
    if (auto pic = tile->findByName("avatarPicture"))
        transition::to(pic, {.props = {{"xScale", 1.0}, {"yScale", 1.0}}, .time = 200});
    transition::to(tile, {.props = {{"xScale", 1.0}, {"yScale", 1.0}}, .time = 200});
}

void Picker::selectAvatar(int position) {
    // A reference into selection, so the assignment below is remembered for this tab when the
    // other one is shown.
    auto& sel = shownSelection();
    // An empty selection never equals a position, so the first pick in a tab gets through.
    if (sel == position) return;
    Sounds::play(Sounds::tap);
    // Needs the old position, so it must come before sel is overwritten.
    if (sel) deselectTile(*sel);
    selectTile(position, true);
    sel = position;
    setSaveEnabled(true);
}

void Picker::setSaveEnabled(bool on) {
    // The first grid is built before the button exists.
    if (!saveButton) return;
    saveButton->setEnabled(on);
    if (saveLabel)
        saveLabel->setFillColor(on ? colors::toRGB(colors::white)
                                   : colors::toRGB(colors::darkGreen));
}

void Picker::save() {
    auto sel = shownSelection();
    const auto& list = shownList();
    // Checked here as well as through the button's state, because the position is about to index
    // the list.
    if (!sel || *sel < 1 || *sel > static_cast<int>(list.size())) return;
    const std::string file = list[*sel - 1];
    // The own photo is stored as no avatar: the uploaded photo then stands for the player.
    CurrentUserData::setImage(file.empty() ? std::nullopt : std::optional<std::string>(file));
    // The choice is already stored when the callback runs, and the popup is closed only
    // afterwards.
    if (m_onConfirm) m_onConfirm(shownTab, *sel);
    if (auto c = getPopup()) c->close();
}

// The pointers are cleared so that a late setSaveEnabled() finds no button and returns.
void Picker::destroy() {
    if (saveButton) saveButton->despose();
    saveButton.reset();
    if (glow) glow->removeSelf();
    glow.reset();
    PopupContent::destroy();
}

// ---- building ----

PickerPtr create(Options o) {
    const auto& d = Display::get();
    auto p = Picker::make();
    p->name = "avatarPicker";
    p->m_onConfirm = std::move(o.onConfirm);
    p->closeable = o.closeable;
    p->ignoreBack = !o.closeable;

    // The lists, with the own photo first when it is on the device.
    p->maleList = avatarFiles(cfg::get(cfg::maleAvatars).value_or(json()), 'a');
    p->femaleList = avatarFiles(cfg::get(cfg::femaleAvatars).value_or(json()), 'b');
    if (auto photo = CurrentUserData::getLocalPlayerRemoteImage()) {
        p->photoFile = photo->filename;
        // Moves the built-in avatars up by one, so the first remote picture becomes position 2.
        // This must precede initialSelection(), whose positions refer to the finished lists.
        p->maleList.insert(p->maleList.begin(), "");
        p->femaleList.insert(p->femaleList.begin(), "");
    }
    p->selection = initialSelection(CurrentUserData::getImage(), p->photoFile.has_value(),
                                    p->maleList, p->femaleList);
    p->shownTab = p->selection.tab;

    // At a content width of 1080 the cap of 1040 applies (98% would be 1058.4); at 1000 the dialog
    // is 980 wide.
    const double W = std::min(1040.0, 0.98 * d.contentWidth());
    const double H = 0.68 * d.contentHeight();
    std::weak_ptr<Picker> weak = p;
    auto bg = comm_utils::buildDialogBg(p.get(), W, H, o.closeable, [weak](const auto&) {
        if (auto self = weak.lock())
            if (auto c = self->getPopup()) c->close();
        return true;
    });
    TextOptions t;
    t.text = "إختر شخصيتك";
    t.font = kit_text::fontOf(app_consts::bold);
    t.fontSize = 80;
    t.align = TextAlign::Center;
    auto title = Text::create(t, p.get());
    title->name = "avatarTitle";
    title->setFillColor(colors::toRGB(colors::textDrakBlue));
    // Coordinates run from the dialog's centre, so -H / 2 is its top edge. The title's height is
    // known only once the text exists.
    title->y = -H / 2 + 37 + title->height() / 2 + 10;

    TabsToggleSwitch::Options to;
    to.width = 280;
    to.height = 80;
    to.initialState = p->shownTab == "male" ? 1 : 2;
    to.onToggle = [weak](bool male) {
        auto self = weak.lock();
        if (!self) return;
        // Set before the rebuild, which reads the list and the selection through shownTab.
        self->shownTab = male ? "male" : "female";
        self->updateAvatarGrid();
        Sounds::play(Sounds::minimize1);
    };
    p->tabs = TabsToggleSwitch::create(to);
    p->tabs->name = "avatarTabs";
    p->insert(p->tabs);
    p->tabs->y = title->y + title->height() / 2 + 50;

    // The grid scrolls in the rest of the dialog.
    const double gridTop = p->tabs->y + 60, gridBottom = H / 2 - 30;
    engine::VScrollViewOptions vo;
    // Four steps and 20 make 780, so left is -390 in a dialog 1040 wide. The outer tiles reach 285
    // + 80 = 365, which leaves 25 at each side. Dialogs under 820 wide use W - 40 instead.
    vo.left = -std::min(W - 40, 4 * kStep + 20) / 2;
    vo.top = gridTop;
    vo.width = std::min(W - 40, 4 * kStep + 20);
    vo.height = gridBottom - gridTop;
    vo.bottomPadding = 30;
    p->scroll = engine::VScrollView::create(vo, p.get());
    p->scroll->name = "avatarScroll";
    // A shadow along the grid's bottom edge, where the tiles scroll away.
    Bg3Parts::Options shadow;
    shadow.parent = p.get();
    shadow.base = "res2/friends/";
    shadow.left = shadow.right = "shadowEdge_side.png";
    shadow.center = "shadowEdge_center.png";
    shadow.mirrorRight = true;
    shadow.width = vo.width;
    if (auto strip = Bg3Parts::create(shadow)) {
        strip->name = "avatarShadow";
        strip->y = gridBottom - strip->height() / 2;
    }
    // Must follow the creation of the scroll view; without one the grid would go straight into the
    // picker and not scroll.
    p->updateAvatarGrid();

    // The Save button under the dialog.
    auto tag = Group::create();
    TextOptions st;
    st.text = "حفظ";
    st.font = kit_text::fontOf(app_consts::bold);
    st.fontSize = 60;
    st.align = TextAlign::Center;
    p->saveLabel = Text::create(st, tag.get());
    p->saveLabel->y = -8;
    SpineButtonOptions so;
    so.color = "green";
    so.width = 300;
    so.mix = 0;
    so.parent = p.get();
    so.tag = tag;
    so.onTap = [weak](Event&) {
        if (auto self = weak.lock()) self->save();
        return true;
    };
    // A disabled button still answers a tap, with a hint to choose an avatar first.
    so.onDisabledTap = [](Event&) {
        Toast::show("رجاء إختر شخصية");
        return true;
    };
    p->saveButton = SpineButton::create(std::move(so));
    if (p->saveButton) {
        p->saveButton->name = "avatarSave";
        p->saveButton->y = H / 2 + p->saveButton->height() / 2 + 10;
    }
    // The grid was built before the button, so the state is set here at once rather than left to
    // the grid's 10 ms timer.
    p->setSaveEnabled(p->shownSelection().has_value());
    (void)bg;

    comm_utils::ShowPopupOptions so2;
    so2.y = 0.45 * d.contentHeight();
    so2.onTotallyClosed = std::move(o.onTotallyClosed);
    comm_utils::showPopup(p, so2);
    return p;
}

} // namespace vendrix::popup_select_avatar
