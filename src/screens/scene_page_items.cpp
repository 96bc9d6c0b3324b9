// The map page's items and what they hold: the two item pictures of a page in their opened or
// closed looks with their reveal, the fact popup of an opened item and the coins for reading it,
// the coins bar and the coins that fly to it, the page's chest with its coin prize, and the three
// secrets of the first book with their prize popup.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "backend/ShareUtils.h"
#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/comm/utils.h"
#include "core/comm/utils_screen.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/effects.h"
#include "engine/numbers.h"
#include "engine/runtime.h"
#include "engine/snapshot.h"
#include "engine/sprite.h"
#include "engine/transition.h"
#include "rewards/aches/Aches.h"
#include "screens/SessionVals.h"
#include "screens/bookData.h"
#include "screens/popup_trivia.h"
#include "screens/scene_page.h"
#include "ui/Sounds.h"
#include "ui/SpineUtils.h"
#include "ui/Toast.h"
#include "ui/colors.h"
#include "ui/kit_text.h"
#include "ui/sprites.h"
#include "ui/transition_color.h"

namespace vendrix::scene_page {

using namespace engine;
using nlohmann::json;

namespace {

// Set on the picture inside the tile, not on the item. Transitions that end at item alpha 1
// therefore still leave the picture at 0.9.
constexpr double kItemAlpha = 0.9;
constexpr double kScrollScale = 0.21;
constexpr double kChestSpeed = 1.38;
// Tries of the normal draw in chestPrizeCount before it settles for the mean.
constexpr int kNormalDraws = 10;
// Counts beyond this are no coin prize anyone configured; it keeps the arithmetic exact.
constexpr double kLargestCount = 1e12;
// Least, most, mean and variance, in the order chestPrizeCount reads them. It stands in when the
// configured rule is no list of at least two numbers.
const json kDefaultChestRule = {12, 30, 20, 15};

// Keeps "nothing stored" apart from a stored zero. The fact claims rely on that, while the chest
// turns an empty result into 0 itself.
std::optional<long long> settingInt(std::string_view key) {
    return jsonNumberTo<long long>(app_settings::get(key));
}

// The fallback covers a missing value only; a configured zero or negative number comes through, so
// callers check the range themselves.
long long remoteInt(app_configuration::Key key, long long fallback) {
    return app_configuration::getInt(key).value_or(fallback);
}

double held(double d) {
    return std::clamp(d, -kLargestCount, kLargestCount);
}

// Clamped before rounding so a huge configured number cannot overflow the integer; a value that
// cannot be rounded counts as 0.
long long wholeCount(double d) {
    return roundTo<long long>(held(d)).value_or(0);
}

// The numbers of a rule, or nothing when it is no list of numbers.
std::optional<std::vector<double>> ruleNumbers(const json& rule) {
    // One entry that is no number voids the whole list, so {12, "30"} gives nothing rather than a
    // shorter rule. An empty list gives an empty vector, which the caller has to reject by size.
    if (!rule.is_array()) return std::nullopt;
    std::vector<double> out;
    for (const auto& v : rule) {
        if (!v.is_number()) return std::nullopt;
        out.push_back(held(v.get<double>()));
    }
    return out;
}

// A whole number from lo to hi, each equally likely; the nearest whole number to lo when no
// whole number lies between them.
long long uniformWhole(double lo, double hi, const std::function<double()>& uniform) {
    // Fractional bounds shrink inwards, so 2.2 to 5.9 draws from 3, 4 and 5.
    const double first = std::ceil(lo), last = std::floor(hi);
    if (first > last) return wholeCount(lo);
    const double u = std::clamp(uniform(), 0.0, 1.0);
    // With bounds 2 and 5 there are four numbers, and u = 0.5 gives 2 + floor(0.5 * 4) = 4. At u =
    // 1 the sum would be 6, so the min pulls it back to 5.
    return wholeCount(std::min(first + std::floor(u * (last - first + 1)), last));
}

// Both colours of an item picture tween from one look to another.
void tweenLook(const MapItemPtr& item, const ItemLook& from, const ItemLook& to, double time,
               double delay, EasingRef ease = {}) {
    if (!item || !item->picture || !item->tile) return;
    // The tweens can outlast the item, so their setters hold it weakly and do nothing once it is
    // gone.
    std::weak_ptr<MapItem> wi = item;
    // Makes the setter for one of the two colours. The dark and light tweens run side by side and
    // each writes its own field, so neither overwrites the other's progress.
    auto write = [wi](bool dark) {
        return [wi, dark](double r, double g, double b) {
            auto it = wi.lock();
            if (!it || !it->picture) return;
            if (auto* f = it->picture->effect.stage(FilterKind::Duotone))
                (dark ? f->darkColor : f->lightColor) =
                    Color{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1};
            // The picture is seen through a snapshot, so a new filter colour stays invisible until
            // the tile is drawn again.
            it->redraw();
        };
    };
    // The tweens run on the tile, which is on the screen; the picture is only drawn into it.
    transition_color::fromtocolor(item->tile, from.dark, to.dark, time, delay, ease, {},
                                  write(true));
    transition_color::fromtocolor(item->tile, from.light, to.light, time, delay, ease, {},
                                  write(false));
}

// The secret found: its number joins the list (once) and the achievement counts the list.
void recordSecret(int n) {
    // The achievement gets the length of the list, not the number of the secret: finding 3 after 1
    // reports two, and a repeat returns before anything is written.
    auto found = popup_trivia::revealedSecrets();
    if (std::find(found.begin(), found.end(), n) != found.end()) return;
    found.push_back(n);
    app_settings::set(app_settings::secretRevealed, json(found));
    Aches::unlock(Aches::secrets, static_cast<double>(found.size()));
}

// Both points must be in the same coordinates; the callers convert to those of the page group
// first.
double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A message bubble of the map. Its text keeps the given size when it fits the frame; the Arabic
// faces run taller than the frames were drawn for, so a longer text takes a smaller size and, if
// that is not enough, a taller frame.
std::shared_ptr<GameMessage::Bubble> mapBubble(GameMessage::Options o) {
    constexpr double kSmallest = 40, kMargin = 40;
    // Up to three bubbles are built one after another, because the text height is known only once
    // the text is laid out. A frame 220 high leaves 180 for the text.
    auto b = GameMessage::create(o);
    if (!b->text || b->text->height() <= o.height - kMargin) return b;
    // The rejected bubble already hangs under the parent and would stay visible behind its
    // replacement.
    b->removeSelf();
    o.fSize = kSmallest;
    b = GameMessage::create(o);
    if (!b->text || b->text->height() <= o.height - kMargin) return b;
    b->removeSelf();
    // The frame grows to fit the text at the small size: a text 200 high gets a frame of 240.
    // Callers that place the bubble must therefore ask for its real height.
    o.height = b->text->height() + kMargin;
    return GameMessage::create(o);
}

// Where a bubble about an item stands: above the item, else below it or to a side, where it
// covers neither item nor the current spot and the fewest other spots, so they still take taps.
Point hintPlace(const PageGroup& group, const MapItem& item, int currentSpot, double w, double h) {
    struct Box {
        double x0, y0, x1, y1;
        // The margin widens the box on four sides, so a spot whose centre lies just outside the
        // bubble still counts as covered.
        bool holds(double x, double y, double margin) const {
            return x > x0 - margin && x < x1 + margin && y > y0 - margin && y < y1 + margin;
        }
        // Strict comparisons, so boxes that merely share an edge do not meet.
        bool meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    };
    // Uses baseScale, not the current scale, because the items may be in the middle of their
    // reveal when a bubble is placed. An item without a picture counts as 200 by 200.
    auto boxOf = [](const MapItem& it) {
        const double hw = it.baseScale * (it.picture ? it.picture->width() : 200) / 2;
        const double hh = it.baseScale * (it.picture ? it.picture->height() : 200) / 2;
        return Box{it.x - hw, it.y - hh, it.x + hw, it.y + hh};
    };
    const Box own = boxOf(item);
    // The horizontal range starts from 0, so it contains 0 even when the spots lie to one side of
    // it.
    double minX = 0, maxX = 0;
    for (const auto& p : group.layout.levelsPos) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    const double gap = 12;
    // The order is the preference: above, below, left, right. A later place wins only with a
    // strictly lower cost.
    const Point tries[] = {{item.x, own.y0 - gap - h / 2},
                           {item.x, own.y1 + gap + h / 2},
                           {own.x0 - gap - w / 2, item.y},
                           {own.x1 + gap + w / 2, item.y}};
    Point best = tries[0];
    int bestCost = std::numeric_limits<int>::max();
    for (Point t : tries) {
        // Lets the bubble reach 60 past the outermost spots. With spots from -300 to 300 and a
        // width of 500, the centre stays within -110 and 110. The inner max keeps the upper bound
        // from falling below the lower one when the spots span less than the bubble, which
        // std::clamp does not allow. The shift may push a side place over the item; the cost below
        // accounts for that.
        t.x = std::clamp(t.x, minX + w / 2 - 60, std::max(minX + w / 2 - 60, maxX - w / 2 + 60));
        const Box b{t.x - w / 2, t.y - h / 2, t.x + w / 2, t.y + h / 2};
        int cost = 0, spot = 0;
        // Spots are numbered from 1 in layout order, hence the increment before the test. Covering
        // the current spot costs 10 and another spot 1, so a place over three ordinary spots still
        // beats one over the current spot.
        for (const auto& p : group.layout.levelsPos)
            if (++spot, b.holds(p.x, p.y, 45)) cost += spot == currentSpot ? 10 : 1;
        // Overlapping the item the bubble speaks of costs 10, the page's other item 2.
        for (const auto& other : group.items)
            if (other && b.meets(boxOf(*other))) cost += other.get() == &item ? 10 : 2;
        if (cost < bestCost) {
            best = t;
            bestCost = cost;
        }
    }
    return best;
}

} // namespace

// ---- rules ----

bool itemOpened(PagePlace place, int openingSpot, int s) {
    // Strictly below on the home page: an item whose opening spot is the current one starts
    // closed, so that showItems can play its opening. With s = 5, spot 4 is opened and spot 5 is
    // not yet.
    return place == PagePlace::Before || (place == PagePlace::Home && openingSpot < s);
}

bool itemRevealed(PagePlace place, int openingSpot, int s) {
    // Differs from itemOpened just at openingSpot == s, where the item is revealed but not yet
    // opened. Pages after the current one have neither.
    return place == PagePlace::Before || (place == PagePlace::Home && openingSpot <= s);
}

// An empty result means the item gets no tap area and no scroll, so there is nothing to read and
// nothing to pay.
std::optional<TriviaData::Fact> itemFact(int book, int factIndex) {
    auto fact = TriviaData::getTriviaForItem(book, factIndex);
    // A blank text would open an empty popup that still pays for reading it.
    if (!fact || fact->text.find_first_not_of(" \t\r\n\f\v") == std::string::npos)
        return std::nullopt;
    return fact;
}

ChestState chestState(long long current, long long lastLevel, long long collected) {
    // Reaching the last level is enough. With lastLevel 20, level 19 is Ahead, and level 20 is
    // Claimable while collected is below 20 and Collected from 20 on. The stored value is the
    // highest last level paid, so one number covers the earlier chests too.
    if (current < lastLevel) return ChestState::Ahead;
    return collected < lastLevel ? ChestState::Claimable : ChestState::Collected;
}

long long chestPrizeCount(const json& rule, const std::function<double()>& uniform) {
    // A rule of four numbers draws from a normal distribution cut to its bounds; any other length
    // from two up draws evenly between the first two. A bad or short rule is replaced as a whole
    // by the default, not patched entry by entry.
    auto numbers = ruleNumbers(rule);
    if (!numbers || numbers->size() < 2) numbers = ruleNumbers(kDefaultChestRule);
    const auto& v = *numbers;
    // The two bounds may come in either order.
    const double least = std::min(v[0], v[1]), most = std::max(v[0], v[1]);
    if (v.size() != 4) return uniformWhole(least, most, uniform);
    const double mean = v[2], variance = v[3];
    for (int draw = 0; draw < kNormalDraws; ++draw) {
        // u1 in (0, 1], so its logarithm is finite.
        const double u1 = 1 - uniform(), u2 = uniform();
        // The Box-Muller transform turns two uniform numbers into a normal one, then rounds up.
        // With mean 20 and variance 15, u1 = 0.607 and u2 = 0 give sqrt(15) + 20 = 23.87, so 24.
        const double x = std::ceil(
            std::sqrt(-2 * variance * std::log(u1)) * std::cos(2 * std::numbers::pi * u2) + mean);
        // Draws outside the bounds are thrown away, not clamped, so that the prizes do not pile up
        // at the ends. A negative variance puts a negative number under the root; the NaN fails
        // the finite test and the loop runs on to the fallback.
        if (std::isfinite(x) && x >= least && x <= most) return wholeCount(x);
    }
    // Every draw missed: the mean, as a whole number within the bounds.
    const double first = std::ceil(least), last = std::floor(most);
    if (first > last) return wholeCount(least);
    // A mean outside the bounds is pulled to the nearest whole number inside: with bounds 12.5 and
    // 30, a mean of 5 pays 13.
    return wholeCount(std::clamp(std::round(mean), first, last));
}

void MapItem::setLook(const ItemLook& look) {
    // Sets the colours at once, without a tween. A colour tween still running on the tile would
    // write over them on its next step, so startSecret3Drag cancels the tile's tweens first.
    if (!picture) return;
    if (auto* f = picture->effect.stage(FilterKind::Duotone)) {
        f->darkColor = colors::toRGB(look.dark);
        f->lightColor = colors::toRGB(look.light);
    }
    redraw();
}

// ---- the items of a page ----

MapItemPtr ScenePage::itemOnScreen(int i) const {
    // Takes the item number from 1, while the array counts from 0. A removed item counts as
    // absent, so callers need only the null check.
    if (!pageGroup || i < 1 || i > 2) return nullptr;
    auto item = pageGroup->items[static_cast<size_t>(i - 1)];
    return item && !item->isRemoved() ? item : nullptr;
}

MapItemPtr ScenePage::buildItem(PageGroup& group, const pageData::PageLayout& layout, int i) {
    // A layout may name fewer than two items; the slot then stays null, as it does when the
    // picture cannot be created. Code that walks the group's items has to expect that.
    if (static_cast<size_t>(i) > layout.items.size()) return nullptr;
    auto item = std::shared_ptr<MapItem>(new MapItem());
    item->name = "item_" + std::to_string(i);
    item->index = i;
    item->key = layout.items[static_cast<size_t>(i - 1)];
    // Created without a parent because it goes into the snapshot's group below, not straight into
    // the item.
    item->picture = Image::create("res2/map/items/" + item->key + ".png", 0, 0);
    if (!item->picture) return nullptr;
    item->picture->name = "itemPicture";
    item->picture->alpha = kItemAlpha;
    // setLook and tweenLook look up this filter stage and change no colour without it, so it must
    // be set before the first look.
    item->picture->effect.set("duotone");
    item->tile = Snapshot::create(item->picture->width(), item->picture->height(), item.get());
    item->tile->name = "itemTile";
    item->tile->group().insert(item->picture);
    const auto at = pageData::itemPlacement(layout, i, item->picture->height());
    item->x = at.x;
    item->y = at.y;
    // The resting scale, kept apart since the reveal, the beating and the drop into the chest
    // change xScale and yScale. Later animations multiply from this value instead of from a scale
    // caught in mid-flight.
    item->baseScale = at.scale;
    item->xScale = item->yScale = at.scale;
    item->openingSpot = layout.itemLevel[static_cast<size_t>(i - 1)];
    // Counts within the book, two items to a page: item 2 of page 3 is fact 6. It is used to look
    // up the text.
    item->factIndex = (layout.pageNum - 1) * 2 + i;
    // The same count, but from totalPageNum, and it is the number compared with the stored
    // triviaLastClaimed. A total page of 12 gives its first item 23. Mixing it up with factIndex
    // would hand out or withhold scrolls wrongly.
    item->claimIndex = (bookData::totalPageNum(layout.book, layout.pageNum) - 1) * 2 + i;
    // Over the path, under the spots and the heads.
    group.insert(group.path ? 2 : 1, item);
    return item;
}

void ScenePage::showItems(PageGroup& group, const pageData::PageLayout& layout, bool forward) {
    const int s = currentSpotOn(layout);
    const PagePlace place = group.page < myCurrPage    ? PagePlace::Before
                            : group.page == myCurrPage ? PagePlace::Home
                                                       : PagePlace::After;
    // A running delay in milliseconds that staggers the two items. Each branch adds its share, so
    // the second item starts later than the first.
    double d = forward ? 450 : 300;
    // Ends up as the last revealed item of the home page that has a fact, so item 2 wins over item
    // 1 and at most one scroll is given per page.
    MapItemPtr candidate;
    double candidateAt = 0;
    auto tok = token();
    for (int i = 1; i <= 2; ++i) {
        auto item = buildItem(group, layout, i);
        if (!item) continue;
        group.items[static_cast<size_t>(i - 1)] = item;
        const double base = item->baseScale;
        // The starting look is set before the transitions are queued, as their delays would
        // otherwise show the item in the wrong colours.
        item->opened = itemOpened(place, item->openingSpot, s);
        item->setLook(item->opened ? kOpenedLook : kClosedLook);
        if (!itemRevealed(place, item->openingSpot, s)) {
            // Still closed: it unfolds and has no tap.
            transition::from(item, {.props = {{"xScale", 0.15 * base}, {"alpha", 0.05}},
                                    .time = 850,
                                    .delay = d + 300,
                                    .easing = "outBack"});
            d += 530;
            continue;
        }
        std::weak_ptr<MapItem> wi = item;
        // Shrinks from 1.15 of the resting scale. Going forward with both items revealed, d is 450
        // and then 1250, so the scaling starts at 0 and at 750; the max keeps the first delay from
        // becoming -50.
        transition::from(item, {.props = {{"xScale", 1.15 * base}, {"yScale", 1.15 * base}},
                                .time = 1000,
                                .delay = std::max(d - 500, 0.0),
                                .easing = "inBack",
                                .onComplete = [wi, base] {
                                    // The beating starts after the entry has finished, since both
                                    // drive the item's scale.
                                    if (auto it = wi.lock())
                                        comm_utils::smoothBeating(it, 0, 0.03 * base, 400, true,
                                                                  10);
                                }});
        transition::from(
            item, {.props = {{"alpha", 0.05}}, .time = 900, .delay = std::max(d - 600, 0.0)});
        // Raised before the opening tween and the scroll use it, so both are timed from the end of
        // this item's share. A first item going forward has d = 1250 here and opens its colours at
        // 750.
        d += 800;
        if (place == PagePlace::Home && item->openingSpot == s) {
            // It opens at the current level.
            item->opened = true;
            tweenLook(item, kClosedLook, kOpenedLook, 800, d - 500, "inOutQuad");
        }
        // Looked up for revealed items alone; onItemTap refuses an item whose fact is empty.
        item->fact = itemFact(myCurrBook, item->factIndex);
        if (!item->fact) continue;
        // The area hangs under the item, so it moves and scales with it, and makeItemDraggable can
        // remove it without touching the picture.
        item->touchArea =
            comm_utils::addTouchArea({.object = item->tile,
                                      .parent = item.get(),
                                      .noSound = true,
                                      .onTap = [this, tok, wi](const DisplayObjectPtr&) {
                                          if (!tok.alive() || isHiding) return true;
                                          if (auto it = wi.lock()) onItemTap(it);
                                          return true;
                                      }});
        if (item->touchArea) item->touchArea->name = "itemTap_" + std::to_string(i);
        // Items of earlier pages can still be read, but they do not get a scroll and so pay
        // nothing.
        if (place == PagePlace::Home) {
            candidate = item;
            candidateAt = d;
        }
    }
    if (!candidate) return;
    const auto claimed = settingInt(app_settings::triviaLastClaimed);
    // Claims grow with the page, so one number is enough: with 22 stored, item 23 gets a scroll,
    // and once 23 is stored the page shows none when it is built again.
    if (!claimed || *claimed < candidate->claimIndex) giveScroll(group, candidate, candidateAt);
}

void ScenePage::giveScroll(PageGroup& group, const MapItemPtr& item, double at) {
    auto scroll = Image::create("res2/map/scroll2.png", 0, 0, item.get());
    if (!scroll) return;
    scroll->name = "scroll";
    scroll->xScale = scroll->yScale = kScrollScale;
    const double pw = item->picture->width(), ph = item->picture->height();
    // In the item's own coordinates, whose origin is the picture's centre: a picture 400 by 300
    // gets its scroll at (-100, 75), towards the lower left.
    scroll->x = -pw / 4;
    scroll->y = ph / 4;
    // The scroll is also the mark that reading still pays: afterFact gives coins only to an item
    // that has one.
    item->scroll = scroll;
    std::weak_ptr<Image> ws = scroll;
    transition::from(scroll, {.props = {{"alpha", 0}, {"yScale", 0.01}},
                              .time = 350,
                              .delay = at,
                              .easing = "outBack",
                              .onComplete = [ws] {
                                  if (auto sc = ws.lock())
                                      comm_utils::beatTransition2(sc, 900, 0, 10, 100, 1.05, true);
                              }});
    // Until a first fact was opened, a bubble tells what the scroll is for.
    if (!app_settings::get(app_settings::triviaLastClaimed).is_null()) return;
    // Built without its own animation, because it must be measured and placed first; show() below
    // brings it in together with the scroll.
    auto hint = mapBubble({.parent = &group,
                           .width = 500,
                           .height = 220,
                           .text = kReadHintText,
                           .fSize = 48,
                           .noAnim = true,
                           .clickToContinue = true});
    hint->name = "readHint";
    // The real height is passed instead of 220, since mapBubble may have made the frame taller for
    // a long text.
    const Point place =
        hintPlace(group, *item, currentSpotOn(group.layout), 500, hint->contentHeight());
    hint->x = place.x;
    hint->y = place.y;
    hint->show({.delay = at, .time = 600, .onPlace = true});
    // Kept on the page group so that the first tap on an item can hide it.
    group.readHint = hint;
}

void ScenePage::openItem(int i) {
    auto item = itemOnScreen(i);
    if (!item || !item->tile) return;
    // The pulse runs on the tile while the beating runs on the item, so the two scales multiply
    // instead of fighting over one property.
    auto pic = item->tile;
    const double sx = pic->xScale, sy = pic->yScale;
    auto scaleTo = [&](double f, double time, double delay) {
        transition::to(
            pic, {.props = {{"xScale", f * sx}, {"yScale", f * sy}}, .time = time, .delay = delay});
    };
    // Four tweens end to end: a slight dip until 100 ms, back at 200, a swell to 1.05 until 450
    // and back to rest at 700. A change to one duration has to move the delays after it.
    scaleTo(0.99, 100, 0);
    scaleTo(1, 100, 100);
    scaleTo(1.05, 250, 200);
    scaleTo(1, 250, 450);
    // An item already opened just pulses. That matters for the first secret, where both the
    // message and the found item may open item 2.
    if (!item->opened) tweenLook(item, kClosedLook, kOpenedLook, 500, 0);
    item->opened = true;
}

// ---- reading a fact ----

void ScenePage::onItemTap(const MapItemPtr& item) {
    // An item being dragged or already in the chest belongs to the third secret and no longer
    // opens its fact.
    if (!item || !item->fact || item->draggable || item->inChest) return;
    // With this session mark set, the tap pays the second secret instead of opening the fact. The
    // mark is cleared first, so the next tap reads the fact as usual.
    if (SessionVals::get(popup_trivia::kRevealed1)) {
        SessionVals::set(popup_trivia::kRevealed1, nullptr);
        showSecretRevealPopup(std::make_shared<Prize>(Prize::Options{
                                  .type = Prize::Coins,
                                  .count = remoteInt(app_configuration::secretRevealCoins, 15)}),
                              2);
        return;
    }
    // A popup that is still open blocks a second one; one that is already closing does not.
    if (triviaPopup && !triviaPopup->gone() && !triviaPopup->closing) return;
    auto* group = dynamic_cast<PageGroup*>(item->parent());
    if (group && group->readHint) {
        // Its ask is done: the fact is opening.
        group->readHint->hide({.onPlace = true});
        group->readHint = nullptr;
    }
    auto content = popup_trivia::create(
        {.itemImage = "res2/map/items/" + item->key + ".png",
         .title = item->fact->title ? item->fact->title : std::optional<std::string>(kFactTitle),
         .triviaText = item->fact->text,
         .pageNum = group ? group->page : currPageNumber});
    // The claim stands as soon as the fact opens, whatever happens next.
    const auto claimed = settingInt(app_settings::triviaLastClaimed);
    // Written only when it grows, so reading a fact on an earlier page does not lower the claim
    // and bring back scrolls for later ones.
    if (!claimed || *claimed < item->claimIndex)
        app_settings::set(app_settings::triviaLastClaimed, item->claimIndex);
    // Taken when the popup is requested; afterFact compares it with the closing time to tell
    // reading from a quick glance.
    const double openedAt = Clock::get().nowMs();
    auto tok = token();
    std::weak_ptr<MapItem> wi = item;
    triviaPopup = comm_utils::showPopup(
        content, {.openSound = Sounds::trivia, .onClosed = [this, tok, wi, openedAt](auto) {
                      if (!tok.alive() || isHiding) return;
                      if (auto it = wi.lock()) afterFact(it, openedAt);
                  }});
}

void ScenePage::afterFact(const MapItemPtr& item, double openedAt) {
    // Handled before the reading time is checked, so the third secret starts however briefly the
    // fact was open.
    if (SessionVals::get(popup_trivia::kRevealed2)) {
        SessionVals::set(popup_trivia::kRevealed2, nullptr);
        startSecret3Drag();
    }
    // The fact must have been open for longer than kReadingMs. Closing it sooner keeps the scroll,
    // so the same item can be read again and still pay while this page stands. An item without a
    // scroll pays nothing.
    if (Clock::get().nowMs() - openedAt <= kReadingMs || !item->scroll || item->isRemoved()) return;
    auto scroll = item->scroll;
    // Taken off the item before paying, so a second reading finds no scroll and the coins are paid
    // once.
    item->scroll = nullptr;
    const long long least = remoteInt(app_configuration::triviaMinCoins, 2);
    const long long most = remoteInt(app_configuration::triviaMaxCoins, 3);
    // The two limits are configured separately and may contradict each other; a reversed or
    // non-positive range pays nothing, and the scroll still folds away.
    if (most > 0 && least <= most) {
        const long long n = Clock::get().randomInt(least, most);
        if (n > 0) {
            // Measured now, because the scroll folds and is removed while the bar and the coins
            // are still moving.
            const Point from = scroll->localToContent(0, 0);
            // Booked before the animation starts, so payOwedCoins can settle the rest if the page
            // leaves midway. With n = 3, each landed coin takes one off.
            readingCoinsOwed += n;
            std::weak_ptr<ScenePage> self =
                std::static_pointer_cast<ScenePage>(Composer::get().getScene(kName));
            showCoinsBar([self, from, n] {
                // One point for each coin, all at the scroll's place; AddCoins pays one coin per
                // point.
                if (auto p = self.lock(); p && !p->isHiding)
                    p->AddCoins(std::vector<Point>(static_cast<size_t>(n), from));
            });
        }
    }
    std::weak_ptr<Image> ws = scroll;
    transition::to(scroll, {.props = {{"yScale", 0.01}},
                            .time = 300,
                            .delay = 1000,
                            .easing = "inBack",
                            .onComplete = [ws] {
                                if (auto sc = ws.lock()) sc->removeSelf();
                            }});
}

// ---- the coins bar and the coins that fly to it ----

void ScenePage::showCoinsBar(std::function<void()> done) {
    const auto& d = Display::get();
    // The bar is built on first use and again after hideCoinsBar has removed it; the pointer
    // outlives the removal, hence the second test.
    if (!coinsGroup || coinsGroup->isRemoved()) {
        coinsGroup = Group::create(view().get());
        coinsGroup->name = "coinsBar";
        coinsIcon = Image::create("res2/gameplay/header/coin.png", 0, 0, coinsGroup.get());
        const double iw = coinsIcon ? coinsIcon->width() : 100;
        const double ih = coinsIcon ? coinsIcon->height() : 100;
        coinsText = newDText({.text = std::to_string(coinsManager::coins()),
                              .font = kit_text::fontOf(app_consts::numFont),
                              .fontSize = 80,
                              .parent = coinsGroup.get(),
                              .anchorX = 0});
        coinsText->name = "coinsText";
        coinsText->x = iw / 2 + 12;
        // The resting height is stored so that repeated calls return to the same place instead of
        // starting from wherever an animation left the bar.
        coinsBarY = d.safeAreaTop + ih / 2 + 12;
        // The icon is centred on the group's origin and the number runs to its right, so the
        // group's position depends on its width and is set after the text exists.
        coinsGroup->x = d.contentCenterX() + 0.25 * coinsGroup->contentWidth();
    }
    // Stops a hide in progress, whose completion would remove the bar. The resets below undo
    // whatever shrinking and fading it had already done.
    transition::cancel(coinsGroup);
    coinsGroup->alpha = 1;
    coinsGroup->xScale = coinsGroup->yScale = 1;
    coinsGroup->y = coinsBarY;
    coinsText->setText(std::to_string(coinsManager::coins()));
    coinsGroup->toFront();
    auto tok = token();
    // A "from" transition ends at the values the bar has now, so the resting state must be set
    // before this call. The bar has settled and done runs 800 ms after it, which gives the coins a
    // still target.
    transition::from(
        coinsGroup,
        {.props = {{"y", coinsBarY - 200}, {"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
         .time = 500,
         .delay = 300,
         .easing = "outBack",
         .onComplete = [this, tok, done = std::move(done)] {
             if (!tok.alive() || isHiding) return;
             if (done) done();
         }});
}

void ScenePage::hideCoinsBar() {
    if (!coinsGroup || coinsGroup->isRemoved()) return;
    // Held weakly, as the page can drop the bar during the half second of waiting.
    std::weak_ptr<Group> wg = coinsGroup;
    transition::cancel(coinsGroup);
    transition::to(coinsGroup, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                                .time = 300,
                                .delay = 500,
                                .easing = "inBack",
                                .onComplete = [wg] {
                                    if (auto g = wg.lock()) g->removeSelf();
                                }});
}

void ScenePage::AddCoins(const std::vector<Point>& points) {
    // Shared by the callbacks of the coins, which outlive this call. It counts the coins still in
    // sight, and the bar leaves when it reaches 0. With no points nothing counts down and the bar
    // stays, so callers pass at least one.
    auto left = std::make_shared<size_t>(points.size());
    auto tok = token();
    auto landed = [this, tok, left] {
        if (!tok.alive() || isHiding) return;
        // Lowered together with the payment, so that payOwedCoins covers just the coins that have
        // not landed. The test keeps it from going below 0 for coins that were not booked as
        // reading coins.
        if (readingCoinsOwed > 0) --readingCoinsOwed;
        coinsManager::update({.coins = 1}, std::string(kCoinSource));
        if (coinsText && !coinsText->isRemoved()) {
            coinsText->setText(std::to_string(coinsManager::coins()));
            comm_utils::oneBeatTransition(coinsGroup, 0, 150, 1.1);
        }
    };
    // Kept apart from landed because a coin pays on arrival but needs another 100 ms to shrink;
    // the bar should not leave before the last one has vanished.
    auto gone = [this, tok, left] {
        if (!tok.alive() || isHiding) return;
        if (--*left == 0) hideCoinsBar();
    };
    for (size_t k = 0; k < points.size(); ++k) {
        const Point at = points[k];
        auto coin = coins_flip::showSprite(view().get(), at.x, at.y);
        // Without a sprite there is nothing to fly, but the coin is still paid and counted off.
        if (!coin) {
            landed();
            gone();
            continue;
        }
        coin->name = "flyingCoin";
        coin->play();
        std::weak_ptr<Sprite> wc = coin;
        // Runs when the coin has popped in. The target is read here and not earlier, so it is the
        // place the icon has at take-off.
        auto fly = [this, tok, wc, at, landed, gone] {
            auto c = wc.lock();
            if (!c || !tok.alive() || isHiding) return;
            if (!coinsIcon || coinsIcon->isRemoved()) {
                // No bar to fly to: the coin is paid where it is.
                c->removeSelf();
                landed();
                gone();
                return;
            }
            // The icon sits in the bar's group and the coin in the view, so its centre goes
            // through content coordinates to the view's own.
            const Point target = view()->contentToLocal(coinsIcon->localToContent(0, 0));
            // A short step back before the flight, relative to where the coin is. From (100, 800)
            // to (600, 100) it moves by -20 and +35, away from the target.
            transition::to(
                c, {.props = {{"x", -0.04 * (target.x - at.x)}, {"y", -0.05 * (target.y - at.y)}},
                    .time = 200,
                    .easing = "inOutSine",
                    .delta = true});
            // Starts 100 ms after the step back has ended, so two tweens do not drive x and y at
            // once.
            transition::to(c, {.props = {{"x", target.x}, {"y", target.y}},
                               .time = 900,
                               .delay = 300,
                               .easing = "inOutSine",
                               .onComplete = [wc, landed, gone] {
                                   // Paid before the sprite is checked, so the coin counts even if
                                   // its picture is already gone.
                                   landed();
                                   auto cc = wc.lock();
                                   if (!cc) return;
                                   transition::to(
                                       cc,
                                       {.props = {{"xScale", 0.01}, {"yScale", 0.01}, {"alpha", 0}},
                                        .time = 100,
                                        .onComplete = [wc, gone] {
                                            if (auto x = wc.lock()) x->removeSelf();
                                            gone();
                                        }});
                               }});
        };
        // Coins leave 150 ms apart: the third, with k = 2, appears after 300 ms.
        transition::from(coin, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                                .time = 100,
                                .delay = static_cast<double>(k) * 150,
                                .easing = comm_utils::overShoot,
                                .onComplete = fly});
    }
}

void ScenePage::payOwedCoins() {
    // Coins already earned for reading are the player's, also when the page leaves before they
    // landed.
    if (readingCoinsOwed <= 0) return;
    const long long owed = readingCoinsOwed;
    // Cleared before paying, so a repeated call finds nothing owed. Coins still in the air pay
    // nothing once isHiding is set, so a payout made then does not count them twice.
    readingCoinsOwed = 0;
    coinsManager::update({.coins = owed}, std::string(kCoinSource));
}

// ---- the chest ----

void ScenePage::showChest(const SkeletonViewPtr& chest, const pageData::PageLayout& layout) {
    if (!chest || chest->disposed()) return;
    auto* group = dynamic_cast<PageGroup*>(chest->parent());
    if (!group) return;
    const long long collected = settingInt(app_settings::collectedChest).value_or(0);
    // Worked out afresh on each call from the current level and the stored claim; a chest whose
    // prize was not granted comes out Claimable again.
    const auto state = chestState(curLevel, layout.lastLevel, collected);
    group->chestState = state;
    // Stops what an earlier call started and restores the resting values, because the "from"
    // transitions below end at whatever the chest has now.
    transition::cancel(chest);
    chest->alpha = 1;
    chest->xScale = chest->yScale = 1;
    switch (state) {
    case ChestState::Claimable: {
        std::weak_ptr<SkeletonView> wc = chest;
        transition::from(chest, {.props = {{"alpha", 0.01}, {"yScale", 0.75}},
                                 .time = 600,
                                 .delay = 650,
                                 .easing = "outBack",
                                 .onComplete = [wc] {
                                     // The skeleton may have been disposed of during the 650 ms
                                     // delay and the 600 ms entry.
                                     auto c = wc.lock();
                                     if (!c || c->disposed()) return;
                                     Sounds::play(Sounds::chestOpen2, 450);
                                     c->speedUp(kChestSpeed);
                                     c->addAnimation("claim");
                                     c->addAnimation("idle", true, 2.5);
                                 }});
        break;
    }
    case ChestState::Collected:
        transition::to(chest,
                       {.props = {{"alpha", 0.6}}, .time = 500, .delay = 250, .easing = "outBack"});
        break;
    case ChestState::Ahead:
        transition::from(
            chest, {.props = {{"yScale", 0.25}}, .time = 600, .delay = 950, .easing = "outBack"});
        transition::from(chest, {.props = {{"alpha", 0}}, .time = 420, .delay = 950});
        break;
    }
    // A second call on the same chest refreshes its state but must not add another listener, or
    // one tap would be handled twice.
    if (group->chestTap) return;
    // The tap stays on the chest; whether it pays is decided at the tap.
    std::weak_ptr<SkeletonView> wc = chest;
    auto tok = token();
    const long long last = layout.lastLevel;
    chest->addEventListener("tap", [this, tok, wc, last](Event&) {
        auto c = wc.lock();
        if (!tok.alive() || isHiding || !c) return false;
        auto* g = dynamic_cast<PageGroup*>(c->parent());
        // The state is read from the group at the tap, so a later showChest takes effect without a
        // new listener. chestOpened stops a second prize while the first popup is still up.
        if (!g || g->chestState != ChestState::Claimable || g->chestOpened) return false;
        openChest(c, last);
        return true;
    });
    group->chestTap = true;
}

void ScenePage::openChest(const SkeletonViewPtr& chest, long long lastLevel) {
    auto* group = dynamic_cast<PageGroup*>(chest->parent());
    if (!group) return;
    // Opened for this page now; the claim is written with the prize, so a kill before it is
    // granted offers the chest again.
    group->chestOpened = true;
    // Has to come before the popup options are filled: it creates the icon and the text that they
    // point to.
    showCoinsBar();
    // A missing setting becomes a null value, which chestPrizeCount answers with the default rule.
    const json rule = app_configuration::get(app_configuration::chestPrize).value_or(json());
    auto& clock = Clock::get();
    const long long count = chestPrizeCount(rule, [&clock] { return clock.random(); });
    auto prize = std::make_shared<Prize>(Prize::Options{.type = Prize::Coins, .count = count});
    PrizePopupOptions o;
    o.prize = prize;
    o.height = 700;
    o.animPrize = true;
    o.prizeTarget = coinsIcon;
    std::weak_ptr<DText> wt = coinsText;
    o.onGranted = [wt, lastLevel](const coinsManager::CoinsChange& change) {
        // Read again at the grant and only raised: with 40 stored, a chest for level 20 leaves 40.
        // Writing the smaller number would reopen chests that were already paid.
        const long long held = settingInt(app_settings::collectedChest).value_or(0);
        app_settings::set(app_settings::collectedChest, std::max(held, lastLevel));
        if (auto t = wt.lock(); t && !t->isRemoved() && change.coins)
            t->setText(std::to_string(coinsManager::coins()));
    };
    auto content = popup_prize::create(std::move(o));
    chest->addAnimation("idle", true);
    auto tok = token();
    chestPopup = comm_utils::showPopup(
        content, {.openSound = Sounds::prizePopup, .onTotallyClosed = [this, tok] {
                      // With the page gone its members must not be touched, so the token is tested
                      // first; while it is merely hiding, the popup is released but the bar is
                      // left alone.
                      if (!tok.alive()) return;
                      chestPopup = nullptr;
                      if (!isHiding) hideCoinsBar();
                  }});
    // The bar stays in sight over the popup's dimming: the prize flies to it.
    if (coinsGroup) coinsGroup->toFront();
}

// ---- the secrets ----

void ScenePage::armSecret1(const PageGroup& group) {
    // Armed on the player's own page, in book 1, at level 13 or 14, and just until secret 1 is
    // recorded. In other cases the arm is reset to Off, so nothing carries over from the page
    // shown before.
    const bool armed = group.page == myCurrPage && myCurrBook == 1 &&
                       (curLevel == 13 || curLevel == 14) && !popup_trivia::isSecretRevealed(1);
    revealingSecret = armed ? SecretArm::Armed : SecretArm::Off;
    m_secret1Found = false;
}

void ScenePage::revealItemSecret() {
    if (isHiding || revealingSecret == SecretArm::Off || !pageGroup) return;
    auto heads = pageGroup->heads;
    // The message is placed by the player's head, so without ready heads the whole call is put off
    // and runs again from the callback, testing its conditions anew.
    if (!heads || heads->cleared()) {
        std::weak_ptr<ScenePage> self =
            std::static_pointer_cast<ScenePage>(Composer::get().getScene(kName));
        onHeadsViewReady = [self] {
            if (auto p = self.lock(); p && !p->isHiding) p->revealItemSecret();
        };
        return;
    }
    auto head = heads->getMyHead();
    if (!head || !head->parent()) return;
    // The head lives in another group, so its position goes through content coordinates to those
    // of the page group, where the message is placed.
    const Point at = pageGroup->contentToLocal(head->parent()->localToContent(head->x, head->y));
    std::weak_ptr<ScenePage> self =
        std::static_pointer_cast<ScenePage>(Composer::get().getScene(kName));
    // A repeated call replaces the message instead of stacking a second one over it.
    if (secretGameMessage) secretGameMessage->removeSelf();
    secretGameMessage =
        mapBubble({.parent = pageGroup.get(),
                   .width = 500,
                   .height = 220,
                   .text = kSecret1Text,
                   .fSize = 48,
                   .noAnim = true,
                   .onClicked = [self] {
                       auto p = self.lock();
                       if (!p || p->isHiding) return;
                       // A click on the message shows which item is meant: item 2 opens, comes to
                       // the front and beats, and the text changes to the next instruction.
                       p->openItem(2);
                       if (auto item = p->itemOnScreen(2)) {
                           item->toFront();
                           comm_utils::smoothBeating(item, 700, 0.15 * item->baseScale, 450, true);
                       }
                       if (p->secretGameMessage)
                           p->secretGameMessage->changeText({.text = kDragMeText});
                   }});
    secretGameMessage->name = "secretMessage";
    secretGameMessage->x = at.x + 170;
    secretGameMessage->y = at.y - 240;
    secretGameMessage->show({.delay = 500, .time = 1000, .onPlace = true});
    // Called as the head moves; returns true just for the move that finds the secret. It tests
    // m_secret1Found and not revealingSecret, so the head can still reach the item after the arm
    // has gone to Off.
    head->onMove = [self](PlayerHead::Head& h) {
        auto p = self.lock();
        if (!p || p->isHiding || p->m_secret1Found || !p->pageGroup || !h.parent()) return false;
        auto item = p->itemOnScreen(2);
        if (!item) return false;
        // The head and the item have different parents, so the distance is taken in the page
        // group's coordinates.
        const Point hp = p->pageGroup->contentToLocal(h.parent()->localToContent(h.x, h.y));
        if (distance(hp, {item->x, item->y}) > kSecret1Reach) return false;
        p->onSecret1Found();
        return true;
    };
}

void ScenePage::onSecretSpotTap() {
    // The arm steps from Armed to Hinted to Off. The first tap shows a toast and the message
    // again, the next one changes the message to the drag text and ends the hints.
    if (revealingSecret == SecretArm::Armed) {
        Toast::show(kDontMissText, Toast::Options{.yOffset = 0.35 * Display::get().contentHeight(),
                                                  .duration = 1000});
        if (secretGameMessage && !secretGameMessage->isRemoved()) secretGameMessage->show();
        revealingSecret = SecretArm::Hinted;
        return;
    }
    if (secretGameMessage && !secretGameMessage->isRemoved())
        secretGameMessage->changeText({.text = kDragMeText});
    revealingSecret = SecretArm::Off;
}

void ScenePage::onSecret1Found() {
    // Both flags are set before anything else happens, so further moves of the head cannot find
    // the secret a second time.
    revealingSecret = SecretArm::Off;
    m_secret1Found = true;
    openItem(2);
    if (secretGameMessage) secretGameMessage->hide({.onPlace = true});
    Sounds::play(Sounds::revealSecret);
    auto item = itemOnScreen(2);
    if (!item || !pageGroup) return;
    // Clears a chest left from an earlier find before the pointer is reused.
    disposeSecretChest();
    secretChest = SpineUtils::loadSkeleton(SpineUtils::kMainAtlas, "prizeBox.json");
    if (!secretChest) return;
    secretChest->name = "secretChest";
    secretChest->x = item->x;
    secretChest->y = item->y;
    pageGroup->insert(secretChest);
    comm_utils::addShowupTransition(secretChest, {.time = 1200});
    secretChest->addAnimation("win", false, 0.8);
    secretChest->addAnimation("idle", true, 0.5);
    // Reset for the new chest; the tap below sets it, so several quick taps open one popup.
    secretChestOpened = false;
    std::weak_ptr<ScenePage> self =
        std::static_pointer_cast<ScenePage>(Composer::get().getScene(kName));
    secretChest->addEventListener("tap", [self](Event&) {
        auto p = self.lock();
        if (!p || p->isHiding || p->secretChestOpened) return true;
        p->secretChestOpened = true;
        // Gone at once; disposed of once its own tap has been handled.
        if (p->secretChest) p->secretChest->isVisible = false;
        p->later(0, [self] {
            if (auto pp = self.lock()) pp->disposeSecretChest();
        });
        auto box = std::make_shared<Prize>(Prize::Options{
            .type = Prize::Box, .count = 1, .boxContent = Prize::BoxContent{0, 1, 1, 1, 1}});
        // The secret is not recorded here but when the prize is granted, inside the popup's
        // callback.
        p->showSecretRevealPopup(box, 1);
        return true;
    });
}

void ScenePage::disposeSecretChest() {
    // Clearing the pointer makes a second call harmless, which matters because both a new find and
    // the delayed tap handler come through here.
    if (secretChest) secretChest->despose();
    secretChest = nullptr;
}

void ScenePage::startSecret3Drag() {
    if (!pageGroup) return;
    for (auto& item : pageGroup->items) {
        if (!item || item->isRemoved() || item->inChest) continue;
        // The entry and the beating would go on driving the item against the finger, and the tile
        // may still be pulsing or changing colour.
        transition::cancel(item);
        if (item->tile) transition::cancel(item->tile);
        // Cancelling leaves the values where they were, so scale, alpha and look are put to rest
        // by hand. Items that were still closed are opened as well.
        item->xScale = item->yScale = item->baseScale;
        item->alpha = 1;
        item->opened = true;
        item->setLook(kOpenedLook);
        comm_utils::smoothBeating(item, 700, 0.05 * item->baseScale, 450, true);
        makeItemDraggable(item);
    }
}

void ScenePage::makeItemDraggable(const MapItemPtr& item) {
    // Also keeps a second touch listener from being added, which would handle each touch twice.
    if (!item->tile || item->draggable) return;
    item->draggable = true;
    // Its fact gives way to the drag.
    if (item->touchArea) item->touchArea->removeSelf();
    item->touchArea = nullptr;
    struct Drag {
        bool active = false;
        Point first{}, home{};
    };
    // Shared, because the state has to last from one touch event to the next.
    auto st = std::make_shared<Drag>();
    std::weak_ptr<MapItem> wi = item;
    std::weak_ptr<Snapshot> wp = item->tile;
    auto tok = token();
    item->tile->addEventListener("touch", [this, tok, st, wi, wp](Event& e) {
        auto it = wi.lock();
        auto pic = wp.lock();
        if (!it || !pic || !tok.alive() || isHiding || it->inChest || !it->parent()) return false;
        // Positions are taken in the parent's coordinates, the ones x and y of the item use, so a
        // moved or scaled map does not distort the drag.
        const Point p = it->parent()->contentToLocal(e.x, e.y);
        if (e.phase == "began") {
            // Sends the rest of this touch to the picture even when the finger gets ahead of it;
            // it must be released at the end or other objects would get no touches.
            Runtime::get().setFocus(pic, e.id);
            st->active = true;
            st->first = p;
            st->home = {it->x, it->y};
            return true;
        }
        if (!st->active) return false;
        if (e.phase == "moved") {
            // The item keeps its offset to the finger instead of jumping under it: from home 100,
            // a finger going from 120 to 150 puts it at 130.
            it->x = st->home.x + p.x - st->first.x;
            it->y = st->home.y + p.y - st->first.y;
            return true;
        }
        if (e.phase == "ended" || e.phase == "cancelled") {
            Runtime::get().setFocus(nullptr, e.id);
            st->active = false;
            // A cancelled touch is treated like a release, so an item left near the chest still
            // goes in.
            dropIntoChest(it);
            return true;
        }
        return false;
    });
}

void ScenePage::dropIntoChest(const MapItemPtr& item) {
    auto* group = dynamic_cast<PageGroup*>(item->parent());
    if (!group || !group->chest || group->chest->disposed()) return;
    const Point chestAt{group->chest->x, group->chest->y};
    // Too far away, the item stays where it was let go and can be dragged again.
    if (distance({item->x, item->y}, chestAt) > kSecret3Reach) return;
    // Set before the animation, so the touch listener ignores the item while it shrinks.
    item->inChest = true;
    item->draggable = false;
    transition::cancel(item);
    // The item is shrunk and faded but not removed; inChest is what marks it as used up.
    transition::to(item, {.props = {{"x", chestAt.x},
                                    {"y", chestAt.y},
                                    {"xScale", 0.01},
                                    {"yScale", 0.01},
                                    {"alpha", 0}},
                          .time = 300,
                          .easing = "inBack"});
    // The third secret needs both items of the page in the chest. The exact comparison opens the
    // popup once, at the second drop.
    if (++removedItems == 2)
        showSecretRevealPopup(std::make_shared<Prize>(Prize::Options{
                                  .type = Prize::Coins,
                                  .count = remoteInt(app_configuration::secretRevealCoins, 15)}),
                              3);
}

void ScenePage::showSecretRevealPopup(const std::shared_ptr<Prize>& prize, int n) {
    if (isHiding || !prize) return;
    // One secret popup at a time; a further call is dropped until the container is gone.
    if (secretRevealContainer && !secretRevealContainer->gone()) return;
    const auto& d = Display::get();
    if (headerGroup) headerGroup->destroy();
    // Made before the options because the prize flies to a place in this header, which depends on
    // the kind of prize.
    headerGroup = ResourcesHeader::create({.parent = view().get()});
    headerGroup->name = "secretHeader";
    headerGroup->x = d.contentCenterX();
    headerGroup->y = d.safeAreaTop + headerGroup->contentHeight() / 2 + 10;

    PrizePopupOptions o;
    o.prize = prize;
    o.height = 700;
    o.share2Double = true;
    o.subTitle = kRevealSubtitle;
    o.animPrize = true;
    o.prizeTarget = headerGroup->getPrizeTarget(*prize);
    std::weak_ptr<ResourcesHeader> wh = headerGroup;
    o.onGranted = [wh, n](const coinsManager::CoinsChange& change) {
        // Recorded with the prize: a kill while the popup shows offers the secret again.
        recordSecret(n);
        if (auto h = wh.lock(); h && h->alive()) h->update(change);
    };
    std::weak_ptr<ScenePage> self =
        std::static_pointer_cast<ScenePage>(Composer::get().getScene(kName));
    // The double button only runs an effect on the row of share icons; doublePrize is called from
    // the share handler below.
    o.onDoublePressed = [self](const SpineButtonPtr&) {
        if (auto p = self.lock(); p && p->secretShareIcons) p->secretShareIcons->hollayEffect();
    };
    auto content = popup_prize::create(std::move(o));
    content->name = "secretRevealPopup";
    secretRevealPopup = content;

    std::weak_ptr<popup_prize> wc = content;
    // The handler needs the row that getShareIcons is yet to return, so it gets a holder that is
    // filled right after the call. The holder is weak, so the row's own handler does not keep the
    // row alive.
    auto row = std::make_shared<std::weak_ptr<comm_utils::ShareIconsRow>>();
    secretShareIcons = comm_utils::getShareIcons(
        content.get(), 700.0 / 2 + 40 + 55, 700, 300,
        [wc, row](Group*, const std::string& network) {
            auto c = wc.lock();
            if (!c) return;
            std::vector<DisplayObjectPtr> hidden;
            // The icons themselves are named as things to hide in the shared content.
            if (auto r = row->lock()) hidden.push_back(r);
            ShareUtils::shareContent({.displayGroup = c,
                                      .network = network,
                                      .shareType = ShareUtils::SHARE_TYPES::REVEAL_SECRET,
                                      .data = {{"bookTitle", "في الخريطة"}},
                                      .toHide = hidden});
            // Shared: the prize doubles a while later, if the popup is still open then.
            performWithDelay(kShareDoubleMs, [wc] {
                // The delay leaves time for the prize to be granted or the popup to be closed.
                // Doubling is skipped in both cases, as it must come before the grant.
                auto cc = wc.lock();
                if (!cc || cc->granted) return;
                auto box = cc->getPopup();
                if (box && !box->gone() && !box->closing) cc->doublePrize();
            });
        });
    *row = secretShareIcons;
    if (secretShareIcons) secretShareIcons->name = "shareIconsRow";

    auto tok = token();
    // A plain pointer, so the closing callback does not keep the content alive through its own
    // popup.
    const Group* shared = content.get();
    secretRevealContainer = comm_utils::showPopup(
        content, {.openSound = Sounds::prizePopup, .onTotallyClosed = [this, tok, shared] {
                      // Runs even when the page is gone, as it touches no member. It comes before
                      // secretRevealPopup is cleared, since that member still holds the content
                      // while the page lives.
                      ShareUtils::cleanShareContent(shared);
                      if (!tok.alive()) return;
                      secretRevealPopup = nullptr;
                      secretRevealContainer = nullptr;
                      secretShareIcons = nullptr;
                  }});
    // The popup was added after the header, so the header is raised again to keep the prize's
    // target in sight.
    headerGroup->toFront();
}

} // namespace vendrix::scene_page
