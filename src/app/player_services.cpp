/*
 * Connects the player modules (current user, friends, sign-in, notifications, sync) to the app and
 * to scripted runs. Reset clears their process-wide state for a new run, start installs the
 * callbacks between them and registers script steps and dump sections, and stop takes the
 * listeners and sections out again. A scripted step checks its JSON argument and then acts on the
 * same modules that the game uses, and a dump section reads the state back from them, so a script
 * can change something and then see the result.
 */
#include "app/player_services.h"

#include <nlohmann/json.hpp>

#include "app/dump_sections.h"
#include "app/runner.h"
#include "platform/device_cloud.h"
#include "platform/notifications.h"
#include "platform/auth_service.h"
#include "platform/realtime_database.h"
#include "platform/signin_providers.h"
#include "engine/runtime.h"
#include "engine/timer.h"
#include "social/SignIn.h"
#include "social/FriendsManager.h"
#include "social/Leaderboard.h"
#include "social/UserDataCache.h"
#include "social/UserData.h"
#include "social/popup_PlayerProfile.h"
#include "backend/facebookUtils.h"
#include "platform/facebook_sdk.h"
#include "core/comm/DynamicLinksRest.h"
#include "core/comm/firebase_DynamicLinks.h"
#include "platform/dynamic_links.h"
#include "social/CurrentUserData.h"
#include "social/DBs.h"
#include "social/DynamicLinkGenerator.h"
#include "social/FriendsUI.h"
#include "social/InviteLinkHandler.h"
#include "social/NotificationCenter.h"
#include "social/UserCountry.h"
#include "social/Player.h"
#include "social/PlayerImageHandler.h"
#include "social/ProgressLoader.h"
#include "rewards/Daily.h"
#include "social/UserDataSyncManager.h"
#include "backend/ImageUploader.h"
#include "social/notifications_handler.h"

