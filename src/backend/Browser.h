// Opening outside links: the privacy policy, the store pages and the maker's promotion and follow
// links. "xxx" (the game's mark of a link that is not set) and an empty text open nothing; every
// other link goes to the system's opener, which takes only web (http, https) and mail addresses,
// so an app scheme ("instagram://", "market://") is refused there with a console line.
#pragma once
#include <string_view>

namespace vendrix::Browser {

// True when the link was handed to the system; false when it was refused.
bool openURL(std::string_view url);

} // namespace vendrix::Browser
