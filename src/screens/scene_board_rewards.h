// The level scene's two small rewards drawn over the board: the coin tiles (how many a level
// gets from the remote "coinsLevel", and the coins flying from a found word to the coin counter)
// and the star strip in the header that collects the stars of the star-timer tiles.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/sprite.h"

namespace vendrix::scene_board {

// The number of coin tiles for a "coinsLevel" value {letter, k}: "w" k times the clue entries,
// "c" k, "p" k percent of rows x columns (both rounded to the nearest whole number); any other
// letter none. A value of another shape reads as the default {"w", 1}; never below 0.
int coinTileCount(const nlohmann::json& coinsLevel, int clueEntries, int rows, int cols);

// A row of small stars, centred on the strip's x.
class LevelsStars : public engine::Group {
  public:
    static std::shared_ptr<LevelsStars> create(engine::Group* parent);
    std::string_view typeName() const override { return "LevelsStars"; }

    // Fades out after delay ms; the stars shrink to 0.7.
    void hide(double delayMs = 0);
    // Back at full strength when hidden.
    void show();
    // One more star, with its rays; done runs when its animation has ended.
    void addStar(std::function<void()> done = {});
    // Adds count stars one after another, then hides after hideDelayMs when given.
    void showStars(int count, std::optional<double> hideDelayMs = std::nullopt);

    std::vector<std::shared_ptr<engine::Image>> stars;
    bool hidden = false;
    static constexpr double kSpacing = 6;

  private:
    LevelsStars() = default;
};
using LevelsStarsPtr = std::shared_ptr<LevelsStars>;

// A coin on its way to the counter; it pays once, on arrival or when the level is left first.
struct CoinFlight {
    engine::SpritePtr coin;
    bool paid = false;
};

} // namespace vendrix::scene_board
