#include "fuzz/targets.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "board/FillPuzzle.h"
#include "board/Puzzle.h"
#include "board/level_check.h"
#include "board/puzzles.h"
#include "board/puzzlesUpdateManager.h"
#include "core/NetworkClock.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/comm/comm_datasaver.h"
#include "core/comm/comm_eventRecorder.h"
#include "engine/clock.h"
#include "engine/emitter.h"
#include "engine/files.h"
#include "engine/image_sheet.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/text.h"
#include "fuzz/support.h"
#include "platform/remote_config.h"

namespace vendrix::fuzz {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

fs::path& workFolder() {
    static fs::path dir;
    return dir;
}

// A small level every data-file input is read against: its saved progress, hints and paint.
const json& sampleLevel() {
    static const json level = json::parse(R"({"id": "r1", "gName": "g8_4_5", "clues": [
        {"q": "q1", "a": "شمس", "p": [3, 7, 12]},
        {"a": "ماء", "p": [8, 9, 10]},
        {"q": "q2", "a": "أسد", "p": [15, 19, 13]}]})");
    return level;
}

void levels(const uint8_t* data, size_t size) {
    std::vector<PuzzleRecord> list;
    std::string error;
    if (!puzzles::parseList(text(data, size), list, error)) return;
    level_check::checkLevels(list);
    // The content rules, with a picture list and accepted giveaways read from the same bytes.
    level_check::ContentTables tables;
    std::vector<std::string> errors;
    tables.pictures = level_check::parsePictureList(text(data, size), errors);
    tables.pictures["cat.png"] = {"قطة", "هر"};
    std::string error2;
    level_check::parseAccepted(text(data, size), tables.accepted, error2);
    level_check::checkContent(list, tables);
    for (const auto& r : list) {
        if (!r.is_object()) continue;
        Puzzle::typeOf(r);
        auto built = Puzzle::create(r, false);
        if (!built.puzzle) continue;
        for (const auto& a : built.puzzle->answers)
            if (auto cells = built.puzzle->getAnswersCells(a)) built.puzzle->isWord(*cells);
    }
    puzzlesUpdateManager::buildPuzzleMapping(list, 3);
}

// The same bytes as every store's file: the settings, the wallet, the event recorder, the level
// progress and the hint state, each read the way the game reads it.
void dataFile(const uint8_t* data, size_t size) {
    std::string bytes = text(data, size);
    for (const char* name :
         {app_settings::kFileName, coinsManager::kFileName, comm_eventRecorder::kFileName,
          FillPuzzle::kStatsFile, hintsManager::kFileName, "plain"}) {
        writeFile(workDir() / "docs" / name, bytes);
        fs::remove(workDir() / "docs" / DataSaver::previousCopyName(name));
    }
    DataSaver plain("plain");
    for (const auto& [key, value] : plain.data().items())
        DataSaver::wholeNumber(value);
    app_settings::reload();
    for (std::string_view key : {"maxSolvedLevelKey", "soundOn", "puzzleMapping"})
        app_settings::get(key);
    coinsManager::reload();
    coinsManager::coins();
    for (int kind = 1; kind <= 3; ++kind)
        coinsManager::getHints(kind);
    comm_eventRecorder::reload();
    comm_eventRecorder::timesOccured("fuzzEvent");
    comm_eventRecorder::lastOccur("fuzzEvent");
    FillPuzzle::reloadSaver();
    auto built = Puzzle::create(sampleLevel(), false);
    if (built.puzzle)
        for (int card = 1; card <= 2; ++card)
            built.puzzle->getExposed(card);
}

// The first byte picks a key, the rest is its remote text, read through every typed read. The
// wallet's first reads take their starting amounts from remote values, so they run too.
void remoteValues(const uint8_t* data, size_t size) {
    namespace cfg = app_configuration;
    if (size < 1) return;
    const auto& keys = cfg::allKeys();
    const cfg::Key key = keys[data[0] % keys.size()];
    auto service = std::make_shared<platform::MemoryRemoteConfig>();
    service->setActive(std::string(key.name), text(data + 1, size - 1));
    service->setActive("initHints", text(data + 1, size - 1));
    platform::setRemoteConfigService(service);
    cfg::resetForNewRun();
    cfg::getNumber(key), cfg::getInt(key), cfg::getBool(key), cfg::getString(key);
    cfg::getList(key), cfg::getObject(key), cfg::pick(key), cfg::getOnceBool(key);
    fs::remove(workDir() / "docs" / coinsManager::kFileName);
    coinsManager::reload();
    coinsManager::coins();
    for (int kind = 1; kind <= 3; ++kind)
        coinsManager::getHints(kind);
    platform::setRemoteConfigService(nullptr);
}

