// The login merge: the account's row is read, and the device either keeps its progress (and
// uploads it), takes the row's (level and wallet), or asks the player. A row that cannot be read
// at a login leads to the retry and connection questions; "failedToFetch" then carries the
// pending merge across restarts until a fetch succeeds.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/numbers.h"
#include "social/CompositeServer.h"
#include "social/CurrentUserData.h"
#include "social/CurrentUserData_internal.h"
#include "social/DBs.h"
#include "social/ParseServer.h"
#include "social/PlayerCloudData.h"
#include "social/SignIn.h"
#include "social/merge_popups.h"

namespace vendrix::CurrentUserData {

using json = nlohmann::json;

namespace {

// Kept in the user store, so it outlives the process. continueWithCurrent sets it and a fetched or
// missing row clears it; while it stands, needsMerge turns uploads into merges.
constexpr const char* kFailedToFetch = "failedToFetch";
constexpr const char* kMergePending = "mergePending";
// Lives in app_settings, not in the user store. retryEmail reads the same key through its own
// constant in the sync file, so the two strings must stay equal.
constexpr const char* kFailedSaveEmail = "failedSaveEmail";

struct Flight {
    // The reason of the caller that started the merge. Callers that join later do not change it,
    // so it alone decides whether a failed fetch asks the player.
    MergeReason reason = MergeReason::Login;
    std::string userId;
    std::vector<MergeCallback> done;
};

struct MergeState {
    // Engaged from merge() until the answer is delivered, which includes the time a question is
    // open and the time the decision's upload is on its way.
    std::optional<Flight> flight;
    std::vector<std::function<void()>> afterMerge;
};

MergeState& ms() {
    static MergeState s;
    return s;
}

ParseReply failureRecord() {
    ParseReply r = ParseReply::refusal("خطأ في الإتصال بالخادم");
    r.status = Status::CLIENT_ERROR;
    return r;
}

MergeAnswer failureAnswer() {
    MergeAnswer a;
    a.fetchFailed = true;
    a.failure = failureRecord();
    return a;
}

void setFailedToFetch(bool value) {
    if (auto* store = userStore()) store->set(kFailedToFetch, value);
}

void setMergePending(bool value) {
    // Writes only on a change. An absent key reads as false, so clearing a flag that was never set
    // leaves the store alone.
    if (auto* store = userStore(); store && store->get(kMergePending, false) != json(value))
        store->set(kMergePending, value);
}

// The flight whose answer this is, when it is still the one running for this user.
bool current(const std::string& userId) {
    // Every late answer, from the server or from a question, has to pass this before it touches
    // data: the flight may have ended, or the player may have changed while it was open.
    return ms().flight && ms().flight->userId == userId && getId() == userId;
}

void deliver(std::vector<MergeCallback> done, const MergeAnswer& answer) {
    for (auto& d : done)
        if (d) d(answer);
    detail::flushAfterMerge();
}

void finish(const MergeAnswer& answer) {
    if (!ms().flight) return;
    // The callbacks are moved out and the flight is closed before any of them runs. A callback
    // that calls merge() then starts a new flight instead of joining the one that is ending.
    auto done = std::move(ms().flight->done);
    ms().flight.reset();
    deliver(std::move(done), answer);
}

// Accepts whole numbers however the row stores them: 7 and 7.0 both give 7, while 7.5, text and
// null give nothing. The 9e15 bound stays under 2^53, where doubles still hold every whole number
// exactly and the cast cannot overflow.
std::optional<long long> exactWhole(const json& v) {
    if (v.is_number_integer()) return engine::jsonInteger<long long>(v);
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
            return static_cast<long long>(d);
    }
    return std::nullopt;
}

// The decision's upload, and then the merge's answer.
void endWithSync(bool localProgress, bool withProgress, bool resetGuestBackup) {
    // Both pending flags must be cleared before this call. With one still set, syncDetailed would
    // turn back into merge(), join the flight that is waiting for this very upload, and the flight
    // would never end.
    syncDetailed(
        [localProgress, resetGuestBackup](const SyncOutcome& o) {
            // Only once the row holds the progress may the guest's own copy go.
            if (resetGuestBackup && o.allOk && !o.fetchFailed) PlayerCloudData::reset();
            MergeAnswer a;
            a.localProgress = localProgress;
            a.uploadOk = o.allOk && !o.fetchFailed;
            a.results = o.results;
            a.dataStatus = o.dataStatus;
            finish(a);
        },
        withProgress);
}

// A sync the player asked for (UserSync) never drops the guest copy; for the other two reasons the
// configuration decides, and a missing setting means no.
bool resetsGuestBackup(MergeReason reason) {
    return (reason == MergeReason::Login || reason == MergeReason::Sync) &&
           app_configuration::getBool(app_configuration::pcdResetOnSignIn).value_or(false);
}

void takeCloud(const CloudRow& row, long long cloudLevel) {
    setMergePending(false);
    // The row stores the level to play, the device the last one solved: cloud level 12 becomes 11
    // solved, and a row without a level arrives here as 1 and becomes 0.
    app_settings::set(app_settings::maxSolvedLevelKey, cloudLevel - 1);
    coinsManager::Values v;
    v.flash = row.h1;
    v.bulb = row.h2;
    v.paint = row.h3;
    v.spins = row.s;
    v.coins = row.c;
    coinsManager::setValues(v);
    // Uploads without progress, since the level and wallet were just taken from the row. Name,
    // country, token and avatar differences still go out.
    endWithSync(false, false, false);
}

void keepLocal(MergeReason reason) {
    setMergePending(false);
    endWithSync(true, true, resetsGuestBackup(reason));
}

void onRow(const json& data) {
    auto& f = *ms().flight;
    setFailedToFetch(false);
    CloudRow row = readCloudRow(data);
    LocalUserRecord rec = getData().value_or(LocalUserRecord{});
    // The device's record wins and the row only fills gaps: an avatar when there is none, a name
    // when the local one is absent, empty or still the guest name.
    if (rec.img.is_null() && !row.img.is_null()) rec.img = row.img;
    if ((!rec.name || rec.name->empty() || *rec.name == kGuestName) && row.name)
        rec.name = row.name;
    setData(rec);
    // Must be read before mergeIntoSnapshot below, which writes the fetched level into the
    // snapshot. Read afterwards, it would match the row's level almost every time, and a device
    // that is ahead would overwrite the row without asking.
    std::optional<long long> snapshotLevel;
    if (auto snap = getUploadedData(); snap && snap->contains("level"))
        snapshotLevel = exactWhole((*snap)["level"]);
    mergeIntoSnapshot(row.snapshot);
    // The gate in canSyncWithServer counts from here as well, so any merge that read a row delays
    // the next manual sync, even if its upload fails later.
    app_settings::set(app_settings::lastSyncTime,
                      static_cast<long long>(engine::Clock::get().deviceUnixSeconds()));

    const long long L = getProgress().level, R = row.level.value_or(1);
    auto decision = decideMerge(L, R, snapshotLevel);
    engine::logLine(std::string("merge: local ") + std::to_string(L) + ", cloud " +
                    std::to_string(R) + ": " + toString(decision));
    // Copied out because f refers into the flight, which the branches below can end, and because
    // the question's callback runs long after this function has returned.
    const MergeReason reason = f.reason;
    const std::string uid = f.userId;
    switch (decision) {
    case MergeDecision::TakeCloud:
        return takeCloud(row, R);
    case MergeDecision::Equal:
        setMergePending(false);
        return endWithSync(false, false, false);
    case MergeDecision::KeepLocal:
        return keepLocal(reason);
    case MergeDecision::Ask:
        // The flight stays open while the question is shown, so isMerging() remains true and work
        // handed to afterMerge keeps waiting. A positive answer takes the row, a negative one
        // keeps the device's progress.
        merge_popups::show(merge_popups::Kind::ChooseProgress, L, R,
                           [uid, row, R, reason](bool positive) {
                               if (!current(uid)) return;
                               if (positive)
                                   takeCloud(row, R);
                               else
                                   keepLocal(reason);
                           });
        return;
    }
}

// Without a row there is nothing to compare or lose, so the device's progress is uploaded unasked.
// The e-mail is saved by a call of its own, and its result is kept so that retryEmail can repeat a
// failed save.
void onNoRow() {
    auto& f = *ms().flight;
    setFailedToFetch(false);
    auto rec = getData();
    if (rec && rec->email && !rec->email->empty())
        DBs::parseServer().saveEmail(f.userId, *rec->email, [](const ParseReply& r) {
            app_settings::set(kFailedSaveEmail, r.isError);
        });
    keepLocal(f.reason);
}

// The player goes on with the device's progress; the merge is tried again with the next upload,
// which is the one that follows at once.
void continueWithCurrent() {
    // Setting this flag is what makes the syncDetailed call below merge again instead of uploading
    // over a row nobody has read. The flight is closed first, so that call opens a new one with
    // reason Sync, and a further failure is answered without another question.
    setFailedToFetch(true);
    setMergePending(false);
    auto done = std::move(ms().flight->done);
    ms().flight.reset();
    syncDetailed(
        [done](const SyncOutcome& o) {
            // fetchFailed is not copied into the answer: onLogin would drop the login on it, yet
            // the player chose to go on. A second failed fetch shows only as uploadOk being false.
            MergeAnswer a;
            a.localProgress = true;
            a.uploadOk = o.allOk && !o.fetchFailed;
            a.results = o.results;
            a.dataStatus = o.dataStatus;
            deliver(done, a);
        },
        true);
}

void cancelSignIn() {
    setFailedToFetch(false);
    setMergePending(false);
    // The login's completion is dropped: no "signedIn" follows a cancelled sign-in.
    ms().flight.reset();
    // The account was never taken on: it goes at once, before anything waiting on the merge
    // runs, and the authentication service is told as well.
    logout();
    SignIn::signout();
    // finish() is bypassed here because it would answer the login's callers, so the waiting
    // functions have to be released by hand.
    detail::flushAfterMerge();
}

void fetch(int attempt);

void onFetchFailed(int attempt) {
    auto& f = *ms().flight;
    // Only a login may interrupt the player. Syncs get the failure as their answer at once, and
    // the pending flags stay as they are, so a later upload tries again.
    if (f.reason != MergeReason::Login) return finish(failureAnswer());
    const std::string uid = f.userId;
    const long long L = getProgress().level;
    // The first failure offers a second fetch. The cloud level is passed as 0 because no row was
    // read.
    if (attempt == 1) {
        merge_popups::show(merge_popups::Kind::NoPreviousData, L, 0, [uid](bool positive) {
            if (!current(uid)) return;
            if (positive)
                fetch(2);
            else
                continueWithCurrent();
        });
        return;
    }
    // After the second failure a positive answer means going on with the device's progress, unlike
    // in the first question, where it means retrying. A negative one cancels the sign-in.
    merge_popups::show(merge_popups::Kind::ConnectionError, L, 0, [uid](bool positive) {
        if (!current(uid)) return;
        if (positive)
            continueWithCurrent();
        else
            cancelSignIn();
    });
}

void fetch(int attempt) {
    const std::string uid = ms().flight->userId;
    DBs::compositeServer().getUserData(uid, USER_DATA::Initial(),
                                       [uid, attempt](const ParseReply& r) {
                                           // When the flight still belongs to the old player, its
                                           // callers are answered with a failure so they do not
                                           // wait forever. A flight opened since for someone else
                                           // is left untouched.
                                           if (!current(uid)) {
                                               // The player changed meanwhile: this answer is about
                                               // someone else.
                                               if (ms().flight && ms().flight->userId == uid)
                                                   finish(failureAnswer());
                                               return;
                                           }
                                           // A success without data counts as an empty row, read
                                           // as level 1 with no wallet. Only NOT_FOUND means there
                                           // is no row; any other status is a failed fetch, which
                                           // must never lead to an upload over the row.
                                           if (r.status == Status::SUCCESS && !r.isError)
                                               onRow(r.data.value_or(json::object()));
                                           else if (r.status == Status::NOT_FOUND)
                                               onNoRow();
                                           else
                                               onFetchFailed(attempt);
                                       });
}

} // namespace

