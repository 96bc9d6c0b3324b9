// Targets for server replies, answered in the process from the input's reply script (support.h):
// the backend's rows through the object layer and the modules that read them, the realtime
// database's answers and its listener stream, the account service, and the upload server and
// picture store. The first byte of an input picks what the game asks; the rest is the script.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/FileUploader.h"
#include "backend/ImageUploader.h"
#include "backend/Moderation.h"
#include "backend/ParseMod.h"
#include "backend/comm_parse.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/deployment.h"
#include "engine/files.h"
#include "engine/runtime.h"
#include "fuzz/support.h"
#include "platform/auth_service.h"
#include "platform/realtime_database.h"
#include "platform/remote_config.h"
#include "social/CompositeServer.h"
#include "social/CurrentUserData.h"
#include "social/DBs.h"
#include "social/FirebaseDbRest.h"
#include "social/FriendsManager.h"
#include "social/Invite.h"
#include "social/InviteLinkHandler.h"
#include "social/ParseServer.h"
#include "social/Player.h"
#include "social/PlayerImageHandler.h"
#include "social/UserData.h"
#include "social/UserCountry.h"
#include "social/UserDataCache.h"

namespace vendrix::fuzz {

using json = nlohmann::json;

namespace {

const std::string kMe = "fuzzUser_1";
const std::string kFriend = "friend_2";

// The peers of a deployment, none of them reachable: every request meets the script instead.
void startNetworkRun(std::string_view script, bool signedIn) {
    // The script goes in first, so that requests made by the set-up below would already be
    // answered from it. The modules are then reset before the new settings arrive, which keeps a
    // player left by an earlier input out of this run.
    startRun(replyScript(script));
    resetPlayerModules();
    deployment::setAll({{"realtimeDatabaseUrl", "http://db.invalid"},
                        {"authUrl", "http://auth.invalid"},
                        {"uploadServerUrl", "http://upload.invalid"},
                        {"uploadServerAuth", "Basic dXA6dXA="},
                        {"storageBucket", "pics"},
                        {"storageRegion", "r1"},
                        {"storageEndpoint", "store.invalid"}});
    static const auto remote = makeRemoteValues({{"parseUrl", "http://parse.invalid/parse"},
                                                 {"parseAppId", "fuzz-app"},
                                                 {"parseRestKey", "fuzz-rest"}});
    // The backend's address and keys are among these values, so they have to be in place before
    // comm_parse::init.
    useRemoteValues(remote);
    app_settings::reload();
    coinsManager::reload();
    comm_parse::init();
    platform::auth::setServiceUrl("http://auth.invalid");
    platform::rtdb::init("http://db.invalid");
    // Without signedIn no account is set, and the run goes on as a player who is signed out.
    if (signedIn) platform::auth::setAccount(kMe, "refresh-token");
    // No screen in a fuzz run: banners are only counted.
    InviteLinkHandler::setFriendRequestBanner([](const PlayerPtr&, bool) {});
}

// The order matters: settling first lets outstanding replies reach their callbacks while the
// modules still hold this run's player. The error check stands last, so it also sees errors raised
// while settling or resetting.
void endNetworkRun() {
    settle(40);
    resetPlayerModules();
    engine::http::reset();
    failOnUnhandledErrors();
}

// ---- the backend's rows ----

void parseReply(const uint8_t* data, size_t size) {
    if (size < 1) return;
    // The low three bits pick the request and the next bit the sign-in. Byte 13 gives 13 % 8 = 5
    // and 13 / 8 = 1, so case 5 signed in; byte 5 is the same case signed out. The top four bits
    // have no effect, so 5 and 21 act alike.
    const int op = data[0] % 8;
    startNetworkRun(text(data + 1, size - 1), (data[0] / 8) % 2 == 1);
    if (platform::auth::isSignedIn()) CurrentUserData::setUser(kMe);
    auto& server = DBs::parseServer();
    auto ignore = [](const ParseReply&) {};
    switch (op) {
    case 0:
        UserData::getUserData(kFriend, true, [](const UserData::UserDataReply& r) { r.toJson(); });
        // The player may come back null when the reply holds no usable row, so the pointer is
        // checked before use.
        players::getPlayerWithData("friend_3", false, [](const PlayerPtr& p, const std::string&) {
            if (p) p->getName();
        });
        break;
    case 1:
        UserData::getUserScore(kFriend, [](const UserData::UserDataReply& r) { r.toJson(); });
        break;
    case 2: {
        auto& friends = FriendsManager::getInstance(kMe);
        // A failed request is an expected outcome here. The empty onError handlers mark it as
        // handled; without them a rejected result could be counted by failOnUnhandledErrors and
        // end the run as a failure.
        friends.fetchFriendsDataFromServer(false).onError([](const json&) {});
        friends.getLeaderboard().onError([](const json&) {});
        break;
    }
    case 3:
        CurrentUserData::merge(
            CurrentUserData::MergeReason::Sync,
            [](const CurrentUserData::MergeAnswer& a) { CurrentUserData::uploadReplyOf(a); });
        break;
    case 4:
        // Three writes are started with no settling between them, so they are in progress
        // together. The name is Arabic, which sends text beyond ASCII through the request.
        server.setUserData(kMe, {{"level", 12}, {"name", "لاعب"}}, ignore);
        server.addFriend(kMe, kFriend, ignore);
        server.removeFriend(kMe, "friend_3", ignore);
        break;
    case 5:
        server.getDynamicLink(kMe, ignore);
        server.setDynamicLink(kMe, "/abc", ignore);
        server.saveEmail(kMe, "a@b.c", ignore);
        break;
    case 6: {
        auto& mod = ParseMod::getInstance();
        mod.getObjId("QZ_User", kMe, ignore);
        // Two updates of the same row follow each other without a wait, so the second is asked for
        // before endNetworkRun settles the first.
        mod.updateObjectWithUserId("QZ_User", kMe, {{"c", 5}}, ignore);
        mod.updateObjectWithUserId("QZ_User", kMe, {{"c", 6}}, ignore);
        mod.getObjectWithUserId("QZ_User", kFriend, {"level", "name"}, ignore);
        mod.callCloud("getFriends", {{"ids", {kFriend}}}, [](const std::optional<json>&) {});
        break;
    }
    case 7:
        CurrentUserData::syncProgress({{"level", 4}}, ignore);
        CurrentUserData::sync([](bool, const json&) {}, true);
        break;
    }
    endNetworkRun();
}

// ---- the realtime database ----

void databaseReply(const uint8_t* data, size_t size) {
    if (size < 1) return;
    // Eight cases fill the low three bits; the rest of the byte is ignored, as these requests run
    // signed in regardless.
    const int op = data[0] % 8;
    startNetworkRun(text(data + 1, size - 1), true);
    CurrentUserData::setUser(kMe);
    auto done = [](const CompositeServer::FlowResult& r) { r.isError(); };
    switch (op) {
    case 0:
        Invite::getAllFriendRequests(kMe, {.limit = true}).onError([](const json&) {});
        break;
    case 1: {
        // This case goes straight to the REST database, below the friend-request layer. The
        // update's path comes out as requests/friend_2/fuzzUser_1, an entry in the friend's inbox,
        // while case 6 removes the mirrored requests/fuzzUser_1/friend_2 through the plugin.
        auto& rest = DBs::firebaseDatabaseRest();
        DbQueryOptions q{"byChild", "t", 2, std::nullopt};
        rest.query(FirebaseServer::inboxPath(kMe), q, [](const DbResult&) {});
        rest.update("requests/" + kFriend + "/" + kMe, {{"t", 5}}, [](const DbEvent&) {});
        break;
    }
    case 2:
        Invite::acceptFriendRequest(kMe, kFriend, true,
                                    [](const Invite::AcceptAnswer& a) { Invite::isError(a); });
        break;
    case 3:
        Invite::rejectFriendRequest(kMe, kFriend, done);
        break;
    case 4:
        Invite::removeFriend(kMe, kFriend, done);
        break;
    case 5:
        Invite::registerFriendRequest(kMe, kFriend, [] {});
        break;
    case 6: {
        auto& plugin = DBs::firebaseDatabasePlugin();
        plugin.query(FirebaseServer::inboxPath(kMe), {}, [](const DbResult&) {});
        plugin.remove("requests/" + kMe + "/" + kFriend, [](const DbEvent&) {});
        break;
    }
    case 7: {
        // The database belongs to DBs, so the shared pointer gets a deleter that does nothing; an
        // ordinary one would delete an object that others still use.
        FirebaseServer rest(
            std::shared_ptr<IDatabase>(&DBs::firebaseDatabaseRest(), [](IDatabase*) {}), nullptr);
        rest.getAllFriendRequests(kMe).onError([](const json&) {});
        break;
    }
    }
    endNetworkRun();
}

// The inbox listener's stream: its first replies are the token and the stream's body (blocks
// "event: put" / "data: {...}" apart by blank lines); each change reaches the friend-request
// banner through the "invite" event as it does in the game.
void databaseStream(const uint8_t* data, size_t size) {
    // There is no choosing byte here: the whole input is the script, and an empty input runs too.
    startNetworkRun(text(data, size), true);
    // The handler is installed before the listener starts, so a change in the first block of the
    // stream already has someone to receive it. The end goes the other way round: the listener
    // stops first, then the handler is removed.
    InviteLinkHandler::install();
    CurrentUserData::setUser(kMe);
    DBs::compositeServer().startInvitesListener(kMe);
    settle(20);
    // Opened again after a dropped stream: the script's later replies.
    engine::Runtime::get().runVirtualFor(1500);
    InviteLinkHandler::record();
    DBs::compositeServer().stopInvitesListener(kMe);
    InviteLinkHandler::uninstall();
    endNetworkRun();
}

// ---- the account service ----

void accountReply(const uint8_t* data, size_t size) {
    if (size < 1) return;
    const int op = data[0] % 4;
    // Case 0 signs in by itself and so starts signed out; the other three need an account to ask a
    // token for.
    startNetworkRun(text(data + 1, size - 1), op != 0);
    switch (op) {
    case 0:
        platform::auth::signInWithGoogle("google-id-token", "access", [](const auto& r) {
            if (!r.isError) platform::auth::currentProfile();
        });
        break;
    case 1:
        platform::auth::getIdToken([](const platform::auth::TokenResult&) {});
        break;
    case 2:
        // The three requests are made in a row without settling, so the later ones are made while
        // the first may still be waiting for its answer.
        for (int i = 0; i < 3; ++i)
            platform::auth::getSessionToken([](const platform::auth::TokenResult&) {});
        break;
    case 3:
        // The new request is made from inside the callback of the first, right after the token is
        // dropped, so forgetting and fetching again happen in the middle of a reply. The last call
        // also passes an empty callback.
        platform::auth::sessionTokenIfSignedIn([](std::optional<std::string>) {
            platform::auth::forgetSessionToken();
            platform::auth::getSessionToken({});
        });
        break;
    }
    endNetworkRun();
}

// ---- the upload server and the picture store ----

void uploadReply(const uint8_t* data, size_t size) {
    if (size < 1) return;
    const int op = data[0] % 8;
    startNetworkRun(text(data + 1, size - 1), (data[0] / 8) % 2 == 1);
    // The text starts with the eight-byte PNG signature and goes on with plain words: code that
    // looks at the signature takes it for a PNG, but it does not decode as one.
    writeDocument("fuzz_pic.png", "\x89PNG\r\n\x1a\nnot really a picture");
    auto& up = FileUploader::getInstance();
    auto cb = [](bool ok, std::optional<std::string> url) { (void)ok, (void)url; };
    const auto docs = engine::BaseDir::Documents;
    switch (op) {
    case 0:
        up.rawUpload("fuzz_pic.png", docs, "pics/", cb);
        break;
    case 1:
        up.MultipartUpload("fuzz_pic.png", docs, "pics/", cb);
        break;
    case 2:
        up.uploadBySignedUrl("fuzz_pic.png", docs, "pics/", cb);
        break;
    case 3: {
        // The keys are set on a copy, so the shared uploader keeps its own settings, and a
        // separate uploader made from the copy sends the file.
        FileUploader::Settings s = up.settings();
        s.accessKeyId = "AKIDFUZZ";
        s.secretAccessKey = "secret";
        FileUploader(s).uploadDirect("fuzz_pic.png", docs, "pics/", cb);
        break;
    }
    case 4:
    case 5: {
        // A player's picture from the public store.
        auto& pictures = PlayerImageHandler::getInstance();
        pictures.setUrlMaker([](const std::string& key) { return "http://store.invalid/" + key; });
        pictures.download(op == 4 ? kFriend : kMe, [](const auto&, bool) {});
        break;
    }
    case 6:
        // One file is sent twice in the same run, once for each kind of picture, without waiting
        // for the first upload.
        for (auto kind :
             {ImageUploader::IMAGE_TYPES::PROFILE, ImageUploader::IMAGE_TYPES::PAGE_COMPLETE})
            ImageUploader::getInstance().upload(std::string(kind), "fuzz_pic.png", docs, cb);
        break;
    case 7:
        // The user is set whatever the sign-in bit says: byte 15 uploads with an account, byte 7
        // with a user id but no account.
        CurrentUserData::setUser(kMe);
        CurrentUserData::uploadImage([](bool) {});
        break;
    }
    endNetworkRun();
}

// ---- the other peers: remote values, the country look-up, the name check ----

void peerReply(const uint8_t* data, size_t size) {
    if (size < 1) return;
    const int op = data[0] % 3;
    startNetworkRun(text(data + 1, size - 1), false);
    switch (op) {
    case 0: {
        auto remote = std::make_shared<platform::HttpRemoteConfig>("http://remote.invalid/values",
                                                                   "fuzz_remote_values", 1);
        remote->init();
        // The callback holds its own shared pointer, so the object outlives this case's scope if
        // the reply is late. Values are read back only after a successful fetch.
        remote->fetch(0, [remote](const platform::RemoteFetchResult& r) {
            if (!r.ok) return;
            for (const auto& key : app_configuration::allKeys())
                remote->getString(key.name);
        });
        settle(5);
        break;
    }
    case 1:
        // Replaces the settings made by startNetworkRun, so it has to come after that call and
        // before the look-up starts.
        deployment::setAll({{"countryLookupUrl", "http://geo.invalid/country"},
                            {"geopluginUrl", "http://geoplugin.invalid"},
                            {"ipApiUrl", "http://ipapi.invalid"},
                            {"ipgeolocationUrl", "http://ipgeo.invalid"},
                            {"ipgeolocationApiKey", "0123456789abcdef0123456789abcdef"}});
        UserCountry::resetForNewRun();
        UserCountry::getCountryCode([](std::optional<std::string> code) {
            // The code may be nullopt when no service gave a usable answer, and it is passed on as
            // it is, so the name and flag look-ups meet that case too.
            UserCountry::getCountryName(code);
            UserCountry::getCountryFlag(code);
        });
        break;
    case 2:
        deployment::setAll({{"moderationUrl", "http://moderation.invalid"}});
        Moderation::claudeModerationText(
            "اسم لاعب", [](const ModerationVerdict& v) { Moderation::tryLater(v); });
        break;
    }
    endNetworkRun();
    // Comes after the settling in endNetworkRun, because a country reply that arrives there could
    // fill the module again and carry over into the next input.
    UserCountry::resetForNewRun();
}

} // namespace

// As in the other lists, the name ties a target to its saved inputs. The case numbers inside each
// function are tied to them as well: renumbering the cases changes what an existing input asks
// for.
std::vector<Target> replyTargets() {
    return {
        {"parse_reply", parseReply},         {"database_reply", databaseReply},
        {"database_stream", databaseStream}, {"account_reply", accountReply},
        {"upload_reply", uploadReply},       {"peer_reply", peerReply},
    };
}

} // namespace vendrix::fuzz
