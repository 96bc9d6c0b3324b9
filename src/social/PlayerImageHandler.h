// Which picture file every player view shows: a recently downloaded photo, a built-in avatar, or
// the default picture while a download runs. A player's uploaded photo is fetched from the public
// picture store at most once at a time per file, into the pictures folder of the documents under
// the player's id; the download times live in the picture cache "usrImages".
//
// A download lands in a temporary file first and replaces the player's picture only when the
// store answered 2xx with something that decodes as a picture, so a failed or garbled answer
// never destroys the picture already there (for the own player that file is the own photo).
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/files.h"
#include "social/ImageCache.h"
#include "social/Player.h"

namespace vendrix {

class PlayerImageHandler {
  public:
    struct File {
        std::string filename;
        std::filesystem::path baseDirectory;
        bool isError = false;
        std::string error;
    };
    // A delivered file as the engine loads it: its name relative to the resource or documents
    // folder, and that folder; nothing for an error or a file outside both.
    static std::optional<std::pair<std::string, engine::BaseDir>> enginePath(const File& file);
    // updated: false for the answer given at once, true for a picture that arrived later.
    using Callback = std::function<void(const File& file, bool updated)>;
    struct Options {
        bool isBig = false;
    };

    static PlayerImageHandler& getInstance();

    void getImagePath(const Player& player, Options options, Callback cb);
    // The picture of userId counts as downloaded now; for the own id the view that last asked for
    // the own picture (and got no cached one) gets it, once.
    void setLocalPlayerCachedImage(const std::string& userId);

    // The download address of a picture key; the image uploader's profile-picture address unless
    // set.
    using UrlMaker = std::function<std::string(const std::string& key)>;
    void setUrlMaker(UrlMaker fn) { m_urlMaker = std::move(fn); }
    // The time-out of one download (ms).
    void setTimeoutMs(double ms) { m_timeoutMs = ms; }

    // Downloads the photo stored under key, or joins the download of it already running. Every
    // waiter gets the file, or {isError, error} with "File not found" (404), "Access denied"
    // (403), "Unauthorized" (401) or "Network error", in the order it joined.
    void download(const std::string& key, Callback cb);

    // Where pictures lie (the documents' pictures folder).
    static std::filesystem::path pictureDir();

    // Forgets downloads in flight (their answers are dropped), the own-player callback and the
    // cache's memory (a new run, tests).
    static void resetForNewRun();

  private:
    PlayerImageHandler();
    void finish(const std::string& key, uint64_t generation, const File& result);

    ImageCache m_cache;
    std::map<std::string, std::vector<Callback>> m_waiting;
    std::map<std::string, uint64_t> m_generation; // which download a list belongs to
    uint64_t m_nextGeneration = 1;
    Callback m_ownCallback;
    UrlMaker m_urlMaker;
    double m_timeoutMs = 30000;
};

} // namespace vendrix
