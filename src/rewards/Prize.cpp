#include "rewards/Prize.h"

#include "cards/Hint.h"
#include "core/app_configuration.h"
#include "engine/numbers.h"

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
        if (boxContent) {
            src.assign(boxContent->begin(), boxContent->end());
        } else {
            src = remoteBoxContent();
        }
    } else if (type >= 1 && type <= LAST) {
        src.resize(static_cast<size_t>(type));
        src[static_cast<size_t>(type) - 1] = count;
    }
    if (doubled) {
        for (size_t i = 0; i < src.size() && i < static_cast<size_t>(LAST); ++i)
            if (src[i]) *src[i] *= 2;
    }
    auto at = [&](int kind) -> std::optional<long long> {
        auto i = static_cast<size_t>(kind) - 1;
        return i < src.size() ? src[i] : std::nullopt;
    };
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
    if (costCoins && *costCoins > 0) change.coins = change.coins.value_or(0) - *costCoins;
    coinsManager::update(change);
    return change;
}

} // namespace vendrix
