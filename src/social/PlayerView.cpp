/*
 * Builds the friend tile in layers and keeps it in step with its player. Drawing wraps a new tile,
 * inserts it and builds it in a fixed order: rank and level, frame, picture, badges, name, because
 * the later parts are placed by the measured sizes of the earlier ones. Afterwards the player's
 * changes arrive through a listener and redraw single parts, while pictures come back from the
 * image handler, possibly more than once. The player refers weakly to its latest tile and remove
 * icon, and the delete-mode functions work through those references. Callbacks hold weak pointers,
 * so a pending answer keeps no tile alive.
 */
#include "social/PlayerView.h"

#include "core/app_consts.h"
#include "core/comm/utils.h"
#include "engine/effects.h"
#include "engine/transition.h"
#include "screens/PlayerHead.h"
#include "screens/bookData.h"
#include "social/UserCountry.h"
#include "ui/colors.h"
#include "ui/kit_text.h"
#include "ui/popup.h"

namespace vendrix::PlayerView {

using namespace engine;
using json = nlohmann::json;

namespace {

constexpr double kBadgeW = 93, kBadgeH = 99; // when a badge picture is missing
constexpr double kCoverSize = 95;
constexpr double kNameSize = 58;

// The name a tile shows: the player's, or the guest name while it has none.
std::string shownName(const Player& p) {
    auto n = p.getName();
    return n.empty() ? std::string(Player::kGuestName) : n;
}

// Works only once a shared pointer owns the tile, which is why draw wraps the new tile before it
// calls build.
std::weak_ptr<Tile> weakOf(Tile& t) {
    return std::static_pointer_cast<Tile>(t.shared_from_this());
}

// A badge of the row: its background picture in a group at x.
GroupPtr badge(Group* row, const char* name, const char* picture, double x) {
    auto g = Group::create(row);
    g->name = name;
    g->x = x;
    // The name is how badgeSize finds the background again. Without the picture the group still
    // exists and the fallback size applies.
    if (auto bg = Image::create(picture, 0, 0, g.get())) bg->name = "badgeBg";
    return g;
}

// The size of a badge's background picture.
std::pair<double, double> badgeSize(const GroupPtr& g) {
    if (g)
        if (auto bg = g->findByName("badgeBg")) return {bg->width(), bg->height()};
    return {kBadgeW, kBadgeH};
}

} // namespace

// Ranks 1 to 3 each have their own frame file but share a mask; every other rank, 0 and negatives
// included, gets the plain look. The smaller k pulls the podium's side badges inwards: for a frame
// 210 wide they stand at 0.34 * 0.879 * 210, about 62.8, instead of 71.4.
RankLook rankLook(int rank) {
    if (rank >= 1 && rank <= 3)
        return {"res2/friends/friend_frame_top" + std::to_string(rank) + ".png",
                "res2/friends/friend_avatar_top_mask.png", app_consts::tileFont, 0.8791208791};
    return {"res2/friends/friend_avatar_frame.png", "res2/friends/friend_avatar_mask.png",
            app_consts::bold, 1};
}

TilePtr draw(const PlayerPtr& player, Group* parent, const Options& options) {
    // The constructor is private to the class and this friend function, so make_shared could not
    // call it.
    auto t = TilePtr(new Tile());
    t->name = "playerTile";
    // A null player is replaced by an empty record, so the rest of the tile can use player without
    // testing it.
    t->player = player ? player : std::make_shared<Player>(json::object());
    if (parent) parent->insert(t);
    t->xScale = t->yScale = options.scaleRatio;
    t->build(options);
    return t;
}

void Tile::build(const Options& o) {
    // An explicit rank wins, then a positive rank of the player, then 4, which has the plain look.
    // The level is raised to at least 1, so an option of 0 shows 1.
    rank = o.rank.value_or(player->rank > 0 ? player->rank : 4);
    shownLevel = std::max(1LL, o.level.value_or(player->level.value_or(1)));
    auto self = std::static_pointer_cast<Tile>(shared_from_this());
    // The own tile beats: 0.1 larger over a second and back, for ever.
    if (player->isMe()) comm_utils::smoothBeating(self, 0, 0.1, 1000, true);
    // The tile drawn last is the one delete mode acts on. The rank is written back too: after a
    // draw with rank 2, a later draw without a rank option also uses 2.
    player->group = self;
    player->rank = rank;

    const RankLook look = rankLook(rank);
    m_mask = look.mask;
    frame = Image::create(look.frame, 0, 0, this);
    // Without a frame file the sizes keep their default of 210, so the badges and the remove icon
    // can still be placed.
    if (frame) {
        frame->name = "tileFrame";
        m_frameW = frame->width();
        m_frameH = frame->height();
    }
    // The handler answers at once (a cached, built-in or default picture), maybe again later.
    askPicture();
    // Still empty here means that the immediate answer could not be shown, so the built-in avatar
    // stands in. Doing this before the request would make even a cached picture fade in over the
    // avatar.
    if (!imgFill) {
        PlayerImageHandler::File f;
        f.filename = player->getDefaultAvatar(true);
        f.baseDirectory = baseDir(BaseDir::Resource);
        showImage(f);
    }

    buildBadges();

    if (!o.skipName) {
        TextOptions t;
        t.text = shownName(*player);
        t.font = kit_text::fontOf(look.font);
        t.fontSize = kNameSize;
        t.align = TextAlign::Center;
        nameText = Text::create(t, this);
        nameText->name = "playerName";
        nameText->setFillColor(colors::toRGB(colors::textDrakBlue));
        // The row is measured with its badges in place, so this must follow buildBadges. The name
        // may be 15 units wider than the row before it is shrunk.
        const Bounds row = circlesGroup->localBounds();
        comm_utils::fixTextSize(*nameText, kNameSize, row.width() + 15, 100);
        // The resting height that hideName and showName start from. With the row at 77.7, 100
        // high, and a text 60 high it is 77.7 + 50 + 12.6 = 140.3.
        orgY = circlesGroup->y + 0.5 * row.height() + 0.21 * nameText->height();
        nameText->y = orgY;
        nameText->toBack();
    }

    // Follow the player until the tile goes.
    std::weak_ptr<Tile> weak = self;
    // The listener needs its own id to remove itself, but the id exists only after addListener
    // returns; the shared integer is filled in then and read later.
    auto id = std::make_shared<int>(0);
    std::weak_ptr<Player> wp = player;
    *id = player->addListener([weak, id, wp](const Player&, const json& changed) {
        // A second line of defence beside the finalize handler: the first change after the tile
        // has gone unhooks the listener instead of drawing.
        auto t = weak.lock();
        if (!t || t->isRemoved()) {
            if (auto p = wp.lock()) p->removeListener(*id);
            return;
        }
        t->update(changed);
    });
    m_listener = *id;
    addEventListener("finalize", [weak, wp, id](Event&) {
        auto p = wp.lock();
        if (!p) return false;
        p->removeListener(*id);
        // A tile that goes takes its player's delete mode along.
        auto t = weak.lock();
        // If a newer tile was drawn for the same player, group points to that one and its delete
        // mode must survive the end of this tile.
        if (auto g = p->group.lock(); !g || g == t) {
            p->inDeleteMode = false;
            p->removeIcon.reset();
        }
        return false;
    });
}

void Tile::askPicture() {
    std::weak_ptr<Tile> weak = weakOf(*this);
    // The callback can run before this call returns and again after a download. It ignores the
    // updated flag, because showImage decides by imgFill whether to place a picture or cross-fade
    // it.
    PlayerImageHandler::getInstance().getImagePath(
        *player, {.isBig = true}, [weak](const PlayerImageHandler::File& file, bool) {
            if (auto t = weak.lock(); t && !t->isRemoved()) t->showImage(file);
        });
}

void Tile::showImage(const PlayerImageHandler::File& file) {
    if (isRemoved() || file.isError || file.filename.empty() || file.baseDirectory.empty()) return;
    auto picture = PlayerHead::pictureOf(file);
    if (!picture) return;
    // The mask comes from the rank, so build sets m_mask before it asks for the first picture.
    auto img = MaskedImage::create(picture->file, picture->dir, kPictureSize, kPictureSize, m_mask);
    if (!img) return;
    img->name = "playerPicture";
    img->y = kPictureY;
    if (!imgFill) {
        // Behind the frame.
        const int at = frame ? indexOf(frame.get()) : 0;
        if (at > 0)
            insert(at, img);
        else
            insert(img);
        imgFill = img;
        return;
    }
    // A later picture comes in under the old one, which fades away; the frame stays in front.
    insert(std::max(1, indexOf(imgFill.get())), img);
    auto old = imgFill;
    // The old picture may still be fading in, which takes 350 ms with its delay, and would compete
    // with the fade-out for alpha. A still older picture already on its way out is not touched and
    // removes itself as planned.
    transition::cancel(old);
    std::weak_ptr<MaskedImage> wo = old;
    transition::to(old, {.props = {{"alpha", 0.3}, {"xScale", 0.9}},
                         .time = 300,
                         .easing = "inOutSine",
                         .onComplete = [wo] {
                             if (auto o = wo.lock()) o->removeSelf();
                         }});
    transition::from(img,
                     {.props = {{"alpha", 0.3}}, .time = 300, .delay = 50, .easing = "inOutSine"});
    // Switched before the fades end, so that a third picture goes under this one and not under the
    // one that is leaving.
    imgFill = img;
}

void Tile::buildBadges() {
    const double W = m_frameW, H = m_frameH;
    // The side badges stand symmetrically around the flag at 0: for W = 210 and k = 1 the level is
    // at 71.4 and the book at -71.4. Each group must exist before its text or cover is put into
    // it.
    const double d = 0.34 * rankLook(rank).k * W;
    circlesGroup = Group::create(this);
    circlesGroup->name = "circlesGroup";
    circlesGroup->y = 0.37 * H;
    levelC = badge(circlesGroup.get(), "levelBadge", "res2/friends/friend_info_level.png", d);
    setLevelText(shownLevel);
    setFlag();
    book = badge(circlesGroup.get(), "bookBadge", "res2/friends/friend_info_book.png", -d);
    setCover(shownLevel);
}

void Tile::setLevelText(long long lvl) {
    const auto fit = PlayerHead::levelFit(lvl);
    const auto [w, h] = badgeSize(levelC);
    // The text object is made once; later levels change only its string, size and offset.
    if (!level) {
        TextOptions t;
        t.font = kit_text::fontOf(app_consts::numFont);
        t.align = TextAlign::Center;
        t.direction = TextDirection::LeftToRight;
        level = Text::create(t, levelC.get());
        level->name = "levelText";
        level->setFillColor(colors::toRGB(colors::simiWhite));
    }
    level->setText(std::to_string(lvl));
    // Back to the full size first, so the fit does not start from the size left by the previous
    // number.
    level->setSize(fit.maxSize);
    comm_utils::fixTextSize(*level, fit.maxSize, fit.widthShare * w, 2 * h);
    level->x = fit.dx;
    level->y = fit.dy;
}

void Tile::setCover(long long lvl) {
    const int b = bookData::levelToBookNum(lvl);
    // Levels within one book keep the cover. When no cover is showing, for instance because its
    // file failed to load, the next level change tries again.
    if (bookCover && b == bookIndex) return;
    if (bookCover) bookCover->removeSelf();
    bookCover = nullptr;
    bookIndex = b;
    // A level past the last book shows no cover.
    auto bookName = bookData::getBookName(b);
    if (!bookName || !book) return;
    auto cover = Image::create("res2/books/" + std::string(*bookName) + ".png", 0, 0, book.get());
    if (!cover) return;
    cover->name = "bookCover";
    // The cover keeps its proportions inside the 95-unit square.
    const double scale = std::min(kCoverSize / std::max(1.0, cover->width()),
                                  kCoverSize / std::max(1.0, cover->height()));
    // A cover of 190 by 285 gets min(0.5, 0.333) and ends up about 63 by 95; one smaller than the
    // square is enlarged. The lower bound of 1 on each side prevents a division by zero.
    cover->xScale = cover->yScale = scale;
    cover->y = -4;
    bookCover = cover;
}

void Tile::setFlag() {
    auto file = UserCountry::getCountryFlag(player->country);
    // A country without a flag picture creates no badge; the badge appears with the first flag
    // found, which may be in a later update.
    if (!file) return;
    if (!flagC) {
        flagC = badge(circlesGroup.get(), "flagBadge", "res2/friends/friend_info_flag.png", 0);
        // Between the level and the book badges.
        if (book) book->toFront();
    }
    if (flag) flag->removeSelf();
    flag = Image::create(*file, 0, -2.2, flagC.get());
    if (flag) flag->name = "flag";
}

void Tile::hideName() {
    if (!nameText) return;
    // Stops a running showName, which would pull the same properties the other way. The targets
    // are absolute, so repeated calls do not drift.
    transition::cancel(nameText);
    transition::to(nameText,
                   {.props = {{"alpha", 0}, {"xScale", 0.1}, {"yScale", 0.1}, {"y", orgY - 100}},
                    .time = 250});
}

void Tile::showName() {
    if (!nameText) return;
    transition::cancel(nameText);
    transition::to(nameText, {.props = {{"xScale", 1}, {"yScale", 1}}, .time = 250});
    // Opacity and position finish in 150 ms while the scale takes 250, so the name is already in
    // place as it grows to full size.
    transition::to(nameText, {.props = {{"alpha", 1}, {"y", orgY}}, .time = 150});
}

void Tile::update(const json& data) {
    if (isRemoved() || !data.is_object()) return;
    if (data.contains("name") && nameText) {
        // The data only tells that the name changed; the text comes from the player, so an emptied
        // name turns into the guest name.
        nameText->setText(shownName(*player));
        comm_utils::fixTextSize(*nameText, kNameSize, circlesGroup->localBounds().width() + 15,
                                100);
    }
    if (data.contains("img")) askPicture();
    // Unlike the name, the level is taken from the data itself. A value that is not a number is
    // ignored, and one below 1 shows as 1.
    if (auto it = data.find("level"); it != data.end() && it->is_number()) {
        shownLevel = std::max(1LL, it->get<long long>());
        setLevelText(shownLevel);
        setCover(shownLevel);
    }
    if (data.contains("country")) setFlag();
}

// ---- delete mode ----

void accessDeleteMode(const PlayerPtr& player, std::function<void(const PlayerPtr&)> onDelete) {
    if (!player || player->inDeleteMode) return;
    auto tile = player->group.lock();
    if (!tile || tile->isRemoved()) return;
    // Set before the icon is built, so a second call returns at the top and cannot add another
    // icon.
    player->inDeleteMode = true;

    auto icon = Group::create(tile.get());
    icon->name = "removeIcon";
    // A third of the frame to the right and up from the centre, (70, -70) for a 210 frame.
    icon->x = tile->frameWidth() / 3;
    icon->y = -tile->frameHeight() / 3;
    auto picture = Image::create("res2/friends/remove.png", 0, 0, icon.get());
    if (picture) {
        std::weak_ptr<Player> wp = player;
        comm_utils::addTouchArea({.object = picture,
                                  .parent = icon.get(),
                                  .widthMult = 1.5,
                                  .heightMult = 1.5,
                                  .onTap = [wp, onDelete](const DisplayObjectPtr&) {
                                      auto p = wp.lock();
                                      // Once the player has said yes, further taps on the icon
                                      // open no second question.
                                      if (p && !p->deleting) showRemovePopup(p, onDelete);
                                      return true;
                                  }});
    }
    player->removeIcon = icon;
    comm_utils::addShowupTransition(icon);
    comm_utils::jiggle(tile, 2.5, 300);
}

void showRemovePopup(const PlayerPtr& player, std::function<void(const PlayerPtr&)> onDelete) {
    if (!player) return;
    popup::PopupParams p;
    p.newMethod = true;
    p.width = 750;
    p.height = 460;
    p.title = "حذف صديق";
    p.text = "هل تريد حذف " + player->getName() + " من قائمة الأصدقاء؟";
    p.positiveText = "نعم";
    p.negativeText = "لا";
    p.closeable = true;
    std::weak_ptr<Player> wp = player;
    p.onPositive = [wp, onDelete](const Event&) {
        auto pl = wp.lock();
        if (!pl) return;
        // Marked before onDelete runs, so the owner's code already sees the player as deleting.
        pl->deleting = true;
        if (onDelete) onDelete(pl);
    };
    popup::show(std::move(p));
}

void exitDeleteMode(const PlayerPtr& player) {
    if (!player || !player->inDeleteMode) return;
    auto tile = player->group.lock();
    if (!tile || tile->isRemoved()) return;
    // The jiggle may be stopped in mid-swing, so the rotation and alpha have to be put back by
    // hand.
    transition::cancel(tile);
    tile->rotation = 0;
    tile->alpha = 1;
    auto icon = player->removeIcon.lock();
    // With no icon there is no dismissal to wait for, so delete mode ends at once.
    if (!icon || icon->isRemoved()) {
        player->inDeleteMode = false;
        player->removeIcon.reset();
        return;
    }
    std::weak_ptr<Player> wp = player;
    std::weak_ptr<DisplayObject> wi = icon;
    // The mark stays until the icon has gone, so the tile cannot enter again meanwhile.
    comm_utils::addDismissTransition(icon, {.onComplete = [wp, wi] {
                                         if (auto i = wi.lock()) i->removeSelf();
                                         if (auto p = wp.lock()) {
                                             p->inDeleteMode = false;
                                             p->removeIcon.reset();
                                         }
                                     }});
}

} // namespace vendrix::PlayerView
