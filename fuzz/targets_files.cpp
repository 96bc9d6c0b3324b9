// Targets for the files the game reads: skeletons and their atlases, the deployment settings, the
// trivia file (stored and downloaded), the reminder texts, and the data files of the stores that
// the datafile target does not cover.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/FileUploader.h"
#include "backend/ParseMod.h"
#include "board/Progress.h"
#include "board/puzzles.h"
#include "core/NetworkClock.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/comm/DynamicLinksRest.h"
#include "core/comm/comm_datasaver.h"
#include "core/deployment.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/json_text.h"
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_data.h"
#include "fuzz/support.h"
#include "platform/auth_service.h"
#include "platform/device_cloud.h"
#include "platform/game_services.h"
#include "platform/notifications.h"
#include "platform/platform_script.h"
#include "platform/remote_config.h"
#include "platform/signin_providers.h"
#include "rewards/aches/Aches.h"
#include "rewards/dailyStat.h"
#include "screens/TriviaData.h"
#include "social/CurrentUserData.h"
#include "social/FriendsManager.h"
#include "social/ImageCache.h"
#include "social/NotiContent.h"
#include "social/NotificationManager.h"
#include "social/PlayerCloudData.h"
#include "social/UserDataCache.h"

namespace vendrix::fuzz {

namespace fs = std::filesystem;
using json = nlohmann::json;
namespace sk = engine::skeleton;

namespace {

// The game's own atlas, read as text only: the fuzzed skeletons name its regions.
sk::AtlasPtr gameAtlas() {
    // Built on the first call and kept for the process, so the atlas is read once however many
    // inputs run. A missing file becomes empty text through value_or, and a parse that yields null
    // is replaced by a parse of empty text.
    static sk::AtlasPtr atlas = [] {
        auto text = engine::readFile(engine::pathForFile("data/vendrix.atlas"));
        std::string error;
        auto a = sk::Atlas::parse(text.value_or(""), "vendrix.atlas", &error);
        return a ? a : sk::Atlas::parse("", "empty.atlas", &error);
    }();
    return atlas;
}

// Poses a skeleton through every skin and plays its first animations for a second, mixed, queued
// and reversed, as the game's views play them.
void play(const sk::SkeletonDataPtr& data) {
    auto skeleton = sk::Skeleton::create(data);
    // The skins are set one after another in file order, so the setup pose and the animations
    // below run after the last of them. A file without skins skips the loop and is played all the
    // same.
    for (const auto& skin : data->skins)
        skeleton->setSkin(skin.name);
    skeleton->setToSetupPose();
    skeleton->updateWorldTransform();
    auto stateData = std::make_shared<sk::AnimationStateData>(data);
    stateData->defaultMix = 0.2;
    sk::AnimationState state(stateData);
    // Nothing reads the count; the listener is there so that events met during playback have a
    // receiver.
    int events = 0;
    sk::AnimationStateListener listener;
    listener.event = [&](sk::TrackEntry&, const sk::AnimationEvent&) { ++events; };
    state.addListener(listener);
    // With three animations, the first loops on track 0, the second (1 % 2) is queued on track 1,
    // and the third (2 % 2) is queued behind the first on track 0 with the last argument true.
    // With none, n is 0 and the frames below run on an empty state.
    size_t n = std::min<size_t>(data->animations.size(), 3);
    for (size_t i = 0; i < n; ++i) {
        // The state gets a raw pointer into the skeleton data; the caller's shared pointer keeps
        // that data alive until play returns.
        const sk::Animation* a = data->animations[i].get();
        if (i == 0)
            state.setAnimation(0, a, true);
        else
            state.addAnimation(static_cast<int>(i % 2), a, false, 0, i == 2);
    }
    std::vector<float> vertices;
    // Twenty steps of 0.05 make the one second. The order inside a step matters: update moves the
    // time on, apply writes the pose for that time into the bones, and the world transform is then
    // worked out from that pose.
    for (int frame = 0; frame < 20; ++frame) {
        state.update(0.05);
        state.apply(*skeleton);
        skeleton->updateWorldTransform();
    }
    // Done after the last frame, so the vertices come from an animated pose. Slots may be empty,
    // hence the check, and one buffer serves them in turn.
    for (auto& slot : skeleton->slots())
        if (slot.attachment) skeleton->computeVertices(slot, *slot.attachment, vertices);
    // Goes through the whole list, so animations past the first three are posed here too, each at
    // the middle of its length: one of 2 seconds is posed at 1.
    for (const auto& a : data->animations)
        sk::poseAnimation(*a, *skeleton, a->duration / 2);
    skeleton->setToSetupPose();
}

void skeletonFile(const uint8_t* data, size_t size) {
    // The bytes go through a real file because readFile takes a name and a base folder. The fixed
    // name means each input writes over the one before.
    writeResource("fuzz_skeleton.json", text(data, size));
    sk::SkeletonJson reader(gameAtlas());
    std::string error;
    // A null result means the file was turned down, which is a normal end for an input; the error
    // text is not looked at.
    auto skeleton = reader.readFile("fuzz_skeleton.json", engine::BaseDir::Resource, &error);
    if (skeleton) play(skeleton);
}

// A small skeleton with a region, a turned region, a trimmed one and a mesh: drawn against the
// fuzzed atlas whenever it has those regions.
const char* kAtlasSkeleton = R"({"skeleton": {"spine": "4.0.64"},
  "bones": [{"name": "root"}, {"name": "b", "parent": "root", "rotation": 30}],
  "slots": [{"name": "s1", "bone": "b", "attachment": "body"},
            {"name": "s2", "bone": "b", "attachment": "arm"},
            {"name": "s3", "bone": "root", "attachment": "head"},
            {"name": "s4", "bone": "root", "attachment": "gem"}],
  "skins": [{"name": "default", "attachments": {
    "s1": {"body": {"width": 32, "height": 32}},
    "s2": {"arm": {"width": 32, "height": 8, "rotation": 45}},
    "s3": {"head": {"width": 32, "height": 32}},
    "s4": {"gem": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2],
                   "vertices": [0, 0, 10, 0, 0, 10]}}}}]})";

