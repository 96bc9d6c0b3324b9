/*
 * Serves trivia facts from one in-memory set of books, filled from the stored file, the shipped
 * copy or a download. prepareData drives it: it loads a local copy when nothing is ready, then may
 * start a request whose reply onDownloaded checks, saves and puts into use. getTriviaForItem gives
 * nothing until isReady is set. All of them share one State, whose flags, cooldown and generation
 * decide when a request may start and whether its reply still counts.
 */
#include "screens/TriviaData.h"

#include <charconv>
#include <cmath>

#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/comm/Cooldown.h"
#include "core/comm/firebase_analytics.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/json_text.h"

namespace vendrix::TriviaData {

using nlohmann::json;

namespace {

constexpr int kItemsPerBook = 20;
constexpr size_t kMaxDocumentBytes = 2 * 1024 * 1024;

struct State {
    json cache = json::object(); // the "books" of the document in use
    bool isReady = false;
    bool isDownloading = false;
    Cooldown downloadCooldown{kDownloadCooldownMs};
    // While empty, prepareData uses engineGet; resetForNewRun leaves it in place.
    HttpGet get;
    // A reply from before a reset finds a newer generation and is dropped.
    int generation = 0;
};

State& state() {
    static State s;
    return s;
}

double confVersion() {
    // Without a configured number the wanted version is 1.
    return app_configuration::getNumber(app_configuration::triviaBookVersion).value_or(1);
}

// Stale: no recorded version, or one below what the configuration asks for.
bool isStale() {
    auto held = readsAsNumber(app_settings::get(app_settings::triviaDownloadedVer));
    // The recorded value may be a number or numeric text. With 3 configured, a held "3" is current
    // and a held 2 is stale.
    return !held || *held < confVersion();
}

void report(json fields) {
    firebase_analytics::reportEvent("trivia_download", fields);
}

void loadStoredFile() {
    auto stored = engine::readDataFile(engine::pathForFile(kFile, engine::BaseDir::Documents),
                                       kMaxDocumentBytes);
    std::optional<std::string> text;
    const char* what = "stored trivia file";
    if (stored.status == engine::ReadStatus::Ok) {
        text = std::move(stored.text);
    } else if (stored.status == engine::ReadStatus::Missing ||
               stored.status == engine::ReadStatus::TooLarge) {
        // Nothing downloaded yet (or nothing usable, now set aside): the facts that ship with
        // the game.
        text = engine::readFile(engine::pathForFile(kShippedCopy, engine::BaseDir::Resource));
        what = "shipped trivia file";
    }
    // Read failures other than a missing or oversized file end here and leave the state unchanged.
    if (!text) return;
    auto doc = engine::parseJson(*text);
    if (!isValidDocument(doc)) {
        engine::logLine(std::string("TriviaData: the ") + what + " is not valid; ignored");
        return;
    }
    auto& s = state();
    s.cache = doc["books"];
    s.isReady = true;
}

void onDownloaded(const HttpReply& reply) {
    auto& s = state();
    if (!reply.ok) {
        s.isDownloading = false;
        // Lets the next prepareData read the local copy again; until then getTriviaForItem returns
        // nothing.
        s.isReady = false;
        report({{"success", false}, {"error", "network_error"}});
        return;
    }
    auto doc = engine::parseJson(reply.body);
    if (!isValidDocument(doc)) {
        s.isDownloading = false;
        s.isReady = false;
        report({{"success", false}, {"error", "invalid_data"}});
        return;
    }
    // Saved before the cache and the recorded version change, so the version is not recorded for a
    // document that failed to reach the disk. After a failed save the books already in use stay.
    if (!engine::writeDataFile(engine::pathForFile(kFile, engine::BaseDir::Documents), doc.dump(),
                               kMaxDocumentBytes)) {
        report({{"success", false}, {"error", "save_error"}});
        s.isDownloading = false;
        return;
    }
    s.cache = doc["books"];
    s.isReady = true;
    const double conf = confVersion();
    json recorded = conf;
    // The higher version is recorded. With 5 configured, a file marked 3 is recorded as 5, or it
    // would count as stale again straight after its download; a file marked 7 is recorded as 7.
    if (auto v = readsAsNumber(doc["version"]); v && *v > conf) recorded = doc["version"];
    app_settings::set(app_settings::triviaDownloadedVer, recorded);
    report({{"success", true},
            {"version", recorded},
            {"file_version", doc["version"]},
            {"conf_version", conf}});
    s.isDownloading = false;
}

void engineGet(const std::string& url, std::function<void(HttpReply)> done) {
    engine::http::Request r;
    r.url = url;
    r.timeoutMs = 30000;
    r.maxBodyBytes = kMaxDocumentBytes;
    engine::http::request(std::move(r), [done = std::move(done)](const engine::http::Response& a) {
        done(HttpReply{!a.isError, a.status, a.response});
    });
}

} // namespace

std::optional<double> readsAsNumber(const json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const auto& t = value.get_ref<const std::string&>();
    size_t b = t.find_first_not_of(" \t"), e = t.find_last_not_of(" \t");
    if (b == std::string::npos) return std::nullopt;
    double v = 0;
    auto r = std::from_chars(t.data() + b, t.data() + e + 1, v);
    // The whole trimmed text must be a finite number: " 12 " gives 12, while "12a" stops before
    // the end and "inf" is not finite, so both give nothing.
    if (r.ec != std::errc() || r.ptr != t.data() + e + 1 || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool isValidDocument(const json& doc) {
    // The order matters: on a const json, operator[] with an absent key is undefined, so contains
    // has to come first.
    if (!doc.is_object() || !doc.contains("version") || !readsAsNumber(doc["version"]))
        return false;
    auto books = doc.find("books");
    if (books == doc.end() || !books->is_object()) return false;
    // One bad book rejects the whole document, while an empty "books" object passes. Titles are
    // not checked, because getTriviaForItem treats them as optional.
    for (const auto& book : *books) {
        if (!book.is_object()) return false;
        auto items = book.find("items");
        if (items == book.end() || !items->is_array() || items->size() != kItemsPerBook)
            return false;
        for (const auto& item : *items)
            if (!item.is_object() || !item.contains("text") || !item["text"].is_string())
                return false;
    }
    return true;
}

// True means that current facts are ready or that a request was handed over. False can still leave
// local facts loaded, so isReady tells whether there is something to show.
bool prepareData() {
    auto& s = state();
    if (s.isReady && !isStale()) return true;
    if (s.isDownloading) return false;
    // A configured version of 0 ends the call before any file is read or request sent.
    if (confVersion() == 0) {
        s.isReady = false;
        return false;
    }
    // Comes before the cooldown check, so local facts can load even while a new request has to
    // wait.
    if (!s.isReady) loadStoredFile();
    if (s.downloadCooldown.busy()) return false;
    // Started before the address is checked, so a missing address is also logged at most once per
    // cooldown.
    s.downloadCooldown.start();
    auto url = app_configuration::getString(app_configuration::triviaUrl);
    if (!url || url->empty()) {
        // No address in this deployment: nothing to ask, the stored facts (if any) stay.
        engine::logLine("TriviaData: no trivia address; no download");
        return false;
    }
    // Set before the call, because a getter may answer at once and onDownloaded then clears the
    // flag; setting it afterwards would leave it stuck.
    s.isDownloading = true;
    int generation = s.generation;
    auto get = s.get ? s.get : HttpGet(engineGet);
    get(*url, [generation](HttpReply reply) {
        // A request sent in generation 0 is ignored once a reset makes it 1, so it cannot clear
        // the downloading flag of a newer request.
        if (state().generation != generation) return;
        onDownloaded(reply);
    });
    return true;
}

std::optional<Fact> getTriviaForItem(int bookIndex, int itemIndex) {
    auto& s = state();
    if (!s.isReady) return std::nullopt;
    // Books are keyed by decimal text, so index 3 looks up "3". Items count from 1: item 1 is
    // element 0, item 20 is element 19, and 0 or 21 gives nothing.
    auto book = s.cache.find(std::to_string(bookIndex));
    if (book == s.cache.end() || !book->is_object()) return std::nullopt;
    auto items = book->find("items");
    if (items == book->end() || !items->is_array() || itemIndex < 1 ||
        itemIndex > static_cast<int>(items->size()))
        return std::nullopt;
    const auto& entry = (*items)[static_cast<size_t>(itemIndex - 1)];
    if (!entry.is_object() || !entry.contains("text") || !entry["text"].is_string())
        return std::nullopt;
    Fact f{entry["text"].get<std::string>(), std::nullopt};
    if (entry.contains("title") && entry["title"].is_string())
        f.title = entry["title"].get<std::string>();
    return f;
}

bool isReady() {
    return state().isReady;
}

bool isDownloading() {
    return state().isDownloading;
}

void setHttpGet(HttpGet get) {
    state().get = std::move(get);
}

void resetForNewRun() {
    auto& s = state();
    s.cache = json::object();
    s.isReady = false;
    s.isDownloading = false;
    // Ends the wait so that the new run can ask for a download straight away.
    s.downloadCooldown.finish();
    ++s.generation;
}

} // namespace vendrix::TriviaData
