// The trivia store: the did-you-know facts of the map items, downloaded as one JSON document from
// the remote address triviaUrl, checked, kept in the documents file "triv" and served one fact
// per item. The shelf and the map page make it ready when they show; it downloads at most once a
// minute and, within a run, only until a download recorded the version the configuration asks.
// Until a first download has stored its file, the copy shipped with the game is served.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vendrix::TriviaData {

inline constexpr const char* kFile = "triv";
// The document shipped with the game's resources, read while the documents hold no "triv".
inline constexpr const char* kShippedCopy = "trivia/triv.json";
inline constexpr double kDownloadCooldownMs = 60000;

// Gets the store ready and starts a download when one is due. True when the store is ready and
// current, or a download was started; false otherwise (callers may ignore it).
bool prepareData();

struct Fact {
    std::string text;
    std::optional<std::string> title;
};
// The fact of item itemIndex (1 to 20) of a book; nothing while not ready or when missing.
std::optional<Fact> getTriviaForItem(int bookIndex, int itemIndex);

bool isReady();
bool isDownloading();

// A document of the trivia form: an object, a "version" that reads as a number, "books" an
// object whose every value has "items", 20 objects each with a text "text".
bool isValidDocument(const nlohmann::json& doc);
// A number, or a text that reads whole as one; nothing otherwise.
std::optional<double> readsAsNumber(const nlohmann::json& value);

// The GET the store sends; ok false is a network error. Tests replace it; nullptr restores the
// engine's HTTP client.
struct HttpReply {
    bool ok = false;
    long status = 0;
    std::string body;
};
using HttpGet = std::function<void(const std::string& url, std::function<void(HttpReply)> done)>;
void setHttpGet(HttpGet get);

// Back to the state of a new run: not ready, nothing in flight, no cool-down.
void resetForNewRun();

} // namespace vendrix::TriviaData
