/*
 * Keeps the current player in one static State and writes each change of the record through to
 * that player's store. Access to the state goes through loadOnce, which restores the saved id on
 * first use, and every change of id goes through applyUser, which swaps the inbox listener, the
 * store and the record together. Progress is not held here: it is read from the settings and
 * coinsManager at each call, then compared with the uploaded snapshot to find what has to be sent.
 */
#include "social/CurrentUserData.h"

#include <memory>

#include "cards/Hint.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/user_ids.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "social/CurrentUserData_internal.h"
#include "social/InboxListener.h"
#include "social/UserCountry.h"
#include "social/notifications_handler.h"

namespace vendrix::CurrentUserData {

using json = nlohmann::json;

namespace {

// store and data are both empty until the first id is applied and are set together from then on. A
// logout empties id but leaves both set.
struct State {
    bool loaded = false;
    std::optional<std::string> id;
    std::optional<LocalUserRecord> data;
    std::unique_ptr<DataSaver> store;
    // The id whose inbox listener runs, if any.
    std::optional<std::string> listening;
};

State& state() {
    static State s;
    return s;
}

bool validId(const std::optional<std::string>& id) {
    return id && !id->empty() && *id != kLocalId;
}

void loadOnce();

State& loaded() {
    loadOnce();
    return state();
}

void writeRecord() {
    auto& s = state();
    if (!s.store || !s.data) return;
    s.store->set("userData", s.data->toJson());
}

// May be called repeatedly: logout calls it and applyUser does so again, where the second call
// finds nothing listening and returns.
void stopListening() {
    auto& s = state();
    if (!s.listening) return;
    s.listening.reset();
    inboxListener().stopInvitesListener();
}

// The refusal and the no-change test come before any side effect, so in both cases the listener,
// the settings and the store stay as they are.
std::optional<bool> applyUser(const std::optional<std::string>& id) {
    auto& s = state();
    if (id && !id->empty() && !user_ids::isWellFormed(*id)) {
        engine::logLine("CurrentUserData: refused a user id that is not well formed");
        return false;
    }
    // An empty id counts as none.
    std::optional<std::string> next = id && !id->empty() ? id : std::nullopt;
    if (next == s.id) return std::nullopt;
    // The previous player's inbox must not keep raising requests for the new one.
    stopListening();
    // No player is saved as JSON null, which loadOnce does not take for an id, so the next run
    // starts without one.
    json saved = next ? json(*next) : json(nullptr);
    // At a start the id has just been read from this setting, and the test spares writing it back.
    if (app_settings::get(app_settings::userId) != saved)
        app_settings::set(app_settings::userId, saved);
    // For a logout the store opened next is the one named for an empty id, so records written
    // afterwards do not land in the previous player's file.
    s.id = next;
    // The player's record and the snapshot of what was uploaded: one level list each.
    s.store = std::make_unique<DataSaver>(
        user_ids::storeFileName(next.value_or("")), false, user_ids::kStoreFolder,
        DataSaver::Rules{.maxBytes = 4 * 1024 * 1024,
                         .keys = {{"userData", DataSaver::Kind::Object},
                                  {"uploadedUserData", DataSaver::Kind::Object}}});
    s.data = LocalUserRecord::fromJson(s.store->get("userData", json::object()));
    // Account-less play gets a store and a record but no inbox listener.
    if (validId(s.id)) {
        s.listening = *s.id;
        inboxListener().startInvitesListener(*s.id);
    }
    return true;
}

void loadOnce() {
    auto& s = state();
    if (s.loaded) return;
    // Set before applyUser runs, so a call back into this module from there does not start loading
    // again.
    s.loaded = true;
    json saved = app_settings::get(app_settings::userId);
    if (!saved.is_string() || saved.get<std::string>().empty()) return;
    auto id = saved.get<std::string>();
    if (!user_ids::isWellFormed(id)) {
        engine::logLine("CurrentUserData: the saved user id is not well formed; no user is set");
        return;
    }
    applyUser(id);
}

long long maxSolved() {
    return DataSaver::wholeNumber(app_settings::get(app_settings::maxSolvedLevelKey)).value_or(0);
}

// Compares by value, so 5 and 5.0 are the same. Anything that is not a number counts as different,
// which makes a damaged snapshot field go out again.
bool sameNumber(const json& a, const json& b) {
    return a.is_number() && b.is_number() && a.get<double>() == b.get<double>();
}

} // namespace

std::string_view toString(SignPhase phase) {
    switch (phase) {
    case SignPhase::SignedIn:
        return "signedIn";
    case SignPhase::SignedOut:
        return "signedOut";
    case SignPhase::ImageChanged:
        return "imageChanged";
    case SignPhase::PopupClosed:
        return "popupClosed";
    }
    return {};
}

std::optional<SignPhase> signPhaseOf(const json& eventData) {
    if (!eventData.is_object()) return std::nullopt;
    auto it = eventData.find("phase");
    if (it == eventData.end() || !it->is_string()) return std::nullopt;
    for (auto p : {SignPhase::SignedIn, SignPhase::SignedOut, SignPhase::ImageChanged,
                   SignPhase::PopupClosed})
        if (*it == toString(p)) return p;
    return std::nullopt;
}

void dispatchSignEvent(SignPhase phase, json members) {
    // Members that are not an object are replaced by an empty one; the phase is written last, so
    // it wins over a "phase" among the members.
    json payload = members.is_object() ? std::move(members) : json::object();
    payload["phase"] = toString(phase);
    engine::Runtime::get().dispatchEvent("SignEvent", std::move(payload));
}

json LocalUserRecord::toJson() const {
    // Absent fields are left out instead of written as null, and fromJson reads a missing key back
    // as absent.
    json j = json::object();
    if (name) j["name"] = *name;
    if (email) j["email"] = *email;
    if (!img.is_null()) j["img"] = img;
    if (photoUrl) j["photoUrl"] = *photoUrl;
    return j;
}

LocalUserRecord LocalUserRecord::fromJson(const json& j) {
    LocalUserRecord r;
    if (!j.is_object()) return r;
    auto text = [&j](const char* k) -> std::optional<std::string> {
        auto it = j.find(k);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    r.name = text("name");
    r.email = text("email");
    r.photoUrl = text("photoUrl");
    if (auto it = j.find("img"); it != j.end() && (it->is_string() || isDeleteMarker(*it)))
        r.img = *it;
    return r;
}

json ProgressRecord::toJson() const {
    // These keys are also the ones looked up in the uploaded snapshot; a renamed key would be
    // found missing there and count as changed.
    return {{"level", level}, {"h1", h1}, {"h2", h2}, {"h3", h3}, {"s", s}, {"c", c}};
}

json deleteMarker() {
    return {{"__op", "Delete"}};
}

bool isDeleteMarker(const json& value) {
    // The size test matters: an object holding "__op" beside other members is ordinary data, not a
    // marker.
    return value.is_object() && value.size() == 1 && value.value("__op", "") == "Delete";
}

std::string getId() {
    return loaded().id.value_or(kLocalId);
}

bool isValid() {
    return validId(loaded().id);
}

// Returns a copy; a change to it takes effect only when handed back through setData.
std::optional<LocalUserRecord> getData() {
    return loaded().data;
}

std::string getName() {
    auto& s = loaded();
    if (!s.data || !s.data->name) return kGuestName;
    return *s.data->name;
}

void setName(const std::string& name) {
    auto& s = loaded();
    if (!s.data || s.data->name == name) return;
    s.data->name = name;
    writeRecord();
}

std::optional<bool> setUser(const std::optional<std::string>& id) {
    // Loading first lets the new id be compared with the saved one. Without it, clearing the user
    // as the first call of a run would look like no change and leave the saved id in place.
    loadOnce();
    return applyUser(id);
}

void logout() {
    loadOnce();
    stopListening();
    applyUser(std::nullopt);
    // Sent after the state is cleared, so listeners that ask for the id already get "local". It
    // goes out even when nobody was signed in.
    dispatchSignEvent(SignPhase::SignedOut);
}

std::optional<json> getPublicData() {
    auto& s = loaded();
    // Only a missing id stops the record; the id "local" still gets one.
    if (!s.id) return std::nullopt;
    json p = json::object();
    if (s.data && s.data->name) p["name"] = *s.data->name;
    p["level"] = getScore();
    if (auto country = UserCountry::getCountrySavedCode()) p["country"] = *country;
    p["userId"] = *s.id;
    if (auto token = notifications_handler::getDeviceToken()) p["pushToken"] = *token;
    if (s.data && s.data->email) p["email"] = *s.data->email;
    if (s.data && !s.data->img.is_null()) p["img"] = s.data->img;
    return p;
}

long long getScore() {
    // The level being played is one past the highest solved: nothing solved gives 1, 41 solved
    // gives 42.
    return maxSolved() + 1;
}

ProgressRecord getProgress() {
    ProgressRecord p;
    p.level = getScore();
    // The pairing of h1, h2 and h3 with the hint kinds must stay fixed, since stored snapshots
    // carry only the short keys.
    p.h1 = coinsManager::getHints(Hint::FLASH);
    p.h2 = coinsManager::getHints(Hint::BULB);
    p.h3 = coinsManager::getHints(Hint::PAINT);
    p.s = coinsManager::spins();
    p.c = coinsManager::coins();
    return p;
}

std::optional<json> getUploadedData() {
    auto& s = loaded();
    if (!s.store) return std::nullopt;
    json snapshot = s.store->get("uploadedUserData", json::object());
    return snapshot.is_object() ? snapshot : json::object();
}

void setImage(const std::optional<std::string>& img) {
    auto& s = loaded();
    if (!s.data) return;
    // Choosing no avatar is kept as the marker, not as null, so it is stored and stays distinct
    // from an image that was never set.
    json next = img ? json(*img) : deleteMarker();
    if (s.data->img == next) return;
    s.data->img = next;
    writeRecord();
    if (isValid())
        dispatchSignEvent(
            SignPhase::ImageChanged,
            {{"userId", getId()}, {"userData", getPublicData().value_or(json::object())}});
}

std::optional<std::string> getImage() {
    auto& s = loaded();
    if (!isValid() || !s.data || !s.data->img.is_string()) return std::nullopt;
    return s.data->img.get<std::string>();
}

// Fields the record does not name keep their snapshot value: {level 5, img "a"} merged with {level
// 6, img marker} leaves {level 6}.
void mergeIntoSnapshot(const json& record) {
    auto& s = loaded();
    if (!s.store || !record.is_object()) return;
    json snapshot = getUploadedData().value_or(json::object());
    for (const auto& [k, v] : record.items())
        snapshot[k] = v;
    if (snapshot.contains("img") && isDeleteMarker(snapshot["img"])) snapshot.erase("img");
    s.store->set("uploadedUserData", snapshot);
}

// With a snapshot of level 5 and c 100 and progress of level 6 and c 100, level is added and c is
// not. A field missing from the snapshot counts as changed, so an empty snapshot yields all the
// progress fields. Other members already in changes are kept.
bool addProgressDifference(json& changes) {
    if (!changes.is_object()) changes = json::object();
    json snapshot = getUploadedData().value_or(json::object());
    json fresh = getProgress().toJson();
    bool any = false;
    for (const auto& [k, v] : fresh.items()) {
        auto it = snapshot.find(k);
        if (it != snapshot.end() && sameNumber(*it, v)) continue;
        changes[k] = v;
        any = true;
    }
    return any;
}

// Replaces the whole record, so fields absent from the new one are lost; no "SignEvent" is sent.
void setData(const LocalUserRecord& record) {
    auto& s = loaded();
    if (!s.store) return;
    s.data = record;
    writeRecord();
}

// The State owns the store, and a change of user or resetForNewRun destroys it, so callers must
// fetch the pointer anew instead of keeping it.
DataSaver* userStore() {
    return loaded().store.get();
}

// The merge and sync parts keep state of their own and are reset along with this one. The saved id
// stays in the settings, so the next use loads that player again.
void resetForNewRun() {
    state() = State{};
    detail::resetMergeState();
    detail::resetSyncState();
}

} // namespace vendrix::CurrentUserData
