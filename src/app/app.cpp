#include "app/app.h"

#include <SDL.h>

#include "app/core_services.h"
#include "app/dump_sections.h"
#include "core/app_settings.h"
#include "core/comm/comm_device.h"
#include "core/comm/comm_eventRecorder.h"
#include "core/deployment.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/shapes.h"

namespace vendrix::app {

using namespace vendrix::engine;

App::App(Options options) : m_options(std::move(options)) {}

App::~App() {
    unregisterDumpSection("display");
    unregisterDumpSection("tree");
    unregisterDumpSection("settings");
    stopCoreServices();
    if (Display::get().rootPtr() == (m_display ? m_display->rootPtr() : nullptr))
        Display::setCurrent(nullptr);
    m_renderer.reset();
}

bool App::init() {
    if (!m_options.dataDir.empty()) setBaseDir(BaseDir::Documents, m_options.dataDir);
    if (!m_options.assetDir.empty()) setBaseDir(BaseDir::Resource, m_options.assetDir);
    std::error_code ec;
    std::filesystem::create_directories(baseDir(BaseDir::Documents), ec);
    std::filesystem::create_directories(baseDir(BaseDir::Temporary), ec);

    DeviceProfile device = *deviceProfile(m_options.device);
    if (m_options.size) device = device.withPixelSize(m_options.size->first, m_options.size->second);
    setCurrentDevice(device);
    comm_device::recompute();
    // The data files and the deployment settings of this run's documents folder.
    deployment::load(m_options.configFile);
    app_settings::reload();
    comm_eventRecorder::reload();
    m_display = std::make_unique<Display>(device);
    Display::setCurrent(m_display.get());
    m_display->computeSafeArea();

    m_renderer = Renderer::create(device.pixelWidth, device.pixelHeight, m_options.headless);
    if (!m_renderer) return false;

    registerDumpSection("display", [this] { return m_display->dumpFacts(); });
    registerDumpSection("tree", [this] { return m_display->root().dump(); });
    registerDumpSection("settings", [] { return app_settings::dumpSection(); });
    startCoreServices();
    buildBootScreen();
    return true;
}

void App::buildBootScreen() {
    // Until the start-up sequence lands, the stage shows the background colour alone.
    auto& d = *m_display;
    auto bg = Rect::create(d.contentCenterX(), d.contentCenterY(), d.actualContentWidth(),
                           d.actualContentHeight(), d.background().get());
    bg->name = "background";
    bg->setFillColor(Color::rgb255(0x1e, 0x2c, 0x95));
}

void App::renderFrame() {
    m_renderer->renderFrame(*m_display);
}

bool App::writeOutputs() {
    bool ok = true;
    if (!m_options.screenshot.empty()) ok = m_renderer->savePng(m_options.screenshot) && ok;
    if (!m_options.dumpFile.empty())
        ok = writeFileAtomic(m_options.dumpFile, makeDump().dump(2)) && ok;
    return ok;
}

int App::run() {
    if (m_options.headless) {
        for (int i = 0; i < m_options.frames; ++i) {
            Runtime::get().stepVirtual();
            renderFrame();
        }
        return writeOutputs() ? 0 : 1;
    }
    bool running = true;
    while (running) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) running = false;
        }
        renderFrame();
        m_renderer->present();
    }
    return writeOutputs() ? 0 : 1;
}

} // namespace vendrix::app