const char* toString(MergeDecision decision) {
    switch (decision) {
    case MergeDecision::TakeCloud:
        return "take the cloud";
    case MergeDecision::Equal:
        return "equal";
    case MergeDecision::KeepLocal:
        return "keep local";
    case MergeDecision::Ask:
        return "ask";
    }
    return "";
}

// The order of the tests matters. With the defaults 5 and 8: local 3 against cloud 40 takes the
// cloud, because so little is lost; 10 against 16 takes it too, being 6 apart; 10 against 18 is 8
// apart and asks. The limit itself already asks, as the comparison is strict.
MergeDecision decideMerge(long long L, long long R, std::optional<long long> snapshotLevel) {
    const long long maxLevel =
        app_configuration::getInt(app_configuration::maxLevelAutoSync).value_or(5);
    const long long maxDiff =
        app_configuration::getInt(app_configuration::maxDiffAutoSync).value_or(8);
    if (L <= maxLevel && L < R) return MergeDecision::TakeCloud;
    if (L == R) return MergeDecision::Equal;
    // A snapshot level equal to the row's means the row has not moved since this device last knew
    // it, so only the device advanced. Local 40 against cloud 20 with snapshot 20 keeps local,
    // however large the gap.
    if (snapshotLevel && *snapshotLevel == R && L > R) return MergeDecision::KeepLocal;
    if (std::llabs(L - R) < maxDiff)
        return L < R ? MergeDecision::TakeCloud : MergeDecision::KeepLocal;
    return MergeDecision::Ask;
}

