// Playing animations on a skeleton: tracks, each with a current entry and a queue behind it.
// Queued entries start after a delay (by default when the one before completes, less the mix
// time), crossfade from what played before over their mix time, loop, or play reversed (posed at
// duration - time, firing none of their events). Notifications (start, interrupt, end, dispose,
// complete, event) go to the entry's own listener and then to the state-wide ones; they are
// queued while the state works and delivered at the end of update (starts) and apply (completes
// and events). Queuing onto an empty track first puts a silent zero-length entry in front, so the
// queued animation mixes in from the setup pose and its delay counts from the moment it was
// queued; that silent entry never sends a notification.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_data.h"

namespace vendrix::engine::skeleton {

struct TrackEntry;
using TrackEntryPtr = std::shared_ptr<TrackEntry>;

struct AnimationStateListener {
    std::function<void(TrackEntry&)> start, interrupt, end, dispose, complete;
    std::function<void(TrackEntry&, const AnimationEvent&)> event;
};

struct TrackEntry {
    const Animation* animation = nullptr;
    int trackIndex = 0;
    bool loop = false;
    bool reverse = false;
    // Seconds the previous entry must have played before this one starts (while queued), or
    // that this one still waits before playing (while current).
    double delay = 0;
    double trackTime = 0; // seconds played
    double timeScale = 1;
    double mixTime = 0, mixDuration = 0;
    AnimationStateListener listener;
    TrackEntryPtr mixingFrom; // what this one crossfades from
    TrackEntryPtr next;       // queued behind this one

    // The silent zero-length entry queued animations enter behind.
    bool isEmptyEntry() const { return m_silent; }
    // Where in its animation the entry poses, in seconds (reversed entries count back).
    double animationTime() const;

  private:
    friend class AnimationState;
    bool m_silent = false;
    double m_lastApplied = -1; // trackTime at the previous apply; -1 before the first
};

// Crossfade times between animations: a default and overrides per pair.
class AnimationStateData {
  public:
    explicit AnimationStateData(SkeletonDataPtr data) : m_data(std::move(data)) {}
    double defaultMix = 0;
    void setMix(std::string_view from, std::string_view to, double seconds);
    double getMix(const Animation* from, const Animation* to) const;
    const SkeletonData& skeletonData() const { return *m_data; }

  private:
    SkeletonDataPtr m_data;
    std::map<std::pair<const Animation*, const Animation*>, double> m_mix;
};

class AnimationState {
  public:
    explicit AnimationState(std::shared_ptr<AnimationStateData> data);
    double timeScale = 1;

    // Advances every track by dt seconds: delays, starts of queued entries, mixing.
    void update(double dt);
    // Poses the skeleton from every track; false when no track posed anything.
    bool apply(Skeleton& skeleton);

    // An animation name the skeleton lacks throws std::invalid_argument
    // ("Animation not found: <name>"): it is a programming error.
    TrackEntryPtr setAnimation(int track, std::string_view name, bool loop);
    TrackEntryPtr setAnimation(int track, const Animation* animation, bool loop);
    // delay <= 0: start when the entry before completes, less the mix time, plus delay.
    TrackEntryPtr addAnimation(int track, std::string_view name, bool loop, double delay,
                               bool reverse = false);
    TrackEntryPtr addAnimation(int track, const Animation* animation, bool loop, double delay,
                               bool reverse = false);
    // The silent zero-length entry, set now with the given mix time.
    TrackEntryPtr setEmptyAnimation(int track, double mixDuration);

    // Ends the track's entries and drops its queue; the skeleton keeps its current pose.
    void clearTrack(int track);
    void clearTracks();
    TrackEntryPtr current(int track) const;

    // State-wide listeners; the id removes one.
    int addListener(AnimationStateListener listener);
    void removeListener(int id);
    void clearListeners();
    // Drops every notification queued and not yet delivered.
    void clearListenerNotifications() { m_queue.clear(); }
    size_t pendingNotifications() const { return m_queue.size(); }

    const AnimationStateData& data() const { return *m_data; }

  private:
    enum class Note { Start, Interrupt, End, Dispose, Complete, Event };
    struct Pending {
        Note type;
        TrackEntryPtr entry;
        AnimationEvent event;
    };
    TrackEntryPtr newEntry(int track, const Animation* animation, bool loop,
                           const TrackEntryPtr& last);
    const Animation* find(std::string_view name) const;
    void notify(Note type, const TrackEntryPtr& entry, const AnimationEvent* event = nullptr);
    void drain();
    void endChain(const TrackEntryPtr& from);
    void disposeQueue(const TrackEntryPtr& entry);
    void applyEntryEvents(const TrackEntryPtr& entry);
    TrackEntryPtr& slot(int track);

    std::shared_ptr<AnimationStateData> m_data;
    std::vector<TrackEntryPtr> m_tracks;
    std::vector<Pending> m_queue;
    bool m_draining = false;
    std::vector<std::pair<int, AnimationStateListener>> m_listeners;
    int m_nextListener = 1;
};

using AnimationStatePtr = std::shared_ptr<AnimationState>;

// Poses the skeleton at the animation's time t (no mixing), for tools and tests.
void poseAnimation(const Animation& animation, Skeleton& skeleton, double t);

} // namespace vendrix::engine::skeleton
