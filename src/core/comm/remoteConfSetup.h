// The start-up's set-up of remote configuration, run once as its second step: the reader's
// service (the deployment's "remoteConfigUrl", or none: then every key keeps its default), the
// backend client's configuration, then a fetch that completes later.
#pragma once
#include <functional>

namespace vendrix::remoteConfSetup {

// The backend client's configuration step, which the backend installs at start-up; run() runs it
// once the reader's service is set up, before the first fetch.
void setBackendSetUp(std::function<void()> fn);

// Runs the set-up the first time; later calls do nothing.
void run();
void resetForNewRun();

} // namespace vendrix::remoteConfSetup
