// Sharing from a popup: a tap on a share button hands the popup's content group, the network and
// the share type here, and one of two things is shared: a JPEG picture of the group with the
// type's Arabic text and the game's hashtags, or (with the per-network chance "dlgNetworkProb")
// a short link whose preview shows that picture, uploaded to the picture storage, with the share
// text as its title.
//
// Each group has its share state: a guard (busy for kGuardMs from a share's start, or until the
// share ends), the last good snapshot of the group and the last short link made for it, so a
// second share from the same popup reuses both. The steps of a share follow each other through
// timers and callbacks; they hold the state, not the group, so a share whose popup closed still
// ends (a group already gone gives a failed snapshot). cleanShareContent ends a group's state.
#pragma once
#include <functional>
#include <memory>
#include <optional>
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
// A snapshot file at or under this size counts as a failed snapshot.
inline constexpr long long kGoodSnapshotBytes = 18000;
inline constexpr const char* kHashtagLabel = "#فندريكس";
inline constexpr const char* kLinkText = "في لعبة فندريكس";

struct ShareRequest {
    engine::GroupPtr displayGroup;
    std::string network; // "whatsapp", "facebook", "twitter" or "other"
    std::string shareType;
    nlohmann::json data = nlohmann::json::object();
    std::vector<engine::DisplayObjectPtr> toHide{};
};

// Starts a share unless the group's guard is busy; true when this request was taken.
bool shareContent(const ShareRequest& request);
// Ends the group's guard at once and forgets its share state.
void cleanShareContent(const engine::Group* group);

// A share type's snapshot file (in the documents folder) and picture kind for the upload.
struct TypeInfo {
    std::string_view value, fileName, imageKind;
};
const TypeInfo* typeInfo(std::string_view shareType);

// The text of a share type from its data: numbers in decimal, the pieces joined as they stand;
// empty for a type that is not one of SHARE_TYPES.
std::string shareText(std::string_view shareType, const nlohmann::json& data);
// The chance in percent of sharing a link for a network ("dlgNetworkProb", whatsapp, facebook,
// twitter, other in that order; a missing or non-numeric entry counts as 0).
double linkChance(std::string_view network);
// A file that exists and is larger than kGoodSnapshotBytes.
bool isGoodSnapshot(const std::string& path);

// The snapshot of a group: the hashtag label (but for WhatsApp) and the group fitted into a
// "dlgImgSize" square of device pixels, toHide hidden, saved 10 ms later as a JPEG of quality
// "dlgImgQuality" under fileName in the documents folder; then everything is put back. cb gets
// the file's full path when the snapshot is good, else nothing.
void takeSnapshot(const engine::GroupPtr& group, const std::string& network,
                  const std::string& fileName, const std::vector<engine::DisplayObjectPtr>& toHide,
                  std::function<void(std::optional<std::string>)> cb);

// What a group's share state holds (tests, the dump).
struct StateView {
    bool busy = false;
    std::optional<std::string> shareImagePath, shareDynamicLink;
};
std::optional<StateView> stateOf(const engine::Group* group);

// Forgets every group's share state (a new run, tests).
void resetForNewRun();

} // namespace vendrix::ShareUtils
