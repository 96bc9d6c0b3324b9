// A bar across the top of the screen with the coin balance and the three hint counts while a
// prize is claimed: the prize flies to its item, the item beats and its count is refreshed, and
// a moment later the bar slides away and ends itself.
#pragma once
#include <array>
#include <memory>
#include <optional>

#include "core/coinsManager.h"
#include "engine/display_object.h"
#include "engine/image.h"
#include "rewards/Prize.h"
#include "ui/DText.h"

namespace vendrix {

class ResourcesHeader : public engine::Group {
  public:
    // One hint kind's item: its prize figure (count 0, no label) over the wallet's count.
    class HintItem : public engine::Group {
      public:
        std::string_view typeName() const override { return "ResourcesHeader.HintItem"; }
        int kind = 0;
        std::unique_ptr<Prize> prize;
        DTextPtr text;
        double getWidth() const { return contentWidth(); }
        void setCount(long long n) { text->setText(std::to_string(n)); }
        void shake();
        void despose() { prize.reset(); }
    };
    class CoinItem : public engine::Group {
      public:
        std::string_view typeName() const override { return "ResourcesHeader.CoinItem"; }
        std::shared_ptr<engine::Image> icon;
        DTextPtr text;
        double getWidth() const { return contentWidth(); }
    };

    struct Options {
        engine::Group* parent = nullptr;
        // The header stays after an update instead of sliding away: the wheel popup keeps one
        // for its whole life and ends it when it closes.
        bool keepAfterUpdate = false;
    };
    static std::shared_ptr<ResourcesHeader> create(const Options& options);
    std::string_view typeName() const override { return "ResourcesHeader"; }

    // Shows the change (coins, and each hint count present, also 0, with a shake), then hides
    // and ends the header unless it was made to stay.
    void update(const coinsManager::CoinsChange& change);
    // What a claimed prize flies to: its hint item, the header itself for a Box, else the coins.
    engine::DisplayObjectPtr getPrizeTarget(const Prize& prize);
    // Slides the items out (delay default 500 ms); destroyAfter ends the header at the end.
    void hide(bool destroyAfter, std::optional<double> delay = std::nullopt);
    // Disposes the hint figures and takes the header off the screen; only the first call acts.
    void destroy();
    bool alive() const { return m_alive; }

    // Hint items by kind (index kind - 1: Flash, Bulb, Paint) and the coin item.
    std::array<std::shared_ptr<HintItem>, 3> hintItems;
    std::shared_ptr<CoinItem> coinItem;

  private:
    ResourcesHeader() = default;
    void build();
    // Items in screen order: Flash, Bulb, Paint, coin.
    std::array<engine::DisplayObjectPtr, 4> items() const;
    bool m_alive = true;
    bool m_keepAfterUpdate = false;
};

using ResourcesHeaderPtr = std::shared_ptr<ResourcesHeader>;

} // namespace vendrix
