/*
 * A player counts as signed in only while the authentication service has a user id and the user
 * data is valid; signing out clears both before the optional callback runs.
 */
#include "social/SignIn.h"

#include "platform/auth_service.h"
#include "social/CurrentUserData.h"

namespace vendrix::SignIn {

namespace {
int g_inits = 0;
}

void init() {
    ++g_inits;
}

int initCount() {
    return g_inits;
}

bool isSignedIn() {
    return platform::auth::currentUserId().has_value() && CurrentUserData::isValid();
}

void resetForNewRun() {
    g_inits = 0;
}

void signout(std::function<void()> cb, bool /*googleSignOut*/) {
    platform::auth::signOut();
    CurrentUserData::logout();
    if (cb) cb();
}

} // namespace vendrix::SignIn
