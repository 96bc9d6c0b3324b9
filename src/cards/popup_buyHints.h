// The hint shop: up to three packs of one hint kind, a box holding all three kinds, and a lead to
// the free ways of earning coins, each pack a skeleton button with its count and a green price
// tag. A pack the player can afford closes the shop and opens the confirmation that delivers it;
// one opening of the shop sells at most one pack. Automatic progress uploads wait while a shop is
// open.
//
// HintFooter is what the shop needs of the board's hint footer: the button a bought pack flies to
// (the footer itself for the box) and being brought to the front. showBuyHintDialog opens the
// shop the way the board does, and refuses while a shop or its confirmation is still open, so the
// footer, which stands above the confirmation's overlay, can never open a second one.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/comm/PopupContainer.h"
#include "rewards/Prize.h"
#include "ui/DText.h"
#include "ui/SpineButton.h"

namespace vendrix {

class HintFooter : public engine::Group {
  public:
    std::string_view typeName() const override { return "HintFooter"; }
    // The footer's button of a hint kind; any other value, none included, gives the footer.
    virtual engine::DisplayObjectPtr getButton(std::optional<int> kind) = 0;
    virtual void setEnabled(bool on) { isEnabled = on; }
    bool isEnabled = true;
};

class popup_buyHints : public comm_utils::PopupContent {
  public:
    struct Options {
        int hintType = 1;
        std::shared_ptr<HintFooter> hintsGroup;
    };
    static std::shared_ptr<popup_buyHints> create(const Options& options);
    std::string_view typeName() const override { return "popup_buyHints"; }

    // The packs of a kind from the remote lists, in list order: entries whose price or count is
    // not a whole number of 0 or more are skipped, and so are packs of count 0.
    struct Pack {
        long long price = 0, count = 0;
    };
    static std::vector<Pack> packsOf(int hintType);
    // The box's content by prize type (none when the remote value is not a non-empty list) and
    // its price.
    static std::optional<Prize::BoxContent> boxContent();
    static long long boxPrice();
    // True while a shop or its confirmation is open.
    static bool busy();
    // Holds the automatic progress uploads while a shop is open (true) and lets them go on once it
    // is gone (false); the progress sync installs it at start-up.
    static void setUploadHold(std::function<void(bool held)> fn);

    struct PackButton {
        engine::GroupPtr group;
        SpineButtonPtr button;
        std::shared_ptr<Prize> prize;
        long long price = 0;
        bool isBox = false;
        std::vector<DTextPtr> counts;
    };
    std::weak_ptr<HintFooter> hintsGroup;
    int currHintType = 1;
    std::vector<PackButton> packs; // the shown packs, then the box
    std::vector<SpineButtonPtr> buttons;
    SpineButtonPtr getCoinsButton;
    double frameScale = 1.25;

    // A tap on pack i (0-based into packs).
    void packTapped(size_t i);
    void destroy() override;

  private:
    popup_buyHints() = default;
    PackButton makePack(engine::Group* row, const std::string& file, std::shared_ptr<Prize> prize,
                        long long price, bool isBox);
    void buildFrame(double rowsHeight);
    void openGetCoins();
    void release();
    bool m_sold = false, m_destroyed = false;
};

// Opens the shop for the kind over the footer as the board does: scaled to the screen, the footer
// lifted and disabled until the shop closes. Nothing (and nullptr) while a shop or a
// confirmation is open.
comm_utils::PopupContainerPtr showBuyHintDialog(const std::shared_ptr<HintFooter>& footer,
                                                int kind);

} // namespace vendrix
