/*
 * Finds the picture file for a player and reports it through a callback, at once and possibly
 * again later. getImagePath answers from the cache, from the built-in avatars or with a default
 * picture, and in the last case may start a download whose success brings a second answer with
 * replace set. Downloads are shared per key: m_waiting holds the callbacks and m_generation the
 * number of the running download, and finish clears both before it passes the result on.
 */
#include "social/PlayerImageHandler.h"

#include "backend/ImageUploader.h"
#include "core/app_configuration.h"
#include "core/user_ids.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "social/UserData.h"

namespace vendrix {

namespace {

// A player photo is a small picture; anything far larger is not one of ours.
constexpr size_t kMaxPictureBytes = 8 * 1024 * 1024;

std::unique_ptr<PlayerImageHandler>& slot() {
    static std::unique_ptr<PlayerImageHandler> handler;
    return handler;
}

PlayerImageHandler::File fileIn(const std::string& name, const std::filesystem::path& dir) {
    PlayerImageHandler::File f;
    f.filename = name;
    f.baseDirectory = dir;
    return f;
}

PlayerImageHandler::File failure(std::string text) {
    PlayerImageHandler::File f;
    f.isError = true;
    f.error = std::move(text);
    return f;
}

std::string errorText(long status) {
    switch (status) {
    case 404:
        return "File not found";
    case 403:
        return "Access denied";
    case 401:
        return "Unauthorized";
    default:
        return "Network error";
    }
}

double cacheHours(bool isMe) {
    auto key = isMe ? app_configuration::myImgCache : app_configuration::otherImgCache;
    return app_configuration::getNumber(key).value_or(72);
}

// A key names a file in the pictures folder (a user id, or a picture's own file name).
bool isUsableKey(const std::string& key) {
    return !user_ids::picturePath(key).empty();
}

} // namespace

PlayerImageHandler& PlayerImageHandler::getInstance() {
    auto& h = slot();
    // Created on first use, so after resetForNewRun the next call starts with a new handler and no
    // waiting callbacks.
    if (!h) h.reset(new PlayerImageHandler());
    return *h;
}

void PlayerImageHandler::resetForNewRun() {
    slot().reset();
}

std::filesystem::path PlayerImageHandler::pictureDir() {
    return engine::pathForFile(user_ids::kPictureFolder, engine::BaseDir::Documents);
}

PlayerImageHandler::PlayerImageHandler()
    : m_cache({.name = "usrImages", .expTime = 24, .baseDir = pictureDir()}),
      m_urlMaker([](const std::string& key) { return ImageUploader().getProfileImageUrl(key); }) {}

void PlayerImageHandler::getImagePath(const Player& player, Options options, Callback cb) {
    // An empty callback is replaced by one that does nothing, so the code below can call it
    // without testing.
    if (!cb) cb = [](const File&, bool) {};
    const bool named = player.hasImageName();
    // A picture name in the record takes precedence over the user id, so a player with one never
    // reaches the download below.
    const std::string key = named ? player.img->get<std::string>() : player.getId();
    const bool me = player.isMe();

    if (isUsableKey(key) && m_cache.isCached(key, cacheHours(me))) {
        cb(fileIn(key, pictureDir()), false);
        return;
    }
    if (named) {
        // Built-in avatars ship with the game and are never downloaded. A record's picture name
        // is outside input: anything but a plain file name shows the default picture.
        if (isUsableKey(key))
            cb(fileIn("res2/avatars/" + key, engine::baseDir(engine::BaseDir::Resource)), false);
        else
            cb(fileIn(player.getDefaultAvatar(options.isBig),
                      engine::baseDir(engine::BaseDir::Resource)),
               false);
        return;
    }
    cb(fileIn(player.getDefaultAvatar(options.isBig), engine::baseDir(engine::BaseDir::Resource)),
       false);
    // The id "local" has no picture to fetch, and an unusable key must not become a file name in
    // the pictures folder.
    if (player.getId() != "local" && isUsableKey(key)) {
        download(key, [this, key, cb](const File& result, bool) {
            // A failed download is not entered in the cache and is not passed on, so the default
            // picture given above stays.
            if (result.isError || result.filename.empty()) return;
            m_cache.setCache(key);
            cb(result, true);
        });
    }
    // Reached only when the current player has neither a picture name nor a cached picture. One
    // callback is held, so a later request takes the place of an earlier one.
    if (me) m_ownCallback = cb;
}

void PlayerImageHandler::setLocalPlayerCachedImage(const std::string& userId) {
    if (!isUsableKey(userId)) return;
    m_cache.setCache(userId);
    if (userId == UserData::localUserId() && m_ownCallback && m_cache.isCached(userId)) {
        // Taken out and cleared before the call, so it answers once and a new request made from
        // inside it can register again.
        auto cb = std::move(m_ownCallback);
        m_ownCallback = nullptr;
        cb(fileIn(userId, pictureDir()), true);
    }
}

void PlayerImageHandler::download(const std::string& key, Callback cb) {
    // A second request for a key already being fetched joins the waiting list: three heads of one
    // player cause one download and get three answers.
    if (auto it = m_waiting.find(key); it != m_waiting.end()) {
        it->second.push_back(std::move(cb));
        return;
    }
    const uint64_t generation = m_nextGeneration++;
    // The waiter and its number are registered before the request is made, because finish looks
    // both up, and without an address it is called right here.
    m_waiting[key].push_back(std::move(cb));
    m_generation[key] = generation;

    const std::string url = m_urlMaker ? m_urlMaker(key) : std::string();
    if (url.empty()) {
        engine::logLine("player picture: no picture store address for " + key);
        finish(key, generation, failure(errorText(0)));
        return;
    }
    engine::http::Request req;
    req.url = url;
    req.timeoutMs = m_timeoutMs;
    req.maxBodyBytes = kMaxPictureBytes;
    // The lambda captures the key and number but not this, and looks the handler up again, since
    // it may have been reset before the answer comes.
    engine::http::request(std::move(req), [key, generation](const engine::http::Response& r) {
        auto& h = slot();
        if (!h) return; // the handler of another run
        File result;
        // Anything outside 200 to 299 fails, redirects included. A transport error is passed as 0,
        // which errorText turns into "Network error".
        if (r.isError || r.status >= 400 || r.status < 200 || r.status >= 300) {
            result = failure(errorText(r.isError ? 0 : r.status));
        } else if (!engine::decodesAsPicture(r.response)) {
            engine::logLine("player picture: the answer for " + key + " is not a picture");
            result = failure(errorText(0));
        } else if (!engine::writeFileAtomic(pictureDir() / key, r.response)) {
            engine::logLine("player picture: could not write " + key);
            result = failure(errorText(0));
        } else {
            // A newer photo is written to the same path as the older one, so the texture held for
            // that path is dropped before the waiters load the file.
            engine::forgetTexture(user_ids::picturePath(key), engine::BaseDir::Documents);
            result = fileIn(key, pictureDir());
        }
        h->finish(key, generation, result);
    });
}

void PlayerImageHandler::finish(const std::string& key, uint64_t generation, const File& result) {
    auto gen = m_generation.find(key);
    // An answer whose number is not that of the key's current download is dropped.
    if (gen == m_generation.end() || gen->second != generation) return;
    // The list is moved out and the entries erased before any waiter runs, so a waiter that asks
    // for the same key starts a new download instead of growing the list being walked.
    auto waiters = std::move(m_waiting[key]);
    m_waiting.erase(key);
    m_generation.erase(gen);
    for (auto& w : waiters)
        w(result, true);
}

// Turns an absolute path into one relative to an engine folder: with resources in /app,
// /app/res2/a.png becomes res2/a.png. The comparison is on the text of the paths alone and does
// not touch the disk.
std::optional<std::pair<std::string, engine::BaseDir>>
PlayerImageHandler::enginePath(const File& file) {
    if (file.isError || file.filename.empty()) return std::nullopt;
    if (file.baseDirectory.empty()) return std::pair{file.filename, engine::BaseDir::Resource};
    const auto full = (file.baseDirectory / file.filename).lexically_normal();
    for (auto dir : {engine::BaseDir::Resource, engine::BaseDir::Documents}) {
        const auto& base = engine::baseDir(dir);
        if (base.empty()) continue;
        auto rel = full.lexically_relative(base.lexically_normal());
        // A path that starts with ".." lies outside this folder, and an empty one means the two
        // cannot be related; the next folder is tried then.
        if (rel.empty() || *rel.begin() == "..") continue;
        return std::pair{rel.generic_string(), dir};
    }
    return std::nullopt;
}

} // namespace vendrix