// Fills two views of the row: members with values fit for use, and a snapshot with only what the
// row really holds. Fields that are missing or of the wrong type are left out of both.
CloudRow readCloudRow(const json& row) {
    CloudRow out;
    if (!row.is_object()) return out;
    auto text = [&row](const char* k) -> std::optional<std::string> {
        auto it = row.find(k);
        if (it == row.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    out.name = text("name");
    out.country = text("country");
    if (out.name) out.snapshot["name"] = *out.name;
    if (out.country) out.snapshot["country"] = *out.country;
    if (auto it = row.find("img"); it != row.end() && it->is_string()) {
        out.img = *it;
        out.snapshot["img"] = *it;
    }
    if (auto it = row.find("level"); it != row.end()) {
        if (auto v = exactWhole(*it)) {
            // The upper bound is one past the last level, which takeCloud turns into levelsCount
            // solved. A corrected level stays out of the snapshot: 0 is used as 1, but the row is
            // not recorded as holding 1.
            long long clamped = std::clamp<long long>(*v, 1, app_consts::levelsCount + 1);
            out.level = clamped;
            if (clamped == *v) out.snapshot["level"] = clamped;
        }
    }
    struct Field {
        const char* key;
        std::optional<long long> CloudRow::*member;
    };
    for (auto [key, member] :
         {Field{"c", &CloudRow::c}, Field{"h1", &CloudRow::h1}, Field{"h2", &CloudRow::h2},
          Field{"h3", &CloudRow::h3}, Field{"s", &CloudRow::s}}) {
        auto it = row.find(key);
        if (it == row.end()) continue;
        auto v = exactWhole(*it);
        if (!v) continue;
        // A negative count is used as 0 but not recorded in the snapshot, by the same rule as the
        // level.
        out.*member = std::max<long long>(*v, 0);
        if (*v >= 0) out.snapshot[key] = *v;
    }
    return out;
}

void merge(MergeReason reason, MergeCallback done) {
    if (ms().flight) {
        // A second caller for the same player joins the running merge and gets the same answer; no
        // second fetch is sent.
        if (ms().flight->userId == getId()) {
            ms().flight->done.push_back(std::move(done));
            return;
        }
        // A merge of a player who is gone: its answer no longer matters.
        finish(failureAnswer());
    }
    if (!isValid()) {
        if (done) done(failureAnswer());
        return;
    }
    // The flight must exist before fetch(), which reads the user id from it.
    ms().flight = Flight{reason, getId(), {std::move(done)}};
    // Until the decision is applied, a quit must not leave the device free to upload over the row.
    setMergePending(true);
    fetch(1);
}

bool isMerging() {
    return ms().flight.has_value();
}

// Runs the function at once when no merge is open, otherwise holds it until the flight has ended
// and its callers have been answered.
void afterMerge(std::function<void()> fn) {
    if (!ms().flight) {
        fn();
        return;
    }
    ms().afterMerge.push_back(std::move(fn));
}

bool failedToFetch() {
    auto* store = userStore();
    return store && store->get(kFailedToFetch, false) == true;
}

ParseReply uploadReplyOf(const MergeAnswer& a) {
    if (a.fetchFailed) return a.failure;
    ParseReply r;
    if (a.uploadOk) {
        r.status = Status::SUCCESS;
    } else {
        r.isError = true;
        // dataStatus is empty when no write of the row reported a status, hence the fallback.
        r.status = a.dataStatus.value_or(Status::UNKNOWN_ERROR);
        r.msg = "the upload after the merge failed";
    }
    return r;
}

bool mergePending() {
    auto* store = userStore();
    return store && store->get(kMergePending, false) == true;
}

bool needsMerge() {
    return failedToFetch() || mergePending();
}

void resumePendingMerge() {
    if (!isValid() || !mergePending() || isMerging()) return;
    engine::logLine("merge: the last sign-in ended before its merge; merging now");
    const std::string uid = getId();
    // Merging as a Login lets a failed fetch ask the player again, as the interrupted sign-in
    // would have done. The event follows only if the same player is still there.
    merge(MergeReason::Login, [uid](const MergeAnswer& a) {
        if (a.fetchFailed || getId() != uid) return;
        dispatchSignEvent(
            SignPhase::SignedIn,
            {{"userId", uid}, {"userData", getData().value_or(LocalUserRecord{}).toJson()}});
    });
}

void onLogin(const std::string& userId, const json& signData, std::function<void(bool)> cb) {
    if (setUser(userId) == false) return;
    auto text = [&signData](const char* k) -> std::optional<std::string> {
        if (!signData.is_object()) return std::nullopt;
        auto it = signData.find(k);
        if (it == signData.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    LocalUserRecord rec = getData().value_or(LocalUserRecord{});
    // E-mail and name are overwritten even when the sign-in sent none. An emptied name is then
    // filled from the row in onRow, which is why the record is saved before merge().
    rec.email = text("email");
    rec.name = text("name");
    auto photo = text("photoUrl");
    // A photo value without "http" in it is no address to download, so it is stored as the avatar.
    // Otherwise it becomes photoUrl, which is emptied when the sign-in sent no photo.
    if (photo && photo->find("http") == std::string::npos)
        rec.img = *photo;
    else
        rec.photoUrl = photo;
    setData(rec);
    json userData = signData.is_object() ? signData : json::object();
    merge(MergeReason::Login, [userId, userData, cb](const MergeAnswer& a) {
        // Only a merge dropped because the player changed answers a login with a failure.
        if (a.fetchFailed) return;
        dispatchSignEvent(SignPhase::SignedIn, {{"userId", userId}, {"userData", userData}});
        if (cb) cb(a.localProgress);
    });
}

namespace detail {

void flushAfterMerge() {
    while (!ms().flight && !ms().afterMerge.empty()) {
        // The list is moved out first because a waiting function may call afterMerge itself. If
        // one starts a merge, the rest of this batch still runs, but the loop stops before taking
        // newly added functions.
        auto waiting = std::move(ms().afterMerge);
        ms().afterMerge.clear();
        for (auto& fn : waiting)
            if (fn) fn();
    }
}

void resetMergeState() {
    // Callbacks of an open flight and waiting functions are discarded without being called.
    ms() = MergeState{};
}

} // namespace detail

} // namespace vendrix::CurrentUserData
