// A fresh documents folder and remote configuration per test, so data files and remote values
// never leak between tests.
#pragma once
#include <filesystem>
#include <string>
#include <unistd.h>
#include <nlohmann/json.hpp>
#include "board/FillPuzzle.h"
#include "core/app_settings.h"
#include "engine/files.h"
#include "support/remote_values.h"

namespace vendrix::testing_support {

class TempDocs {
  public:
    TempDocs() {
        static int n = 0;
        // The process id keeps parallel runs apart, and the counter keeps several instances within
        // one run apart.
        m_dir = std::filesystem::temp_directory_path() /
                ("vendrix-board-test-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        // The folder must be set before the reloads, which otherwise would read the previous
        // test's files.
        engine::setBaseDir(engine::BaseDir::Documents, m_dir);
        app_settings::reload();
        FillPuzzle::reloadSaver();
    }
    ~TempDocs() {
        // The error_code form does not throw on a failed removal, which matters in a destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    nlohmann::json readJson(const std::string& name) const {
        auto text = engine::readFile(m_dir / name);
        if (!text) return nullptr;
        // A missing file gives null, while malformed text gives a discarded value and no
        // exception.
        return nlohmann::json::parse(*text, nullptr, false);
    }
    void write(const std::string& name, const std::string& text) const {
        engine::writeFileAtomic(m_dir / name, text);
    }
    const std::filesystem::path& dir() const { return m_dir; }

    RemoteValues remote;

  private:
    std::filesystem::path m_dir;
};

} // namespace vendrix::testing_support
