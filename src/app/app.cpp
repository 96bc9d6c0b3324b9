#include "app/app.h"

#include <ctime>

#include <SDL.h>

#include "app/back_key.h"
#include "app/board_steps.h"
#include "app/prize_host.h"
#include "app/core_services.h"
#include "app/deep_links.h"
#include "app/dump_sections.h"
#include "app/first_scenes.h"
#include "app/layer_hooks.h"
#include "core/app_settings.h"
#include "core/comm/comm_device.h"
#include "core/deployment.h"
#include "app/runner.h"
#include "app/startup.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/native.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "platform/ad_sdk.h"
#include "platform/platform_script.h"
#include "platform/share_service.h"
#include "screens/scene_main_menu.h"
#include "platform/store_review.h"
#include "social/NotificationManager.h"
#include "ui/popup_scene.h"

namespace vendrix::app {

using namespace vendrix::engine;

App::App(Options options) : m_options(std::move(options)) {}

App::~App() {
    // What goes from here on makes no renderer.
    Renderer::setMaker(nullptr);
    for (auto s : {"display", "tree", "scenes", "clock", "settings", "urls", "platform", "startup",
                   "links", "push_asks", "map"})
        unregisterDumpSection(s);
    stopBoardSteps();
    stopCoreServices();
    // Scenes, timers and listeners go before the stage they live on.
    resetEngine();
    if (Display::get().rootPtr() == (m_display ? m_display->rootPtr() : nullptr))
        Display::setCurrent(nullptr);
    if (m_renderer)
        m_renderer.reset();
    else
        Renderer::cancelPrepare();
}

void App::setUpClocks() {
    auto& clock = Clock::get();
    clock.reset();
    clock.setVirtual(m_options.headless);
    if (!m_options.now.empty()) {
        // Checked when the options were parsed.
        auto t = parseIsoTime(m_options.now);
        int offset = t && t->utcOffset ? *t->utcOffset : 0;
        if (!m_options.headless && t && !t->utcOffset) {
            std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            offset = static_cast<int>(local.tm_gmtoff);
        }
        clock.setUtcOffsetSeconds(offset);
        if (t) clock.setDeviceStart(t->localSeconds - offset);
    } else if (!m_options.headless) {
        // A window run keeps the machine's own clock and time zone.
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        clock.setUtcOffsetSeconds(static_cast<int>(local.tm_gmtoff));
        clock.setDeviceStart(static_cast<double>(now));
    }
}

bool App::init() {
    if (!m_options.dataDir.empty()) setBaseDir(BaseDir::Documents, m_options.dataDir);
    if (!m_options.assetDir.empty()) setBaseDir(BaseDir::Resource, m_options.assetDir);
    std::error_code ec;
    std::filesystem::create_directories(baseDir(BaseDir::Documents), ec);
    std::filesystem::create_directories(baseDir(BaseDir::Temporary), ec);

    resetEngine();
    installLayerHooks();
    // A run starts with no exit request, no opened addresses and no sounds played.
    native::reset();
    audio::clearPlays();
    setUpClocks();

    // The engine's configuration: the device, its content area and the deployment's settings.
    DeviceProfile device = *deviceProfile(m_options.device);
    if (m_options.size)
        device = device.withPixelSize(m_options.size->first, m_options.size->second);
    setCurrentDevice(device);
    comm_device::recompute();
    deployment::load(m_options.configFile);
    m_display = std::make_unique<Display>(device);
    Display::setCurrent(m_display.get());
    m_pixelW = device.pixelWidth;
    m_pixelH = device.pixelHeight;
    // The GL driver loads while the start-up's steps run; the renderer is made once the game
    // needs it (its first frame), and until then nothing calls the video system.
    if (!Renderer::prepare(m_options.headless)) return false;
    Renderer::setMaker([this] { return renderer(); });
    // The network library too: the first request of the start finds it open.
    http::preload();

    registerDumpSection("display", [this] { return m_display->dumpFacts(); });
    registerDumpSection("tree", [this] { return m_display->root().dump(); });
    registerDumpSection("settings", [] { return app_settings::dumpSection(); });
    registerStep("set", [](Runner&, const nlohmann::json& step) {
        std::string why;
        if (!app_settings::applySetStep(step["set"], &why)) return StepResult::fail(why);
        return StepResult{};
    });
    registerDumpSection("scenes", [] { return Composer::get().dump(); });
    registerDumpSection("clock", [] {
        auto& c = Clock::get();
        return nlohmann::json{{"nowMs", c.nowMs()},
                              {"frame", Runtime::get().frameCount()},
                              {"deviceUnixSeconds", c.deviceUnixSeconds()},
                              {"utcOffsetSeconds", c.utcOffsetSeconds()}};
    });
    registerCoreServiceSections();
    registerDumpSection("urls", [] { return nlohmann::json(native::openedUrls()); });
    registerDumpSection("startup", [] { return startup::dumpSection(); });
    registerDumpSection("links", [] { return deep_links::dumpSection(); });
    registerDumpSection("push_asks", [] { return NotificationManager::dumpSection(); });
    registerDumpSection("reminders", [] { return NotificationManager::remindersSection(); });
    popup::registerPopupScene();
    registerGameScenes();
    registerPrizeHost();
    startBoardSteps();

    startup::resetForNewRun();
    startup::Launch launch;
    launch.seed = m_options.seed;
    if (!m_options.launchNotification.empty()) {
        launch.notification = parseJson(m_options.launchNotification);
        if (launch.notification.is_discarded()) {
            logLine("launch notification: not JSON of a readable depth, ignored");
            launch.notification = nullptr;
        }
    }
    startup::runFirstSteps(launch);
    setUpPhoneServices();
    return true;
}

Renderer* App::renderer() {
    if (m_renderer || m_rendererFailed) return m_renderer.get();
    m_renderer = Renderer::create(m_pixelW, m_pixelH, m_options.headless);
    if (!m_renderer) {
        m_rendererFailed = true;
        return nullptr;
    }
    m_startTicks = SDL_GetTicks64();
    if (!m_options.headless) m_input.followKeyboard();
    return m_renderer.get();
}

void App::setUpPhoneServices() {
    // The share service and the review prompt start as this machine has them (no share app,
    // review ready); the deployment settings and the {"platform": ...} step script them.
    platform::share_service::reset();
    platform::store_review::reset();
    // A player in a window sees the ads the stand-in shows: each stays for its length and can be
    // closed after its skip time. Headless runs end them at once, and an ads script (the
    // deployment's or a step's "platform" settings) says how they end.
    if (!m_options.headless) {
        const auto lengths = deployment::get("adPlaceholderSec");
        auto seconds = [&](const char* key, double fallback) {
            const auto& v = lengths.is_object() ? lengths.value(key, nlohmann::json()) : nullptr;
            return v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 120 ? v.get<double>()
                                                                                   : fallback;
        };
        platform::ad_sdk::setTimedLengths(1000 * seconds("show", 5), 1000 * seconds("skip", 2));
        platform::ad_sdk::setWatch(platform::ad_sdk::Watch::Timed);
    }
    if (auto s = deployment::get("platform"); s.is_object()) {
        std::string why;
        if (!platform::applyPlatformSettings(s, &why)) logLine("deployment: " + why);
    }
    registerStep("platform", [](Runner&, const nlohmann::json& step) {
        std::string why;
        if (!platform::applyPlatformSettings(step["platform"], &why)) return StepResult::fail(why);
        return StepResult{};
    });
    registerDumpSection("platform", [] { return platform::platformDump(); });
}

bool App::enterGame() {
    if (m_entered) return true;
    m_entered = true;
    return startup::runLastSteps();
}

void App::renderFrame() {
    if (auto* r = renderer()) r->renderFrame(*m_display);
}

bool App::shot(const std::string& file) {
    auto* r = renderer();
    if (!r) return false;
    r->renderFrame(*m_display);
    return r->savePng(file);
}

bool App::frame() {
    // Once the game has asked to close, no further frame runs.
    if (native::exitRequested()) return false;
    // The game's logic may draw from its first frame on (snapshots, resized pictures).
    if (!renderer()) return false;
    auto& rt = Runtime::get();
    if (m_options.headless) {
        // Headless frames are not drawn: shots draw the stage when they are taken.
        rt.stepVirtual();
        return !m_quit && !native::exitRequested();
    }
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (!m_input.handle(e)) m_quit = true;
    rt.step(static_cast<double>(SDL_GetTicks64() - m_startTicks));
    // Errors were logged when they happened; only a script run reports them at its end.
    if (m_options.script.empty()) rt.takeUnhandledErrors();
    renderFrame();
    m_renderer->present();
    return !m_quit && !native::exitRequested();
}

bool App::writeOutputs() {
    bool ok = true;
    if (!m_options.screenshot.empty()) ok = shot(m_options.screenshot) && ok;
    if (!m_options.dumpFile.empty())
        ok = writeFileAtomic(m_options.dumpFile, makeDump().dump(2)) && ok;
    return ok;
}

bool App::start() {
    const bool ok = enterGame();
    Runtime::get().dispatchSystem("applicationStart");
    return ok;
}

int App::run() {
    start();
    if (!renderer()) return 1;
    int rc = 0;
    if (!m_options.script.empty()) {
        Runner runner(*this);
        if (!runner.runFile(m_options.script)) {
            logLine("script failed: " + runner.error());
            rc = 1;
        }
        if (!m_options.headless)
            while (!m_quit && frame()) {
            }
    } else if (m_options.headless) {
        if (m_options.frames) {
            for (int i = 0; i < *m_options.frames && frame(); ++i) {
            }
        } else {
            // The first picture of the game is the menu as it stands once its intro is over, not
            // a frame of its fade-in; 30 s of virtual time at most.
            for (int i = 0; i < 30 * 60 && !scene_main_menu::introDone() && frame(); ++i) {
            }
        }
        if (auto errs = Runtime::get().takeUnhandledErrors(); !errs.empty()) rc = 1;
    } else {
        while (frame()) {
        }
    }
    return writeOutputs() && rc == 0 ? 0 : 1;
}

} // namespace vendrix::app
