// The spinning prize wheel: its prizes laid out as segments of the painted disc, the winner picked
// by weight (a new player's very first spin is fixed), an 8 s turn to a random angle inside the
// won segment that ticks every 60 degrees and tints the pointer with the painted sector under it,
// and the won prize handed to the owner. The wheel popup is its only owner and does the paying.
//
// Angles are degrees, rotations clockwise on screen, directions clockwise from +x with y down;
// the pointer stands on top (direction 270). Draws come from the engine's seeded generator.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/snapshot.h"
#include "engine/transition.h"
#include "rewards/Prize.h"
#include "rewards/WheelPointer.h"

namespace vendrix {

class FortuneWheel : public engine::Group {
  public:
    using PrizePtr = std::shared_ptr<Prize>;
    struct Options {
        engine::DisplayObjectPtr closeIcon{}; // hidden while the wheel turns
        std::function<void(const PrizePtr&)> onSpinComplete{};
        engine::Group* parent = nullptr;
    };
    // A wheel at rotation 0 with the pointer set for it. size is not used.
    static std::shared_ptr<FortuneWheel> create(std::vector<PrizePtr> prizes, double size,
                                                Options options);
    std::string_view typeName() const override { return "FortuneWheel"; }
    ~FortuneWheel() override;

    // Picks the winner and starts the 8 s turn; the prize arrives through onSpinComplete. The
    // wheel does not refuse a spin while turning: its owner checks isSpinning.
    void spin();
    // One flag for every wheel: only one exists at a time.
    static bool isSpinning();
    // Flashes the painted disc: brighter and more colourful for 500 ms, back in 500 ms.
    void brightPiece();
    // Sweeps a shine across the pointer's diamond after delay ms.
    void glowDiamond(double delay);
    // Destroys the prizes' figures at once, shrinks the wheel away to the screen's middle in
    // 300 ms, removes it and calls onDone.
    void destroy(std::function<void()> onDone = {});

    // ---- the rules, on their own for the tests ----
    static constexpr int kSectors = 7; // painted sectors, whatever the number of prizes
    // The painted sector under the pointer at a rotation: 1 for [360 - s/2, 360) and [0, s/2),
    // else k for [(k - 1.5)s, (k - 0.5)s), s = 360/7.
    static int pointerSector(double rotation);
    // The diamond's hue turn for a sector; nothing for the black sector (5).
    static WheelPointer::Colour sectorColour(int sector);
    // The first prize (0-based) whose running sum of probs reaches r; the last when none does.
    static size_t pickIndex(const std::vector<PrizePtr>& prizes, long long r);
    // The whole degrees the turn may end at, added to 180, for the winner at position (1-based)
    // of n: from -position x 360/n + 2 to -(position - 1) x 360/n - 8.
    static std::pair<int, int> offsetRange(int position, int n);
    struct Place {
        double x, y, rotation;
    };
    // Where segment i (1-based) of n stands at distance factor R: a Box sits further out and a
    // little turned.
    static Place segmentPlace(int i, int n, double R, bool box);
    // The scale of the prize drawings for n segments at the screen's size factor k.
    static double segmentScale(int n, double k);

    std::vector<PrizePtr> prizes;
    engine::SnapshotPtr wheel;     // turns: the painted disc and the prizes, drawn as one picture
    engine::Group* disc = nullptr; // what the picture shows
    std::shared_ptr<engine::ImageRect> wheelImage; // the painted disc
    std::shared_ptr<engine::ImageRect> outside;    // the rim, under the disc
    WheelPointerPtr pointer;                       // arrowFrame, arrow, blackArrow, glow
    std::vector<engine::GroupPtr> segments;
    engine::DisplayObjectPtr closeIcon;
    std::function<void(const PrizePtr&)> onSpinComplete;
    double k = 1; // screen height / 1920
    std::optional<size_t> lastWinner;

  private:
    FortuneWheel() = default;
    size_t pickWinner();
    void setPointerFor(double rotation);
    void track(double value);
    void spinEnded(size_t winner);
    // A wheel that goes mid-turn (its screen removed) leaves the shared flag down.
    void endTurn();
    bool m_turning = false;
    double m_lastTick = 0;
    std::shared_ptr<engine::TweenProxy> m_tracker;
};

using FortuneWheelPtr = std::shared_ptr<FortuneWheel>;

} // namespace vendrix
