/*
 * Keeps a prize's value (kind, count, weight, box content) apart from its picture. draw builds the
 * figure and count label and remembers them in prizeObj and countText; destroy lets go of both and
 * runs before a new figure is built, on assignment and at the end of the prize's life. On the
 * wallet side toResource turns the value into a change, and grant subtracts a cost from that
 * change and applies it.
 */
#include "rewards/Prize.h"

#include "core/Hint.h"
#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "engine/numbers.h"
#include "ui/SpineUtils.h"
#include "ui/kit_text.h"

namespace vendrix {

namespace {

// The remote box content, read now. Entries that are not whole numbers end the list there: a bad
// remote value converts only what came before it.
std::vector<std::optional<long long>> remoteBoxContent() {
    std::vector<std::optional<long long>> out;
    auto list = app_configuration::getList(app_configuration::prizeBoxContent);
    if (!list || !list->is_array()) return out;
    for (const auto& v : *list) {
        auto n = engine::jsonInteger<long long>(v);
        // Skipping the bad entry instead would shift later counts to other kinds, since position
        // means kind: a list of 2, "x", 5 gives {2}, not {2, 5}.
        if (!n) break;
        out.push_back(*n);
    }
    return out;
}

} // namespace

Prize::Prize(const Options& options)
    : type(options.type), count(options.count), prob(options.prob) {
    if (type == Box) boxContent = options.boxContent;
}

// The figure pointers stay empty: if two prizes shared one figure, destroying either would dispose
// it for both.
Prize::Prize(const Prize& o)
    : type(o.type), count(o.count), prob(o.prob), boxContent(o.boxContent), doubled(o.doubled) {}

Prize& Prize::operator=(const Prize& o) {
    if (this == &o) return *this;
    destroy();
    type = o.type, count = o.count, prob = o.prob, boxContent = o.boxContent;
    doubled = o.doubled;
    return *this;
}

Prize::~Prize() {
    destroy();
}

SkeletonViewPtr Prize::buildObject(std::optional<double> mix) const {
    auto file = getResources();
    if (!file) return nullptr;
    double m = mix.value_or(type == Bulb || type == Box ? 1.0 : 0.0);
    return SpineUtils::loadSkeleton(SpineUtils::kMainAtlas, *file, m);
}

void Prize::shakeFigure(SkeletonView& figure, int kind) {
    // Clears what draw queued, so that its idle and reset do not mix with the win.
    figure.clearAnimations();
    figure.addAnimation("win", false, 0, false, true);
    if (kind != Paint) figure.addAnimation("reset", true, 1.5, false, true);
}

void Prize::shake() {
    if (prizeObj && !prizeObj->disposed()) shakeFigure(*prizeObj, type);
}

engine::GroupPtr Prize::draw(engine::Group* parent, DrawOptions options) {
    auto group = engine::Group::create(parent);
    // Takes down the figure and label of an earlier draw, so one prize shows in one place at a
    // time.
    destroy();
    prizeObj = buildObject(options.mix);
    if (!prizeObj) return group; // nothing to show for None and unknown kinds
    group->insert(prizeObj);
    if (options.noGlow) prizeObj->hideSlot("glow");
    if (!options.skipAnime) {
        prizeObj->addAnimation("idle", false, 0.6);
        prizeObj->addAnimation("reset", true, 1);
    }
    if (type == Box)
        prizeObj->y = 50;
    else if (type == Paint)
        prizeObj->y = -40 * prizeObj->yScale;
    if (!options.skipCount && count > 0 && type != Box) {
        // The label's y as a share of the figure's height: a Coins figure 200 high puts it at 0.45
        // x 200 = 90.
        double f = type == Spins                   ? 0.55
                   : type == Coins || type == Bulb ? 0.45
                   : type == Flash                 ? 0.4
                                                   : 0.5;
        countText = newDText({.text = std::to_string(count) + "x",
                              .font = kit_text::fontOf(app_consts::numFont),
                              .fontSize = count > 9 ? 102.0 : 112.0,
                              .y = f * prizeObj->contentHeight(),
                              .parent = group.get()});
    }
    return group;
}

void Prize::destroy() {
    // Both pointers are emptied afterwards, so a second call finds nothing to do.
    if (prizeObj) {
        prizeObj->despose();
        prizeObj->removeSelf();
        prizeObj.reset();
    }
    if (countText) {
        countText->removeSelf();
        countText.reset();
    }
}

std::optional<int> Prize::PrizeToHintType(int kind) {
    switch (kind) {
    case Flash:
        return Hint::FLASH;
    case Paint:
        return Hint::PAINT;
    case Bulb:
        return Hint::BULB;
    default:
        return std::nullopt;
    }
}

std::optional<int> Prize::PrizeFromHintType(std::optional<int> hintKind) {
    if (!hintKind) return std::nullopt;
    if (*hintKind == Hint::FLASH) return Flash;
    if (*hintKind == Hint::PAINT) return Paint;
    if (*hintKind == Hint::BULB) return Bulb;
    return std::nullopt;
}

std::optional<std::string> Prize::getResources() const {
    switch (type) {
    case Spins:
        return "prizeSpins.json";
    case Flash:
        return "prizeClueHint.json";
    case Paint:
        return "prizePaintHint.json";
    case Coins:
        return "prizeCoins.json";
    case Bulb:
        return "prizeLevelHint.json";
    case Box:
        return "prizeBox.json";
    case Chest:
        return "chest.json";
    default:
        return std::nullopt;
    }
}

coinsManager::CoinsChange Prize::toResource() const {
    // src[k - 1] holds the count of kind k.
    std::vector<std::optional<long long>> src;
    if (type == Box) {
        // Content set on the prize wins over the remote list, even when it is empty.
        if (boxContent) {
            src.assign(boxContent->begin(), boxContent->end());
        } else {
            src = remoteBoxContent();
        }
    } else if (type >= 1 && type <= LAST) {
        src.resize(static_cast<size_t>(type));
        // A Paint prize of 3 gives {absent, absent, 3}: the other kinds stay absent rather than
        // zero.
        src[static_cast<size_t>(type) - 1] = count;
    }
    // Works on the copy in src, so boxContent keeps its values and a second call does not double
    // them again.
    if (doubled) {
        for (size_t i = 0; i < src.size() && i < static_cast<size_t>(LAST); ++i)
            if (src[i]) *src[i] *= 2;
    }
    auto at = [&](int kind) -> std::optional<long long> {
        auto i = static_cast<size_t>(kind) - 1;
        return i < src.size() ? src[i] : std::nullopt;
    };
    // Kinds 6 and 7 are not read back, so a Chest yields no counts here.
    coinsManager::CoinsChange change;
    change.spins = at(Spins);
    change.flash = at(Flash);
    change.paint = at(Paint);
    change.coins = at(Coins);
    change.bulb = at(Bulb);
    return change;
}

coinsManager::CoinsChange Prize::grant(std::optional<long long> costCoins) const {
    auto change = toResource();
    // Gain and cost go out as one change: 100 coins at a cost of 30 become 70, and a prize without
    // coins becomes -30.
    if (costCoins && *costCoins > 0) change.coins = change.coins.value_or(0) - *costCoins;
    coinsManager::update(change);
    return change;
}

} // namespace vendrix
