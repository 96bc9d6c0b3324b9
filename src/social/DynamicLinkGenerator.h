// The signed-in player's friend-invite link and the reading of incoming deep links.
//
// An invite link is a short dynamic link whose deep link is <invite base>/friendrequest?senderId=
// <id>[&date=<date>]. A player's short link is kept on the device ("DlgUserPath", its age in the
// event recorder under "dlgLocalSet") for "DlgExpTimeSec" seconds and, with "DlgStoreParse", its
// path in the backend row "QZ_DLG", which "DlgCheckParse" consults before a new link is made. One
// request runs at a time; one that never ends is released after kBusyReleaseMs.
#pragma once
#include <optional>
#include <string>

#include "core/comm/DynamicLinksRest.h"

namespace vendrix::DynamicLinkGenerator {

inline constexpr double kBusyReleaseMs = 7000;
inline constexpr const char* kRecorderName = "dlgLocalSet";
inline constexpr const char* kInviteAction = "friendrequest";
// The origin of invite deep links (apart from the short-link domain).
inline constexpr const char* kInviteLinkBase = "https://invite.vendrix.app";

// No callback for an id that is absent or "local", nor while another request runs.
void createInviteLink(const std::optional<std::string>& userId,
                      const std::optional<std::string>& date, LinkCallback cb);
bool isBusy();

// The parts of a deep link, each still encoded as it stands in the URL.
struct ParsedUrl {
    std::optional<std::string> senderId, date, action;
};
ParsedUrl parseUrl(const std::string& url);

// <invite base>/friendrequest?senderId=<encoded id>[&date=<encoded date>].
std::string inviteDeepLink(const std::string& userId, const std::optional<std::string>& date);
// The preview picture for a record's picture value: a sign-in photo URL (Google photos asked in a
// square of "DlgInviteImgSize"), or a built-in avatar's address under "DlgLocalImgsUrl".
std::string previewPicture(const std::string& value);

// The busy mark and its timer go (a new run, tests).
void resetForNewRun();

} // namespace vendrix::DynamicLinkGenerator
