// Signing the player in and out. init starts the sign-in services once per run (least form: it
// only notes that it ran; the providers come with the sign-in screens); isSignedIn asks the
// authentication service and the current user. The sign-out: the authentication service signs the
// account out, then the current user is logged out ("SignEvent" "signedOut"), then cb.
#pragma once
#include <functional>

namespace vendrix::SignIn {

// googleSignOut also ends the Google session on the device; the Google provider is not part of
// this build, so it changes nothing yet.
void init();
// How many times init ran in this run (tests).
int initCount();
bool isSignedIn();
void resetForNewRun();

void signout(std::function<void()> cb = {}, bool googleSignOut = false);

} // namespace vendrix::SignIn
