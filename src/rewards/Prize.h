// One thing the player can win or receive: fortune-wheel spins, hints of one kind, coins, a box
// holding several resources, a chest, or nothing. A prize turns itself into one wallet change and
// applies it in one write; it also maps its kind to and from the hint kinds of Hint.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/coinsManager.h"
#include "engine/display_object.h"
#include "ui/DText.h"
#include "ui/SkeletonView.h"

namespace vendrix {

struct PrizeDrawOptions {
    bool skipAnime = false, skipCount = false;
    std::optional<double> mix = std::nullopt;
    bool noGlow = false; // the figure without the glow behind it, where figures stand close
};

class Prize {
  public:
    // The value is also the kind's position in a box-content list and the "type" of a wheel
    // prize in the remote configuration.
    enum Type : int {
        None = 0,
        Spins = 1,
        Flash = 2,
        Paint = 3,
        Coins = 4,
        Bulb = 5,
        Box = 6,
        Chest = 7,
    };
    static constexpr int LAST = Chest;

    // Counts by kind: element k - 1 holds the count of kind k, so {0, 1, 1, 1, 1} is no spin,
    // one Flash, one Paint, one coin and one Bulb. Entries past the list are absent.
    using BoxContent = std::vector<long long>;

    struct Options {
        int type = None;
        long long count = 0;
        std::optional<double> prob = std::nullopt;
        std::optional<BoxContent> boxContent = std::nullopt;
    };

    explicit Prize(const Options& options);
    ~Prize();
    // A copy is the same prize without a figure: figures belong to the prize that drew them.
    Prize(const Prize& other);
    Prize& operator=(const Prize& other);

    // The hint kind of a prize kind (Hint::FLASH, PAINT, BULB), or nothing.
    static std::optional<int> PrizeToHintType(int kind);
    // The prize kind of a hint kind, or nothing.
    static std::optional<int> PrizeFromHintType(std::optional<int> hintKind);

    // The skeleton file of the kind; nothing for None and for values outside the table.
    std::optional<std::string> getResources() const;
    std::optional<int> isHint() const { return PrizeToHintType(type); }
    void setBoxContent(BoxContent content) { boxContent = std::move(content); }

    // A new figure of the kind from the main atlas, owned by the caller; nullptr for a kind
    // without one. mix is the cross-fade between animations (default 1 for Bulb and Box, else 0).
    SkeletonViewPtr buildObject(std::optional<double> mix = std::nullopt) const;
    using DrawOptions = PrizeDrawOptions;
    // A new group in parent with the figure (prizeObj) and the count label "20x" (countText).
    engine::GroupPtr draw(engine::Group* parent, DrawOptions options = {});
    // The figure's win: plays "win" and, for every kind but Paint, rests in "reset" 1.5 s later.
    void shake();
    static void shakeFigure(SkeletonView& figure, int kind);
    // Disposes the figure of draw and takes it off the screen.
    void destroy();

    // The wallet change the prize is worth; applies nothing and changes neither the prize nor
    // the remote box content.
    coinsManager::CoinsChange toResource() const;
    // Converts, subtracts a positive coin cost, applies the change to the wallet (written once,
    // announced once) and returns it.
    coinsManager::CoinsChange grant(std::optional<long long> costCoins = std::nullopt) const;

    int type = None;
    long long count = 0;
    std::optional<double> prob;
    std::optional<BoxContent> boxContent; // kept only for a Box
    bool doubled = false;
    SkeletonViewPtr prizeObj; // the figure of the last draw
    DTextPtr countText;       // its count label, when it has one
};

using PrizeType = Prize::Type;

} // namespace vendrix
