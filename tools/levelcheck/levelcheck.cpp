// levelcheck FILE...: checks every level of each file (a JSON list of level records) against the
// rules a level must keep to be built and solved. Prints one line per violation and exits non-zero
// when there is any.
#include <cstdio>
#include <string>
#include <vector>

#include "board/level_check.h"
#include "board/puzzles.h"
#include "engine/files.h"

using namespace vendrix;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: levelcheck FILE...\n");
        return 2;
    }
    int bad = 0;
    for (int i = 1; i < argc; ++i) {
        auto text = engine::readFile(argv[i]);
        std::vector<PuzzleRecord> levels;
        std::string error;
        if (!text) {
            std::printf("%s: cannot be read\n", argv[i]);
            ++bad;
            continue;
        }
        if (!puzzles::parseList(*text, levels, error)) {
            std::printf("%s: %s\n", argv[i], error.c_str());
            ++bad;
            continue;
        }
        auto violations = level_check::checkLevels(levels);
        for (const auto& v : violations)
            std::printf("%s: %s\n", argv[i], level_check::format(v).c_str());
        bad += static_cast<int>(violations.size());
        if (violations.empty()) std::printf("%s: %zu levels OK\n", argv[i], levels.size());
    }
    return bad == 0 ? 0 : 1;
}
