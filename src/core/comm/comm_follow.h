// The one link to the maker's social page that the game opens whenever it asks the player to
// follow the maker: the first of instagram, twitter and facebook whose app is on the phone and
// whose entry of the follow links (a deployment setting) is set. Once found it holds for the run.
#pragma once
#include <optional>
#include <string>

namespace vendrix::comm_follow {

// The chosen link, or nothing when no network qualifies (the next call tries again).
std::optional<std::string> getMyNetworkLink();
// The network of the chosen link, once there is one.
std::optional<std::string> chosenNetwork();
// Forgets the choice (a new run, tests).
void resetForNewRun();

} // namespace vendrix::comm_follow
