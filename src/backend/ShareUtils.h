// Sharing from a popup: a tap on a share button hands the popup's content group, the network and
// the share type here. Each group has its own share guard: a share is taken only while no other
// share of that group ran within the last 3000 ms (or until cleanShareContent ends it). The share
// text is built from the type and the caller's data, followed by a line feed and the remote
// hashtags, and goes to the system share service. This form shares the text alone; the picture of
// the popup and the short link come with the picture uploads.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display_object.h"

namespace vendrix::ShareUtils {

// The share types and their values.
namespace SHARE_TYPES {
inline constexpr const char* DEFEAT_FRIEND = "defeat_friend";
inline constexpr const char* PAGE_COMPLETED = "page_completed";
inline constexpr const char* BOOK_COMPLETED = "book_completed";
inline constexpr const char* REVEAL_SECRET = "reveal";
inline constexpr const char* TRIVIA_SHARE = "trivia_share";
} // namespace SHARE_TYPES

inline constexpr double kGuardMs = 3000;

struct ShareRequest {
    engine::GroupPtr displayGroup;
    std::string network; // "whatsapp", "facebook", "twitter" or "other"
    std::string shareType;
    nlohmann::json data = nlohmann::json::object();
    std::vector<engine::DisplayObjectPtr> toHide{};
};

// Shares unless the group's guard is running; true when this request was taken.
bool shareContent(const ShareRequest& request);
// Ends the group's guard and forgets its share state.
void cleanShareContent(const engine::Group* group);

// The text of a share type from its data: numbers in decimal, the pieces joined as they stand;
// empty for a type that is not one of SHARE_TYPES.
std::string shareText(std::string_view shareType, const nlohmann::json& data);

// Forgets every group's share state (a new run, tests).
void resetForNewRun();

} // namespace vendrix::ShareUtils
