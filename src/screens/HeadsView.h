// The players' heads on the ten level spots of one map page: every player of the friends board
// stands on the spot of their current level. Several players on one spot form a pile that opens
// into a ring around the spot and closes again; the current player's head walks in from the
// previous spot the first time the map shows a newly reached level; a head that stands alone, and
// the current player's head while the map asks for it, can be dragged and springs back.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/display_object.h"
#include "engine/shapes.h"
#include "engine/timer.h"
#include "social/PlayerHead.h"
#include "screens/pageData.h"
#include "social/Leaderboard.h"

namespace vendrix::HeadsView {

inline constexpr double kRingTimeMs = 400;  // opening and closing
inline constexpr double kRingRestMs = 1500; // open, before it closes
inline constexpr double kRingGrowth = 1.2;  // the open ring's distance from the spot
inline constexpr double kLaterTurn = 0.9;   // share of the full turn after the first opening
inline constexpr double kAutoOpenMs = 1000; // the first opening without a walking head
inline constexpr double kWalkOpenMs = 3300; // with the current player's head walking in

struct Options {
    engine::Group* parent = nullptr;
    const Leaderboard* leaderboard = nullptr;
    long long startLevel = 1;
    int levelsCount = pageData::spotsOnPage;
    std::span<const pageData::Point, pageData::spotsOnPage> headsPos =
        pageData::layoutTable(1).heads;
    std::span<const pageData::Point, pageData::spotsOnPage> levelsPos =
        pageData::layoutTable(1).levels;
    std::span<const pageData::Point, pageData::spotsOnPage> namesPos =
        pageData::layoutTable(1).names;
    bool hideMyHead = false;
    bool moveMyHead = false; // the current player's head is draggable even on a pile
    bool showName = true;
    // Called when the current player's head has arrived.
    std::function<void(const PlayerHead::HeadPtr&)> onMyHeadShown;
};

// The heads on one spot, their ring and its state.
class SpotGroup : public engine::Group {
  public:
    std::string_view typeName() const override { return "HeadsSpot"; }
    int spot = 0;
    // Ring order: index 1 is the last player of the board's list for the level, n the first.
    std::vector<PlayerHead::HeadPtr> ring;
    std::shared_ptr<engine::Rect> hitArea; // only on a pile
    bool moving = false;                   // opening, open or closing
    bool openedBefore = false;
};
using SpotGroupPtr = std::shared_ptr<SpotGroup>;

class View : public engine::Group {
  public:
    std::string_view typeName() const override { return "HeadsView"; }
    // The group of heads on spot 1 to 10, or nullptr when nobody stands there.
    SpotGroupPtr getPlayers(int spot) const;
    PlayerHead::HeadPtr getMyHead() const { return m_myHead; }
    // Every head, spot 1 to 10, each spot's in drawing order.
    std::vector<PlayerHead::HeadPtr> getAllHeads() const;
    // Marks the view cleared and removes it; ring steps and arrivals still pending do nothing.
    void clear();
    // Marks the view cleared at once and removes it on the next frame (a new view replaces it).
    void retire();
    bool cleared() const { return m_cleared; }
    // Whether the current player's head walked in on this view.
    bool walked() const { return m_walked; }
    // Opens the ring of a pile after delay ms (a tap opens it at once); ignored while the ring
    // moves or is open, and after clear.
    void openRing(int spot, double delay = 0);
    const Options& options() const { return m_opt; }

  private:
    friend std::shared_ptr<View> create(const Options& options);
    View() = default;
    void placeSpot(int spot);
    void arrive(const PlayerHead::HeadPtr& head, int spot, bool walk);
    void makeDraggable(const PlayerHead::HeadPtr& head);
    void closeRing(const SpotGroupPtr& group);
    void later(double ms, std::function<void()> fn);
    Options m_opt;
    std::array<SpotGroupPtr, pageData::spotsOnPage> m_spots{};
    PlayerHead::HeadPtr m_myHead;
    bool m_cleared = false, m_walked = false;
};
using ViewPtr = std::shared_ptr<View>;

// A view already filled from the leaderboard (none: the board of the game).
ViewPtr create(const Options& options);

// The walk rule: the head walks in on level L when mapShowProg is below L and L is above 1.
bool walksIn(long long level, long long mapShowProg);

// Where head i (1-based ring index) of n stands after opening k (1 for the first) and after the
// closing that follows it: the angle turned from the head's home around the spot, in radians.
double openAngle(int i, int n, bool first);
double restAngle(int i, int n);

} // namespace vendrix::HeadsView
