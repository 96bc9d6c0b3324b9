// Every saved fuzz input, replayed through its target's entry function in the ordinary build:
// what the long runs found (corpus/<target>/, minimised, with the inputs that once crashed) must
// be handled, and the starting inputs (seeds/<target>/) keep working. A folder named after no target is a mistake in the tree.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "fuzz/targets.h"

namespace fs = std::filesystem;
using namespace vendrix::fuzz;

namespace {

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(FuzzCorpus, EverySavedInputIsHandled) {
    setUp();
    size_t replayed = 0;
    for (const char* kind : {"corpus", "seeds"}) {
        fs::path root = fs::path(FUZZ_DIR) / kind;
        if (!fs::is_directory(root)) continue;
        for (const auto& folder : fs::directory_iterator(root)) {
            if (!folder.is_directory()) continue;
            const Target* t = findTarget(folder.path().filename().string());
            ASSERT_NE(t, nullptr) << "no target for " << folder.path();
            for (const auto& f : fs::directory_iterator(folder.path())) {
                if (!f.is_regular_file()) continue;
                SCOPED_TRACE(f.path().string());
                std::string bytes = readBytes(f.path());
                t->run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
                ++replayed;
            }
        }
    }
    EXPECT_GT(replayed, 0u);
}
