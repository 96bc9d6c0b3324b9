// Uploads of the current player: progress writes, the profile sync with the own sign-in photo,
// the retry of a failed e-mail save, and the manual sync with its gate. Every write of the row
// goes through one queue: one write on its way at a time, the changes asked meanwhile sent
// together after it, so replies can never come back out of order and leave the snapshot saying
// what the row does not hold.
#include <deque>
#include <memory>

#include "backend/facebookUtils.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/user_ids.h"
#include "engine/clock.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "social/CurrentUserData.h"
#include "engine/text.h"
#include "engine/texture.h"
#include "social/CurrentUserData_internal.h"
#include "social/DBs.h"
#include "social/UserCountry.h"
#include "ui/imageUtil.h"

namespace vendrix::CurrentUserData {

using json = nlohmann::json;

namespace {

constexpr const char* kFailedSaveEmail = "failedSaveEmail";
// Holds the address of the last sign-in photo whose upload succeeded. It is compared with photoUrl
// to tell whether a photo is still to be sent.
constexpr const char* kUploadedPhoto = "uploadedPhoto";
constexpr size_t kMaxPhotoBytes = 8 * 1024 * 1024;

struct Write {
    std::string userId;
    json changes = json::object();
    // One entry for each caller whose changes were joined into this write; all of them get the
    // same reply.
    std::vector<ReplyCallback> callbacks;
};

struct SyncState {
    // True from send() until its reply arrives. It is what keeps a second write from starting.
    bool writing = false;
    std::deque<Write> waiting;
    bool emailSaving = false;
    bool photoFetching = false;
    ProfileUploader uploader;
    std::function<void(const std::string&)> ownPictureCached;
};

SyncState& ss() {
    static SyncState s;
    return s;
}

void send(Write w);

void sendNext() {
    auto& q = ss();
    if (q.writing || q.waiting.empty()) return;
    Write next = std::move(q.waiting.front());
    q.waiting.pop_front();
    send(std::move(next));
}

void send(Write w) {
    ss().writing = true;
    // Shared with the reply's callback, so the changes and callbacks live until the answer comes.
    auto shared = std::make_shared<Write>(std::move(w));
    DBs::compositeServer().setUserData(
        shared->userId, shared->changes, [shared](const ParseReply& r) {
            // The snapshot records only what the row accepted, and only while the same player is
            // signed in; otherwise one player's changes would land in another's snapshot.
            if (r.status == Status::SUCCESS && !r.isError && getId() == shared->userId)
                mergeIntoSnapshot(shared->changes);
            // The next write starts before the callbacks run. A callback that asks for another
            // write then queues behind those already waiting instead of overtaking them.
            ss().writing = false;
            sendNext();
            for (auto& cb : shared->callbacks)
                if (cb) cb(r);
        });
}

void queueWrite(const std::string& userId, const json& changes, ReplyCallback cb) {
    auto& q = ss();
    if (!q.writing) {
        send(Write{userId, changes, {std::move(cb)}});
        return;
    }
    // Joins only the last waiting write, and only for the same player, so the order between
    // players holds. While one write is on its way, {level 6, c 10} followed by {level 7} waits as
    // a single {level 7, c 10}. The write already sent is not touched.
    if (!q.waiting.empty() && q.waiting.back().userId == userId) {
        auto& back = q.waiting.back();
        for (const auto& [k, v] : changes.items())
            back.changes[k] = v;
        back.callbacks.push_back(std::move(cb));
        return;
    }
    q.waiting.push_back(Write{userId, changes, {std::move(cb)}});
}

std::optional<std::string> textOf(const json& j, const char* key) {
    if (!j.is_object()) return std::nullopt;
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

long long nowSeconds() {
    return static_cast<long long>(engine::Clock::get().deviceUnixSeconds());
}

std::string uploadedPhoto() {
    auto* store = userStore();
    if (!store) return "";
    auto v = store->get(kUploadedPhoto);
    return v.is_string() ? v.get<std::string>() : "";
}

void ownPictureCached(const std::string& userId) {
    // Works on a copy, so a listener that replaces itself while running does not destroy the
    // function being executed.
    if (auto l = ss().ownPictureCached) l(userId);
}

// After the photo is on the device: upload it when the row does not have this one yet.
void uploadPhotoIfNew(const std::string& userId, const std::string& photoUrl) {
    if (photoUrl == uploadedPhoto()) return;
    uploadImage([userId, photoUrl](bool ok) {
        if (!ok || getId() != userId) return;
        // Remembered only after a successful upload for the same player. After a failure the
        // address still differs, so a later sync tries again.
        if (auto* store = userStore()) store->set(kUploadedPhoto, photoUrl);
    });
}

struct Parts {
    int pending = 0;
    bool dataOk = true;
    SyncOutcome out;
    std::function<void(const SyncOutcome&)> cb;
    void done() {
        // Each part calls this once; the one that brings the count to zero reports the outcome.
        if (--pending > 0) return;
        // Only the row's write decides allOk. A failed photo download shows up in results["photo"]
        // alone.
        out.allOk = dataOk;
        if (cb) cb(out);
    }
};

} // namespace

std::string rowName(const std::string& name) {
    // Cuts by code points rather than bytes, so a character that takes several bytes in UTF-8 is
    // never split.
    auto chars = engine::utf8ToUtf32(name);
    if (chars.size() <= kMaxRowNameChars) return name;
    chars.resize(kMaxRowNameChars);
    return engine::utf32ToUtf8(chars);
}

void syncProgress(json changes, ReplyCallback cb) {
    if (!cb) cb = [](const ParseReply&) {};
    if (!isValid()) {
        cb(ParseReply::refusal("User is not valid"));
        return;
    }
    // While a merge is owed, nothing may be written over the unread row. The given changes are not
    // sent from here; if the merge keeps the device's progress, its own upload carries that
    // progress.
    if (needsMerge()) {
        merge(MergeReason::Sync, [cb](const MergeAnswer& a) { cb(uploadReplyOf(a)); });
        return;
    }
    if (!changes.is_object()) changes = json::object();
    auto pub = getPublicData().value_or(json::object());
    auto snap = getUploadedData().value_or(json::object());
    // The push token rides along with a progress write only when the snapshot does not already
    // have the same one.
    if (auto token = textOf(pub, "pushToken"); token && textOf(snap, "pushToken") != token)
        changes["pushToken"] = *token;
    queueWrite(getId(), changes, [cb](const ParseReply& r) {
        cb(r);
        retryEmail();
    });
}

void retryEmail(const std::optional<std::string>& email) {
    auto& s = ss();
    // Does nothing unless an earlier save failed and none is running, so callers may call it after
    // any upload.
    if (s.emailSaving || app_settings::get(kFailedSaveEmail) != true || !isValid()) return;
    auto e = email;
    // An address passed in wins; without one, the e-mail from the public data is used.
    if (!e || e->empty()) e = textOf(getPublicData().value_or(json::object()), "email");
    if (!e || e->empty()) return;
    s.emailSaving = true;
    DBs::parseServer().saveEmail(getId(), *e, [](const ParseReply& r) {
        ss().emailSaving = false;
        // A success stores false here, which ends the retries.
        app_settings::set(kFailedSaveEmail, r.isError);
    });
}

void syncDetailed(std::function<void(const SyncOutcome&)> cb, bool withProgress) {
    if (!cb) cb = [](const SyncOutcome&) {};
    if (!isValid()) {
        cb(SyncOutcome{});
        return;
    }
    // This also catches the call from continueWithCurrent, which has just set the flag. The calls
    // that end a merge arrive with the flags cleared and go on to the upload below.
    if (needsMerge()) {
        merge(MergeReason::Sync, [cb](const MergeAnswer& a) {
            SyncOutcome o;
            o.fetchFailed = a.fetchFailed;
            o.allOk = !a.fetchFailed && a.uploadOk;
            o.results = a.results;
            o.dataStatus = a.dataStatus;
            cb(o);
        });
        return;
    }
    const std::string uid = getId();
    auto rec = getData().value_or(LocalUserRecord{});
    auto pub = getPublicData().value_or(json::object());
    auto snap = getUploadedData().value_or(json::object());

    const bool photoPending =
        rec.photoUrl && !rec.photoUrl->empty() && *rec.photoUrl != uploadedPhoto();
    json changes = json::object();
    // Compares the shortened name, because that is what the row holds. Comparing the full one
    // would send a long name again on every sync.
    if (auto name = textOf(pub, "name"); name && textOf(snap, "name") != rowName(*name))
        changes["name"] = rowName(*name);
    if (auto country = textOf(pub, "country"); country && textOf(snap, "country") != country)
        changes["country"] = *country;
    if (auto token = textOf(pub, "pushToken"); token && textOf(snap, "pushToken") != token)
        changes["pushToken"] = *token;
    if (pub.contains("img")) {
        const json& img = pub["img"];
        const bool snapHasImg = snap.contains("img") && !snap["img"].is_null();
        const bool differs = !snapHasImg || snap["img"] != img;
        // A DELETE is only worth sending while the row still holds an avatar.
        if (differs && (snapHasImg || !isDeleteMarker(img))) changes["img"] = img;
    }
    if (withProgress) addProgressDifference(changes);
    retryEmail(textOf(pub, "email"));
    const bool dataPending = !changes.empty();

    // The answer is not waited for, so this sync goes out without a country.
    if (!textOf(pub, "country")) UserCountry::getCountryCode([](std::optional<std::string>) {});

    // Nothing to send counts as success, with empty results and no dataStatus.
    if (!photoPending && !dataPending) {
        SyncOutcome o;
        o.allOk = true;
        cb(o);
        return;
    }
    auto parts = std::make_shared<Parts>();
    parts->cb = std::move(cb);
    // One extra count until every part has started, so a part answering at once cannot end it.
    parts->pending = 1 + (photoPending ? 1 : 0) + (dataPending ? 1 : 0);
    if (photoPending) {
        const std::string url = *rec.photoUrl;
        downloadImage(url, [parts, uid, url](bool ok) {
            // This reports the download only. The upload that may follow is not waited for and
            // does not change the outcome.
            parts->out.results["photo"] = ok;
            if (ok && getId() == uid) {
                ownPictureCached(uid);
                uploadPhotoIfNew(uid, url);
            }
            parts->done();
        });
    }
    if (dataPending) {
        queueWrite(uid, changes, [parts](const ParseReply& r) {
            const bool ok = r.status == Status::SUCCESS && !r.isError;
            parts->dataOk = ok;
            parts->out.dataStatus = r.status;
            parts->out.results["data"] = ok;
            parts->done();
        });
    }
    parts->done();
}

void sync(SyncCallback cb, bool withProgress) {
    syncDetailed(
        [cb](const SyncOutcome& o) {
            if (cb) cb(o.allOk, o.results);
        },
        withProgress);
}

PhotoPath getPhotoPath() {
    return PhotoPath{user_ids::picturePath(getId()), engine::BaseDir::Documents};
}

void uploadImage(std::function<void(bool)> cb) {
    if (!cb) cb = [](bool) {};
    if (!isValid()) return cb(false);
    const std::string uid = getId();
    PhotoPath path = getPhotoPath();
    // The picture is scaled in its own file, so the uploader reads the 256 by 256 version from the
    // same path.
    imageUtil::resizeToFillAndSave(path.filename, 256, 256, path.baseDirectory);
    engine::performWithDelay(10, [uid, path, cb] {
        // Looked up after the delay, so a hook set in the meantime is still used.
        auto uploader = ss().uploader;
        if (!uploader) {
            engine::logLine("own photo: no picture uploader in this build");
            return cb(false);
        }
        uploader(uid, path, cb);
    });
}

void downloadImage(const std::string& url, std::function<void(bool)> cb) {
    if (!cb) cb = [](bool) {};
    std::string u = url;
    if (facebookUtils::isLoaded() && facebookUtils::isFacebookGraphURL(u))
        u = facebookUtils::getFacebookGraphURL(u, 256, 256);
    PhotoPath path = getPhotoPath();
    // The address must start with the scheme, and the check comes after the Facebook rewrite, so
    // it covers the address really requested.
    if (path.filename.empty() || (u.rfind("http://", 0) != 0 && u.rfind("https://", 0) != 0)) {
        engine::logLine("own photo: no download for this address or user");
        return cb(false);
    }
    engine::http::Request req;
    req.url = u;
    req.timeoutMs = 30000;
    req.maxBodyBytes = kMaxPhotoBytes;
    engine::http::request(std::move(req), [path, cb](const engine::http::Response& r) {
        if (r.isError) return cb(false);
        // An error page or anything else that is not a picture must not become the own photo.
        if (!r.ok() || !engine::decodesAsPicture(r.response)) {
            engine::logLine("own photo: the answer was no picture (HTTP " +
                            std::to_string(r.status) + ")");
            return cb(false);
        }
        auto full = engine::pathForFile(path.filename, path.baseDirectory);
        std::error_code ec;
        std::filesystem::create_directories(full.parent_path(), ec);
        // The error code from creating the folder is not examined, since a missing folder makes
        // this write fail and is reported here.
        if (!engine::writeFileAtomic(full, r.response)) return cb(false);
        cb(engine::fileExists(full));
    });
}

// Never waits. If the file is missing, it starts one download in the background and returns
// nothing; the cached-picture listener announces the file, and the next call returns it.
std::optional<PhotoPath> getLocalPlayerRemoteImage() {
    if (!isValid()) return std::nullopt;
    PhotoPath path = getPhotoPath();
    if (engine::fileExists(engine::pathForFile(path.filename, path.baseDirectory))) return path;
    auto rec = getData();
    if (!rec || !rec->photoUrl || rec->photoUrl->empty() || ss().photoFetching) return std::nullopt;
    ss().photoFetching = true;
    const std::string uid = getId(), url = *rec->photoUrl;
    downloadImage(url, [uid, url](bool ok) {
        ss().photoFetching = false;
        if (!ok || getId() != uid) return;
        ownPictureCached(uid);
        uploadPhotoIfNew(uid, url);
    });
    return std::nullopt;
}

bool canSyncWithServer() {
    const long long m =
        app_configuration::getInt(app_configuration::minTimeBetweenSyncs).value_or(300);
    // A negative setting turns the manual sync off. With 300 and a last sync at 1000, 1299 is
    // refused and 1300 allowed; with no last sync stored, 0 is used.
    if (m < 0) return false;
    const long long last =
        DataSaver::wholeNumber(app_settings::get(app_settings::lastSyncTime)).value_or(0);
    return nowSeconds() - last >= m;
}

void syncWithServer(ReplyCallback cb) {
    if (!cb) cb = [](const ParseReply&) {};
    if (!isValid()) return cb(ParseReply::refusal("User is not valid"));
    if (!canSyncWithServer()) return cb(ParseReply::refusal("Cannot sync with server yet"));
    // Merges even when no flag is set, so a manual sync always reads the row first. Its reason
    // keeps a failed fetch from opening the login questions.
    merge(MergeReason::UserSync, [cb](const MergeAnswer& a) {
        const bool ok = !a.fetchFailed && a.uploadOk;
        if (ok) {
            // Set again although onRow already did, so after a success the waiting time counts
            // from the end of the upload.
            app_settings::set(app_settings::lastSyncTime, nowSeconds());
            const std::string uid = getId();
            dispatchSignEvent(
                SignPhase::SignedIn,
                {{"userId", uid}, {"userData", getData().value_or(LocalUserRecord{}).toJson()}});
            dispatchSignEvent(
                SignPhase::ImageChanged,
                {{"userId", uid}, {"userData", getPublicData().value_or(json::object())}});
        }
        cb(uploadReplyOf(a));
    });
}

void setProfileImageUploader(ProfileUploader uploader) {
    ss().uploader = std::move(uploader);
}

void setOwnPictureCachedListener(std::function<void(const std::string&)> listener) {
    ss().ownPictureCached = std::move(listener);
}

namespace detail {

void resetSyncState() {
    auto uploader = std::move(ss().uploader);
    auto listener = std::move(ss().ownPictureCached);
    // Queued writes are dropped and their callbacks never run. The two hooks are moved out first
    // because this assignment would erase them.
    ss() = SyncState{};
    // Hooks belong to the modules that set them, which live for the whole process.
    ss().uploader = std::move(uploader);
    ss().ownPictureCached = std::move(listener);
}

} // namespace detail

} // namespace vendrix::CurrentUserData
