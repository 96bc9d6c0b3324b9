// A fresh documents folder, clock and set of core stores for each test, as a new install would
// see them.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/NetworkClock.h"
#include "core/app_settings.h"
#include "core/comm/comm_eventRecorder.h"
#include "core/deployment.h"
#include "engine/clock.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace vendrix::test {

// Base for the core tests. A derived fixture with its own SetUp calls CoreTest::SetUp first and
// then adds its settings, because this SetUp clears the deployment values and the clock's HTTP
// getter.
class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id, suite and test name make the folder unique, so test processes running side
        // by side do not delete each other's files.
        m_dir = std::filesystem::temp_directory_path() /
                ("vendrix-core-" + std::to_string(::getpid()) + "-" + info->test_suite_name() +
                 "-" + info->name());
        // A run that died before TearDown can leave a folder under the same name.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_oldDocs = engine::baseDir(engine::BaseDir::Documents);
        engine::setBaseDir(engine::BaseDir::Documents, m_dir);
        engine::resetEngine();
        engine::Clock::get().reset();
        deployment::setAll({});
        NetworkClock::reset();
        NetworkClock::setHttpGet(nullptr);
        // These reloads follow the folder switch, so whatever they read from Documents comes from
        // the new, empty folder.
        app_settings::reload();
        comm_eventRecorder::reload();
        // Set last, so lines from the resets above stay out of logged. The sink holds this, so
        // TearDown must remove it before the fixture goes.
        engine::setLogSink([this](std::string_view line) { logged.emplace_back(line); });
    }
    void TearDown() override {
        engine::setLogSink(nullptr);
        engine::setBaseDir(engine::BaseDir::Documents, m_oldDocs);
        std::filesystem::remove_all(m_dir);
    }

    std::filesystem::path docPath(const std::string& name) const { return m_dir / name; }
    std::string readDoc(const std::string& name) const {
        return engine::readFile(docPath(name)).value_or("<missing>");
    }
    // Exceptions are off: a missing or broken file gives a discarded JSON value, which fails a
    // comparison instead of throwing.
    nlohmann::json readDocJson(const std::string& name) const {
        return nlohmann::json::parse(readDoc(name), nullptr, false);
    }
    // A plain write: tests plant damaged files faster than the game would write good ones.
    void writeDoc(const std::string& name, const std::string& text) const {
        std::ofstream(docPath(name), std::ios::binary | std::ios::trunc) << text;
    }
    bool loggedContains(std::string_view part) const {
        for (auto& l : logged)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path m_dir, m_oldDocs;
    std::vector<std::string> logged;
};

} // namespace vendrix::test
