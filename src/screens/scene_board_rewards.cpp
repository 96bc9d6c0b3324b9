// The level scene's coin tiles and star strip: which tiles carry a coin, the coins flying from a
// found word to the header's coin counter (each paying one coin into the wallet), the in-game
// interstitial tried after a word, and the strip of small stars won on star-timer tiles.
#include <algorithm>
#include <cmath>

#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/comm/utils.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/numbers.h"
#include "engine/transition.h"
#include "rewards/ads/comm_fullscreenAds.h"
#include "screens/scene_board.h"
#include "screens/scene_board_rewards.h"
#include "core/Sounds.h"
#include "ui/sprites.h"

namespace vendrix::scene_board {

using namespace engine;
using nlohmann::json;

namespace {

constexpr const char* kSmallStar = "res/daily/star_small.png";
constexpr const char* kBigStar = "res/daily/star_big.png";
constexpr const char* kRays = "res/daily/star_big_rays.png";
constexpr const char* kCoinSource = "coinTile";

// A setting that yields no number reads as 0, so AddCoins then treats every level from 1 up as not
// yet solved and pays for it.
long long maxSolved() {
    return jsonNumberTo<long long>(app_settings::get(app_settings::maxSolvedLevelKey)).value_or(0);
}

// Takes the result of a weak pointer's lock as it is: an object that is already gone gives null
// and nothing happens.
template <class T> void removeLater(const std::shared_ptr<T>& object) {
    if (object) object->removeSelf();
}

} // namespace

// ---------------------------------------------------------------- coin tiles

int coinTileCount(const json& value, int clueEntries, int rows, int cols) {
    // The checks run left to right, so the elements are read only once the value is known to be an
    // array of two, and the number only once it is one.
    const bool wellFormed = value.is_array() && value.size() == 2 && value[0].is_string() &&
                            value[1].is_number() && std::isfinite(value[1].get<double>());
    const std::string letter = wellFormed ? value[0].get<std::string>() : "w";
    const double k = wellFormed ? value[1].get<double>() : 1;
    double n = 0;
    // With {"w", 0.5} and 7 clue entries, 3.5 rounds to 4; with {"p", 10} on an 8 by 6 grid, 4.8
    // rounds to 5. The "c" count isn't rounded: the cast at the end cuts 2.7 down to 2.
    if (letter == "w")
        n = std::round(k * clueEntries);
    else if (letter == "c")
        n = k;
    else if (letter == "p")
        n = std::round(k / 100.0 * rows * cols);
    // Written as a negation so that a NaN, which a huge k can produce, leaves here together with
    // zero and negative values.
    if (!(n > 0)) return 0;
    // The cap comes before the cast because converting a double beyond the range of int is
    // undefined.
    return static_cast<int>(std::min(n, 1e6));
}

// Picks the tiles by shuffling the cells of all answers and marking the first ones. It needs both
// the puzzle and the built board, since the cells come from one and the tiles from the other.
void SceneBoard::markCoinTiles() {
    if (!board || !board->grid || !puzzle) return;
    // A missing setting becomes a null value, which coinTileCount reads as its default of one coin
    // per clue entry.
    const json value = app_configuration::get(app_configuration::coinsLevel).value_or(json());
    const int count =
        coinTileCount(value, static_cast<int>(puzzle->clues.size()), puzzle->rows, puzzle->cols);
    if (count <= 0) return;
    // Every answer's cells, one answer after another (a shared cell stands once per answer).
    std::vector<Cell> cells;
    for (const auto& word : puzzle->answersCells)
        cells.insert(cells.end(), word.begin(), word.end());
    auto& clock = Clock::get();
    // A Fisher-Yates shuffle from the back: the draw from 1 to i, less one, picks the index to
    // swap with the last open place. Counting down to 2 also keeps the unsigned index from
    // wrapping on an empty list.
    for (size_t i = cells.size(); i > 1; --i)
        std::swap(cells[i - 1], cells[static_cast<size_t>(clock.randomInt(1, i)) - 1]);
    // A cell shared by two answers can be drawn twice, and a cell without a tile is passed over;
    // neither is replaced. With a count of 5 and one such repeat, 4 tiles carry a coin.
    const size_t take = std::min(cells.size(), static_cast<size_t>(count));
    for (size_t i = 0; i < take; ++i)
        if (auto tile = board->tileAt(cells[i])) tile->hasCoin = true;
}

// Gives each position a CoinFlight that stays in coinFlights until its coin arrives or
// flushCoinPayments settles it. The paid flag, checked by both, keeps a coin from being paid
// twice.
void SceneBoard::AddCoins(const std::vector<Point>& positions, bool finished) {
    namespace cfg = app_configuration;
    const long long solved = maxSolved();
    // This stands before the replay check, so replayed levels try the ad too. With the default of
    // 700 it starts once 699 levels are solved, and the word that finishes a level never triggers
    // it.
    if (!finished && cfg::getNumber(cfg::adsFsinGameLevel).value_or(700) <= solved + 1)
        comm_fullscreenAds::showImmediateWithSpan(
            "enterance", cfg::getNumber(cfg::adsFsSpanSec).value_or(240), false);
    // A level played again pays nothing.
    if (level <= solved || positions.empty() || !coinGroup) return;

    // The coins move in view coordinates, so the offsets of the icon, its group and the header are
    // added up to get the end point. Without an icon the group's own x is used.
    const double iconX = coinIcon ? coinIcon->x + 0.45 * coinIcon->width() : 0;
    const Point target{coinGroup->x + iconX, (m_header ? m_header->y : 0) + coinGroup->y};
    const double flyMs = finished ? 2000 : 900;
    for (size_t i = 0; i < positions.size(); ++i) {
        const Point at = positions[i];
        auto flight = std::make_shared<CoinFlight>();
        flight->coin = coins_flip::showSprite(view(), at.x, at.y);
        if (!flight->coin) {
            // Nothing to fly: the coin is paid at once.
            coinsManager::update({.coins = 1}, std::string(kCoinSource));
            continue;
        }
        // Listed before any animation starts, so leaving the level at any moment from here on
        // still finds the coin and pays it.
        coinFlights.push_back(flight);
        auto coin = flight->coin;
        coin->play();
        // The callback holds weak pointers, so after a flush has dropped the flight the lock fails
        // and the arrival just removes the coin sprite.
        std::weak_ptr<CoinFlight> weakFlight = flight;
        std::weak_ptr<Sprite> weakCoin = coin;
        auto arrive = [this, weakFlight, weakCoin] {
            if (auto f = weakFlight.lock(); f && !f->paid) {
                // Marked and taken off the list before the wallet is called, so a flush reached
                // from inside that call can't pay this coin again.
                f->paid = true;
                std::erase(coinFlights, f);
                coinsManager::update({.coins = 1}, std::string(kCoinSource));
            }
            if (auto c = weakCoin.lock())
                transition::to(c, {.props = {{"xScale", 0.01}, {"yScale", 0.01}, {"alpha", 0}},
                                   .time = 100,
                                   .onComplete = [weakCoin] { removeLater(weakCoin.lock()); }});
        };
        // Times for the first coin: it pops in from 150 to 250 ms, draws back until 450, and flies
        // from 550 to 1450, or to 2550 when the level is finished. Each further coin runs 150 ms
        // later.
        const double popDelay = static_cast<double>(i + 1) * 150;
        // Set before the pop-in, which starts from the small values and ends at the ones the coin
        // has now.
        coin->xScale = coin->yScale = 0.8;
        transition::from(coin, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                                .time = 100,
                                .delay = popDelay,
                                .easing = comm_utils::inOutCubicOvershoot});
        const double away = popDelay + 100;
        // With delta the values are added to the current ones: the scale goes from 0.8 to 1, and a
        // counter 400 to the right first moves the coin 16 to the left, like a run-up.
        transition::to(coin, {.props = {{"xScale", 0.2},
                                        {"yScale", 0.2},
                                        {"x", -0.04 * (target.x - at.x)},
                                        {"y", -0.05 * (target.y - at.y)}},
                              .time = 200,
                              .delay = away,
                              .easing = "inOutSine",
                              .delta = true});
        // The arrival uses this, so it is tied to the scene's token.
        transition::to(coin, {.props = {{"x", target.x}, {"y", target.y}},
                              .time = flyMs,
                              .delay = away + 300,
                              .easing = "inOutSine",
                              .onComplete = guarded(token(), arrive)});
    }
}