namespace vendrix::app {

using json = nlohmann::json;

namespace {

// The fields are applied in the order token, enabled, registrationGrants, permission, deliver,
// whatever their order in the script. A bad field stops the step, but the fields before it have
// already taken effect.
StepResult stepNotifications(Runner&, const json& step) {
    const json& arg = step["notifications"];
    if (!arg.is_object()) return StepResult::fail("notifications: needs an object");
    auto* noti = platform::scriptedNotifications();
    if (!noti) return StepResult::fail("notifications: the service is not scriptable");
    if (arg.contains("token")) {
        if (!arg["token"].is_string()) return StepResult::fail("notifications: token is a text");
        noti->setToken(arg["token"].get<std::string>());
    }
    if (arg.contains("enabled")) {
        if (!arg["enabled"].is_boolean())
            return StepResult::fail("notifications: enabled is true or false");
        noti->setEnabled(arg["enabled"].get<bool>());
    }
    if (arg.contains("registrationGrants")) {
        if (!arg["registrationGrants"].is_boolean())
            return StepResult::fail("notifications: registrationGrants is true or false");
        noti->setRegistrationGrants(arg["registrationGrants"].get<bool>());
    }
    if (arg.contains("permission")) {
        // A single answer is wrapped into a list of one, so "grant" and ["grant"] go the same way.
        // A list such as ["refuse", "grant"] answers the next two requests in that order.
        json answers =
            arg["permission"].is_array() ? arg["permission"] : json::array({arg["permission"]});
        // The whole list is checked before the first answer is queued, so a misspelt one leaves no
        // half of the list behind.
        for (const auto& a : answers) {
            if (a != "grant" && a != "refuse")
                return StepResult::fail("notifications: permission is \"grant\" or \"refuse\"");
        }
        for (const auto& a : answers)
            noti->scriptPermission(a == "grant");
    }
    // Delivery comes last so that the record arrives with this step's token, permission answers
    // and switches already in place.
    if (arg.contains("deliver")) noti->deliver(arg["deliver"]);
    return {};
}

// The identity is set before the values are put, so one step can do both. The service is absent on
// a device without a cloud, and the step then fails rather than passing with no effect.
StepResult stepDeviceCloud(Runner&, const json& step) {
    const json& arg = step["device_cloud"];
    if (!arg.is_object()) return StepResult::fail("device_cloud: needs an object");
    auto* cloud = platform::scriptableDeviceCloud();
    if (!cloud) return StepResult::fail("device_cloud: this device has no device cloud");
    if (arg.contains("identity")) {
        const json& id = arg["identity"];
        if (!id.is_null() && !id.is_string())
            return StepResult::fail("device_cloud: identity is a text or null");
        // A JSON null becomes an empty optional, which is different from an identity that is an
        // empty text.
        cloud->setIdentity(id.is_string() ? std::optional<std::string>(id.get<std::string>())
                                          : std::nullopt);
    }
    if (arg.contains("put")) {
        if (!arg["put"].is_object()) return StepResult::fail("device_cloud: put needs an object");
        // Values are checked one at a time while they are put, so a value that is not a text fails
        // the step after the pairs before it have gone in.
        for (const auto& [k, v] : arg["put"].items()) {
            if (!v.is_string()) return StepResult::fail("device_cloud: put values are texts");
            cloud->putFromCloud(k, v.get<std::string>());
        }
    }
    return {};
}

// Null is tested before the text check because it is a valid argument here, meaning log out. Any
// other value that is not a text is refused.
StepResult stepUser(Runner&, const json& step) {
    const json& arg = step["user"];
    if (arg.is_null()) {
        CurrentUserData::logout();
        return {};
    }
    if (!arg.is_string()) return StepResult::fail("user: an id or null");
    // setUser itself judges the id; its refusal becomes a failed step, so a script does not go on
    // with the wrong user.
    if (CurrentUserData::setUser(arg.get<std::string>()) == false)
        return StepResult::fail("user: not a well-formed user id");
    return {};
}

// {"friend_banner": "accept" | "reject" | "dismiss"}: acts on the friend-request banner shown.
StepResult stepFriendBanner(Runner&, const json& step) {
    // A banner can exist without being shown, and both cases fail the step. A script should
    // therefore wait until the banner is up before it acts on it.
    const json& arg = step["friend_banner"];
    auto banner = NotificationCenter::current();
    if (!banner || !banner->isShown) return StepResult::fail("friend_banner: no banner is shown");
    if (arg == "accept" || arg == "reject")
        banner->close(NotificationCenter::CloseOptions::withAction(arg.get<std::string>()));
    else if (arg == "dismiss")
        banner->close(NotificationCenter::CloseOptions::bySwipe());
    else
        return StepResult::fail("friend_banner: \"accept\", \"reject\" or \"dismiss\"");
    return {};
}

// {"restore_progress": {"auto": bool}}: the restore of earlier progress, as the main menu's
// welcome-back question starts it.
StepResult stepRestoreProgress(Runner&, const json& step) {
    const json& arg = step["restore_progress"];
    if (!arg.is_object()) return StepResult::fail("restore_progress: needs an object");
    // Read as a JSON value, not as a bool, so that a wrong type reaches the check below and its
    // clear message instead of throwing inside value(). A missing "auto" counts as false.
    const json a = arg.value("auto", json(false));
    if (!a.is_boolean()) return StepResult::fail("restore_progress: auto is true or false");
    // The step only starts the restore. Its outcome is read from the "restore" dump section, which
    // shows the levels found and the reports made.
    ProgressLoader::restoreProgress(a.get<bool>());
    return {};
}

// The month's stars are held by pointer and show as null while there are none, so a dump tells
// "not there" from an empty value.
json restoreSection() {
    const auto& r = ProgressLoader::results();
    return {{"parseLevel", r.parseLevel},
            {"leaderboardLevel", r.leaderboardLevel},
            {"cloudLevel", r.cloudLevel},
            {"autoRestore", r.autoRestore},
            {"reported", r.reported},
            {"reports", r.reports},
            {"monthsStars", Daily::monthsStars() ? *Daily::monthsStars() : json()}};
}

// The section is null without a banner. A banner that has no player yet gives an empty sender, so
// the key is there in either case.
json friendBannerSection() {
    auto banner = NotificationCenter::current();
    if (!banner) return json(nullptr);
    return json{{"sender", banner->player ? banner->player->getId() : ""},
                {"byLink", banner->byLink},
                {"shown", banner->isShown},
                {"signedOut", banner->signedOut}};
}

// The "store" key appears only while the current user has a store, so its absence in a dump is
// itself information.
json userSection() {
    json u = {{"id", CurrentUserData::getId()},
              {"valid", CurrentUserData::isValid()},
              {"name", CurrentUserData::getName()}};
    if (auto* store = CurrentUserData::userStore()) u["store"] = store->fileName();
    return u;
}

} // namespace

// These modules keep their state in statics or singletons, which would otherwise carry over from
// one run to the next in the same process. A new player module with such state needs its own line
// here.
void resetPlayerServices() {
    platform::setNotificationService(nullptr);
    // The backend objects are made anew from this run's deployment settings.
    DBs::resetForNewRun();
    platform::rtdb::resetForNewRun();
    platform::setDeviceCloud(nullptr);
    CurrentUserData::resetForNewRun();
    PlayerImageHandler::resetForNewRun();
    players::resetForNewRun();
    UserCountry::resetForNewRun();
    notifications_handler::resetForNewRun();
    UserDataSyncManager::resetForNewRun();
    facebookUtils::resetForNewRun();
    platform::facebook::reset();
    platform::dynamic_links::resetForNewRun();
    DynamicLinksRest::resetForNewRun();
    firebase_DynamicLinks::resetForNewRun();
    DynamicLinkGenerator::resetForNewRun();
    InviteLinkHandler::resetForNewRun();
    NotificationCenter::resetForNewRun();
    FriendsUI::resetForNewRun();
    platform::auth::resetForNewRun();
    platform::signin::resetForNewRun();
    popup_PlayerProfile::resetForNewRun();
    ProgressLoader::resetForNewRun();
    Daily::resetForNewRun();
    // The friends board and the other players' records are read afresh by a new run.
    FriendsManager::resetForNewRun();
    Leaderboard::getInstance().reset();
    UserDataCache::resetForNewRun();
    UserData::resetForNewRun();
}

// Installs the callbacks first and the script steps and dump sections after them. Calling it again
// simply replaces the steps, since they are stored by name. What is set up here as a listener or a
// dump section has its counterpart in stopPlayerServices.
void startPlayerServices() {
    // The signed-in player's inbox is listened to from the first time the current user loads the
    // saved player on; it raises "invite" for the friend-request banner.
    setInboxListener(DBs::facadeInboxListener());
    // Wallet changes are weighed for upload from the first one on.
    UserDataSyncManager::getInstance();
    // The own photo goes up as the profile picture, and once it is on the device every player
    // view shows it.
    CurrentUserData::setProfileImageUploader([](const std::string&,
                                                const CurrentUserData::PhotoPath& file,
                                                std::function<void(bool)> cb) {
        // The uploader is a temporary that is gone at the end of this statement, so the completion
        // is moved into the callback rather than kept by reference. The user id and the upload's
        // result text are not needed and are dropped.
        ImageUploader().uploadProfileImage(
            file.filename, file.baseDirectory,
            [cb = std::move(cb)](bool ok, const std::optional<std::string>&) {
                // The completion may be empty when the caller does not care about the result, and
                // calling an empty std::function would throw.
                if (cb) cb(ok);
            });
    });
    CurrentUserData::setOwnPictureCachedListener([](const std::string& userId) {
        PlayerImageHandler::getInstance().setLocalPlayerCachedImage(userId);
    });
    // Every notification that arrives or launched the app goes to the push handler.
    platform::notificationService().setListener(
        [](const json& custom) { notifications_handler::handleMsg(custom); });
    registerStep("notifications", stepNotifications);
    registerStep("device_cloud", stepDeviceCloud);
    registerStep("user", stepUser);
    registerStep("friend_banner", stepFriendBanner);
    registerDumpSection("friend_banner", friendBannerSection);
    // A closed dialog shows as null, so a script's dump can tell it from an open dialog that has
    // nothing to list.
    registerDumpSection("friends_dialog", [] {
        auto dialog = FriendsUI::current();
        return dialog ? dialog->dump() : json(nullptr);
    });
    registerStep("restore_progress", stepRestoreProgress);
    registerDumpSection("restore", restoreSection);
    // The platform module reads the whole argument and gives the reason when it refuses it; that
    // reason becomes the step's message.
    registerStep("signin", [](Runner&, const json& step) {
        std::string why;
        if (!platform::signin::applyScriptStep(step["signin"], &why)) return StepResult::fail(why);
        return StepResult{};
    });
    registerDumpSection("signin", [] {
        // The provider's own dump is the base, and the game's view is added to it: whether someone
        // is signed in, the flows still pending and the requests for the avatar selector. Keys of
        // the same name in the base would be overwritten.
        json j = platform::signin::dump();
        j["signedIn"] = SignIn::isSignedIn();
        j["pendingFlows"] = SignIn::pendingFlows();
        j["avatarSelectorRequests"] = popup_PlayerProfile::avatarSelectorRequests();
        return j;
    });
    // Without a scriptable service this gives an empty object, while the device cloud's section
    // below gives null.
    registerDumpSection("notifications", [] {
        auto* noti = platform::scriptedNotifications();
        return noti ? noti->dump() : json::object();
    });
    registerDumpSection("device_cloud", [] {
        auto* cloud = platform::scriptableDeviceCloud();
        return cloud ? cloud->dump() : json(nullptr);
    });
    registerDumpSection("user", userSection);
}

// Notifications are cut off first, so none reaches the push handler while the rest is being taken
// down. The script steps stay registered; only the dump sections are removed.
void stopPlayerServices() {
    platform::notificationService().setListener(nullptr);
    // The invites listener is stopped while it is still the installed one, before the next line
    // takes it out.
    inboxListener().stopInvitesListener();
    setInboxListener(nullptr);
    // The start-up's last step installed the link and invite listeners.
    InviteLinkHandler::uninstall();
    // These names must match the ones registered in startPlayerServices. A section added there
    // needs its name here too, or it would go on being called after the services have stopped.
    for (const char* s : {"notifications", "device_cloud", "user", "friend_banner",
                          "friends_dialog", "signin", "restore"})
        unregisterDumpSection(s);
}

} // namespace vendrix::app