void atlasFile(const uint8_t* data, size_t size) {
    std::string error;
    auto atlas = sk::Atlas::parse(text(data, size), "fuzz.atlas", &error);
    if (!atlas) return;
    float u = 0, v = 0;
    // Each region is looked up by its own name, then sampled at (0, 1), (0.5, 0.5) and (1, 0): two
    // opposite corners and the centre. A duplicate name may find another region than r, which is
    // why the sampling uses r itself. The results in u and v are dropped.
    for (const auto& r : atlas->regions()) {
        atlas->findRegion(r.name);
        for (double s : {0.0, 0.5, 1.0})
            r.pageUv(s, 1 - s, atlas->page(r), u, v);
    }
    // The reverse of skeletonFile: here the skeleton is fixed and the atlas varies. If the reader
    // returns null, there is nothing to play and the input ends.
    sk::SkeletonJson reader(atlas);
    if (auto skeleton = reader.read(kAtlasSkeleton, "atlas_skeleton.json", &error)) play(skeleton);
}

// The settings, then everything that reads them at start: the key table's links, the uploader
// and its scrambled credentials, the short-link address, the placeholder record, the platform
// script, the database and account addresses.
void deploymentFile(const uint8_t* data, size_t size) {
    startRun({});
    // The file has to be in place before load, and load has to come before the calls below that
    // ask deployment for values.
    writeDocument("deployment.json", text(data, size));
    deployment::load("");
    // A JSON null is turned into nullopt, so the configuration sees it as no setting. Other values
    // pass through with whatever type the input gave them, and coping with a wrong type is left to
    // the code that reads them.
    app_configuration::setSettingLookup([](std::string_view name) -> std::optional<json> {
        auto v = deployment::get(name);
        if (v.is_null()) return std::nullopt;
        return v;
    });
    app_configuration::resetForNewRun();
    app_configuration::defaults();
    app_configuration::getDynamicParams();
    // The bytes are parsed a second time just for the names at the top level, so that keys the
    // input made up are asked for as well. Text that does not parse, or parses to something other
    // than an object, skips the loop.
    if (json settings = engine::parseJson(text(data, size)); settings.is_object())
        for (const auto& [name, value] : settings.items())
            app_configuration::get(name);
    FileUploader::resetForNewRun();
    auto& uploader = FileUploader::getInstance();
    FileUploader::Target target{"pics/", "p.png"};
    uploader.getBaseUrl();
    uploader.publicUrl(target);
    uploader.storageUrl(target);
    // The upload needs a local file to send; three letters are enough, as the settings are under
    // test here and not the picture.
    writeDocument("fuzz_upload.png", "png");
    uploader.uploadDirect("fuzz_upload.png", engine::BaseDir::Documents, "pics/", {});
    DynamicLinksRest::resetForNewRun();
    DynamicLinksRest::serviceAddress();
    app_settings::reload();
    app_settings::get(app_settings::maxSolvedLevelKey);
    // A platform entry of another type, such as a string or a list, is passed over here. The
    // reason text in why is not checked, since refusing the settings is a fair outcome.
    if (auto s = deployment::get("platform"); s.is_object()) {
        std::string why;
        platform::applyPlatformSettings(s, &why);
    }
    platform::auth::setServiceUrl(deployment::getString("authUrl"));
    NetworkClock::reset();
    NetworkClock::sync();
    // Settling comes before the settings are taken away below, so work started by the upload and
    // the clock gets its turn while the fuzzed addresses still stand.
    settle(5);
    // The service address, the settings and the lookup are held outside this function and would
    // carry over to the next input in the same process, so they are put back before the final
    // error check.
    platform::auth::setServiceUrl(std::nullopt);
    FileUploader::resetForNewRun();
    deployment::setAll(json::object());
    app_configuration::setSettingLookup(nullptr);
    app_configuration::resetForNewRun();
    failOnUnhandledErrors();
}

