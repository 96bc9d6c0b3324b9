#include "social/UserDataSyncManager.h"

#include <algorithm>
#include <cmath>

#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "social/CompositeServer.h"
#include "social/CurrentUserData.h"
#include "social/DBs.h"
#include "social/FriendsManager.h"
#include "social/UserCountry.h"

namespace vendrix::UserDataSyncManager {

using json = nlohmann::json;

namespace {

struct State {
    bool made = false;
    bool isHold = false;
};

State& state() {
    static State s;
    return s;
}

void make() {
    auto& s = state();
    if (s.made) return;
    s.made = true;
    engine::Runtime::get().addEventListener("OnCoinsChanged", [](engine::Event&) {
        syncProgress();
        return false;
    });
    // An upload that failed in an earlier run (the server down, the connection lost) is owed
    // until something changes again: at the start the profile with its photo, and the progress
    // by the same weighing as after a change.
    engine::Runtime::get().addEventListener("system", [](engine::Event& e) {
        if (e.type != "applicationStart" || !CurrentUserData::isValid()) return false;
        CurrentUserData::sync({}, false);
        syncProgress();
        return false;
    });
}

ParseReply refusal(const char* message) {
    return ParseReply::refusal(message);
}

ParseReply nothingToDo() {
    ParseReply r;
    r.status = Status::SUCCESS;
    return r;
}

bool inList(const std::optional<json>& list, const std::string& code) {
    if (!list || !list->is_array()) return false;
    return std::any_of(list->begin(), list->end(), [&](const json& v) {
        return v.is_string() && v.get<std::string>() == code;
    });
}

// The weights of a policy: {increases[6], decreases[6]}; the defaults when the remote list is
// not of that shape.
std::pair<std::array<double, 6>, std::array<double, 6>> weightsOf(int policy) {
    auto read = [](const json& entry, std::array<double, 6>& inc, std::array<double, 6>& dec) {
        if (!entry.is_array() || entry.size() < 2) return false;
        for (int part = 0; part < 2; ++part) {
            const json& list = entry[part];
            if (!list.is_array() || list.size() < 6) return false;
            for (size_t i = 0; i < 6; ++i) {
                if (!list[i].is_number()) return false;
                (part == 0 ? inc : dec)[i] = list[i].get<double>();
            }
        }
        return true;
    };
    auto pickFrom = [&](const std::optional<json>& table, std::array<double, 6>& inc,
                        std::array<double, 6>& dec) {
        if (!table || !table->is_array() || table->empty()) return false;
        size_t index = static_cast<size_t>(std::max(policy, 1)) - 1;
        index = std::min(index, table->size() - 1);
        return read((*table)[index], inc, dec);
    };
    std::array<double, 6> inc{}, dec{};
    if (pickFrom(app_configuration::getList(app_configuration::policyWeights), inc, dec))
        return {inc, dec};
    if (pickFrom(app_configuration::defaultOf(app_configuration::policyWeights.name), inc, dec))
        return {inc, dec};
    return {inc, dec};
}

double fieldValue(const json& record, const char* key) {
    if (!record.is_object()) return 0;
    auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<double>() : 0;
}

// The row's level as this device last wrote or read it; nothing when it never did.
std::optional<long long> snapshotLevel() {
    auto snap = CurrentUserData::getUploadedData().value_or(json::object());
    auto it = snap.find("level");
    if (it == snap.end() || !it->is_number()) return std::nullopt;
    return DataSaver::wholeNumber(*it);
}

// The row's level as it stands now (a row without one counts as level 1).
std::optional<long long> rowLevel(const ParseReply& r) {
    if (r.isError || !r.data || !r.data->is_object()) return std::nullopt;
    auto it = r.data->find("level");
    if (it == r.data->end()) return 1;
    return DataSaver::wholeNumber(*it);
}

// Progress goes up only over the row this device last saw: another device may have written
// since, and then the merge decides what both keep, so a device never lowers the row's level
// on its own. One read of the row's level comes first.
void commitOverRow(json changes, ReplyCallback cb) {
    const std::string uid = CurrentUserData::getId();
    DBs::compositeServer().getUserData(uid, {"level"}, [uid, changes, cb](const ParseReply& r) {
        if (CurrentUserData::getId() != uid) return cb(refusal("User is not valid"));
        if (r.status == Status::NOT_FOUND) return commitChangesToServer(changes, cb);
        auto level = rowLevel(r);
        if (!level) return cb(r.isError ? r : refusal("Cannot sync with server yet"));
        if (level == snapshotLevel()) return commitChangesToServer(changes, cb);
        engine::logLine("sync: another device wrote the row since; merging first");
        CurrentUserData::merge(
            CurrentUserData::MergeReason::Sync,
            [cb](const CurrentUserData::MergeAnswer& a) { cb(CurrentUserData::uploadReplyOf(a)); });
    });
}

void collectAndCommit(ReplyCallback cb, bool force) {
    json changes = json::object();
    if (CurrentUserData::addProgressDifference(changes)) {
        // With a merge still owed, the upload runs it first and it decides what goes up.
        if (CurrentUserData::needsMerge())
            commitChangesToServer(changes, std::move(cb));
        else
            commitOverRow(std::move(changes), std::move(cb));
        return;
    }
    if (!force || CurrentUserData::needsMerge()) {
        cb(nothingToDo());
        return;
    }
    // Nothing differs from what this device last wrote; another device may since have written a
    // lower level over it. Before the device may be wiped, read the row and mend it if so.
    const std::string uid = CurrentUserData::getId();
    DBs::compositeServer().getUserData(uid, {"level"}, [uid, cb](const ParseReply& r) {
        if (CurrentUserData::getId() != uid || r.isError || !r.data) return cb(nothingToDo());
        auto row = CurrentUserData::readCloudRow(*r.data);
        const auto fresh = CurrentUserData::getProgress();
        if (row.level.value_or(1) >= fresh.level) return cb(nothingToDo());
        engine::logLine("sync: the row is behind this device; every progress field goes up");
        commitChangesToServer(fresh.toJson(), cb);
    });
}

} // namespace

int choosePolicy(const PolicyInputs& in) {
    const long long forced = app_configuration::getInt(app_configuration::forcedPolicy).value_or(0);
    if (forced > 0) return static_cast<int>(std::min<long long>(forced, 1 << 20));
    const long long noFriendsLevel =
        app_configuration::getInt(app_configuration::noFriendsLevel).value_or(10);
    long long policy = !in.hasFriends ? (in.level < noFriendsLevel ? 3 : 2) : 1;
    if (in.country && !in.country->empty()) {
        const long long boost =
            app_configuration::getInt(app_configuration::richCountryBoost).value_or(1);
        const long long dec =
            app_configuration::getInt(app_configuration::poorCountryDec).value_or(0);
        if (policy < 3 && boost > 0 &&
            inList(app_configuration::getList(app_configuration::richCountries), *in.country))
            policy += boost;
        if (policy > 1 && dec > 0 &&
            inList(app_configuration::getList(app_configuration::poorCountries), *in.country))
            policy -= dec;
    }
    return static_cast<int>(std::clamp<long long>(policy, 1, 3));
}

PolicyInputs currentInputs() {
    PolicyInputs in;
    in.hasFriends = FriendsManager::getInstance().hasFriendsNow();
    in.level =
        DataSaver::wholeNumber(app_settings::get(app_settings::maxSolvedLevelKey)).value_or(0) + 1;
    in.country = UserCountry::getCountrySavedCode();
    return in;
}

double worthScore(const json& fresh, const json& snapshot, int policy) {
    auto [inc, dec] = weightsOf(policy);
    double score = 0;
    for (size_t i = 0; i < kProgressFields.size(); ++i) {
        double d = fieldValue(fresh, kProgressFields[i]) - fieldValue(snapshot, kProgressFields[i]);
        score += std::fabs(d) * (d >= 0 ? inc[i] : dec[i]);
    }
    return score;
}

bool isWorth(double score) {
    return score >= 1 - 1e-9;
}

void syncProgress(ReplyCallback cb, bool force) {
    make();
    if (!cb) cb = [](const ParseReply&) {};
    if (!CurrentUserData::isValid()) return cb(refusal("User is not valid"));
    // A merge still deciding has the same effect as a hold: the snapshot is not yet the row's.
    if (!force && (state().isHold || CurrentUserData::isMerging()))
        return cb(refusal("Data synchronization is on hold"));
    if (CurrentUserData::isMerging()) {
        CurrentUserData::afterMerge([cb] { syncProgress(cb, true); });
        return;
    }
    if (!force) {
        const int policy = choosePolicy(currentInputs());
        const double score =
            worthScore(CurrentUserData::getProgress().toJson(),
                       CurrentUserData::getUploadedData().value_or(json::object()), policy);
        if (!isWorth(score)) return cb(nothingToDo());
    }
    collectAndCommit(std::move(cb), force);
}

void commitChangesToServer(const json& changes, ReplyCallback cb) {
    CurrentUserData::syncProgress(changes, std::move(cb));
}

void hold() {
    make();
    state().isHold = true;
}

void unhold() {
    make();
    state().isHold = false;
    syncProgress();
}

bool isHold() {
    return state().isHold;
}

void forceSync(ReplyCallback cb) {
    syncProgress(std::move(cb), true);
}

void syncWithServer(ReplyCallback cb) {
    make();
    CurrentUserData::syncWithServer(std::move(cb));
}

void getInstance() {
    make();
}

void resetForNewRun() {
    state() = State{};
}

} // namespace vendrix::UserDataSyncManager
