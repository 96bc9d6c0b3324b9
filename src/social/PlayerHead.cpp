/*
 * Builds an avatar tile from background, masked picture and frame, drawn into one snapshot, with a
 * name label, badge row and large name around it. create makes the label, stores the ready
 * callback and then asks PlayerImageHandler for a picture. The immediate answer leads to
 * showUserImage, which builds the tile; a later one fades a newer picture into it. Changes inside
 * the snapshot show only after redrawTile. showCircles scales itself from the tile and showName
 * places itself from the badge row, so they are called in that order.
 */
#include "social/PlayerHead.h"

#include <cctype>
#include <cmath>

#include "core/app_consts.h"
#include "core/comm/utils.h"
#include "engine/effects.h"
#include "social/bookData.h"
#include "social/UserCountry.h"
#include "core/colors.h"
#include "ui/kit_text.h"

namespace vendrix::PlayerHead {

using namespace engine;

namespace {

constexpr double kLabelWidth = 82;
// The badge art is drawn for a 238-unit tile (the big frame); a badge is 93 x 99 of those units.
constexpr double kBadgeTileWidth = 238, kBadgeW = 93, kBadgeH = 99, kBadgeInset = 35.5;

// What differs between the two sizes.
struct Size {
    double pictureW, pictureH;
    double upFirst, upReplacing;
    double maskY, maskSx, maskSy;                  // first picture
    double maskYReplacing, maskSxRepl, maskSyRepl; // a replacing picture
    const char* frameMe;
    const char* frameOther;
    double rowK; // how far the badge row reaches up into the tile
};

// The values are matched to the fields of Size by position, so a field added or moved there must
// be added or moved in both tables.
constexpr Size kNormal{101,
                       95,
                       9,
                       6,
                       10,
                       0.96,
                       1.1,
                       6,
                       1,
                       1,
                       "res2/map/playerTileFrameGold.png",
                       "res2/map/playerTileFrame.png",
                       0.36};
constexpr Size kBig{216,
                    208,
                    6.5,
                    6.5,
                    16,
                    216.0 / 101,
                    208.0 / 95,
                    6,
                    216.0 / 101,
                    208.0 / 95,
                    "res2/popup/profile/avatar_me_big_frame.png",
                    "res2/popup/profile/avatar_other_big_frame.png",
                    0.28};

const Size& sizeOf(bool big) {
    return big ? kBig : kNormal;
}

std::string lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values, which a plain char can hold for bytes above
    // 127, hence the cast to unsigned char first.
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The picture at its size, masked by the tile mask; nullptr when the file cannot be loaded.
std::shared_ptr<Image> maskedPicture(const Picture& p, const Size& s, bool replacing,
                                     Group* parent) {
    auto img = Image::create(p.file, p.dir, 0, 0, parent);
    if (!img) return nullptr;
    img->name = "playerPicture";
    img->setWidth(s.pictureW);
    img->setHeight(s.pictureH);
    img->y = -(replacing ? s.upReplacing : s.upFirst);
    // If the mask cannot be loaded, the picture is still used, only unmasked.
    if (auto m = Mask::load("res2/map/playerTileAvatarMask.png")) {
        m->y = replacing ? s.maskYReplacing : s.maskY;
        m->scaleX = replacing ? s.maskSxRepl : s.maskSx;
        m->scaleY = replacing ? s.maskSyRepl : s.maskSy;
        img->setMask(m);
    }
    return img;
}

// A badge: its background at the badge's own size, in a group drawn at the row's scale.
GroupPtr badge(Group* row, const char* background, double x, double s) {
    auto g = Group::create(row);
    g->x = x;
    g->xScale = g->yScale = s;
    if (auto bg = ImageRect::create(background, kBadgeW, kBadgeH, g.get())) bg->name = "badgeBg";
    return g;
}

} // namespace

// A label 102 wide has 20 units of excess, so half of it, 10, is added: an offset of 60 becomes 70
// and -60 becomes -70. An offset of 10 counts as centred and stays 10.
double nameX(double dx, double labelWidth) {
    double excess = labelWidth > kLabelWidth ? (labelWidth - kLabelWidth) / 2 : 0;
    if (dx < -20) return dx - excess;
    if (dx > 20) return dx + excess;
    return dx;
}

// The whole table is searched by name before it is searched by code, so a name wins over an equal
// code. Only the input is lowercased, so a table entry must itself be lowercase to match.
std::optional<std::string> flagFile(std::string_view country) {
    const auto want = lower(country);
    if (want.empty()) return std::nullopt;
    for (const auto& c : UserCountry::countries())
        if (c.name == want) return "res2/friends/flags/" + std::string(c.name) + ".png";
    for (const auto& c : UserCountry::countries())
        if (c.code == want) return "res2/friends/flags/" + std::string(c.name) + ".png";
    return std::nullopt;
}

// Levels 1 to 9 share one fit except 5, which has its own offset. Level 42 gets a width share of
// 0.55, level 1000 still gets 0.65, and 1001 is the first to get 0.71.
LevelFit levelFit(long long level) {
    if (level < 10) {
        if (level == 5) return {76, 0.67, 2.5, 1.5};
        return {76, 0.67, 0, 1};
    }
    if (level < 100) return {76, 0.55, 2, 2};
    if (level <= 1000) return {72, 0.65, 0, 1};
    return {72, 0.71, 0, 1};
}

std::optional<Picture> pictureOf(const PlayerImageHandler::File& file) {
    auto at = PlayerImageHandler::enginePath(file);
    if (!at) return std::nullopt;
    return Picture{at->first, at->second};
}

// ---- the tile ----

double Head::tileWidth() const {
    if (frame) return frame->width();
    return sizeOf(big).pictureW;
}

double Head::tileHeight() const {
    if (frame) return frame->height();
    return sizeOf(big).pictureH;
}

std::string Head::shownName() const {
    // A name given through setName takes precedence over the player's own, also when showName
    // builds the label anew.
    if (m_name) return *m_name;
    return player ? player->getName() : std::string(Player::kGuestName);
}

void Head::placeLabel(Point namePos) {
    if (!nameLabel) return;
    // The offset depends on the label's current width, so the text has to be set before this runs.
    nameLabel->x = nameX(namePos.x, nameLabel->width());
    nameLabel->y = namePos.y;
}

void Head::unfocus(double delay) {
    // focus and unfocus share these two handles. Without the cancel, an earlier fade still waiting
    // or running would work on the same alpha as the new one.
    transition::cancel(m_focusTile);
    transition::cancel(m_focusName);
    if (tile)
        m_focusTile =
            transition::to(tile, {.props = {{"alpha", 0.8}}, .time = 250, .delay = delay});
    if (nameLabel)
        m_focusName =
            transition::to(nameLabel, {.props = {{"alpha", 0.4}}, .time = 250, .delay = delay});
}

void Head::focus(double delay) {
    transition::cancel(m_focusTile);
    transition::cancel(m_focusName);
    if (tile)
        m_focusTile = transition::to(tile, {.props = {{"alpha", 1}}, .time = 80, .delay = delay});
    if (nameLabel)
        m_focusName =
            transition::to(nameLabel, {.props = {{"alpha", 1}}, .time = 80, .delay = delay});
}

void Head::redrawTile(double forMs) {
    if (!tile) return;
    tile->invalidate();
    if (forMs <= 0) return;
    // While the tile's content moves, it is drawn again on every step.
    std::weak_ptr<Snapshot> wt = tile;
    // The proxy's value t is not used; the tween serves only to call invalidate on its steps for
    // forMs. The weak pointer keeps the callbacks from holding a removed tile in memory.
    auto proxy = TweenProxy::create({{"t", 0.0}}, [wt](const TweenProxy&) {
        if (auto t = wt.lock()) t->invalidate();
    });
    transition::to(proxy, {.props = {{"t", 1.0}},
                           .time = forMs,
                           .onComplete =
                               [wt] {
                                   if (auto t = wt.lock()) t->invalidate();
                               },
                           .owner = Owner(tile)});
}

void Head::showUserImage(const Picture& image, bool replace) {
    if (isRemoved() || image.file.empty()) return;
    const Size& s = sizeOf(big);
    // A replacement that arrives before any picture has been placed falls through and is built as
    // a first picture.
    if (replace && imgGroup && imgFill) {
        auto fresh = maskedPicture(image, s, true, imgGroup.get());
        if (!fresh) return; // the old picture stays
        // The new picture was added on top of the group, so the frame is raised again to cover its
        // edges.
        if (frame) frame->toFront();
        auto old = imgFill;
        // The outgoing picture may itself still be fading in from an earlier replacement; that
        // tween is stopped before the fade out starts.
        transition::cancel(old);
        std::weak_ptr<Image> wo = old;
        transition::to(old, {.props = {{"alpha", 0.3}, {"xScale", 0.9}},
                             .time = 300,
                             .easing = "inOutSine",
                             .onComplete = [wo] {
                                 if (auto o = wo.lock()) o->removeSelf();
                             }});
        transition::from(fresh, {.props = {{"alpha", 0.3}}, .time = 300, .delay = 50});
        imgFill = fresh;
        // Covers both fades: the old picture ends at 300 ms and the new one, which starts 50 ms
        // later, at 350 ms.
        redrawTile(350);
        return;
    }
    if (tile) tile->removeSelf();
    imgGroup = Group::create();
    imgGroup->name = "imgGroup";
    if (!big) {
        Image::create("res2/map/playerTileShadow.png", 0, 0, imgGroup.get());
        Image::create("res2/map/lvl_bg.png", 0, -5, imgGroup.get());
    }
    imgFill = maskedPicture(image, s, false, imgGroup.get());
    if (!imgFill)
        imgFill = maskedPicture({getDefaultImagePath(isMe(), big), BaseDir::Resource}, s, false,
                                imgGroup.get());
    frame = Image::create(isMe() ? s.frameMe : s.frameOther, 0, 0, imgGroup.get());
    if (frame) frame->name = "frame";
    // The snapshot covers everything the tile draws (the shadow reaches past the frame).
    auto b = imgGroup->localBounds();
    // The size is twice the farther side, because the content is laid out around the centre.
    // Bounds from -50 to 60 give a width of 120, where the plain extent of 110 would cut off 5
    // units on the right.
    const double w = b.empty() ? s.pictureW : 2 * std::max(-b.xMin, b.xMax);
    const double h = b.empty() ? s.pictureH : 2 * std::max(-b.yMin, b.yMax);
    tile = Snapshot::create(w, h);
    tile->name = "tile";
    tile->group().insert(imgGroup);
    // Under the name label.
    insert(1, tile);
    // The callback is taken out of the member before it is called, so it runs once even if it
    // leads back into showUserImage.
    if (auto ready = std::move(m_onReady)) {
        m_onReady = nullptr;
        ready(std::static_pointer_cast<Head>(shared_from_this()));
    }
}

GroupPtr Head::showCircles(long long level, const std::optional<std::string>& country) {
    if (circlesGroup) circlesGroup->removeSelf();
    const double W = tileWidth(), H = tileHeight();
    // All badge measures scale with the tile: a tile 119 wide gives 0.5, so a badge is 46.5 wide.
    // As the inset of 35.5 is less than half a badge, 46.5, the outer badges reach 11 scaled
    // units, less 1, past the tile's sides.
    const double s = W / kBadgeTileWidth;
    const double rowH = kBadgeH * s;
    auto row = Group::create(this);
    row->name = "circlesGroup";
    circlesGroup = row;

    // Level, at the right.
    auto lv =
        badge(row.get(), "res2/friends/friend_info_level.png", 0.5 * W - kBadgeInset * s - 1, s);
    lv->name = "levelBadge";
    const auto fit = levelFit(level);
    TextOptions t;
    t.text = std::to_string(level);
    t.font = kit_text::fontOf(app_consts::numFont);
    t.fontSize = fit.maxSize;
    t.align = TextAlign::Center;
    auto number = Text::create(t, lv.get());
    number->name = "levelText";
    number->setFillColor(colors::toRGB(colors::simiWhite));
    // The limits are in unscaled badge units because the text sits inside the scaled group. For
    // level 42 the width limit is 0.55 * 93, about 51.
    comm_utils::fixTextSize(*number, fit.maxSize, fit.widthShare * kBadgeW, 1.1 * kBadgeH);
    number->x = fit.dx;
    number->y = fit.dy;

    // Flag, in the middle.
    if (country) {
        // The badge is made before the country is looked up, so an unknown country shows the badge
        // without a flag.
        auto fl = badge(row.get(), "res2/friends/friend_info_flag.png", 0, s);
        fl->name = "flagBadge";
        if (auto file = flagFile(*country))
            if (auto flag = ImageRect::create(*file, 64, 64, fl.get())) {
                flag->name = "flag";
                flag->y = -2.2;
            }
    }

    // Book, at the left.
    auto bk =
        badge(row.get(), "res2/friends/friend_info_book.png", -0.5 * W + kBadgeInset * s + 1, s);
    bk->name = "bookBadge";
    if (auto bookName = bookData::getBookName(bookData::levelToBookNum(level)))
        if (auto cover =
                Image::create("res2/books/" + std::string(*bookName) + ".png", 0, 0, bk.get())) {
            cover->name = "cover";
            // Brings the cover to 89.1 badge units in height whatever the size of its file; the
            // check avoids a division by zero.
            const double scale = cover->height() > 0 ? 0.9 * kBadgeH / cover->height() : 1;
            cover->xScale = cover->yScale = scale;
            cover->y = -3;
        }

    // Sets the row's centre above the tile's lower edge. With a row height of 50 on the normal
    // tile it lies 18 units up, so the lower 7 units of a badge hang below the tile.
    row->y = 0.5 * H - sizeOf(big).rowK * rowH;
    return row;
}

std::shared_ptr<Text> Head::showName() {
    // Both the width limit and the vertical place of the name come from the badge row, so without
    // it there is nothing to lay the name out against.
    if (!circlesGroup) return nullptr;
    if (nameLabel) nameLabel->removeSelf();
    const double s = tileWidth() / kBadgeTileWidth;
    const double rowH = kBadgeH * s;
    const double rowW = circlesGroup->localBounds().width();
    TextOptions t;
    t.text = shownName();
    t.font = kit_text::fontOf(app_consts::bold);
    t.fontSize = 60;
    t.align = TextAlign::Center;
    nameLabel = Text::create(t, this);
    nameLabel->name = "bigName";
    nameLabel->setFillColor(colors::toRGB(colors::textDrakBlue));
    comm_utils::fixTextSize(*nameLabel, 58, rowW + 15, 100);
    nameLabel->y = circlesGroup->y + 0.5 * rowH + 0.26 * nameLabel->height();
    // From here on setName rebuilds the name through showName, and transitionFrom no longer moves
    // the label on its own.
    m_bigName = true;
    return nameLabel;
}

void Head::transitionFrom(Point fromPos, Point fromNamePos, double delay, double time,
                          std::function<void()> onDone) {
    // The current position is taken as the end of the move, so the head must already stand at its
    // home when this is called.
    const double homeX = x, homeY = y;
    x = fromPos.x;
    y = fromPos.y;
    // x and y run as separate transitions because their easings differ, which bends the path
    // instead of drawing a straight line.
    transition::to(shared_from_this(),
                   {.props = {{"x", homeX}}, .time = time, .delay = delay, .easing = "outSine"});
    transition::to(shared_from_this(),
                   {.props = {{"y", homeY}}, .time = time, .delay = delay, .easing = "inOutSine"});
    // The hop starts 200 ms before the move and outlasts it by 320 ms: out and back to the
    // tile's resting scale.
    const double hop = time + 320, hopAt = std::max(0.0, delay - 200);
    // With the defaults of 400 and 700 the tile swells from 200 to 710 ms and shrinks back until
    // 1220 ms, while the move ends at 1100 ms. For a delay under 200 the hop starts at once.
    transition::to(shared_from_this(), {.props = {{"xScale", 1.25}, {"yScale", 1.2}},
                                        .time = hop / 2,
                                        .delay = hopAt,
                                        .easing = "inOutSine"});
    transition::to(shared_from_this(), {.props = {{"xScale", 1}, {"yScale", 1}},
                                        .time = hop / 2,
                                        .delay = hopAt + hop / 2,
                                        .easing = "inOutSine",
                                        .onComplete = std::move(onDone)});
    // The label is a child of the head and travels with it; this only shifts its offset from the
    // old place to the new one.
    if (nameLabel && !m_bigName) {
        placeLabel(fromNamePos);
        transition::to(nameLabel, {.props = {{"x", nameX(m_namePos.x, nameLabel->width())},
                                             {"y", m_namePos.y}},
                                   .time = time,
                                   .delay = delay,
                                   .easing = "outSine"});
    }
}

void Head::setName(const std::string& text) {
    if (!nameLabel || nameLabel->text() == text) return;
    // Stored before showName is called, since that reads the text back through shownName.
    m_name = text;
    if (m_bigName && circlesGroup) {
        showName();
        return;
    }
    nameLabel->setText(text);
    placeLabel(m_namePos);
}

HeadPtr create(const PlayerPtr& player, const Options& options,
               std::function<void(const HeadPtr&)> onReady, Group* parent) {
    auto head = std::shared_ptr<Head>(new Head());
    if (parent) parent->insert(head);
    head->DisplayObject::name = "playerHead";
    // A missing player is replaced by one made from an empty record, so the image request below
    // can dereference the pointer.
    head->player = player ? player : std::make_shared<Player>(nlohmann::json::object());
    head->big = options.big;
    head->x = options.pos.x;
    head->y = options.pos.y;
    head->m_namePos = options.namePos;
    if (options.showName) {
        TextOptions t;
        t.text = head->shownName();
        t.font = kit_text::fontOf(app_consts::bold);
        t.fontSize = 40;
        t.align = TextAlign::Center;
        head->nameLabel = Text::create(t, head.get());
        head->nameLabel->name = "nameLabel";
        head->nameLabel->setFillColor(colors::toRGB(colors::ultraDarkYellow));
        head->placeLabel(options.namePos);
    }
    // Must be set before the image request: the first answer comes during that call, and
    // showUserImage is what runs the callback.
    head->m_onReady = std::move(onReady);
    std::weak_ptr<Head> weak = head;
    PlayerImageHandler::getInstance().getImagePath(
        *head->player, {.isBig = options.big},
        [weak](const PlayerImageHandler::File& file, bool replace) {
            auto h = weak.lock();
            if (!h || h->isRemoved()) return;
            auto picture = pictureOf(file);
            if (!picture) {
                // The default picture is used only while there is no tile; a failed answer after
                // that leaves the present picture alone.
                if (!h->tile) h->showUserImage({getDefaultImagePath(h->isMe(), h->big)}, false);
                return;
            }
            h->showUserImage(*picture, replace);
        });
    // The handler always answers at once; a tile never stays without a picture.
    if (!head->tile) head->showUserImage({getDefaultImagePath(head->isMe(), head->big)}, false);
    return head;
}

} // namespace vendrix::PlayerHead