// The same bytes as the stored trivia file and as the download's answer.
void triviaFile(const uint8_t* data, size_t size) {
    std::string bytes = text(data, size);
    startRun(replyScript(bytes));
    writeDocument(TriviaData::kFile, bytes);
    // Built once and shared by later inputs, since these values do not depend on the bytes.
    static const auto remote = makeRemoteValues(
        {{"triviaUrl", "http://trivia.invalid/triv.json"}, {"triviaBookVersion", "2"}});
    useRemoteValues(remote);
    app_settings::reload();
    TriviaData::resetForNewRun();
    TriviaData::prepareData();
    settle(5);
    // Books 0 to 3 with items 0, 3, 6 and so on up to 21 make 32 look-ups, whatever books and
    // items the input really holds. They come after settle, when the download's answer has had its
    // turn.
    for (int book = 0; book <= 3; ++book)
        for (int item = 0; item <= 21; item += 3)
            TriviaData::getTriviaForItem(book, item);
    TriviaData::resetForNewRun();
    failOnUnhandledErrors();
}

void reminderTexts(const uint8_t* data, size_t size) {
    // Written before the reset, so that the texts asked for next are not ones kept from an earlier
    // input.
    writeResource(NotiContent::kTextsFile, text(data, size));
    NotiContent::resetForNewRun();
    using K = NotiContent::NotiMessageKind;
    for (K kind : {K::REGULAR_PUZZLE, K::IMAGE_PUZZLE, K::FILL_PUZZLE, K::GROUP_PUZZLE,
                   K::COMPLETE_PUZZLE, K::PAGE_PROGRESS_10, K::PAGE_PROGRESS_9, K::PAGE_PROGRESS_8,
                   K::GENERAL_MSG, K::CURRENT_PUZZLE_IMAGE, K::CURRENT_PUZZLE_FILL,
                   K::CURRENT_PUZZLE_GROUP, K::CURRENT_PUZZLE_COMPLETE}) {
        const auto& entries = NotiContent::entriesOf(kind);
        // The fixed 0.5 stands where a random fraction would go, so this choice repeats for the
        // same texts. The pick on the next line goes by kind alone, and its text is filled with
        // two values.
        NotiContent::pickIndex(entries, 0.5);
        NotiContent::fill(NotiContent::pick(kind), {"أسد", "3"});
    }
    NotiContent::LivePuzzle live;
    live.title = "حيوانات";
    // The two clues differ in their optional third field and in the flag, so both forms are met.
    // The loop below changes only the type, which also pairs types with clues that were not made
    // for them.
    live.clues = {{"ملك الغابة", "أسد", std::nullopt, false}, {"q", "قطة", "t", true}};
    for (auto type : {Puzzle::Type::Regular, Puzzle::Type::Images, Puzzle::Type::Fill,
                      Puzzle::Type::Group, Puzzle::Type::Complete}) {
        live.type = type;
        NotiContent::currentLevelText(live);
    }
    for (int level : {1, 9, 10, 11}) {
        NotiContent::Context ctx;
        // Only level 9 gets the live puzzle; 1, 10 and 11 run with a null pointer, so both cases
        // are covered.
        ctx.puzzle = level == 9 ? &live : nullptr;
        ctx.levelIndex = level;
        ctx.nextLevelIndex = level + 1;
        int position = 0;
        // Each round starts from the position the last one returned, so four rounds walk the
        // rotation instead of repeating its first step.
        for (int k = 0; k < 4; ++k)
            position = NotiContent::nextRotated(position, ctx).second;
    }
    NotiContent::resetForNewRun();
}

