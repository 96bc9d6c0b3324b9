// The start-up's set-up of remote configuration, run once as its second step: the reader's
// service (the deployment's "remoteConfigUrl", or none: then every key keeps its default), the
// backend client's configuration, then a fetch that completes later.
#pragma once

namespace vendrix::remoteConfSetup {

// Runs the set-up the first time; later calls do nothing.
void run();
void resetForNewRun();

} // namespace vendrix::remoteConfSetup