void SceneBoard::flushCoinPayments() {
    // The list is taken out first, so whatever the wallet calls set off can't change it during the
    // loop. The clear gives the moved-from vector a definite empty state.
    auto pending = std::move(coinFlights);
    coinFlights.clear();
    for (auto& f : pending)
        if (f && !f->paid) {
            f->paid = true;
            coinsManager::update({.coins = 1}, std::string(kCoinSource));
        }
}

// ---------------------------------------------------------------- the star strip

std::shared_ptr<LevelsStars> LevelsStars::create(Group* parent) {
    // The constructor is private, which std::make_shared can't reach, hence the plain new.
    std::shared_ptr<LevelsStars> s(new LevelsStars());
    s->name = "levelsStars";
    if (parent) parent->insert(s);
    return s;
}

void LevelsStars::hide(double delayMs) {
    // Set at once although the fade may still be waiting for its delay, so that a show in the
    // meantime knows there is a hide to call off.
    hidden = true;
    transition::to(shared_from_this(), {.props = {{"alpha", 0}}, .time = 300, .delay = delayMs});
    for (auto& star : stars)
        transition::to(star, {.props = {{"xScale", 0.7}, {"yScale", 0.7}},
                              .time = 300,
                              .delay = delayMs,
                              .easing = "inOutSine"});
}