// ---- the stores' data files ----

// One data file and the calls through which the game reads it.
struct Store {
    std::string file; // relative to the documents folder
    void (*read)();
};

const char* kUserId = "fuzzUser_1";

void readProgress() {
    Progress::reloadSaver();
    for (int level : {0, 1, 2, 7})
        Progress::loadLevel(level), Progress::getFoundWords(level);
}

// With notifications allowed: the reminders are placed from the stored activity, then some of
// them replaced where the stored list allows it.
void readNotiData() {
    platform::setNotificationService(nullptr);
    if (auto* n = platform::scriptedNotifications()) n->setEnabled(true);
    NotificationManager::resetForNewRun();
    // The two sections are read before anything is scheduled, so they show what the file held and
    // not what the scheduling below puts there.
    NotificationManager::dumpSection();
    NotificationManager::remindersSection();
    NotificationManager::firstScheduleEver();
    NotificationManager::schedule({1, 2});
    NotificationManager::schedule();
    NotificationManager::resetForNewRun();
    platform::setNotificationService(nullptr);
}

void readDailyStat() {
    dailyStat::reload();
    // The timer keys come from the file itself, so odd names chosen by the input are used for
    // look-ups too. The fixed "r1" after the loop makes sure of one look-up even when the file
    // gave no keys.
    for (auto& [key, value] : dailyStat::store().data().items()) {
        dailyStat::getTimers(key);
        dailyStat::readTimerMap(value);
    }
    dailyStat::getTimers("r1");
}

void readAches() {
    Aches::reload();
    Aches::unlock("daily");
    Aches::unlock("coins_spent", 5, true);
    Aches::pageCompleted(3);
    Aches::submit();
    settle(3);
}

void readLeaders() {
    FriendsManager::resetForNewRun();
    auto& m = FriendsManager::getInstance(std::string(kUserId));
    m.getCachedFriends();
    m.hasFriendsNow();
    m.isScoreExpired();
    m.isDataExpired();
    m.getFriends();
    m.isFriend("friend_2");
    FriendsManager::resetForNewRun();
}

void readUserState() {
    CurrentUserData::resetForNewRun();
    CurrentUserData::setUser(std::string(kUserId));
    CurrentUserData::getData();
    CurrentUserData::getName();
    CurrentUserData::getPublicData();
    CurrentUserData::getScore();
    CurrentUserData::getProgress();
    CurrentUserData::getUploadedData();
    CurrentUserData::getImage();
    json changes = json::object();
    CurrentUserData::addProgressDifference(changes);
    CurrentUserData::resetForNewRun();
}

void readPictureTimes() {
    // The cache's name and folder match the "usrImages" entry of the store table, so its data file
    // is the one storeFile has just written. Each picture is asked about with the default age and
    // then with 1.
    ImageCache cache({.name = "usrImages", .expTime = 24, .baseDir = workDir() / "docs"});
    for (const char* name : {"a", "fuzzUser_1", "p.png"})
        cache.isCached(name), cache.isCached(name, 1);
}

// Serves two entries of the store table, userDataCache and scoreCache. An input writes one of the
// two files, and the same calls read both records and scores.
void readUserCaches() {
    UserDataCache::resetForNewRun();
    auto& c = UserDataCache::getInstance();
    for (const char* id : {"a", "friend_2", kUserId}) {
        c.getData(id);
        c.getData(id, true);
        c.getScore(id);
    }
    UserDataCache::resetForNewRun();
}

void readLocalNotifications() {
    platform::setNotificationService(nullptr);
    if (auto* n = platform::scriptedNotifications()) n->dump();
    platform::setNotificationService(nullptr);
}

