// The player services' place in the app: notifications that arrive go to the push handler, and
// the runner can script the notification and device-cloud stand-ins and the current user:
//   {"notifications": {"token": "t", "enabled": bool, "permission": "grant" | "refuse" (or a list
//     of them, for the next requests), "registrationGrants": bool, "deliver": {custom record}}}
//   {"device_cloud": {"identity": "token" | null, "put": {key: text}}}   (iOS devices only)
//   {"user": "id"} sets the current user; {"user": null} logs out.
//   {"friend_banner": "accept" | "reject" | "dismiss"} acts on the friend-request banner.
// Opened deep links ("firebaseDynamicLinks") and inbox changes ("invite") reach the banner.
// Dump sections "notifications", "device_cloud", "user" and "friend_banner" show their state.
#pragma once

namespace vendrix::app {

// A new run: fresh stand-ins for this run's device and documents, the player modules forgotten.
void resetPlayerServices();
void startPlayerServices();
void stopPlayerServices();

} // namespace vendrix::app
