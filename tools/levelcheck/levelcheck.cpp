// levelcheck FILE...: checks every level of each file (a JSON list of level records) against the
// rules a level must keep to be built, solved and played fairly. Prints one line per violation and
// exits non-zero when there is any; warnings are printed too but pass.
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
        int errors = 0;
        for (const auto& v : level_check::checkLevels(levels)) {
            std::printf("%s: %s%s\n", argv[i], v.warning ? "warning: " : "",
                        level_check::format(v).c_str());
            errors += v.warning ? 0 : 1;
        }
        bad += errors;
        if (errors == 0) std::printf("%s: %zu levels OK\n", argv[i], levels.size());
    }
    return bad == 0 ? 0 : 1;
}
