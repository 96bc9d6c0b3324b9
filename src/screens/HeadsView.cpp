#include "screens/HeadsView.h"

#include "core/app_settings.h"
#include "core/comm/utils.h"
#include "engine/numbers.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "social/CurrentUserData.h"

namespace vendrix::HeadsView {

using namespace engine;

bool walksIn(long long level, long long mapShowProg) {
    return mapShowProg < level && level > 1;
}

GroupPtr View::getPlayers(int spot) const {
    if (spot < 1 || spot > pageData::spotsOnPage) return nullptr;
    return m_spots[spot - 1];
}

void View::clear() {
    m_cleared = true;
    removeSelf();
}

void View::arrive(const PlayerHead::HeadPtr& head, int spot, bool walk) {
    auto self = std::static_pointer_cast<View>(shared_from_this());
    std::weak_ptr<View> weak = self;
    auto shown = [weak](const PlayerHead::HeadPtr& h, double beatTime, double beatDelay) {
        auto v = weak.lock();
        if (!v || v->m_cleared) return;
        comm_utils::smoothBeating(h, beatDelay, 1.1, beatTime);
        if (v->m_opt.onMyHeadShown) v->m_opt.onMyHeadShown(h);
    };
    if (walk && spot >= 2) {
        const auto& from = m_opt.headsPos[spot - 2];
        const auto& fromName = m_opt.namesPos[spot - 2];
        const double homeX = head->x, homeY = head->y;
        head->x = from.x;
        head->y = from.y;
        if (head->nameLabel) {
            head->nameLabel->x = PlayerHead::nameX(fromName.x, head->nameLabel->width());
            head->nameLabel->y = fromName.y;
        }
        transition::from(head, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                                .time = 700,
                                .delay = 500,
                                .easing = "outBack"});
        // The walk: x and y over 700 ms after 1300 ms, with a hop that starts 200 ms earlier and
        // lasts 1020 ms; the head is shown when the hop ends.
        const double delay = 1300, time = 700;
        transition::to(
            head, {.props = {{"x", homeX}}, .time = time, .delay = delay, .easing = "outSine"});
        transition::to(
            head, {.props = {{"y", homeY}}, .time = time, .delay = delay, .easing = "inOutSine"});
        if (head->nameLabel) {
            const auto& own = m_opt.namesPos[spot - 1];
            transition::to(
                head->nameLabel,
                {.props = {{"x", PlayerHead::nameX(own.x, head->nameLabel->width())}, {"y", own.y}},
                 .time = time,
                 .delay = delay,
                 .easing = "outSine"});
        }
        const double hop = time + 320;
        transition::to(head, {.props = {{"xScale", 1.25}, {"yScale", 1.2}},
                              .time = hop / 2,
                              .delay = delay - 200,
                              .easing = "inOutSine"});
        std::weak_ptr<PlayerHead::Head> wh = head;
        transition::to(head, {.props = {{"xScale", 1}, {"yScale", 1}},
                              .time = hop / 2,
                              .delay = delay - 200 + hop / 2,
                              .easing = "inOutSine",
                              .onComplete = [wh, shown] {
                                  if (auto h = wh.lock()) shown(h, 1000, 100);
                              }});
        return;
    }
    // Pops in: at once on spot 1 of a walk, else after a pause that lets the page settle.
    const bool quick = walk && spot == 1;
    std::weak_ptr<PlayerHead::Head> wh = head;
    transition::from(head, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                            .time = quick ? 50.0 : 1200.0,
                            .delay = quick ? 50.0 : 700.0,
                            .easing = "outBack",
                            .onComplete = [wh, shown] {
                                if (auto h = wh.lock()) shown(h, 900, 0);
                            }});
}

ViewPtr create(const Options& options) {
    auto view = std::shared_ptr<View>(new View());
    view->name = "headsView";
    view->m_opt = options;
    if (options.parent) options.parent->insert(view);
    const long long level = options.myLevel;
    const int spot = static_cast<int>(level - options.startLevel) + 1;
    if (spot < 1 || spot > options.levelsCount) return view;

    auto group = Group::create(view.get());
    view->m_spots[spot - 1] = group;
    const auto& pos = options.headsPos[spot - 1];
    const auto& namePos = options.namesPos[spot - 1];
    PlayerHead::PlayerInfo me{CurrentUserData::getId(), CurrentUserData::getName(), true};
    // A stored value that is no whole number counts as the default 0.
    const bool walk = walksIn(
        level,
        engine::jsonNumberTo<long long>(app_settings::get(app_settings::mapShowProg)).value_or(0));
    auto head = PlayerHead::create(me,
                                   {.x = pos.x,
                                    .y = pos.y,
                                    .nameDx = namePos.x,
                                    .nameDy = namePos.y,
                                    .showName = options.showName},
                                   {}, group.get());
    head->DisplayObject::name = "myHead";
    head->orgX = pos.x;
    head->orgY = pos.y;
    head->myHead = true;
    view->m_myHead = head;
    view->m_walked = walk;
    if (options.hideMyHead) head->isVisible = false;
    // The arrival is what settles mapShowProg: the next visit pops in without walking.
    if (walk) app_settings::set(app_settings::mapShowProg, level);
    view->arrive(head, spot, walk);
    return view;
}

} // namespace vendrix::HeadsView
