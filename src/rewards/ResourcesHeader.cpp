/*
 * Builds a row of three hint items and a coin item, spreads them over the screen width and drops
 * them in from above, then refreshes their numbers and moves them out again. build places
 * everything once, and items fixes the order that both spacing and stagger depend on. update
 * prints the totals coinsManager holds at that moment, so the wallet must be changed before the
 * call. A header not made to stay ends through hide, whose last transition calls destroy; from
 * then on m_alive keeps update away from the items and turns hide and destroy into no-ops.
 */
#include "rewards/ResourcesHeader.h"

#include "core/Hint.h"
#include "core/app_consts.h"
#include "engine/display.h"
#include "engine/transition.h"
#include "core/Sounds.h"
#include "ui/kit_text.h"

namespace vendrix {

namespace {

constexpr double kRise = 200;     // units the items travel in and out
constexpr double kMoveTime = 350; // ms
constexpr double kStagger = 100;  // ms between items, the coin item first
constexpr double kEnterDelay = 500;

// A hint kind without a matching prize gives Prize::None.
int prizeKindOfHint(int hintKind) {
    return Prize::PrizeFromHintType(hintKind).value_or(Prize::None);
}

} // namespace

void ResourcesHeader::HintItem::shake() {
    // After despose the prize is null, and a figure can be disposed before its Prize, so both are
    // checked before animating.
    if (!prize || !prize->prizeObj || prize->prizeObj->disposed()) return;
    auto& figure = *prize->prizeObj;
    // Cleared first, so that a second update starts the beat afresh instead of adding to the
    // earlier one.
    figure.clearAnimations();
    figure.addAnimation(kind == Hint::BULB ? "win" : "win_on_popup", false, 0, false, true);
    if (kind != Hint::PAINT) figure.addAnimation("reset", true, 1.2, false, true);
}

std::shared_ptr<ResourcesHeader> ResourcesHeader::create(const Options& options) {
    // hide and getPrizeTarget call shared_from_this, which needs a shared_ptr owner; the private
    // constructor makes callers come through here.
    auto h = std::shared_ptr<ResourcesHeader>(new ResourcesHeader());
    if (options.parent) options.parent->insert(h);
    h->m_keepAfterUpdate = options.keepAfterUpdate;
    h->build();
    return h;
}

std::array<engine::DisplayObjectPtr, 4> ResourcesHeader::items() const {
    return {hintItems[0], hintItems[1], hintItems[2], coinItem};
}

void ResourcesHeader::build() {
    const std::string numFont = kit_text::fontOf(app_consts::numFont);
    for (int kind : {Hint::FLASH, Hint::BULB, Hint::PAINT}) {
        auto item = std::make_shared<HintItem>();
        item->kind = kind;
        insert(item);
        item->text = newDText({.text = std::to_string(coinsManager::getHints(kind)),
                               .font = numFont,
                               .fontSize = 75,
                               .parent = item.get()});
        item->prize = std::make_unique<Prize>(Prize::Options{.type = prizeKindOfHint(kind)});
        auto figure = item->prize->draw(
            item.get(), {.skipAnime = true, .mix = kind == Hint::PAINT ? 0.0 : 1.0});
        figure->xScale = figure->yScale = kind == Hint::PAINT ? 0.65 : 0.6;
        figure->y = -0.6 * item->text->contentHeight();
        // Relies on the hint kinds being 1 to 3; update and getPrizeTarget find the item by the
        // same kind - 1.
        hintItems[static_cast<size_t>(kind) - 1] = item;
    }
    coinItem = std::make_shared<CoinItem>();
    insert(coinItem);
    coinItem->text = newDText({.text = std::to_string(coinsManager::coins()),
                               .font = numFont,
                               .fontSize = 70,
                               .parent = coinItem.get()});
    coinItem->icon = engine::Image::create("res2/gameplay/header/coin.png", 0, 0, coinItem.get());
    if (coinItem->icon) {
        coinItem->icon->setWidth(86.4);
        coinItem->icon->setHeight(85.6);
        coinItem->icon->y = -0.75 * coinItem->text->contentHeight();
        // The text is made before the icon because the icon's y comes from its height, so it has
        // to be inserted again to lie in front.
        coinItem->insert(coinItem->text); // the balance over the coin
    }

    // Four items share five equal gaps across the screen: one at each end, three between.
    const double screenW = engine::Display::get().actualContentWidth();
    auto all = items();
    double sum = 0;
    std::array<double, 4> widths{};
    for (size_t i = 0; i < all.size(); ++i) {
        auto b = all[i]->localBounds();
        // An item with empty bounds counts as zero wide but still takes its gap.
        widths[i] = b.empty() ? 0 : b.width();
        sum += widths[i];
    }
    // With a screen of 1000 and widths 100, 150, 150 and 100 the gap is 100. The left edges are
    // then -400, -200, 50 and 300, and the last item ends at 400, one gap from the edge. The x
    // values count from the middle of the screen.
    const double gap = (screenW - sum) / 5;
    double left = -screenW / 2 + gap;
    for (size_t i = 0; i < all.size(); ++i) {
        // Each item's own origin may sit off its bounds' centre; centre the bounds.
        auto b = all[i]->localBounds();
        // Bounds from -20 to 80 have their centre at 30, so the item's origin goes 30 units left
        // of the middle of its slot.
        double centre = b.empty() ? 0 : (b.xMin + b.xMax) / 2;
        all[i]->x = left + widths[i] / 2 - centre;
        left += widths[i] + gap;
    }

    // The entrance: from higher up and transparent, the coin item first.
    for (size_t i = 0; i < all.size(); ++i) {
        auto& item = all[i];
        // Read before the item is raised, because it is where the transition must end.
        double restY = item->y;
        item->y = restY - kRise;
        item->alpha = 0;
        // The delay shrinks as the index grows: the coin item (index 3) starts at 500 ms, Flash
        // (index 0) at 800 ms, and the row is at rest after 1150 ms.
        engine::transition::to(item,
                               {.props = {{"y", restY}, {"alpha", 1}},
                                .time = kMoveTime,
                                .delay = kEnterDelay + (4 - static_cast<double>(i + 1)) * kStagger,
                                .easing = "outBack"});
    }
}

void ResourcesHeader::update(const coinsManager::CoinsChange& change) {
    // Played before the alive check, so a header that has already ended still gives the sound.
    Sounds::play(Sounds::coinCollect);
    if (!m_alive) return;
    if (change.coins) coinItem->text->setText(std::to_string(coinsManager::coins()));
    const std::pair<int, const std::optional<long long>*> hints[] = {
        {Hint::FLASH, &change.flash}, {Hint::BULB, &change.bulb}, {Hint::PAINT, &change.paint}};
    for (const auto& [kind, field] : hints) {
        if (!*field) continue;
        auto& item = hintItems[static_cast<size_t>(kind) - 1];
        item->setCount(coinsManager::getHints(kind));
        item->shake();
    }
    // The coin item starts to leave after 2000 ms and Flash after 2300 ms; Flash is gone at 2650
    // ms and destroy runs then.
    if (!m_keepAfterUpdate) hide(true, 2000);
}

engine::DisplayObjectPtr ResourcesHeader::getPrizeTarget(const Prize& prize) {
    if (auto hint = prize.isHint()) return hintItems[static_cast<size_t>(*hint) - 1];
    if (prize.type == Prize::Box) return shared_from_this();
    return coinItem;
}

void ResourcesHeader::hide(bool destroyAfter, std::optional<double> delay) {
    if (!m_alive) return;
    const double d = delay.value_or(500);
    auto all = items();
    for (size_t i = 0; i < all.size(); ++i) {
        auto& item = all[i];
        engine::TransitionParams p{.props = {{"y", item->y - kRise}, {"alpha", 0}},
                                   .time = kMoveTime,
                                   .delay = d + (4 - static_cast<double>(i + 1)) * kStagger,
                                   .easing = "inBack"};
        // The Flash item leaves last; its end ends the header.
        if (destroyAfter && i == 0) {
            // A weak pointer, so that the waiting transition does not keep the header alive; if it
            // is gone by then, nothing is called.
            std::weak_ptr<engine::DisplayObject> weak = shared_from_this();
            p.onComplete = [weak] {
                if (auto self = std::static_pointer_cast<ResourcesHeader>(weak.lock()))
                    self->destroy();
            };
        }
        engine::transition::to(item, std::move(p));
    }
}

void ResourcesHeader::destroy() {
    if (!m_alive) return;
    // Cleared before the teardown, so a repeated destroy returns at once.
    m_alive = false;
    for (auto& item : hintItems)
        if (item) item->despose();
    removeSelf();
}

} // namespace vendrix
