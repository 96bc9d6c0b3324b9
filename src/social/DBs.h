// The backend objects of the run, made once on first use in this order: parseServer, the REST
// back-end over the realtime database's base URL (deployment "realtimeDatabaseUrl"), the plug-in
// back-end, firebaseServer (data calls through REST in the simulator, through the plug-in on a
// device; its listener always through the plug-in) and compositeServer, which every caller uses.
// Also the DELETE marker, which removes a field of a backend row when written into it.
#pragma once
#include <memory>

#include <nlohmann/json.hpp>

#include "social/CompositeServer.h"
#include "social/FirebaseDbPlugin.h"
#include "social/FirebaseDbRest.h"
#include "social/FirebaseServer.h"
#include "social/InboxListener.h"
#include "social/ParseServer.h"

namespace vendrix::DBs {

FirebaseDbRest& firebaseDatabaseRest();
FirebaseDbPlugin& firebaseDatabasePlugin();
ParseServer& parseServer();
FirebaseServer& firebaseServer();
CompositeServer& compositeServer();

// The inbox listener the current user drives (start at sign-in, stop at sign-out), over
// compositeServer; the game installs it at start-up (setInboxListener).
std::shared_ptr<InboxListener> facadeInboxListener();

// {"__op": "Delete"}
const nlohmann::json& DELETE();
bool IS_DELETE(const nlohmann::json& v);

// Forgets the objects (and the plug-in's listener), so the next use builds them anew from the
// deployment settings and device profile of that moment (tests).
void resetForNewRun();

} // namespace vendrix::DBs
