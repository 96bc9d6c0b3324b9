// The throttle on automatic uploads of the player's progress to the cloud. Screens that change
// the wallet in several steps (the hint shop) hold uploads while they are open, so that no
// half-finished state goes up; lifting the last hold asks at once whether an upload is due.
#pragma once
#include <functional>

namespace vendrix::UserDataSyncManager {

// Holds nest: uploads wait until every hold has been lifted.
void hold();
void unhold();
bool isHeld();
// What lifting the last hold runs: the check whether progress is to be uploaded. None by default.
void setUploadCheck(std::function<void()> check);
// No holds and no check (a new run, in tests).
void reset();

} // namespace vendrix::UserDataSyncManager
