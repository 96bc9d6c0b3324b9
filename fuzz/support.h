// What the fuzz targets share: the private folders of setUp(), file writing, and the network
// replies a target scripts from its input, answered in the process through the HTTP client's
// answerer so that every reply reaches the game's readers the way a server's would.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/http.h"
#include "platform/remote_config.h"
#include "fuzz/targets.h"

namespace vendrix::fuzz {

std::string text(const uint8_t* data, size_t size);
// The folder of setUp(): "docs" is the documents folder, "res" the resource folder.
const std::filesystem::path& workDir();
void writeFile(const std::filesystem::path& path, const std::string& bytes);
// Writes the bytes as a file of the documents or resource folder ("docs"/"res" of workDir()).
void writeDocument(std::string_view name, const std::string& bytes);
void writeResource(std::string_view name, const std::string& bytes);

// Server replies read from an input: replies apart by a NUL byte (which no JSON text holds),
// each "NNN " (a three-digit status) then its body, or "! " for no reply at all (a network
// failure), or only a body, answered with status 200. A body that holds NUL bytes (a picture)
// is written "#N " and its N bytes. Requests take the replies in turn; the last one answers
// every request after it. No replies at all: every request fails.
std::vector<engine::http::Response> replyScript(std::string_view input);

// A fresh run of the engine (clock, timers, runtime, HTTP client) over an empty documents folder,
// whose requests are answered from the script. The game's modules the target drives are reset
// by the target itself; files it reads are written after this call.
void startRun(std::vector<engine::http::Response> replies);
// Frames with the HTTP client polled, until nothing is in flight or the frames run out.
void settle(int frames = 30);
// Requests answered since startRun.
int requestsAnswered();
// Every module that keeps a reply's or a link's consequences between calls (players, friends,
// the backend connections, uploads, links) goes back to a new run's state; no deployment settings.
void resetPlayerModules();
// An exception that escaped a callback of the game is a finding: it is reported, then the
// process aborts so that the fuzzer keeps the input.
void failOnUnhandledErrors();

// Remote values holding the given (key, text) pairs, for useRemoteValues.
std::shared_ptr<platform::MemoryRemoteConfig>
makeRemoteValues(std::initializer_list<std::pair<const char*, const char*>> values);
// Makes them the game's remote values. Give the same object for every input: the key table is
// built again only when another target (in the replay of every saved input) changed them.
void useRemoteValues(const std::shared_ptr<platform::MemoryRemoteConfig>& values);

// The targets of each file, in a fixed order.
std::vector<Target> fileTargets();
std::vector<Target> replyTargets();
std::vector<Target> inputTargets();

} // namespace vendrix::fuzz
