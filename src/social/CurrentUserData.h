// The player signed in on this device: the current id ("local" for account-less play, absent
// after a logout), the player's own profile record, and the per-user store "ud_state" + id that
// also keeps a snapshot of what the player's cloud row holds. Sign-in changes are announced to
// the screens through the global event "SignEvent" with a `phase` member.
//
// A module-level singleton: on first use it takes the id saved in setting "userId". Ids that are
// not well formed (user_ids) are refused; per-user stores live in their own folder.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/comm/comm_datasaver.h"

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

// The per-user store now open; nullptr before the first setUser.
DataSaver* userStore();

// Forgets the module's state: the next use loads from the settings as a new run would.
void resetForNewRun();

} // namespace vendrix::CurrentUserData
