// Signing the player in and out. Here only the sign-out: the authentication service signs the
// account out, then the current user is logged out ("SignEvent" "signedOut"), then cb.
#pragma once
#include <functional>

namespace vendrix::SignIn {

// googleSignOut also ends the Google session on the device; the Google provider is not part of
// this build, so it changes nothing yet.
void signout(std::function<void()> cb = {}, bool googleSignOut = false);

} // namespace vendrix::SignIn