void readGameServices() {
    platform::resetGameServicePlugin();
    platform::gameServicePlugin();
    platform::resetGameServicePlugin();
}

// The file store of an iOS device, read by the guest's copy of the wallet and level.
void readDeviceCloud() {
    platform::setDeviceCloud(std::make_shared<platform::FileDeviceCloud>());
    platform::device_cloud::isAvailable();
    // Fixed keys: an input reaches the stored values when it uses these names, while "x" stands
    // for one the game does not ask for here.
    for (const char* key : {"progress", "coins", "x"})
        platform::device_cloud::get(key);
    PlayerCloudData::GetMaxSolved();
    PlayerCloudData::GetCoins();
    for (int kind = 1; kind <= 3; ++kind)
        PlayerCloudData::GetHints(kind);
    platform::device_cloud::reload();
}

void readGoogleSignIn() {
    platform::signin::resetForNewRun();
    platform::signin::googleRememberedSubject();
    platform::signin::resetForNewRun();
}

void readAuthSession() {
    platform::auth::resetForNewRun();
    platform::auth::currentUserId();
    platform::auth::currentProfile();
    platform::auth::isSignedIn();
    platform::auth::resetForNewRun();
}

// The backend's object ids of players' rows, looked up, added and dropped.
void readObjectIds() {
    ParseMod::resetForNewRun();
    // Four classes and two users give eight look-ups, made before the add and the remove so that
    // they meet the ids as the file gave them.
    auto& ids = ParseMod::getInstance().objectIds();
    for (const char* cls : {"QZ_User", "QZ_Friends", "QZ_DLG", "QZ_IDs"})
        ids.get(cls, kUserId), ids.get(cls, "friend_2");
    ids.add("QZ_User", "friend_2", "obj2");
    ids.remove("QZ_Friends", kUserId);
    ParseMod::resetForNewRun();
}

// The order is part of the input format, because storeFile picks by position. With 15 entries, a
// first byte of 20 gives 20 % 15 = 5, the user state file. Inserting, removing or moving an entry
// sends saved inputs to other stores.
const std::vector<Store>& stores() {
    static const std::vector<Store> all = {
        {"progress", readProgress},
        {NotificationManager::kFileName, readNotiData},
        {dailyStat::kFileName, readDailyStat},
        {"aches", readAches},
        {"leaders", readLeaders},
        {std::string("users/ud_state") + kUserId, readUserState},
        {"usrImages", readPictureTimes},
        {"userDataCache", readUserCaches},
        {"scoreCache", readUserCaches},
        {"local_notifications", readLocalNotifications},
        {"game_services", readGameServices},
        {"device_cloud", readDeviceCloud},
        {"google_signin", readGoogleSignIn},
        {"auth_session", readAuthSession},
        {"parse_objects_id", readObjectIds},
    };
    return all;
}

// The first byte picks the store; the second says whether the same bytes also stand as the
// file's previous copy (the store falls back to it when the file is damaged); the rest is the
// file.
void storeFile(const uint8_t* data, size_t size) {
    // Two bytes are needed for the choices. An input of exactly two is accepted and gives an empty
    // file.
    if (size < 2) return;
    const Store& store = stores()[data[0] % stores().size()];
    std::string bytes = text(data + 2, size - 2);
    startRun({});
    // One store keeps its file in the users subfolder, which has to exist before the write. The
    // call does nothing when the folder is already there.
    fs::create_directories(workDir() / "docs" / "users");
    writeDocument(store.file, bytes);
    std::string copy = DataSaver::previousCopyName(store.file);
    // Only the lowest bit counts: 1 or 3 writes the copy, 0 or 2 does not. Both files hold the
    // same bytes, so falling back to the copy meets the same damage again.
    if (data[1] & 1) writeDocument(copy, bytes);
    store.read();
    failOnUnhandledErrors();
}

} // namespace

// The names pick the corpus folders, so renaming a target here means renaming its folder, or its
// saved inputs are no longer replayed.
std::vector<Target> fileTargets() {
    return {
        {"skeleton", skeletonFile},        {"atlas", atlasFile},
        {"deployment", deploymentFile},    {"trivia", triviaFile},
        {"reminder_texts", reminderTexts}, {"stores", storeFile},
    };
}

} // namespace vendrix::fuzz
