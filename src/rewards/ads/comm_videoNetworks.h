// Rewarded video over its one network: screens ask whether a video is ready and show it; the
// reward comes back through the one callback given to init, never through show.
#pragma once
#include <functional>

namespace vendrix::comm_videoNetworks {

void init(std::function<void()> onReward);
void load();
bool isAvailable();
void show();
void pause();
void resume();
void stop();

// Errors in a row since the last shown video.
int failureCount();
void resetForNewRun();

} // namespace vendrix::comm_videoNetworks
