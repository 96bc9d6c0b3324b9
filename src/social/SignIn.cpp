#include "social/SignIn.h"

#include "platform/auth_service.h"
#include "social/CurrentUserData.h"

namespace vendrix::SignIn {

void signout(std::function<void()> cb, bool /*googleSignOut*/) {
    platform::auth::signOut();
    CurrentUserData::logout();
    if (cb) cb();
}

} // namespace vendrix::SignIn
