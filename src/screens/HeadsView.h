// The players' heads on the ten level spots of one map page. This view places the current
// player's own head on the spot of the current level and walks it in from the previous spot the
// first time the map shows a newly reached level; friends' heads and their rings come with the
// friends list.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <span>

#include "engine/display_object.h"
#include "screens/PlayerHead.h"
#include "screens/pageData.h"

namespace vendrix::HeadsView {

struct Options {
    engine::Group* parent = nullptr;
    long long startLevel = 1;
    int levelsCount = pageData::spotsOnPage;
    std::span<const pageData::Point, pageData::spotsOnPage> headsPos =
        pageData::layoutTable(1).heads;
    std::span<const pageData::Point, pageData::spotsOnPage> levelsPos =
        pageData::layoutTable(1).levels;
    std::span<const pageData::Point, pageData::spotsOnPage> namesPos =
        pageData::layoutTable(1).names;
    // The level the current player stands on (the map's current level).
    long long myLevel = 0;
    bool hideMyHead = false;
    bool showName = true;
    std::function<void(const PlayerHead::HeadPtr&)> onMyHeadShown;
};

class View : public engine::Group {
  public:
    std::string_view typeName() const override { return "HeadsView"; }
    // The group of heads on spot 1 to 10, or nullptr when nobody stands there.
    engine::GroupPtr getPlayers(int spot) const;
    PlayerHead::HeadPtr getMyHead() const { return m_myHead; }
    // Marks the view cleared and removes it; arrivals still pending do nothing.
    void clear();
    bool cleared() const { return m_cleared; }
    // Whether the current player's head walked in on this view.
    bool walked() const { return m_walked; }

  private:
    friend std::shared_ptr<View> create(const Options& options);
    View() = default;
    void arrive(const PlayerHead::HeadPtr& head, int spot, bool walk);
    Options m_opt;
    std::array<engine::GroupPtr, pageData::spotsOnPage> m_spots{};
    PlayerHead::HeadPtr m_myHead;
    bool m_cleared = false, m_walked = false;
};
using ViewPtr = std::shared_ptr<View>;

ViewPtr create(const Options& options);

// The walk rule: the head walks in on level L when mapShowProg is below L and L is above 1.
bool walksIn(long long level, long long mapShowProg);

} // namespace vendrix::HeadsView
