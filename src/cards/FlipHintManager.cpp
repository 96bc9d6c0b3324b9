/*
 * Prices a card's turn to its back face and takes the coins for it. flipCard gets the price, runs
 * the callback at once when it is 0, and otherwise checks the balance, asks for confirmation if
 * the configuration calls for it, then charges and records the payment. That record makes later
 * turns of the same card on the same level free. Stored values are read through wholeNumber, so a
 * malformed one counts as absent.
 */
#include "cards/FlipHintManager.h"

#include <cmath>
#include <memory>

#include "cards/PendingSpend.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/comm/utils_screen.h"
#include "engine/numbers.h"
#include "ui/Toast.h"
#include "ui/popup.h"

namespace vendrix::FlipHintManager {

using nlohmann::json;

namespace {
// A float such as 12.0 is accepted, while 12.5 or a string gives none. Below 1e15 a double holds
// whole numbers exactly and the cast cannot overflow.
std::optional<long long> wholeNumber(const json& v) {
    if (v.is_number_integer()) return engine::jsonInteger<long long>(v);
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return static_cast<long long>(d);
    }
    return std::nullopt;
}
} // namespace

std::string cardKey(long long level, int clueIndex) {
    return std::to_string(level) + "_" + std::to_string(clueIndex);
}

// A missing level or a cards value of the wrong type voids the whole record, but absent or null
// cards mean a level with nothing paid yet.
std::optional<PaidRecord> readPaid() {
    const json v = app_settings::get(app_settings::flipPaid);
    if (!v.is_object()) return std::nullopt;
    auto level = v.contains("level") ? wholeNumber(v["level"]) : std::nullopt;
    if (!level) return std::nullopt;
    PaidRecord r;
    r.level = *level;
    if (v.contains("cards") && !v["cards"].is_null()) {
        if (!v["cards"].is_object()) return std::nullopt;
        for (const auto& [key, on] : v["cards"].items())
            if (on == true) r.cards.insert(key);
    }
    return r;
}

void recordPaid(long long level, int clueIndex) {
    auto r = readPaid();
    // The record covers one level at a time: paying on another level drops the earlier level's
    // cards.
    if (!r || r->level != level) r = PaidRecord{level, {}};
    r->cards.insert(cardKey(level, clueIndex));
    json cards = json::object();
    for (const auto& k : r->cards)
        cards[k] = true;
    app_settings::set(app_settings::flipPaid, {{"level", level}, {"cards", cards}});
}

// Falls back to the level after the highest solved one, which is 1 when nothing is stored.
long long currentLevel() {
    if (auto l = wholeNumber(app_settings::get(app_settings::lastOpenedLevelKey))) return *l;
    return wholeNumber(app_settings::get(app_settings::maxSolvedLevelKey)).value_or(0) + 1;
}

std::optional<WarnInfo> warnInfo() {
    auto v = app_configuration::get(app_configuration::flipPayWarnInfo);
    if (!v || !v->is_object()) return std::nullopt;
    WarnInfo w;
    if (auto l = v->contains("level") ? wholeNumber((*v)["level"]) : std::nullopt) w.level = *l;
    if (auto p = v->contains("price") ? wholeNumber((*v)["price"]) : std::nullopt) w.price = *p;
    return w;
}

// Either condition is enough. With warn level 20 and price 50, level 20 asks at any price, while
// level 25 asks at 50 but not at 30.
bool shouldAsk(long long level, long long price, const std::optional<WarnInfo>& warn) {
    if (!warn) return false;
    return level <= warn->level || warn->price <= price;
}

std::string priceInWords(long long price) {
    return comm_utils::countToArabicString(price, "قطعة ذهبية", "قطعتين ذهبيتين", "قطع ذهبية");
}

long long getFlipPrice(bool cardSolved, const Clue& back, int clueIndex) {
    if (!back.price || cardSolved) return 0;
    const double p = *back.price;
    if (!std::isfinite(p) || p != std::floor(p) || p <= 0) return 0;
    const long long level = currentLevel();
    const long long maxSolved =
        wholeNumber(app_settings::get(app_settings::maxSolvedLevelKey)).value_or(0);
    // Turns are free on a level already solved, whatever was paid there.
    if (level <= maxSolved) return 0;
    if (auto r = readPaid(); r && r->level == level && r->cards.count(cardKey(level, clueIndex)))
        return 0;
    return static_cast<long long>(p);
}

void flipCard(bool cardSolved, const Clue& back, int clueIndex, std::function<void()> onFlipped) {
    // Copies of run end up in pay and in the popup handler; the shared pointer makes them all see
    // the same callback. It is emptied before the call, so onFlipped runs at most once even if it
    // leads back here.
    auto once = std::make_shared<std::function<void()>>(std::move(onFlipped));
    auto run = [once] {
        if (!*once) return;
        auto fn = std::move(*once);
        *once = nullptr;
        fn();
    };
    const long long price = getFlipPrice(cardSolved, back, clueIndex);
    if (price == 0) {
        run();
        return;
    }
    // Coins promised to a hint pack that is still being delivered are not there to spend.
    if (PendingSpend::available() < price) {
        Toast::show(kTooFewCoins);
        return;
    }
    // Level and price are captured by value, so a confirmation charges the amount it showed and
    // records the level it was asked on.
    const long long level = currentLevel();
    auto pay = [run, price, level, clueIndex] {
        // The balance may have gone down while the confirmation showed.
        if (PendingSpend::available() < price) {
            Toast::show(kTooFewCoins);
            return;
        }
        coinsManager::CoinsChange change;
        change.coins = -price;
        coinsManager::update(change);
        // Recorded before the callback runs, so a price asked for during the turn is already 0.
        recordPaid(level, clueIndex);
        run();
    };
    if (!shouldAsk(level, price, warnInfo())) {
        pay();
        return;
    }
    popup::PopupParams p;
    p.newMethod = true;
    p.width = 700;
    p.height = 380;
    p.title = "رمز إضافي";
    p.text = "إقلب البطاقة مقابل " + priceInWords(price);
    p.positiveText = "إقلب";
    p.negativeText = "إلغاء";
    p.onPositive = [pay](const engine::Event&) { pay(); };
    popup::show(std::move(p));
}

} // namespace vendrix::FlipHintManager