void LevelsStars::show() {
    // Without this exit a strip that is already showing would have its stars stopped halfway along
    // the row.
    if (!hidden) return;
    transition::cancel(shared_from_this());
    for (auto& star : stars) {
        // This also stops a star's slide to its place; addStar calls show first and then sends the
        // old stars to new places.
        transition::cancel(star);
        star->xScale = star->yScale = 1;
    }
    transition::to(shared_from_this(), {.props = {{"alpha", 1}}, .time = 100});
    hidden = false;
}

void LevelsStars::addStar(std::function<void()> done) {
    show();
    auto star = Image::create(kSmallStar, 0, 0, this);
    // done runs even when no star could be made, otherwise the chain in showStars would stop here
    // and never reach its hide.
    if (!star) {
        if (done) done();
        return;
    }
    star->name = "stripStar";
    // The row stays centred: the old stars make room to the left, the new one comes in from the
    // last one's place and goes right. Places are counted from the row, not from where the stars
    // are on their way, so stars added in one frame still line up.
    const double step = kSpacing + star->width();
    // With a step of 46, three stars stand at -46, 0 and 46, and two at -23 and 23.
    auto rowX = [step](size_t i, size_t count) {
        return (static_cast<double>(i) - static_cast<double>(count - 1) / 2) * step;
    };
    // Uses the row as it was before this star. With a step of 46 the third star starts at 23, on
    // top of the second, and slides to 46 while the second goes to 0.
    if (!stars.empty()) star->x = rowX(stars.size() - 1, stars.size());
    stars.push_back(star);
    const size_t n = stars.size();
    for (size_t i = 0; i < n; ++i)
        if (n > 1)
            transition::to(stars[i],
                           {.props = {{"x", rowX(i, n)}}, .time = 300, .easing = "inOutSine"});
    // The rays are placed where the star will come to rest, not where it starts.
    const double restX = rowX(n - 1, n);
    auto rays = Image::create(kRays, restX, star->y, this);
    if (!rays) {
        if (done) done();
        return;
    }
    rays->name = "stripRays";
    rays->toBack();
    rays->alpha = 0.6;
    rays->xScale = rays->yScale = 0.6;
    std::weak_ptr<Image> weakRays = rays;
    transition::from(rays, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                            .time = 400,
                            .easing = comm_utils::inOutCubicOvershoot});
    // The rays go from 800 to 1000 ms and done follows, so showStars adds about one star per
    // second.
    transition::to(rays, {.props = {{"xScale", 0.2}, {"yScale", 0.2}, {"alpha", 0}},
                          .time = 200,
                          .delay = 800,
                          .easing = "inOutSine",
                          .onComplete = [weakRays, done] {
                              removeLater(weakRays.lock());
                              if (done) done();
                          }});
}

