// Opening outside links: the privacy policy, the store pages, the maker's promotion and follow
// links, the links of notifications and trivia. Every screen opens them here. "xxx" (the game's
// mark of a link that is not set) and an empty text open nothing. Elsewhere than on iOS a link of
// Instagram opens only in the Instagram app, when it is installed. Every other link goes to the
// system's opener, which takes only web (http, https) and mail addresses, so an app scheme
// ("market://") is refused there with a console line.
#pragma once
#include <string_view>

namespace vendrix::Browser {

// True when the link was handed to the system or to an app; false when it was refused.
bool openURL(std::string_view url);

} // namespace vendrix::Browser
