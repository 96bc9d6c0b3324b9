// Targets for what reaches the running game from other players and from the phone: friend-request
// inbox entries, opened deep links (with the invite links the game makes and shortens), and the
// notification that launched the app as its option text.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/deep_links.h"
#include "app/options.h"
#include "backend/ParseMod.h"
#include "backend/comm_parse.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/comm/DynamicLinksRest.h"
#include "core/deployment.h"
#include "engine/json_text.h"
#include "engine/native.h"
#include "fuzz/support.h"
#include "platform/auth_service.h"
#include "platform/dynamic_links.h"
#include "platform/remote_config.h"
#include "social/CurrentUserData.h"
#include "social/DBs.h"
#include "social/DynamicLinkGenerator.h"
#include "social/FirebaseServer.h"
#include "social/FriendsManager.h"
#include "social/InviteLinkHandler.h"
#include "social/Player.h"
#include "social/UserData.h"
#include "social/UserDataCache.h"
#include "social/notifications_handler.h"

namespace vendrix::fuzz {

using json = nlohmann::json;

namespace {

const std::string kMe = "fuzzUser_1";

// A signed-in player with a backend and a short-link service, all answered from the script.
void startPlayerRun(std::string_view script) {
    startRun(replyScript(script));
    resetPlayerModules();
    deployment::setAll({{"authUrl", "http://auth.invalid"},
                        {"realtimeDatabaseUrl", "http://db.invalid"},
                        {"shortLinksEndpoint", "http://links.invalid/v1/shortLinks"},
                        {"shortLinksApiKey", "fuzz-key"}});
    static const auto remote = makeRemoteValues({{"parseUrl", "http://parse.invalid/parse"},
                                                 {"parseAppId", "fuzz-app"},
                                                 {"DlgCheckParse", "true"},
                                                 {"DlgStoreParse", "true"}});
    useRemoteValues(remote);
    app_settings::reload();
    comm_parse::init();
    platform::auth::setAccount(kMe, "refresh-token");
    CurrentUserData::setUser(kMe);
    platform::dynamic_links::configure("http://links.invalid/v1/shortLinks?key=fuzz-key");
    InviteLinkHandler::setFriendRequestBanner([](const PlayerPtr& p, bool) {
        if (p) p->getName();
    });
}

void endPlayerRun() {
    settle(30);
    InviteLinkHandler::record();
    resetPlayerModules();
    engine::http::reset();
    failOnUnhandledErrors();
}

// The inbox node as the listener hands it on; the senders' records come from the script.
void inboxEntries(const uint8_t* data, size_t size) {
    std::string bytes = text(data, size);
    size_t cut = bytes.find('\0');
    startPlayerRun(cut == std::string::npos ? std::string_view()
                                            : std::string_view(bytes).substr(cut + 1));
    json inbox = engine::parseJson(std::string_view(bytes).substr(0, cut));
    if (!inbox.is_discarded()) {
        for (const auto& e : FirebaseServer::entriesOf(inbox))
            FriendRequestEntry::fromJson(e.toJson());
        InviteLinkHandler::onInvite(inbox);
        // The same change again: its senders are remembered, not offered twice.
        InviteLinkHandler::onInvite(inbox);
    }
    endPlayerRun();
}

// The opened link before the first NUL; the rest answers the friend check, the sender's record,
// and the invite link the player then makes (its row look-up and its shortening).
void links(const uint8_t* data, size_t size) {
    std::string bytes = text(data, size);
    size_t cut = bytes.find('\0');
    std::string url = bytes.substr(0, cut);
    startPlayerRun(cut == std::string::npos ? std::string_view()
                                            : std::string_view(bytes).substr(cut + 1));
    InviteLinkHandler::decodeOnce(url);
    InviteLinkHandler::linkSenderId(url);
    DynamicLinkGenerator::parseUrl(url);
    DynamicLinkGenerator::previewPicture(url);
    InviteLinkHandler::onDynamicLink({{"url", url}});
    InviteLinkHandler::onDynamicLink({{"url", url}});
    settle(10);
    DynamicLinkGenerator::createInviteLink(
        kMe, "2027-01-01", [](const LinkResult& r) { InviteLinkHandler::linkSenderId(r.url); });
    settle(10);
    json record = {{"domainUriPrefix", "https://vendrix.page.link"},
                   {"link", DynamicLinkGenerator::inviteDeepLink(kMe, std::nullopt)},
                   {"shorten", true}};
    DynamicLinksRest::buildUrl(record, [](const LinkResult&) {});
    platform::dynamic_links::shortenLink(platform::dynamic_links::buildLink(record),
                                         [](const json& reply) { reply.dump(); });
    endPlayerRun();
}

// The option as the command line gives it, then what the start-up does with it; an update offer
// it opens is answered both ways.
void launchNotification(const uint8_t* data, size_t size) {
    std::string error;
    auto options =
        app::parseOptions({"--headless", "--launch-notification", text(data, size)}, error);
    if (!options || options->launchNotification.empty()) return;
    startRun({});
    notifications_handler::resetForNewRun();
    engine::native::reset();
    json notification = engine::parseJson(options->launchNotification);
    if (notification.is_discarded()) return;
    deep_links::handleNotification(notification);
    int button = 1;
    for (const auto& alert : engine::native::openAlerts())
        alert->press(button++);
    if (notification.is_object() && notification.contains("custom"))
        notifications_handler::handleMsg(notification["custom"]);
    for (const auto& alert : engine::native::openAlerts())
        alert->press(2);
    settle(3);
    engine::native::reset();
    failOnUnhandledErrors();
}

} // namespace

std::vector<Target> inputTargets() {
    return {
        {"inbox", inboxEntries},
        {"links", links},
        {"launch_notification", launchNotification},
    };
}

} // namespace vendrix::fuzz
