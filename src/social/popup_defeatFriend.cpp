/*
 * Builds the overtake popup and plays it as one timeline. create lays everything out in its final
 * place, then queues timers and transitions whose delays all count from that call. The tiles start
 * with the ranks from before the overtake, and each skeleton's update callback copies a bone's
 * place and scale to its tile. Timers reach the popup through weak pointers, while the update
 * callbacks hold it raw and depend on the views not outliving it. destroy therefore stops the
 * pending skeleton starts and disposes of the views before the popup leaves the display tree.
 */
#include "social/popup_defeatFriend.h"

#include <algorithm>

#include "backend/ParseMod.h"
#include "backend/ShareUtils.h"
#include "core/app_consts.h"
#include "core/comm/firebase_analytics.h"
#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/effects.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/transition.h"
#include "rewards/aches/Aches.h"
#include "social/PlayerImageHandler.h"
#include "ui/DText.h"
#include "ui/SpineUtils.h"
#include "core/Sounds.h"
#include "core/colors.h"
#include "ui/kit_text.h"
#include "ui/transition_color.h"

namespace vendrix::popup_defeatFriend {

using namespace engine;
using nlohmann::json;

namespace {

constexpr double kStageY = -150;
constexpr double kRankX = 165;
constexpr std::string_view kRankRed = colors::redDark;
constexpr std::string_view kRankGreen = colors::darkGreen;

// Leaves x at the default, so the text stands on its parent's middle line, and colours it white;
// makeTile moves and recolours its rank number afterwards.
std::shared_ptr<Text> line(Group* parent, const std::string& s, double size, double y,
                           std::string_view role = app_consts::bold) {
    TextOptions t;
    t.text = s;
    t.font = kit_text::fontOf(role);
    t.fontSize = size;
    t.align = TextAlign::Center;
    auto out = Text::create(t, parent);
    out->y = y;
    out->setFillColor(colors::toRGB(colors::white));
    return out;
}

// A missing player reads as the guest name, so the loser's line, the push and the share data need
// no null check of their own.
std::string nameOf(const PlayerPtr& p) {
    return p ? p->getName() : std::string(Player::kGuestName);
}

// The title: two words of the two-tone red text, tilted against each other, read as one line.
void title(Group* parent, double y) {
    auto word = [&](const char* text, double rotation) {
        DTextOptions o;
        o.text = text;
        o.font = kit_text::fontOf(app_consts::bold);
        o.fontSize = 85;
        o.parent = parent;
        o.y = y;
        o.t1Color = "#ffe9e9";
        o.t2Color = std::string(colors::redDark);
        o.t3Color = "#5a0c12";
        auto d = newDText(o);
        d->rotation = rotation;
        return d;
    };
    auto first = word("إجتزت", 4);
    auto second = word("صديقك", -3);
    first->name = "titleWord1";
    second->name = "titleWord2";
    // Both widths are needed before either word is placed, because the pair is centred as a whole.
    // Widths 200 and 160 give a total of 384: the first word stands at 192 - 100 = 92, the second
    // at -192 + 80 = -112, which leaves 24 between their edges.
    const double w1 = first->contentWidth(), w2 = second->contentWidth(), gap = 24;
    // Right to left: the first word on the right.
    const double total = w1 + gap + w2;
    first->x = total / 2 - w1 / 2;
    second->x = -total / 2 + w2 / 2;
}

// A picture file of the image handler as the engine loads it.
std::shared_ptr<Image> pictureImage(const PlayerImageHandler::File& file, Group* parent) {
    // No path gives a null image, which the caller has to test.
    auto at = PlayerImageHandler::enginePath(file);
    return at ? Image::create(at->first, at->second, 0, 0, parent) : nullptr;
}

// Creation order is drawing order: shadow, picture, frame, rank, arrow. The tile is built at rest
// with the old rank and a hidden arrow; create places it on its bone and animates it. Without a
// player the picture group stays empty but the rest is still built.
Tile makeTile(Group* parent, const PlayerPtr& player, bool isWinner, int oldRank) {
    Tile t;
    t.group = Group::create(parent);
    t.group->name = isWinner ? "winnerTile" : "loserTile";
    if (auto shadow =
            Image::create("res2/popup/defeat/playerTileShadow_big.png", 0, 8, t.group.get())) {
        shadow->name = "tileShadow";
        shadow->xScale = shadow->yScale = 2;
        const auto c = colors::toRGB("#2C1100");
        shadow->setFillColor(c.r, c.g, c.b, 147.f / 255);
    }
    t.picture = Group::create(t.group.get());
    t.picture->name = "tilePicture";
    // Set on the group, not on one image, so it cuts every picture delivered later and the
    // winner's light strip as well.
    if (auto m = Mask::load("res2/popup/playerTileFrame_mask_202_174.png")) t.picture->setMask(m);
    if (player) {
        // A picture may arrive after the popup has closed. The weak pointer covers a destroyed
        // group, isRemoved one that is still held but has left the display.
        std::weak_ptr<Group> weak = t.picture;
        PlayerImageHandler::getInstance().getImagePath(
            *player, {.isBig = true}, [weak](const PlayerImageHandler::File& file, bool) {
                auto g = weak.lock();
                if (!g || g->isRemoved()) return;
                auto img = pictureImage(file, nullptr);
                if (!img) return;
                img->name = "playerPicture";
                img->setWidth(202);
                img->setHeight(174);
                // Each delivered picture lies over the earlier ones, under the light strip.
                auto light = g->findByName("tileLight");
                g->insert(img);
                // A picture delivered during the call above finds no light yet, and the strip is
                // then created over it. One delivered later is inserted on top of the strip, which
                // must be raised again.
                if (light) light->toFront();
            });
    }
    if (isWinner) {
        // Starts with its centre left of the 202 wide picture, whose edge is at -101; create later
        // slides it across to 220.
        t.light = Image::create("res2/popup/defeat/light.png", -220, 0, t.picture.get());
        if (t.light) {
            t.light->name = "tileLight";
            t.light->blendMode = BlendMode::Add;
        }
    }
    if (auto frame = Image::create(isWinner ? "res2/popup/defeat/playerTileFrameGold_big.png"
                                            : "res2/popup/defeat/playerTileFrame_big.png",
                                   0, 0, t.group.get()))
        frame->name = "tileFrame";
    t.rank = line(t.group.get(), std::to_string(oldRank), 75, 0, app_consts::numFont);
    t.rank->name = "rankNumber";
    t.rank->x = kRankX;
    // These are the colours of the old places. create fades each number to the other colour, and
    // its start colours must match these or the number would jump when the fade begins.
    t.rank->setFillColor(colors::toRGB(isWinner ? kRankRed : kRankGreen));
    t.arrow = Image::create("res2/popup/defeat/arrow-up.png", kRankX + 62, 0, t.group.get());
    if (t.arrow) {
        t.arrow->name = "rankArrow";
        t.arrow->setWidth(40);
        t.arrow->setHeight(40);
        // One upward arrow serves both tiles: half a turn makes the friend's point down. It stays
        // hidden until the timer in create shows it.
        t.arrow->rotation = isWinner ? 0 : 180;
        const auto c = colors::toRGB(isWinner ? colors::green : colors::red);
        t.arrow->setFillColor(c.r, c.g, c.b);
        t.arrow->isVisible = false;
    }
    return t;
}

// The tile takes the bone's world place and its scale times kTileScale.
void follow(SkeletonView& view, const char* boneName, Group& tile) {
    auto* bone = view.getBoneGroup(boneName);
    if (!bone) return;
    tile.x = view.x + bone->worldX;
    tile.y = view.y + bone->worldY;
    tile.xScale = tile.yScale = bone->worldScaleX() * kTileScale;
}

// Animates from an offset to the object's present state, so the object must have its final place
// before the call. A rank at x 165 with dx 100 starts at 265 and returns to 165.
void enterFromSide(const DisplayObjectPtr& o, double dx, double delay) {
    if (!o) return;
    transition::from(o,
                     {.props = {{"x", o->x + dx}, {"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                      .time = 550,
                      .delay = delay,
                      .easing = "outBack"});
}

// Like enterFromSide, ends at the present state, but the text grows in its place. There is no null
// check, so it needs an existing object.
void growIn(const DisplayObjectPtr& o, double delay) {
    transition::from(o, {.props = {{"xScale", 0.1}, {"yScale", 0.2}, {"alpha", 0}},
                         .time = 700,
                         .delay = delay,
                         .easing = comm_utils::inOutCubicOvershoot2});
}

// The popup does not wait for the answer, which is only logged. The callback captures nothing, so
// it may arrive after the popup has gone. Without a loser the request is still sent, with an empty
// recId.
void sendPush(const Params& p) {
    json data = {{"senderName", nameOf(p.me)},
                 {"recId", p.loser ? p.loser->getId() : ""},
                 {"recName", nameOf(p.loser)},
                 {"atLevel", p.levelNum}};
    ParseMod::getInstance().callCloud(
        "QZ_sendPushToUser", data, [](const std::optional<json>& result) {
            logLine(std::string("overtake push: ") + (result ? result->dump() : "no answer"));
        });
}

} // namespace

// The names and the level come from params, not from the texts on screen, so they do not depend on
// how far the animation has run.
void Popup::share(const std::string& network) {
    ShareUtils::shareContent({.displayGroup = content,
                              .network = network,
                              .shareType = ShareUtils::SHARE_TYPES::DEFEAT_FRIEND,
                              .data = {{"winnerName", nameOf(params.me)},
                                       {"loserName", nameOf(params.loser)},
                                       {"levelNum", params.levelNum}},
                              .toHide = {iconsGroup}});
}

void Popup::destroy() {
    // The starts are cancelled first so that neither fires on a disposed view. The share state is
    // ended while content is still in the tree. The other delayed steps are not cancelled here, as
    // their callbacks lock weak pointers and stop when the object has gone.
    cancel(winnerStart);
    cancel(loserStart);
    if (winnerSkeleton) winnerSkeleton->despose();
    if (loserSkeleton) loserSkeleton->despose();
    if (content) ShareUtils::cleanShareContent(content.get());
    removeSelf();
}

PopupPtr create(const Params& p) {
    // The constructor is private and open only to this friend function, so make_shared cannot be
    // used.
    auto popup = std::shared_ptr<Popup>(new Popup());
    popup->name = "popup_defeatFriend";
    popup->params = p;
    // The sound, achievement, push and report belong to building, not to showing: each call of
    // create triggers all four again.
    Sounds::play(Sounds::winFriend);
    Aches::unlock(Aches::overtake);
    sendPush(p);
    firebase_analytics::reportEvent("popup_defeat", {{"level", std::to_string(p.levelNum)}});

    popup->content = Group::create(popup.get());
    popup->content->name = "defeatContent";
    Group* inner = popup->content.get();
    auto bg = Image::create("res2/popup/popup_red.png", 0, 0, inner);
    // Everything below is placed by fractions of h and w, so a missing background still needs a
    // size to lay out against.
    const double h = bg ? bg->height() : 1000, w = bg ? bg->width() : 760;
    const double cw = Display::get().contentWidth();
    // Fits the panel to 98% of the screen's width but enlarges it by no more than 1.1. With w 760,
    // a width of 720 gives 705.6 / 760, about 0.93, while 1000 would give 1.29 and is cut to 1.1.
    popup->xScale = popup->yScale = std::min(1.1, cw > 0 ? 0.98 * cw / w : 1.1);

    title(inner, -0.41 * h);
    popup->stage = Group::create(inner);
    popup->stage->name = "stage";
    popup->stage->y = kStageY;
    if (auto art = Image::create("res2/popup/defeat/popup_friendOvertake_bg.png", 0, 0,
                                 popup->stage.get())) {
        art->name = "stageArt";
        art->xScale = art->yScale = 4.2;
    }
    // Back to front: the winner's skeleton and tile, then the friend's, who starts in front.
    Group* stage = popup->stage.get();
    popup->winnerSkeleton = SpineUtils::loadSkeleton(kAtlas, "friendOvertake1b.json");
    stage->insert(popup->winnerSkeleton);
    // The params hold the places after the overtake, so each tile starts one place back. With
    // ranks 1 and 2 the winner's tile first shows 2 and the friend's 1.
    popup->winner = makeTile(stage, p.me, true, p.myRank + 1);
    popup->loserSkeleton = SpineUtils::loadSkeleton(kAtlas, "friendOvertake2b.json");
    stage->insert(popup->loserSkeleton);
    popup->friendTile = makeTile(stage, p.loser, false, p.loserRank - 1);

    // A raw pointer, because a strong one inside a view the popup owns would keep the popup alive
    // for good.
    Popup* self = popup.get();
    auto wire = [self](const SkeletonViewPtr& view, const char* bone, Tile& tile, bool isWinner) {
        view->name = isWinner ? "winnerSkeleton" : "loserSkeleton";
        view->speedUp(0.95);
        // Puts the tile on its bone at once. enterFromSide takes the present position as its end
        // point, so the wiring must come before the entrances.
        follow(*view, bone, *tile.group);
        std::weak_ptr<Group> weakTile = tile.group;
        // The listener belongs to the view, which goes with the popup.
        view->setOnUpdate([self, bone, weakTile, isWinner](const GroupPtr&) {
            auto t = weakTile.lock();
            SkeletonView* v = isWinner ? self->winnerSkeleton.get() : self->loserSkeleton.get();
            if (!t || !v) return;
            follow(*v, bone, *t);
            // Happens once, when the winner's tile grows past 0.85. The tile's scale is the bone's
            // times 0.95, so the bone has then passed about 0.895. The skeleton is raised before
            // the tile so that the tile stays over it.
            if (isWinner && self->frontSwaps == 0 && t->xScale > kFrontSwapScale) {
                ++self->frontSwaps;
                v->toFront();
                t->toFront();
            }
        });
    };
    wire(popup->winnerSkeleton, "Player1", popup->winner, true);
    wire(popup->loserSkeleton, "Player2", popup->friendTile, false);
    std::weak_ptr<Popup> weak = popup;
    // Makes the delayed start for either skeleton. The view is looked up when the timer fires,
    // since it may have been disposed of by then.
    auto starter = [weak](bool isWinner) {
        return [weak, isWinner] {
            auto pp = weak.lock();
            if (!pp) return;
            auto& view = isWinner ? pp->winnerSkeleton : pp->loserSkeleton;
            if (!view || view->disposed()) return;
            // A popup already on its way out (its exit still playing) starts nothing.
            if (auto c = pp->getPopup(); c && c->closing) return;
            pp->started[isWinner ? 0 : 1] = true;
            view->addAnimation("animation");
        };
    };
    // Both handles are kept because destroy cancels them.
    popup->winnerStart = performWithDelay(kSkeletonStartMs, starter(true), 1, popup);
    popup->loserStart = performWithDelay(kSkeletonStartMs, starter(false), 1, popup);

    // The entrances, then the ranks' change.
    enterFromSide(popup->winner.group, 200, 500);
    // The tile entrances last 550 and end at 1050 and 1450, before the skeletons start at 1500. A
    // later entrance would have the transition and follow both setting the same tile's place and
    // scale.
    enterFromSide(popup->friendTile.group, -200, 900);
    enterFromSide(popup->winner.rank, 100, 1100);
    enterFromSide(popup->friendTile.rank, 100, 1300);
    // The beat starts from the scales of that moment, after the entrances.
    performWithDelay(
        2900,
        [weak] {
            auto pp = weak.lock();
            if (!pp) return;
            comm_utils::oneBeatTransition(pp->winner.group, 0, 250, 1.14);
            comm_utils::oneBeatTransition(pp->friendTile.rank, 0, 250, 1.1);
        },
        1, popup);
    transition_color::fromtocolor(popup->winner.rank, std::string(kRankRed),
                                  std::string(kRankGreen), 400, 3000, "inOutQuad");
    transition_color::fromtocolor(popup->friendTile.rank, std::string(kRankGreen),
                                  std::string(kRankRed), 400, 3000, "inOutQuad");
    for (auto* tile : {&popup->winner, &popup->friendTile}) {
        // A tile whose arrow image did not load gives an empty pointer, and its timer then does
        // nothing.
        std::weak_ptr<Image> arrow = tile->arrow;
        performWithDelay(
            3100,
            [arrow] {
                auto a = arrow.lock();
                if (!a) return;
                // Made visible only as the growth begins; shown earlier, the arrow would stand at
                // full size before shrinking to its start scale.
                a->isVisible = true;
                transition::from(a, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                                     .time = 300,
                                     .easing = "inBack"});
            },
            1, popup);
    }
    if (popup->winner.light)
        transition::to(popup->winner.light,
                       {.props = {{"x", 220}}, .time = 600, .delay = 3200, .easing = "inOutSine"});
    performWithDelay(
        kRankSwitchMs,
        [weak] {
            auto pp = weak.lock();
            if (!pp) return;
            // Replaces the old places with those from params, 150 after the arrows appear at 3100.
            pp->winner.rank->setText(std::to_string(pp->params.myRank));
            pp->friendTile.rank->setText(std::to_string(pp->params.loserRank));
        },
        1, popup);

    auto congrats = line(inner, "مبروك !", 62, 0.075 * h);
    congrats->name = "congratsLine";
    auto passed = line(inner, "لقد إجتزت", 62, 0.145 * h);
    passed->name = "passedLine";
    popup->loserName = line(inner, nameOf(p.loser), 70, 0.22 * h);
    popup->loserName->name = "loserName";
    // The three lines follow each other at 2600, 3000 and 3500. Each takes 700, so the last is
    // complete at 4200, the same moment as kShareRowMs.
    growIn(congrats, 2600);
    growIn(passed, 3000);
    growIn(popup->loserName, 3500);

    // Added to the popup, not to content, and placed 110 below the panel's lower edge, so a shared
    // picture of content leaves the row out.
    popup->iconsGroup = comm_utils::getShareIcons(popup.get(), h / 2 + 110, w, kShareRowMs,
                                                  [weak](Group*, const std::string& network) {
                                                      if (auto pp = weak.lock()) pp->share(network);
                                                  });

    if (auto close = Image::create("res2/popup/bttnClose.png", 0, 0, popup.get())) {
        close->name = "popupClose";
        // The centre lies 0.4 of the icon's size inside the corner, so a tenth of it sticks out.
        // With w 760 and an icon 100 wide, x is 340 and its right edge 390, against the panel's
        // 380.
        close->x = w / 2 - 0.4 * close->width();
        close->y = -h / 2 + 0.4 * close->height();
        popup->closeIcon = close;
    }
    return popup;
}

} // namespace vendrix::popup_defeatFriend
