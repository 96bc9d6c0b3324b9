// The application core's services that run before any screen: crash reports first, then remote
// configuration and the backend client's settings, then analytics; and their dump sections.
#pragma once

namespace vendrix::app {

void startCoreServices();
void stopCoreServices();

} // namespace vendrix::app
