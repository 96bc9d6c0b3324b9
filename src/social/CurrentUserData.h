// The player signed in on this device: the current id ("local" for account-less play, absent
// after a logout), the player's own profile record, and the per-user store "ud_state" + id that
// also keeps a snapshot of what the player's cloud row holds. Sign-in changes are announced to
// the screens through the global event "SignEvent" with a `phase` member.
//
// A module-level singleton: on first use it takes the id saved in setting "userId". Ids that are
// not well formed (user_ids) are refused; per-user stores live in their own folder.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "backend/ParseResponseHandler.h"
#include "core/comm/comm_datasaver.h"
#include "engine/files.h"

namespace vendrix::CurrentUserData {

// The player's own profile as this device knows it (stored under "userData").
struct LocalUserRecord {
    std::optional<std::string> name;
    std::optional<std::string> email;
    // A built-in avatar file name or a sign-in photo value, the DELETE marker (no built-in
    // avatar: the uploaded photo stands for the player), or null when absent.
    nlohmann::json img;
    std::optional<std::string> photoUrl;

    nlohmann::json toJson() const;
    // Fields of the wrong type (a damaged file) are left absent.
    static LocalUserRecord fromJson(const nlohmann::json& j);
};

// The progress fields of the cloud row, built fresh from the device's progress.
struct ProgressRecord {
    long long level = 1, h1 = 0, h2 = 0, h3 = 0, s = 0, c = 0;
    nlohmann::json toJson() const;
};

// The record {"__op": "Delete"} that removes a field of a backend row.
nlohmann::json deleteMarker();
bool isDeleteMarker(const nlohmann::json& value);

// The phases of the global event "SignEvent" (its member `phase`): signedIn (userId, userData),
// signedOut, imageChanged (userId, userData = the own public record), popupClosed (data).
enum class SignPhase { SignedIn, SignedOut, ImageChanged, PopupClosed };
std::string_view toString(SignPhase phase);
// The phase of a "SignEvent"'s payload; nothing for a payload without a known one.
std::optional<SignPhase> signPhaseOf(const nlohmann::json& eventData);
// Dispatches "SignEvent" with the phase and the other members; listeners run before it returns.
void dispatchSignEvent(SignPhase phase, nlohmann::json members = nlohmann::json::object());

inline constexpr const char* kLocalId = "local";
inline constexpr const char* kGuestName = "ضيف";

std::string getId(); // "local" when absent
bool isValid();      // a signed-in account: an id that is present, not empty, not "local"
std::optional<LocalUserRecord> getData(); // absent before the first setUser
std::string getName();                    // "ضيف" without a record or a name
void setName(const std::string& name);

// True when the user changed, nothing when it was already this id, false when the id is not
// well formed (nothing changes then).
std::optional<bool> setUser(const std::optional<std::string>& id);
void logout();

std::optional<nlohmann::json> getPublicData(); // absent while no id is set
long long getScore();
ProgressRecord getProgress();
// The uploaded snapshot ({} when none is stored); absent when no store is open.
std::optional<nlohmann::json> getUploadedData();
void setImage(const std::optional<std::string>& img);
// The record's img when the user is valid and img is text; nothing otherwise.
std::optional<std::string> getImage();

// After a successful write or fetch of the cloud row: each field goes into the snapshot, a
// DELETE marker removes the field instead, and the snapshot is stored.
void mergeIntoSnapshot(const nlohmann::json& record);
// Each progress field that differs from the snapshot goes into changes; true when any did.
bool addProgressDifference(nlohmann::json& changes);

// Stores the record under "userData" (nothing before the first setUser).
void setData(const LocalUserRecord& record);

// ---- the login merge (CurrentUserData_merge.cpp) ----
// A merge fetches the row, then keeps the device's progress, takes the cloud's, or asks the
// player. Only one runs at a time: a later caller's completion joins the running one. Until its
// decision is applied the user is "merging": automatic uploads are refused, forced ones wait.
enum class MergeReason { Login, Sync, UserSync };
struct MergeAnswer {
    // The row could not be read (not at a login): failure holds the failure record.
    bool fetchFailed = false;
    ParseReply failure;
    // True when the device's progress was kept and uploaded.
    bool localProgress = false;
    // The sync that ended the merge: its outcome, its parts ({photo, data}) and the data part's
    // reply status when that part ran.
    bool uploadOk = false;
    nlohmann::json results = nlohmann::json::object();
    std::optional<Status> dataStatus;
};
using MergeCallback = std::function<void(const MergeAnswer&)>;
// The merge's answer as an upload's reply: its failure record when the row could not be read,
// else SUCCESS, or the upload's status when the upload after the decision failed.
ParseReply uploadReplyOf(const MergeAnswer& answer);

// What the merge does with local level L and cloud level R (thresholds "maxLevelAutoSync" and
// "maxDiffAutoSync"). snapshotLevel is the row's level as this device last wrote or read it: a
// row still at it while the device went on means nobody else played, so the device is kept.
enum class MergeDecision { TakeCloud, Equal, KeepLocal, Ask };
MergeDecision decideMerge(long long local, long long cloud, std::optional<long long> snapshotLevel);
const char* toString(MergeDecision decision);

// The row's fields as the merge takes them. The row is outside input: a level that is not a
// whole number is absent (counts as 1) and is clamped to 1..levels + 1; wallet values that are
// not whole numbers are absent (the wallet keeps its own), negative ones count as 0. snapshot
// holds the fields that stood as they were, to be merged into the uploaded snapshot.
struct CloudRow {
    std::optional<std::string> name, country;
    nlohmann::json img; // null when absent
    std::optional<long long> level, c, h1, h2, h3, s;
    nlohmann::json snapshot = nlohmann::json::object();
};
CloudRow readCloudRow(const nlohmann::json& row);

// Sets the user, refreshes the record from signData {email, name, photoUrl}, merges; then
// "SignEvent" signedIn {userId, userData = signData} and cb(local-progress flag). A cancelled
// sign-in calls neither.
void onLogin(const std::string& userId, const nlohmann::json& signData,
             std::function<void(bool)> cb = {});
void merge(MergeReason reason, MergeCallback done);
bool isMerging();
// Runs fn once no merge is deciding (at once when none is).
void afterMerge(std::function<void()> fn);
// The login's fetch failed and the player went on: the next upload merges first.
bool failedToFetch();
// A merge began and its decision was never applied (the game ended while the row was read or
// the player was asked): stored as "mergePending" in the player's store, set before the fetch
// and cleared when the decision is applied. The next upload merges first, as after a failed
// fetch, and the next start merges at once.
bool mergePending();
// Either mark: the device must merge before it uploads progress.
bool needsMerge();
// At a start: a pending merge of the saved player runs now, with reason "login", before anything
// is uploaded; its end is announced as a sign-in ("SignEvent" signedIn).
void resumePendingMerge();

// ---- uploads (CurrentUserData_sync.cpp) ----
// The row's name field holds at most this many characters; a longer name is cut when sent.
inline constexpr size_t kMaxRowNameChars = 20;
std::string rowName(const std::string& name);
using ReplyCallback = std::function<void(const ParseReply&)>;
using SyncCallback = std::function<void(bool allOk, const nlohmann::json& results)>;

// Writes the changes (and a changed push token) to the row; cb gets the write's reply. Writes
// go out one at a time: changes asked while one is on its way are sent together after it.
void syncProgress(nlohmann::json changes, ReplyCallback cb = {});
// Uploads changed profile fields, the changed sign-in photo and, withProgress, the changed
// progress fields; cb(allOk, {photo, data}) with allOk the data part's outcome.
void sync(SyncCallback cb = {}, bool withProgress = false);
// The same with the data part's status, for the merge.
struct SyncOutcome {
    bool allOk = false;
    nlohmann::json results = nlohmann::json::object();
    std::optional<Status> dataStatus;
    bool fetchFailed = false; // a merge ran first and could not read the row
};
void syncDetailed(std::function<void(const SyncOutcome&)> cb, bool withProgress);
// Saves the e-mail again when the last save failed (setting "failedSaveEmail").
void retryEmail(const std::optional<std::string>& email = std::nullopt);

struct PhotoPath {
    std::string filename; // relative to the documents folder
    engine::BaseDir baseDirectory = engine::BaseDir::Documents;
};
PhotoPath getPhotoPath();
void uploadImage(std::function<void(bool)> cb);
// A 2xx answer that decodes as a picture replaces the own photo file; anything else leaves it.
void downloadImage(const std::string& url, std::function<void(bool)> cb);
std::optional<PhotoPath> getLocalPlayerRemoteImage();
bool canSyncWithServer();
void syncWithServer(ReplyCallback cb);

// The upload of the own photo as profile picture (the picture uploader sets it); without one the
// photo part fails and is tried again at the next sync.
using ProfileUploader = std::function<void(const std::string& userId, const PhotoPath& file,
                                           std::function<void(bool)> cb)>;
void setProfileImageUploader(ProfileUploader uploader);
// Told when the own photo has been downloaded (the player pictures show it from then on).
void setOwnPictureCachedListener(std::function<void(const std::string& userId)> listener);

// The per-user store now open; nullptr before the first setUser.
DataSaver* userStore();

// Forgets the module's state: the next use loads from the settings as a new run would.
void resetForNewRun();

} // namespace vendrix::CurrentUserData