// The bytes as the remote-configuration cache file a run starts from.
void remoteCache(const uint8_t* data, size_t size) {
    writeFile(workDir() / "docs" / "fuzz_remote_cache", text(data, size));
    auto service = std::make_shared<platform::HttpRemoteConfig>("http://127.0.0.1:9/none",
                                                                "fuzz_remote_cache", 1);
    service->init();
    platform::setRemoteConfigService(service);
    app_configuration::resetForNewRun();
    for (const auto& key : app_configuration::allKeys()) {
        service->getString(key.name);
        app_configuration::getList(key);
    }
    platform::setRemoteConfigService(nullptr);
}

void httpDate(const uint8_t* data, size_t size) {
    std::string s = text(data, size);
    NetworkClock::parseHttpDate(s, 2026);
    NetworkClock::parseHttpDate(s);
}

// The first bytes choose the style: size, box width, alignment, scale and stroke; the rest is
// the text.
void textLayout(const uint8_t* data, size_t size) {
    if (size < 4) return;
    engine::TextStyle style;
    style.size = 1 + data[0] % 120;
    style.boxWidth = data[1] < 128 ? 0 : (data[1] - 127) * 8.0;
    style.align = static_cast<engine::TextAlign>(data[2] % 3);
    double pixelsPerUnit = 0.25 + (data[3] & 7) * 0.5;
    double stroke = (data[3] & 8) ? 2 : 0;
    std::string utf8 = text(data + 4, size - 4);
    engine::utf32ToUtf8(engine::utf8ToUtf32(utf8));
    auto layout = engine::layoutText(utf8, style);
    engine::rasterizeLayout(layout, pixelsPerUnit, stroke);
}

// The bytes as a sheet's frame table, read both ways the game reads one.
void sheetTable(const uint8_t* data, size_t size) {
    std::string bytes = text(data, size);
    writeFile(workDir() / "res" / "fuzz_sheet.json", bytes);
    engine::readSheetTable("fuzz_sheet");
    auto j = engine::parseJson(bytes);
    static auto texture =
        std::make_shared<engine::Texture>(64, 32, std::vector<uint8_t>(64 * 32 * 4));
    auto sheet = engine::ImageSheet::fromJson(texture, j);
    if (!sheet) return;
    for (int i = 1; i <= sheet->numFrames(); ++i)
        sheet->geometry(i);
}

// The bytes as a particle file; the emitter then runs for a second of frames.
void emitterFile(const uint8_t* data, size_t size) {
    writeFile(workDir() / "res" / "fuzz_emitter.json", text(data, size));
    auto e = engine::Emitter::fromFile("fuzz_emitter.json");
    if (!e) return;
    for (int frame = 0; frame < 60; ++frame) {
        engine::Clock::get().advanceBy(engine::Clock::kVirtualFrameMs);
        e->particleCount();
    }
    e->localBounds();
}

} // namespace

std::string text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

const fs::path& workDir() {
    return workFolder();
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void writeDocument(std::string_view name, const std::string& bytes) {
    writeFile(workDir() / "docs" / name, bytes);
}

void writeResource(std::string_view name, const std::string& bytes) {
    writeFile(workDir() / "res" / name, bytes);
}

const std::vector<Target>& targets() {
    static const std::vector<Target> all = [] {
        std::vector<Target> list = {
            {"levels", levels},
            {"datafile", dataFile},
            {"remote_values", remoteValues},
            {"remote_cache", remoteCache},
            {"http_date", httpDate},
            {"text", textLayout},
            {"sheets", sheetTable},
            {"emitter", emitterFile},
        };
        for (auto more : {fileTargets, replyTargets, inputTargets})
            for (const auto& t : more())
                list.push_back(t);
        return list;
    }();
    return all;
}

const Target* findTarget(std::string_view name) {
    for (const auto& t : targets())
        if (t.name == name) return &t;
    return nullptr;
}

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& dir = workFolder();
    // The stores write with fsync: in memory (/dev/shm) that costs nothing.
    std::error_code shm;
    fs::path base =
        fs::is_directory("/dev/shm", shm) ? fs::path("/dev/shm") : fs::temp_directory_path();
    dir = base / ("vendrix-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(dir / "docs");
    fs::create_directories(dir / "res");
    engine::setBaseDir(engine::BaseDir::Documents, dir / "docs");
    // Level grids, fonts and the font map come from the built resources; the fuzzed files sit
    // in a folder of their own, found there through the resource base.
    engine::setBaseDir(engine::BaseDir::Resource, dir / "res");
    std::error_code ec;
    // Fuzzed resource files go to folders of their own, never into the linked ones.
    for (const char* sub : {"texts", "trivia"})
        fs::create_directories(dir / "res" / sub);
    for (const char* sub : {"fonts", "levels", "data"})
        fs::create_directory_symlink(fs::path(VENDRIX_ASSET_DIR) / sub, dir / "res" / sub, ec);
    engine::setLogSink([](std::string_view) {});
    engine::Clock::get().reset();
    engine::Clock::get().setDeviceStart(1798761600); // 2027-01-01
    std::atexit([] {
        std::error_code e;
        fs::remove_all(workFolder(), e);
    });
}

} // namespace vendrix::fuzz