void LevelsStars::showStars(int count, std::optional<double> hideDelayMs) {
    if (count <= 0) {
        if (hideDelayMs) hide(*hideDelayMs);
        return;
    }
    std::weak_ptr<LevelsStars> weak = std::static_pointer_cast<LevelsStars>(shared_from_this());
    // Each star starts the next from its done callback. The weak pointer ends the chain if the
    // strip is gone by then.
    addStar([weak, count, hideDelayMs] {
        if (auto s = weak.lock()) s->showStars(count - 1, hideDelayMs);
    });
}

LevelsStarsPtr SceneBoard::createLevelsStars() {
    const auto& d = Display::get();
    auto strip = LevelsStars::create(m_header ? m_header.get() : view());
    strip->x = d.contentCenterX();
    // Just under the title where it rests (the title may still be on its way in).
    const double headerY = std::max(d.safeAreaTop - 6, 35.0);
    strip->y = d.screenOriginY() + headerY + 50 + 80;
    return strip;
}

LevelsStars& SceneBoard::starStrip() {
    if (!levelsStars) levelsStars = createLevelsStars();
    return *levelsStars;
}

void SceneBoard::showStars(int count) {
    starStrip().showStars(count);
}

void SceneBoard::AddStar(Point position) {
    flyStar(position, std::nullopt);
}

void SceneBoard::flyStar(Point position, std::optional<double> hideDelayMs) {
    auto& strip = starStrip();
    Sounds::play(Sounds::star);
    auto rays = Image::create(kRays, position.x, position.y, view());
    auto star = Image::create(kBigStar, position.x, position.y, view());
    // Calls off a pending hide at take-off, so the strip is already visible when the star lands.
    strip.show();
    std::weak_ptr<LevelsStars> weakStrip =
        std::static_pointer_cast<LevelsStars>(strip.shared_from_this());
    // The hide delay counts from the landing, and the hide must come after addStar, which would
    // otherwise undo it.
    auto land = [weakStrip, hideDelayMs] {
        auto s = weakStrip.lock();
        if (!s) return;
        s->addStar();
        if (hideDelayMs) s->hide(*hideDelayMs);
    };
    // Without the picture there is no flight, but the star still counts in the strip.
    if (!star) {
        removeLater(rays);
        land();
        return;
    }
    star->name = "flyingStar";
    // The strip's position is relative to the header while the star flies in the view, so the
    // header's y is added.
    const double toX = strip.x, toY = strip.y + (m_header ? m_header->y : 0);
    for (const std::shared_ptr<Image>& o : std::vector<std::shared_ptr<Image>>{rays, star}) {
        if (!o) continue;
        transition::from(o, {.props = {{"xScale", 0.4}, {"yScale", 0.4}},
                             .time = 500,
                             .easing = comm_utils::overShoot});
    }
    star->rotation = -72;
    transition::to(star, {.props = {{"rotation", 0}}, .time = 400, .delay = 50});
    if (rays) {
        rays->name = "flyingRays";
        transition::to(rays, {.props = {{"rotation", 20}}, .time = 300});
        transition::to(
            rays, {.props = {{"rotation", 72}, {"alpha", 0.5}, {"xScale", 0.1}, {"yScale", 0.1}},
                   .time = 500,
                   .delay = 500});
    }
    std::weak_ptr<Image> weakRays = rays, weakStar = star;
    // Starts at 500 ms, when the pop-in has ended. The flying pictures go in the same callback
    // that adds the small star, so one takes over from the other.
    transition::to(star, {.props = {{"rotation", 72},
                                    {"xScale", 0.4045},
                                    {"yScale", 0.4045},
                                    {"x", toX},
                                    {"y", toY}},
                          .time = 500,
                          .delay = 500,
                          .onComplete = guarded(token(), [weakRays, weakStar, land] {
                              removeLater(weakRays.lock());
                              removeLater(weakStar.lock());
                              land();
                          })});
}

} // namespace vendrix::scene_board
