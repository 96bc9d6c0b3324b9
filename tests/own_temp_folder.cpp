// Every test process keeps its throw-away files in a temporary folder of its own, removed at its
// end: the test binaries run side by side and would otherwise overwrite or remove each other's
// snapshots, downloads and pictures in the one shared folder the game uses.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/files.h"

namespace {

struct OwnTempFolder {
    std::filesystem::path dir;
    OwnTempFolder() {
        std::error_code ec;
        dir = std::filesystem::temp_directory_path(ec) /
              ("vendrix-tmp-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir, ec);
        vendrix::engine::setBaseDir(vendrix::engine::BaseDir::Temporary, dir);
    }
    ~OwnTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const OwnTempFolder g_ownTempFolder;

} // namespace
